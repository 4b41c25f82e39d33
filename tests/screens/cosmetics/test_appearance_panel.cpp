// The look picker driven with the mouse and the keyboard against the
// development server: what it lists before and after the look is read, what
// a tap wears, and what it refuses.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../../tools/devserver/event_wait.h"
#include "core/paths.h"
#include "dev_server.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/appearance_panel.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/services.h"
#include "services/match/event_bus.h"

namespace {

// Builds the panel on the real objects it works with, from the card and hero data to the server,
// so a click takes the whole way through the API and back. Tests wait on busy() or synced_once(),
// because a click or refresh() returns before the server has answered.
class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the databases below find their files through this path.
    Paths::set_content(QUORVAL_CONTENT);
    ASSERT_TRUE(server.start(0, {}));
    ASSERT_TRUE(server.set_look_seed(QJsonObject{
        {"*", QJsonObject{{"avatars", QJsonArray{"hero:hero_hum_engineer", "card:card_hum_archer"}},
                          {"frames", QJsonArray{"league_gold", "account_10", "velvet"}}}}}));
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    I18nSetup setup = Services::packaged_i18n_setup();
    // The settings go into the temporary directory and the locale is fixed, so neither the
    // machine's language nor saved settings can change the English texts the tests compare.
    setup.settings_path = dir.filePath("settings.cfg").toStdString();
    setup.system_locale = SystemLocale{"en", "en_GB"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
    profile = std::make_unique<ProfileManager>(dir.filePath("profile.cfg"));
    api = std::make_unique<ServerAPI>(server.base_url(), dir.filePath("account.cfg"), secrets, *profile, clock, frames);
    look = std::make_unique<Appearance>(*api, bus);
    catalog = std::make_unique<CosmeticsCatalog>(cards);
    pictures = std::make_unique<LookPictures>(cards, heroes, art);
    panel = std::make_unique<AppearancePanel>(
        AppearancePanel::Links{*look, *api, *profile, bus, heroes, *catalog, pictures.get(), *i18n});
    panel->resize(720, 900);
    panel->setStyleSheet("AppearancePanel, QScrollArea, QScrollArea > QWidget > QWidget { background: #15121a; }");
    panel->show();
  }
  void TearDown() override {
    // The panel goes while everything it links to is still alive and before the content path,
    // which is shared by the whole process, is changed.
    panel.reset();
    Paths::set_content("");
  }
  std::vector<QString> ids(const std::vector<LookTile*>& tiles) {
    std::vector<QString> out;
    for (LookTile* t : tiles) out.push_back(t->item_id());
    return out;
  }
  // Gives null when no tile has the id. One test uses that to show that a frame is not listed, so
  // check the result wherever a tile may be absent.
  LookTile* tile(const std::vector<LookTile*>& tiles, const QString& id) {
    for (LookTile* t : tiles)
      if (t->item_id() == id) return t;
    return nullptr;
  }
  void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(w, button, {}, w->rect().center()); }
  // Counts changes but not reads, so a refresh does not disturb the numbers.
  int posts() { return int(server.request_log().filter("POST /me/appearance").size()); }
  void sign_in() {
    bool done = false;
    api->ensure_account("Bold Fox", true, [&](const QString&) { done = true; });
    ASSERT_TRUE(wait_for([&] { return done; }));
  }

  // The order matters for destruction, which runs from the bottom up: the panel and the look must
  // go before the objects they were given references to. Add a new dependency above its users.
  QTemporaryDir dir;
  DevServer server;
  MemorySecretStore secrets;
  ManualClock clock{100.0};
  FrameClock frames;
  EventBus bus;
  CardDatabase cards;
  HeroDatabase heroes;
  ArtManager art;
  std::unique_ptr<I18nManager> i18n;
  std::unique_ptr<ProfileManager> profile;
  std::unique_ptr<ServerAPI> api;
  std::unique_ptr<Appearance> look;
  std::unique_ptr<CosmeticsCatalog> catalog;
  std::unique_ptr<LookPictures> pictures;
  std::unique_ptr<AppearancePanel> panel;
};

TEST_F(PickerTest, BeforeTheFirstReadOnlyTheDefaultsAndLockedFramesShow) {
  panel->refresh();  // no account: nothing is read
  EXPECT_EQ(ids(panel->avatar_tiles()), (std::vector<QString>{""}));
  auto frames_shown = panel->frame_tiles();
  // Eleven tiles are the default and ten frame styles, which are listed even while locked. Avatars
  // differ: one that is not unlocked does not appear at all.
  ASSERT_EQ(frames_shown.size(), 11u);
  EXPECT_EQ(frames_shown[0]->item_id(), "");
  EXPECT_TRUE(frames_shown[0]->selected());
  EXPECT_TRUE(panel->avatar_tiles()[0]->selected());
  for (size_t i = 1; i < frames_shown.size(); ++i) {
    EXPECT_TRUE(frames_shown[i]->locked()) << frames_shown[i]->item_id().toStdString();
    // Each locked frame must say how to earn it, so a new frame style needs a hint text too.
    EXPECT_FALSE(frames_shown[i]->toolTip().isEmpty());
  }
  EXPECT_EQ(tile(frames_shown, "league_gold")->toolTip(), "Reach the Gold league to unlock");
  EXPECT_EQ(tile(frames_shown, "account_10")->toolTip(), "Reach account level 10 to unlock");
  EXPECT_EQ(server.request_log().filter("/me/appearance").size(), 0);
}

TEST_F(PickerTest, TheUnlockedLooksShowAndATapWearsOne) {
  sign_in();
  panel->refresh();
  // refresh() starts the read and returns, so the tiles are not compared until the answer has been
  // adopted.
  ASSERT_TRUE(wait_for([&] { return look->synced_once(); }));
  EXPECT_EQ(ids(panel->avatar_tiles()),
            (std::vector<QString>{"", "hero:hero_hum_engineer", "card:card_hum_archer"}));
  // "velvet" is unlocked but no frame style: not shown; the catalogue's order holds.
  auto shown = panel->frame_tiles();
  // Still eleven: unlocking opens a tile that was already there, and an unlocked id without a
  // style adds none.
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_FALSE(tile(shown, "league_gold")->locked());
  EXPECT_FALSE(tile(shown, "account_10")->locked());
  EXPECT_EQ(tile(panel->avatar_tiles(), "hero:hero_hum_engineer")->toolTip().toStdString(),
            i18n->t("hero.hero_hum_engineer.name"));
  EXPECT_TRUE(tile(shown, "champion")->locked());
  EXPECT_EQ(tile(shown, "velvet"), nullptr);
  EXPECT_NE(tile(shown, "league_gold")->findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);

  // A right click and a locked frame do nothing.
  click(tile(shown, "league_gold"), Qt::RightButton);
  click(tile(shown, "champion"));
  // The request log alone could miss a change still on its way, so busy() is checked as well.
  EXPECT_EQ(posts(), 0);
  EXPECT_FALSE(panel->busy());

  click(tile(shown, "league_gold"));
  // The panel must be busy as soon as the click returns, before any answer. That is what blocks
  // the second click below.
  EXPECT_TRUE(panel->busy());
  click(panel->avatar_tiles()[1]);  // during the change: ignored
  ASSERT_TRUE(wait_for([&] { return !panel->busy(); }));
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(look->frame(), "league_gold");
  // The ignored click was on the hero tile. An unchanged avatar, together with the single POST,
  // shows that it was dropped and not queued.
  EXPECT_EQ(look->avatar(), "");
  // The tiles are asked for again after the change, since the pointers in shown were taken before
  // it and the panel may have built new ones.
  EXPECT_TRUE(tile(panel->frame_tiles(), "league_gold")->selected());
  EXPECT_FALSE(tile(panel->frame_tiles(), "")->selected());
  EXPECT_TRUE(panel->status_text().isEmpty());

  // With the keyboard: Enter on a focused avatar tile wears it, keeping the frame.
  LookTile* hero = tile(panel->avatar_tiles(), "hero:hero_hum_engineer");
  // The key goes to the tile itself, so each tile has to take the focus and handle Enter, not just
  // the panel.
  hero->setFocus();
  QTest::keyClick(hero, Qt::Key_Return);
  ASSERT_TRUE(wait_for([&] { return !panel->busy(); }));
  EXPECT_EQ(look->avatar(), "hero:hero_hum_engineer");
  EXPECT_EQ(look->frame(), "league_gold");
  EXPECT_TRUE(tile(panel->avatar_tiles(), "hero:hero_hum_engineer")->selected());
  // A picture is saved when the variable names a directory; otherwise the test writes none.
  QString shots = qEnvironmentVariable("QUORVAL_SHOTS");
  if (!shots.isEmpty()) panel->grab().save(shots + "/look_picker_unlocked.png");
}

// The campaign's own heroes are never shown as avatars, even when the
// account's looks name them.
TEST_F(PickerTest, StoryOnlyHeroesAreLeftOutOfTheAvatars) {
  // Replaces the seed from SetUp() before the account exists, with two story heroes around an
  // ordinary one, so a filter that stops at the first hit would fail.
  ASSERT_TRUE(server.set_look_seed(QJsonObject{
      {"*", QJsonObject{{"avatars", QJsonArray{"hero:hero_elected", "hero:hero_hum_engineer", "hero:hero_beast"}},
                        {"frames", QJsonArray{}}}}}));
  sign_in();
  panel->refresh();
  ASSERT_TRUE(wait_for([&] { return look->synced_once(); }));
  // Without this check the test would also pass if the server had dropped the hero. It shows that
  // the panel does the filtering and that the look keeps the full list.
  ASSERT_TRUE(look->unlocked_avatars().contains("hero:hero_elected")) << "the server lists it";
  EXPECT_EQ(ids(panel->avatar_tiles()), (std::vector<QString>{"", "hero:hero_hum_engineer"}));
}

TEST_F(PickerTest, AFailedChangeShowsTheReasonUntilTheNextSuccess) {
  sign_in();
  panel->refresh();
  ASSERT_TRUE(wait_for([&] { return look->synced_once(); }));
  // The fault is used up after one request, so the same click fails the first time and works the
  // second.
  ASSERT_TRUE(server.set_faults(QJsonObject{
      {"POST /me/appearance",
       QJsonObject{{"status", 409}, {"body", QJsonObject{{"detail", "locked"}}}, {"times", 1}}}}));
  click(tile(panel->frame_tiles(), "account_10"));
  ASSERT_TRUE(wait_for([&] { return !panel->busy(); }));
  EXPECT_EQ(panel->status_text(), "Could not change your look: locked");
  // After a refusal the selection must still show what is worn, not what was tapped.
  EXPECT_TRUE(tile(panel->frame_tiles(), "")->selected());
  click(tile(panel->frame_tiles(), "account_10"));
  ASSERT_TRUE(wait_for([&] { return !panel->busy(); }));
  EXPECT_TRUE(panel->status_text().isEmpty());
  EXPECT_TRUE(tile(panel->frame_tiles(), "account_10")->selected());
}

TEST_F(PickerTest, WithoutAnAccountATapMakesAGuestFirst) {
  panel->refresh();
  // This tap changes nothing in the look, yet it must not be skipped as a repeat: it creates the
  // account and sends one POST.
  click(panel->avatar_tiles()[0]);  // the selected default: the same look is sent again
  ASSERT_TRUE(wait_for([&] { return !panel->busy(); }));
  EXPECT_TRUE(api->has_account());
  EXPECT_EQ(posts(), 1);
  // refresh() read nothing without an account, so the look can have become synced only through the
  // tap.
  EXPECT_TRUE(look->synced_once());
  QString dir_shots = qEnvironmentVariable("QUORVAL_SHOTS");
  if (!dir_shots.isEmpty()) panel->grab().save(dir_shots + "/look_picker_guest.png");
}

}  // namespace

// The default avatar is drawn as others see it, the player's initial on a
// dark disc; a tapped locked frame wears nothing and says how to earn it.
TEST_F(PickerTest, TheDefaultAvatarShowsTheInitialAndALockedFrameTellsItsHintWhenTapped) {
  // The name is written straight into the profile, so rebuild() has to follow before the disc
  // shows it. The tile is looked up after that, never before.
  auto disc_of = [&](const QString& name) {
    profile->player_name = name;
    panel->rebuild();
    LookTile* def = tile(panel->avatar_tiles(), "");
    EXPECT_TRUE(def);
    // The lambda returns a picture, and a fatal gtest check works only in functions returning
    // void. Hence the soft checks with an early return; the isNull() check below stops the test if
    // the first picture is missing.
    if (!def) return QImage();
    for (QLabel* l : def->findChildren<QLabel*>()) EXPECT_NE(l->text(), "?");
    QWidget* disc = def->findChild<QWidget*>("DefaultAvatarDisc");
    EXPECT_TRUE(disc);
    return disc ? disc->grab().toImage() : QImage();
  };
  const QImage bold = disc_of("Bold Fox");
  const QImage quiet = disc_of("Quiet Owl");
  ASSERT_FALSE(bold.isNull());
  // A dark disc at the centre's edge, and another letter for another name.
  const QColor edge = bold.pixelColor(bold.width() / 2, bold.height() / 6);
  // Lightness runs from 0 to 255, so below 80 is clearly dark. The point lies on the middle axis,
  // a sixth of the way down.
  EXPECT_LT(edge.lightness(), 80);
  // The two names start with B and Q, so the pictures must differ if the initial is drawn.
  EXPECT_NE(bold, quiet) << "the disc does not show the name's initial";

  // Nobody signs in here, so league_gold is still locked although the seed grants it.
  LookTile* locked = tile(panel->frame_tiles(), "league_gold");
  ASSERT_TRUE(locked && locked->locked());
  click(locked);
  // The tap puts the same hint into the status line that the tooltip carries, so it can be read
  // without hovering. No account is made and nothing is sent.
  EXPECT_EQ(panel->status_text(), "Reach the Gold league to unlock");
  EXPECT_EQ(posts(), 0);
  EXPECT_TRUE(tile(panel->frame_tiles(), "")->selected());
}
