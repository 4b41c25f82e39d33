// The home widgets placed by a host as the main menu will: the play block,
// the posters under it and the round buttons at the top right, then the
// section page holding a tile grid. Saves pictures at three screen sizes.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/paths.h"
#include "core/random_source.h"
#include "home_test_env.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/home/menu_backdrop.h"
#include "screens/home/menu_card_fan.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_posters.h"
#include "screens/home/menu_round_button.h"
#include "screens/home/menu_section_page.h"
#include "screens/home/menu_top_bar.h"
#include "screens/home/trial_tiles.h"
#include "screens/theme/glass_panel.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/services.h"
#include "services/app/ui_asset_manager.h"

namespace {

// The host stands in for the main menu: every widget placed from k.
using HomeHost = QWidget;

// Builds the home screen from its real widgets at three screen sizes, checks that the blocks do
// not run into each other, then opens a section page over it with a grid of trial tiles. The
// fixture holds the data and services, which last through all three rounds, while the widgets and
// their clock are made anew for each size. Placement runs in a chain: the bar may push the play
// block down, and the posters hang from the block's final position. The clock moves only when
// stepped, so each picture is taken after stepping it.
struct ComposedHome : ::testing::Test {
  void SetUp() override {
    Paths::set_content(QUORVAL_CONTENT);
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    i18n.switch_language("en", false);
    profile.choose_name("Morgana");
  }
  // Members are built in this order and destroyed in reverse: the profile needs the folder, and
  // the ranked manager needs the profile and the texts.
  QTemporaryDir dir;
  I18nManager i18n{Services::packaged_i18n_setup()};
  ProfileManager profile{dir.filePath("profile.save")};
  // Members are built before SetUp sets the content root, so the rules file is given by its full
  // path.
  RankedManager ranked{QString(QUORVAL_CONTENT) + "/data/rules.json", profile, i18n};
  FactionDatabase factions;
  CardDatabase cards;
};

TEST_F(ComposedHome, EveryWidgetPlacedAtThreeSizes) {
  for (QSize view : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    HomeTestEnv env;
    RandomSource random{5};
    ArtManager art;
    // The host must be declared after env. As a local it is then destroyed first and leaves the
    // root's child list; the other way round the root would delete an object that lives on the
    // stack.
    HomeHost host;
    host.setParent(&env.root);
    env.root.resize(view);
    host.resize(view);
    art.attach_to(&env.root);
    auto* backdrop = new MenuBackdrop(false, random, 1.5, &host);
    backdrop->set_picture(UIAssetManager::load_image_from_path("assets/images/ui/bg_main_menu.png"));
    backdrop->setGeometry(QRect(QPoint(0, 0), view));
    const HomeTexts texts{&i18n};
    // One scale, taken from the screen size, goes into every layout call below, so the blocks keep
    // their proportions to each other.
    const double k = MenuStyle::scale_for(view);

    MenuHeroSetup setup;
    setup.texts = texts;
    setup.factions = &factions;
    // The saved mode goes to the fixture's folder, so the test writes nothing into a player's own
    // settings.
    setup.save_path = dir.filePath("home_mode.cfg").toStdString();
    auto* hero = new MenuHero(setup, &host);
    hero->set_variant(2);
    hero->set_rating(1180, "Royale rating");
    hero->set_eyebrow("SEASON 3 · WEEK 2");
    hero->set_party({{"Ann the Bold", true, false}, {"Me", false, true}});
    env.env.theme->apply_style_to(&host);  // the theme first: it changes the controls' sizes
    hero->layout(view, k);

    TopBarServices bar_services;
    bar_services.texts = texts;
    bar_services.ranked = &ranked;
    bar_services.profile = &profile;
    auto* bar = new MenuTopBar(bar_services, &host);
    bar->layout(view, k);
    // A bar grown to two lines pushes the block down, as the menu does.
    if (hero->y() < bar->geometry().bottom() + 1) hero->move(hero->x(), bar->geometry().bottom() + 1);
    auto* posters = new MenuPosters(&host);
    for (auto& [id, tile] : posters->tiles)
      tile->set_texts(texts.text("ui.menu.nav." + id.toStdString()), texts.text("ui.menu.poster." + id.toStdString()));
    posters->tiles["tournaments"]->set_badge("!");
    posters->set_art({{"campaign", UIAssetManager::load_image_from_path("assets/images/ui/bg_world_map.png")},
                      {"challenges", UIAssetManager::load_image_from_path("assets/images/ui/bg_combat.png")},
                      {"tournaments", UIAssetManager::load_image_from_path("assets/images/ui/bg_tavern.png")}});
    posters->set_faction_tint(QColor("#3d6fd6"));
    const int gap = int(MenuStyle::px(28, k, 12));
    const int left = hero->x();
    // Read after the bar may have moved the block; taken earlier, it would leave the posters too
    // high.
    const int below = hero->geometry().bottom() + gap;
    // The block's left edge serves as the margin on both sides. The height is what is left above a
    // gap at the foot, but at least 60: with a view of 720, below at 680 and a gap of 20, the 20
    // px left become 60.
    posters->layout(k, view.width() - 2 * left, std::max(60, view.height() - below - gap));
    posters->move(left, below);

    // The fan stands on the right where the screen is wide enough.
    FanHistory history;
    auto* fan = new MenuCardFan(cards, history, random, nullptr, nullptr, &host);
    fan->layout_fan(k);
    // The box starts at box_origin inside the widget, so the origin is taken off the wanted
    // position. With the box wanted at (1164, 90) and an origin of (60, 40), the widget moves to
    // (1104, 50). layout_fan has to run first, since the box follows the scale.
    fan->move(QPoint(view.width() - fan->box_size().width() - int(MenuStyle::px(96, k, 20)),
                     bar->geometry().bottom() + 1) -
              fan->box_origin());
    // Of the three sizes the two wide ones show the fan; the 720 px one hides it.
    fan->setVisible(view.width() >= 1200);
    // Later siblings lie on top, so without this the posters and the fan would cover the bar where
    // they meet.
    bar->raise();
    env.root.show();
    env.frames.step(30);  // the title fade settles
    const QString size = QString("%1x%2").arg(view.width()).arg(view.height());
    const QImage home = host.grab().toImage();
    HomeTestEnv::save_shot(home, "home_" + size + ".png");
    // Nothing overlaps: the posters stand below the block and inside the screen.
    EXPECT_GT(posters->y(), hero->geometry().bottom());
    EXPECT_LE(posters->geometry().right(), view.width());
    EXPECT_LE(bar->geometry().bottom(), hero->y()) << size.toStdString();

    auto* page = new MenuSectionPage(texts, &host);
    page->layout(view, k);
    auto* scroll = new QScrollArea(page->host());
    // The grid takes the width of the viewport and can grow only downwards; with the horizontal
    // bar off, tiles that were too wide would be cut without a sign.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The menu's scroll areas are see-through: the glass shows behind the tiles.
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    auto* grid = new TrialTiles(texts, &cards);
    // The grid is made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(grid);
    auto* host_layout = new QVBoxLayout(page->host());
    host_layout->setContentsMargins(0, 0, 0, 0);
    host_layout->addWidget(scroll);
    Dict entries = Dict::array();
    entries.push_back({{"id", "tutorial"}, {"tutorial", true}, {"art", "card_49021002"}});
    const char* arts[] = {"card_49028003", "card_49035004", "card_49021002", "card_49028003", "card_49035004"};
    // Five trials with alternating titles and 0, 1, 2, 3 and 0 stars; only the last is locked.
    for (int i = 0; i < 5; ++i)
      entries.push_back({{"id", "trial_" + std::to_string(i + 1)},
                         {"title", std::string("Trial of the ") + (i % 2 ? "Ember Gate" : "Long Night")},
                         {"blurb", "Win with three units left standing on the board."},
                         {"art", arts[i]},
                         {"stars", i % 4},
                         {"locked", i == 4}});
    grid->setup(entries, Dict{{"trial_1", true}});
    // The theme was applied to the host before this page existed, so the page and its tiles get it
    // here, before the page opens.
    env.env.theme->apply_style_to(page);
    page->open(texts.text("ui.menu.nav.challenges"));
    env.frames.step(30);
    const QImage section = host.grab().toImage();
    HomeTestEnv::save_shot(section, "section_" + size + ".png");
    // The tutorial and five trials; the locked one has a tile too.
    EXPECT_EQ(grid->tile_count(), 6);
    EXPECT_GT(grid->metrics().tile_width, 0);
    // Holds the grid to the glass panel, since no scroll bar would show that it had grown past it.
    EXPECT_LE(grid->width(), page->panel()->width());
  }
}

}  // namespace
