// The program's main menu: the chapter tiles it builds from the campaign, and
// the play block a new player and a returning one open on.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include "../support/english_texts.h"
#include "screens/profile/profile_ui.h"
#include "screens/social/bestiary_ui.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_director.h"
#include "model/campaign/story_engine.h"
#include "program/wiring_main_menu.h"
#include "program_fixture.h"
#include "screens/home/menu_card_fan.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_posters.h"
#include "screens/home/menu_section_page.h"
#include "screens/menu/confirm_overlay.h"
#include "services/app/updater.h"

namespace {

const Dict* tile_of(const Dict& tiles, const std::string& id) {
  for (const Dict& t : tiles)
    if (dict_str(t, "id") == id) return &t;
  return nullptr;
}

TEST(ProgramMenuTiles, ChapterTilesFollowTheIndexOrFallBackToTheFirstTwo) {
  QTemporaryDir dir;
  std::unique_ptr<I18nManager> i18n = packaged_english_texts(dir);
  const HomeTexts texts{i18n.get()};
  CampaignStateSetup setup;
  setup.save_path = dir.filePath("campaign.json").toStdString();
  CampaignState state(setup);
  StoryEngine packaged(StoryEngineSetup{[](const std::string& r) { return Paths::content_path(r); }, &state, i18n.get()});
  Dict tiles = ProgramMainMenu::chapter_tile_entries(packaged, state, texts);
  ASSERT_EQ(tiles.size(), packaged.get_chapter_ids().size());
  const Dict* prologue = tile_of(tiles, "prologue");
  const Dict* later = tile_of(tiles, "chapter_2");
  ASSERT_TRUE(prologue && later);
  // "Prologue: The Gate": the part before ": " is the eyebrow.
  EXPECT_EQ(dict_str(*prologue, "eyebrow"), "Prologue");
  EXPECT_EQ(dict_str(*prologue, "title"), "The Gate");
  EXPECT_FALSE(dict_bool(*prologue, "locked"));
  EXPECT_EQ(dict_str(*prologue, "state"), i18n->t("ui.menu.play"));
  EXPECT_FALSE(dict_str(*prologue, "image").empty());
  // A chapter that is not written yet is locked and says so.
  EXPECT_TRUE(dict_bool(*later, "locked"));
  EXPECT_EQ(dict_str(*later, "state"), i18n->t("ui.campaign.coming_soon"));
  if (const Dict* next = tile_of(tiles, "chapter_1")) {
    EXPECT_TRUE(dict_bool(*next, "locked"));
    EXPECT_EQ(dict_str(*next, "state"), i18n->t("ui.campaign.locked_progress_note"));
  }
  // Reaching a packaged chapter's ending finishes it: its tile reads won.
  StoryDirector director(state, packaged, {});
  director.show("prologue_end");
  tiles = ProgramMainMenu::chapter_tile_entries(packaged, state, texts);
  EXPECT_TRUE(dict_bool(*tile_of(tiles, "prologue"), "won"));
  EXPECT_EQ(dict_str(*tile_of(tiles, "prologue"), "state"), i18n->t("ui.trials.won"));
  for (const char* ending : {"ch1_end_held", "ch1_end_abandon"}) {
    state.set_flag("chapter_1_complete", false);
    director.show(ending);
    tiles = ProgramMainMenu::chapter_tile_entries(packaged, state, texts);
    ASSERT_NE(tile_of(tiles, "chapter_1"), nullptr);
    EXPECT_TRUE(dict_bool(*tile_of(tiles, "chapter_1"), "won")) << ending;
  }

  // No index at all: the prologue and the first chapter stand in.
  StoryEngine none(StoryEngineSetup{[](const std::string&) { return std::string(); }, &state, i18n.get()});
  tiles = ProgramMainMenu::chapter_tile_entries(none, state, texts);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(dict_str(tiles[0], "id"), "prologue");
  EXPECT_EQ(dict_str(tiles[1], "id"), "chapter_1");
  Paths::set_content("");
}

class ProgramMenu : public ProgramFixture {
 protected:
  void start() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    start_program(o, 3);
    step(2);
  }
};

// A player without a saved choice starts on the first group at its first variant.
TEST_F(ProgramMenu, ANewPlayerOpensOnTheFirstGroupsFirstVariant) {
  start();
  ASSERT_TRUE(main_menu(*program));
  EXPECT_EQ(main_menu(*program)->hero()->current_mode_id(), HomeModeChoice::modes().front().variants.front());
  EXPECT_EQ(HomeModeChoice::modes().front().variants.front(), HomeModeChoice::DEFAULT_MODE);
}

// The top bar's Bestiary opens the full-screen browser over the home
// screen, and its own Back brings the home screen again, in the same menu.
TEST_F(ProgramMenu, TheBestiaryLinkOpensItsOverlayAndBackReturnsHome) {
  start();
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  ASSERT_TRUE(nav_button(menu, "bestiary"));
  QTest::mouseClick(nav_button(menu, "bestiary"), Qt::LeftButton);
  step(3);
  BestiaryUI* bestiary = menu->bestiary();
  ASSERT_TRUE(bestiary) << "the menu holds no bestiary";
  EXPECT_EQ(main_menu(*program), menu) << "the bestiary is no screen of its own";
  EXPECT_TRUE(bestiary->isVisible());
  EXPECT_TRUE(menu->home_layer()->isHidden());
  EXPECT_FALSE(menu->handle_cancel()) << "the cancel key leaves the bestiary to its back button";
  QTest::mouseClick(bestiary->back_button(), Qt::LeftButton);
  step(3);
  EXPECT_EQ(main_menu(*program), menu);
  EXPECT_TRUE(bestiary->isHidden());
  EXPECT_FALSE(menu->home_layer()->isHidden());
  EXPECT_TRUE(menu->current_section().isEmpty());
}

TEST_F(ProgramMenu, TheMenusVersionLineIsTheProgramsAndFollowsTheLanguage) {
  start();
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->version_label()->text().toStdString(), program->version_line());
  program->content().i18n()->switch_language("ru", false);
  step(1);
  EXPECT_EQ(menu->version_label()->text().toStdString(), program->version_line());
  program->content().i18n()->switch_language("en", false);
}

}  // namespace

namespace {

// The home screen, each section and the friends popup at three window sizes:
// nothing leaves the window and the posters stand below the play block. With
// QUORVAL_SHOTS=DIR the pictures are saved there.
TEST_F(ProgramMenu, TheHomeAndItsSectionsFitThreeWindowSizes) {
  start();
  const QString shots = qEnvironmentVariable("QUORVAL_SHOTS");
  for (const char* lang : {"en", "ru"})
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->content().i18n()->switch_language(lang, false);
    program->window().resize(size);
    step(3);
    MainMenuUI* menu = main_menu(*program);
    ASSERT_TRUE(menu);
    const QString tag = QString("%1x%2_%3").arg(size.width()).arg(size.height()).arg(lang);
    const QRect view(QPoint(), menu->size());
    step(30);
    if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_home_" + tag + ".png");
    EXPECT_TRUE(view.contains(menu->posters()->geometry())) << tag.toStdString();
    EXPECT_GE(menu->posters()->y(), menu->hero()->geometry().bottom()) << tag.toStdString();
    // The posters keep most of their height, and nothing of the play block lies under the fan.
    const double k = MenuStyle::scale_for(menu->size());
    EXPECT_GE(menu->posters()->height(), int(MainMenuUI::POSTER_ROOM_SHARE * MenuPosters::DESIGN_H * k) - 1)
        << tag.toStdString();
    // The block's chips keep their height and stand inside the block whichever
    // mode it shows (a second tagline line once squeezed them), and a fan shown
    // beside a duel's block stays beside a royale's.
    choose_play(menu, "sp_1v1");
    step(3);
    const bool fan_beside_duel = menu->card_fan() && menu->card_fan()->isVisible();
    for (const char* mode : {"sp_br", "mp_br_casual", "sp_1v1"}) {
      choose_play(menu, mode);
      step(3);
      if (size.width() > size.height()) {
        EXPECT_EQ(menu->card_fan() && menu->card_fan()->isVisible(), fan_beside_duel) << mode << " " << tag.toStdString();
      }
      for (QWidget* control : menu->hero()->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(menu) || !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)))
          continue;
        const std::string what = control->objectName().toStdString() + " " + mode + " " + tag.toStdString();
        if (qobject_cast<QComboBox*>(control)) {
          EXPECT_GE(control->height(), control->sizeHint().height() - 1) << what;
        }
        EXPECT_TRUE(menu->hero()->rect().contains(QRect(control->mapTo(menu->hero(), QPoint()), control->size()))) << what;
      }
    }
    // Whatever the block shows (seat chip, party row), none of it lies under the fan.
    for (const char* mode : {"sp_br", "mp_br_casual", "sp_1v1"}) {
      choose_play(menu, mode);
      step(3);
      MenuCardFan* fan = menu->card_fan();
      if (!fan || !fan->isVisible()) continue;
      const QRect cards(fan->pos() + fan->box_origin(), fan->box_size());
      for (QWidget* control : menu->hero()->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(menu) || !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)))
          continue;
        const QRect placed(control->mapTo(menu, QPoint(0, 0)), control->size());
        EXPECT_FALSE(cards.intersects(placed)) << control->objectName().toStdString() << " " << mode << " " << tag.toStdString();
      }
      // Upright, the fan stands in the room below the posters.
      if (size.height() > size.width()) {
        EXPECT_GE(cards.top(), menu->posters()->geometry().bottom()) << tag.toStdString();
      }
    }
    EXPECT_TRUE(view.contains(menu->version_label()->geometry())) << tag.toStdString();
    for (const char* id : {"campaign", "challenges", "leaderboard", "tournaments", "shop", "skirmish"}) {
      if (QString(id) == "skirmish") menu->open_match_settings();
      else menu->show_panel(id);
      step(20);
      EXPECT_TRUE(view.contains(menu->page()->geometry())) << id << " " << tag.toStdString();
      if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_" + id + "_" + tag + ".png");
      menu->close_section();
    }
    menu->show_friends_panel();
    step(5);
    EXPECT_TRUE(menu->friends_shown());
    if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_friends_" + tag + ".png");
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->friends_shown());
    // The update question over the menu; the cancel key leaves it to the question.
    Q_EMIT program->updater().patch_available(3 * 1024 * 1024);
    step(5);
    ConfirmOverlay* question = nullptr;
    for (ConfirmOverlay* d : menu->findChildren<ConfirmOverlay*>())
      if (d->isVisible()) question = d;
    ASSERT_TRUE(question) << tag.toStdString();
    EXPECT_TRUE(view.contains(question->geometry())) << tag.toStdString();
    if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_update_" + tag + ".png");
    EXPECT_FALSE(menu->handle_cancel());
    // Download: its toast goes once the patch is ready, so it never stands over the ready question.
    QTest::mouseClick(question->ok_button(), Qt::LeftButton);
    step(2);
    const QString downloading = QString::fromStdString(program->content().i18n()->t("ui.update.downloading"));
    EXPECT_TRUE(standing_toasts(*program).contains(downloading)) << tag.toStdString();
    Q_EMIT program->updater().patch_ready();
    step(5);
    EXPECT_FALSE(standing_toasts(*program).contains(downloading)) << tag.toStdString();
    ConfirmOverlay* ready = menu->findChild<ConfirmOverlay*>("UpdateReadyDialog");
    ASSERT_TRUE(ready && ready->isVisible()) << tag.toStdString();
    EXPECT_TRUE(view.contains(ready->geometry())) << tag.toStdString();
    if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_update_ready_" + tag + ".png");
    QTest::mouseClick(ready->cancel_button(), Qt::LeftButton);
    step(5);
    // The profile section and the bestiary over the home screen.
    menu->show_profile_me();
    step(10);
    ProfileUI* profile = menu->profile_screen();
    ASSERT_TRUE(profile && profile->isVisible()) << tag.toStdString();
    EXPECT_TRUE(view.contains(QRect(profile->mapTo(menu, QPoint()), profile->size()))) << tag.toStdString();
    // Its filter boxes are tall enough for their face and their text.
    for (QComboBox* box : profile->findChildren<QComboBox*>(QRegularExpression("^Filter_"))) {
      if (!box->isVisibleTo(profile)) continue;
      QStyleOptionComboBox option;
      option.initFrom(box);
      const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
      EXPECT_GE(field.height(), box->fontMetrics().height()) << box->objectName().toStdString() << " " << tag.toStdString();
    }
    if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_profile_" + tag + ".png");
    menu->close_section();
    menu->open_bestiary();
    step(10);
    if (!shots.isEmpty()) program->window().grab().save(shots + "/menu_bestiary_" + tag + ".png");
    QTest::mouseClick(menu->bestiary()->back_button(), Qt::LeftButton);
    step(5);
  }
  program->content().i18n()->switch_language("en", false);
}

}  // namespace
