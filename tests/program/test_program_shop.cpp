// The main menu's "shop" section as the program wires it, against the
// development server: a gallery card whose atlas the package lacks fetches
// it and plays it, a switched-off item stays off after a restart, and the
// look tab's picker wears a frame through the server.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "../tools/devserver/event_wait.h"
#include "core/paths.h"
#include "dev_server.h"
#include "model/data/i18n_manager.h"
#include "program_fixture.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/living_art_layer.h"
#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/card_shop_ui.h"
#include "screens/home/menu_section_page.h"
#include "screens/social/path_reward_dialog.h"
#include "screens/social/quests_panel.h"
#include "services/app/features.h"

namespace {

// The macro and the path are joined at compile time, so QUORVAL_CONTENT has to be a string
// literal. The server hands out atlases from this folder, and the download test compares the
// stored file against it.
const QString SERVER_ATLASES = QStringLiteral(QUORVAL_CONTENT "/../tests/fixtures/cards_live");

}  // namespace

// The server starts in SetUp but the program does not, so a test can seed server data before it
// calls start(). GoogleTest builds a new fixture for each test, so each request log begins empty
// and exact request counts can be checked.
class ProgramShop : public ProgramFixture {
 protected:
  void SetUp() override {
    server.set_live_art_dir(SERVER_ATLASES);
    // The options read base_url() from the running server, so it must be up before any program is
    // started. A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(server.start(0, {}));
  }
  // With sign_in left false the program does not sign in at start. Tests that need an account pass
  // true and then wait for has_account().
  Program::Options options(bool sign_in = false) {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.sign_in_at_start = sign_in;
    o.args = {"quorval", "--online-server=" + server.base_url().toStdString()};
    return o;
  }
  void start(bool sign_in = false) {
    start_program(options(sign_in), 5);
    program->shown_window().resize(1920, 1080);
    program->shown_window().show();
    step(2);
  }
  // Opens the section from the menu's own button, as a player does.
  CardShopUI* open_shop() {
    // GoogleTest's ASSERT macros only work in functions returning void, so this helper uses EXPECT
    // and returns null by hand. Callers must check the result before using it.
    auto* menu = program->window().findChild<MainMenuUI*>();
    EXPECT_TRUE(menu);
    if (!menu) return nullptr;
    QTest::mouseClick(nav_button(menu, "shop"), Qt::LeftButton);
    step();
    auto* shop = program->window().findChild<CardShopUI*>();
    EXPECT_TRUE(shop && shop->isVisible());
    EXPECT_TRUE(menu->page()->is_open());
    EXPECT_EQ(menu->current_section(), "shop");
    return shop;
  }
  // Null means that the tile or its card was not found, or that the card has no living art layer.
  // A missing tile also fails the test here, while the other two cases are left to the caller.
  LivingArtLayer* layer_of(CardShopUI* shop, const QString& item) {
    QWidget* tile = shop->tile(item);
    EXPECT_TRUE(tile) << item.toStdString();
    CardUI* card = tile ? tile->findChild<CardUI*>("TileCard") : nullptr;
    return card ? card->living_art() : nullptr;
  }
  // Frames and the sockets' events until cond holds (never a sleep). Each
  // frame paints the whole gallery, so the bound is generous for a loaded machine.
  template <class F>
  bool run_until(F cond) {
    // WaitForMoreEvents blocks until some event arrives. This timer wakes the loop about every 5
    // ms, so the condition and the 40 s limit are looked at again even when the sockets are
    // silent; without it a quiet server could hang the test.
    QTimer wake;
    wake.start(5);
    QElapsedTimer spent;
    spent.start();
    while (!cond() && spent.elapsed() < 40000) {
      step();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The condition is asked once more, so a result that arrives in the very last pass still
    // counts. It therefore runs again after it has already held, and has to give the same answer
    // when repeated.
    return cond();
  }

  DevServer server;
};

TEST_F(ProgramShop, AGalleryCardWhoseAtlasThePackageLacksDownloadsAndPlaysIt) {
  start();
  ASSERT_FALSE(QFile::exists(QString::fromStdString(Paths::content_path("assets/images/cards_live/lich_soulfire.png"))))
      << "the lich's atlas is only on the server";
  CardShopUI* shop = open_shop();
  ASSERT_TRUE(shop);
  LivingArtLayer* lich = layer_of(shop, "lich_soulfire");
  ASSERT_TRUE(lich);
  EXPECT_EQ(lich->material().kind, LivingArtMaterial::PROCEDURAL) << "its own art moves until the atlas is here";
  // The change from PROCEDURAL to FRAMES is the sign that the atlas has arrived and that the open
  // card has taken it up, with no reopening of the shop.
  ASSERT_TRUE(run_until([&] { return lich->material().kind == LivingArtMaterial::FRAMES; }));
  ASSERT_TRUE(lich->material().atlas);
  // 768 by 768 pixels on a 6 by 4 grid gives 24 cells of 128 by 192 each.
  EXPECT_EQ(lich->material().atlas->size(), QSize(768, 768));
  EXPECT_EQ(lich->material().uniforms.at("grid").toSizeF(), QSizeF(6, 4));
  // Exactly one request is expected although run_until steps many frames, so a layer that asked
  // again on each frame would fail here.
  EXPECT_EQ(server.request_log().filter("lich_soulfire.png").size(), 1);
  QFile stored(QString::fromStdString(Paths::user_path("cards_live/lich_soulfire.png")));
  QFile served(SERVER_ATLASES + "/lich_soulfire.png");
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly) && served.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), served.readAll());
  // A packaged atlas plays without asking the server.
  LivingArtLayer* paladin = layer_of(shop, "paladin_radiance");
  ASSERT_TRUE(run_until([&] { return paladin->material().kind == LivingArtMaterial::FRAMES; }));
  EXPECT_EQ(server.request_log().filter("paladin_radiance").size(), 0);
}

TEST_F(ProgramShop, AnItemSwitchedOffInTheGalleryStaysOffAfterARestart) {
  start();
  CardShopUI* shop = open_shop();
  ASSERT_TRUE(shop);
  auto* archer = shop->tile("archer_wind")->findChild<QPushButton*>("TileSwitch");
  ASSERT_TRUE(archer && archer->isChecked());
  QTest::mouseClick(archer, Qt::LeftButton);
  // An empty animation is how a switched-off item shows for its card; here archer_wind belongs to
  // card_hum_archer.
  EXPECT_TRUE(program->cosmetics().animation_for_card("card_hum_archer").empty());

  // The old program goes away before the next one starts, and its widgets with it. The shop and
  // archer pointers are stale from here until they are looked up again below.
  program.reset();
  start();
  EXPECT_FALSE(program->cosmetics().is_enabled("archer_wind"));
  EXPECT_TRUE(program->cosmetics().animation_for_card("card_hum_archer").empty());
  // The lich keeps its animation, so the stored switch covers one item and not the whole gallery.
  EXPECT_FALSE(program->cosmetics().animation_for_card("card_und_lich").empty());
  shop = open_shop();
  ASSERT_TRUE(shop);
  archer = shop->tile("archer_wind")->findChild<QPushButton*>("TileSwitch");
  EXPECT_FALSE(archer->isChecked());
  EXPECT_EQ(archer->text(), QString::fromStdString(program->content().i18n()->t("ui.shop.disabled")));
}

TEST_F(ProgramShop, ThePickerOnTheLookTabWearsAFrame) {
  // The seed goes in before the program signs in, so the first look sync can already find the
  // frame.
  ASSERT_TRUE(server.set_look_seed(QJsonObject{{"*", QJsonObject{{"frames", QJsonArray{"account_10"}}}}}));
  start(true);
  ASSERT_TRUE(run_until([&] { return program->server().has_account(); }));
  CardShopUI* shop = open_shop();
  ASSERT_TRUE(shop);
  QPushButton* look_tab = shop->tab_button(CardShopUI::TAB_LOOK);
  // A focused push button is clicked by Space, so the tab is reached through the keyboard here.
  look_tab->setFocus();
  QTest::keyClick(look_tab, Qt::Key_Space);
  ASSERT_TRUE(shop->look_panel()->isVisible());
  ASSERT_TRUE(run_until([&] { return program->appearance().synced_once() && !shop->look_panel()->busy(); }));
  LookTile* frame = nullptr;
  ASSERT_TRUE(run_until([&] {
    // The tiles are read afresh on every pass, and a locked one does not count, so the wait ends
    // only when the frame can really be chosen.
    for (LookTile* t : shop->look_panel()->frame_tiles())
      if (t->item_id() == "account_10" && !t->locked()) frame = t;
    return frame != nullptr;
  }));
  QTest::mouseClick(frame, Qt::LeftButton);
  ASSERT_TRUE(run_until([&] { return program->appearance().frame() == "account_10"; }));
  EXPECT_EQ(server.request_log().filter("POST /me/appearance").size(), 1);
}

// The section at the three window sizes the game is played at: the grid
// never runs wider than its scroll area and has the columns its width
// gives. With QUORVAL_SHOTS=DIR it saves the gallery, the big preview and
// the look tab there.
TEST_F(ProgramShop, TheSectionFitsEveryWindowSize) {
  start();
  const QString shots = qEnvironmentVariable("QUORVAL_SHOTS");
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->shown_window().resize(size);
    step(2);
    CardShopUI* shop = program->window().findChild<CardShopUI*>();
    // The section stays open across a resize, so the menu button is pressed only when the shop is
    // missing or hidden.
    if (!shop || !shop->isVisible()) shop = open_shop();
    ASSERT_TRUE(shop);
    // The previous size ended on the look tab, so the gallery has to be chosen again before its
    // grid is measured.
    QTest::mouseClick(shop->tab_button(CardShopUI::TAB_ANIMS), Qt::LeftButton);
    step(30);
    const QString tag = QString("%1x%2").arg(size.width()).arg(size.height());
    EXPECT_EQ(shop->columns(), CardShopUI::columns_for(shop->width())) << tag.toStdString();
    QWidget* grid = shop->scroll_area()->widget();
    EXPECT_LE(grid->width(), shop->scroll_area()->viewport()->width()) << tag.toStdString();
    for (QWidget* tile : shop->tiles()) EXPECT_GE(tile->width(), CardShopUI::TILE_WIDTH) << tag.toStdString();
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      program->shown_window().grab().save(shots + "/gallery_" + tag + ".png");
    }
    CardUI* lich = shop->tile("lich_soulfire")->findChild<CardUI*>("TileCard");
    QTest::mousePress(lich, Qt::LeftButton, {}, lich->rect().center());
    QTest::mouseRelease(lich, Qt::LeftButton, {}, lich->rect().center());
    ASSERT_TRUE(shop->big_card());
    const double k = CardShopUI::big_scale(shop->height());
    // The expected height is the base height times the scale for the current shop height, rounded
    // to the nearest pixel.
    EXPECT_EQ(shop->big_card()->height(), int(std::lround(CardShopUI::BIG_CARD_H * k))) << tag.toStdString();
    step(10);
    if (!shots.isEmpty()) program->shown_window().grab().save(shots + "/big_preview_" + tag + ".png");
    shop->close_big();
    QTest::mouseClick(shop->tab_button(CardShopUI::TAB_LOOK), Qt::LeftButton);
    step(5);
    EXPECT_TRUE(shop->look_panel()->isVisible());
    if (!shots.isEmpty()) program->shown_window().grab().save(shots + "/look_" + tag + ".png");
  }
}

#ifdef QUORVAL_EDITOR
// Online in an editor run the admin panel's button stands in the bottom
// corner: the quests card keeps above it at every window size.
TEST_F(ProgramShop, TheQuestsCardKeepsClearOfTheAdminButton) {
  // start() has no way to pass features, so this test builds its own options: the build's features
  // with the editor turned on.
  Program::Options o = options(true);
  Features features = Features::of_build();
  features.set("editor", true);
  o.features = features;
  start_program(o, 5);
  program->shown_window().show();
  ASSERT_TRUE(run_until([&] { return program->server().has_account(); }));
  auto* menu = program->window().findChild<MainMenuUI*>();
  ASSERT_TRUE(menu && menu->quests() && menu->admin_button());
  for (QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
    program->shown_window().resize(size);
    // The card is measured only once its quests are loaded, so the rectangle is that of the filled
    // card.
    ASSERT_TRUE(run_until([&] { return !menu->quests()->loading() && !menu->quests()->board().empty(); }));
    step(3);
    ASSERT_TRUE(menu->admin_button()->isVisible());
    // Both rectangles are mapped into the menu's coordinates, as intersects() means nothing across
    // different parents. Touching edges pass: a card at y 0 with height 100 ends on row 99 and
    // does not meet a button starting at row 100.
    const QRect card(menu->quests()->mapTo(menu, QPoint(0, 0)), menu->quests()->size());
    const QRect admin(menu->admin_button()->mapTo(menu, QPoint(0, 0)), menu->admin_button()->size());
    EXPECT_FALSE(card.intersects(admin)) << size.width() << "x" << size.height();
    if (const QString shots = qEnvironmentVariable("QUORVAL_SHOTS"); !shots.isEmpty()) {
      QDir().mkpath(shots);
      program->shown_window().grab().save(QString("%1/menu_quests_admin_%2x%3.png").arg(shots).arg(size.width()).arg(size.height()));
    }
  }
}
#endif

// A reward taken on the quests card of the home screen is the account's on
// the server, and the gallery marks it as owned without a restart.
TEST_F(ProgramShop, ARewardPathPickShowsAsOwnedInTheGallery) {
  server.player_data().set_shop_items({"archer_wind", "paladin_radiance", "lich_soulfire"});
  start(true);
  ASSERT_TRUE(run_until([&] { return program->server().has_account(); }));
  // The steps are stored under the player id, which is known only after sign-in.
  server.player_data().set_path_steps(program->server().account().player_id, 10);
  auto* menu = program->window().findChild<MainMenuUI*>();
  ASSERT_TRUE(menu && menu->quests());
  QuestsPanel* quests = menu->quests();
  // The forced refresh goes past the cached board, which may have been loaded before the steps
  // were set.
  quests->refresh(true);
  ASSERT_TRUE(run_until([&] { return !quests->loading() && quests->pick_button(); }));
  // The player has the first offer switched off; its preview still shows it moving.
  program->cosmetics().set_enabled("archer_wind", false);
  QTest::mouseClick(quests->pick_button(), Qt::LeftButton);
  PathRewardDialog* dialog = quests->dialog();
  ASSERT_TRUE(dialog);
  ASSERT_FALSE(dialog->choice_ids().empty());
  const QString taken = dialog->choice_ids().front();
  ASSERT_EQ(taken, "archer_wind");
  ASSERT_TRUE(dialog->preview(0)->living_art());
  EXPECT_NE(dialog->preview(0)->living_art()->material().kind, LivingArtMaterial::NONE);
  // The dialog deletes itself after the pick, and QPointer turns null when that happens, where a
  // plain pointer would be left dangling.
  QPointer<PathRewardDialog> alive(dialog);
  QTest::mouseClick(dialog->choice_button(0), Qt::LeftButton);
  ASSERT_TRUE(run_until([&] { return alive.isNull(); }));
  // Ownership is waited for separately, since the dialog closing does not by itself show that the
  // owned list has been updated.
  ASSERT_TRUE(run_until([&] { return program->appearance().owned_items().contains(taken); }));
  EXPECT_EQ(program->appearance().owned_items(), QStringList{taken});

  CardShopUI* shop = open_shop();
  ASSERT_TRUE(shop);
  for (const QString& id : {QStringLiteral("archer_wind"), QStringLiteral("paladin_radiance")}) {
    QWidget* tile = shop->tile(id);
    ASSERT_TRUE(tile) << id.toStdString();
    auto* mark = tile->findChild<QLabel*>("TileOwned");
    ASSERT_TRUE(mark) << id.toStdString();
    // Both tiles have the label, so its visibility tells them apart: shown on archer_wind, hidden
    // on paladin_radiance.
    EXPECT_EQ(mark->isVisible(), id == taken) << id.toStdString();
  }
  if (const QString shots = qEnvironmentVariable("QUORVAL_SHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    step(10);
    program->shown_window().grab().save(shots + "/gallery_owned_1920x1080.png");
  }
}

// The quests card's cache runs on the program's clock: within its 90 s the
// card redraws from it, after them it asks the server again.
TEST_F(ProgramShop, TheQuestsCardAsksTheServerAgainOnlyAfterItsCacheAges) {
  start(true);
  ASSERT_TRUE(run_until([&] { return program->server().has_account(); }));
  auto* menu = program->window().findChild<MainMenuUI*>();
  ASSERT_TRUE(menu && menu->quests());
  QuestsPanel* quests = menu->quests();
  quests->refresh(true);
  ASSERT_TRUE(run_until([&] { return !quests->loading() && !quests->board().empty(); }));
  const auto asked = [&] { return server.request_log().filter("GET /me/quests").size(); };
  // Sign-in and the forced refresh have already asked for quests, so the checks compare against
  // this count and not against zero.
  const qsizetype before = asked();
  // With a 90 s cache this moves the clock 89 s on, still inside it. The later 2 s bring the total
  // to 91 s, just past it.
  time.advance(QuestsPanel::CACHE_SEC - 1.0);
  quests->refresh();
  step(2);
  // No load under way means that the unchanged count below is not merely a request that has yet to
  // reach the log.
  EXPECT_FALSE(quests->loading());
  EXPECT_EQ(asked(), before);
  time.advance(2.0);
  quests->refresh();
  ASSERT_TRUE(run_until([&] { return asked() == before + 1 && !quests->loading(); }));
}
