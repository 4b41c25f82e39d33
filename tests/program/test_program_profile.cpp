// The program's profile screen: the start window's Profile button opens it
// as the menu's section with the account's profile from the server, back
// returns home, and leaving a playback started from the profile brings it back.
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../services/app/journal_player.h"
#include "../tools/devserver/event_wait.h"
#include "core/paths.h"
#include "dev_server.h"
#include "program/program.h"
#include "program/wiring_replays.h"
#include "menu_drive.h"
#include "screens/profile/profile_ui.h"
#include "screens/social/leaderboard_ui.h"
#include "screens/social/quests_panel.h"
#include "screens/shell/scene_manager.h"
#include "services/app/server_api.h"
#include "services/replay/replay_controller.h"

namespace {

// Runs the program against a development server in the same process and checks how the menu's
// sections open, fill and lead back. Each test builds its own Program from the shared options and
// starts it; the tests that need server data first wait for an account. They then press the menu's
// widgets or emit a signal, let a few frames pass and read the current section. SetUp starts the
// server before it fills the options, because the program is given the address of the running
// server. The journal, the server and the user data folder are fixture members, so they outlive
// the Program local to a test.
class ProgramProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user_data.isValid());
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(user_data.path().toStdString());
    ASSERT_TRUE(server.start(0, {}));
    options.threaded_bots = false;
    options.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    options.args = {"--online-server=" + server.base_url().toStdString()};
    // The tests choose the moment the account appears; the quests test relies on the program
    // starting without one.
    options.sign_in_at_start = false;
    options.keyring = false;
  }
  void TearDown() override {
    // The paths are shared by the whole process, so they are cleared here to keep the deleted
    // temporary folder from reaching a later test.
    Paths::set_content("");
    Paths::set_user_data("");
  }
  // Three frames, each followed by an event pass, let clicks and screen changes take effect. This
  // does not wait for the server: whatever needs its answer goes through wait_for.
  void settle(Program& program) {
    for (int i = 0; i < 3; ++i) {
      program.frames().step();
      QCoreApplication::processEvents();
    }
  }
  QTemporaryDir user_data;
  DevServer server;
  std::vector<std::string> played;
  Program::Options options;
};

TEST_F(ProgramProfileTest, TheProfileButtonOpensTheOwnProfileAndBackReturns) {
  Program program(options);
  program.start(false);
  bool ready = false;
  program.server().ensure_account("Profile Owner", true, [&ready](const QString&) { ready = true; });
  // The callback sets ready whatever text it is handed, so has_account is what tells that the
  // account is there.
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  settle(program);
  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  ASSERT_TRUE(nav_button(menu, "profile"));
  nav_button(menu, "profile")->click();
  ASSERT_EQ(program.scenes().current_scene(), menu) << "the profile is a section of the menu";
  EXPECT_EQ(menu->current_section().toStdString(), "profile");
  ProfileUI* profile = menu->profile_screen();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->isVisible());
  EXPECT_TRUE(profile->back_button()->isHidden()) << "the page's back button is the way back";
  // The page is visible before its data has come, so the profile is empty until the server's
  // answer arrives.
  ASSERT_TRUE(wait_for([&] { return !profile->profile().empty(); }));
  EXPECT_EQ(dict_str(profile->profile(), "username"), program.server().account().username.toStdString());
  EXPECT_TRUE(server.request_log().contains("GET /me/profile bearer"));
  // The account tab holds the account panel.
  EXPECT_FALSE(profile->tab_button(ProfileUI::ACCOUNT_TAB)->isHidden());
  // className returns a plain character pointer; the std::string on the other side makes this
  // compare the text and not two addresses.
  EXPECT_EQ(profile->tab_page(ProfileUI::ACCOUNT_TAB)->metaObject()->className(), std::string("AccountPanelUI"));
  menu->page_back();
  settle(program);
  EXPECT_EQ(program.scenes().current_scene(), menu);
  EXPECT_TRUE(menu->current_section().isEmpty());
}

// A name pressed on the menu's leaderboard opens that player's profile, and
// its back leads to the leaderboard again rather than home.
TEST_F(ProgramProfileTest, AProfileOpenedFromTheLeaderboardGoesBackToIt) {
  Program program(options);
  program.start(false);
  bool ready = false;
  program.server().ensure_account("Board Owner", true, [&ready](const QString&) { ready = true; });
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  settle(program);
  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  ASSERT_TRUE(nav_button(menu, "leaderboard"));
  nav_button(menu, "leaderboard")->click();
  settle(program);
  EXPECT_EQ(menu->current_section().toStdString(), "leaderboard");
  auto* board = menu->findChild<LeaderboardUI*>();
  ASSERT_TRUE(board);
  // The rows and their widgets are awaited together, since the click below needs a built widget
  // for row 0.
  ASSERT_TRUE(wait_for([&] { return !board->rows().empty() && board->row_widget(0); }));
  QTest::mouseClick(board->row_widget(0), Qt::LeftButton);
  settle(program);
  EXPECT_EQ(menu->current_section().toStdString(), "profile") << "the row opened no profile";
  ProfileUI* profile = menu->profile_screen();
  ASSERT_TRUE(profile);
  // Read before going back, since this is the mark that the page was entered from the leaderboard
  // and not from home.
  EXPECT_TRUE(profile->return_to_leaderboard());
  menu->page_back();
  settle(program);
  EXPECT_EQ(program.scenes().current_scene(), menu);
  EXPECT_EQ(menu->current_section().toStdString(), "leaderboard");
}

// The home screen's quests card: hidden without an account, the server's
// quests at the bottom right once one is there.
TEST_F(ProgramProfileTest, TheHomeQuestsCardShowsTheAccountsQuests) {
  Program program(options);
  program.start(false);
  // isVisible is true only when the parents are shown as well, and the geometry checks at the end
  // need a window of a known size.
  program.shown_window().resize(1280, 720);
  program.shown_window().show();
  settle(program);
  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu && menu->quests());
  EXPECT_FALSE(menu->quests()->isVisible());
  bool ready = false;
  program.server().ensure_account("Quest Owner", true, [&ready](const QString&) { ready = true; });
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  program.scenes().return_to_main_menu();
  settle(program);
  // The menu is fetched again after the return to it, because the earlier pointer may belong to a
  // screen that has been replaced.
  menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu && menu->quests());
  ASSERT_TRUE(wait_for([&] { return menu->quests()->isVisible() && !menu->quests()->quest_lines().isEmpty(); }));
  const QRect card = menu->quests()->geometry();
  // geometry is given in the parent's coordinates, so it can be compared with the menu's rect only
  // while the card sits directly in the menu.
  EXPECT_TRUE(menu->rect().contains(card));
  EXPECT_GE(card.left(), menu->posters()->geometry().right());
}

TEST_F(ProgramProfileTest, LeavingAPlaybackStartedFromAProfileReopensIt) {
  Program program(options);
  program.start(false);
  settle(program);
  // No playback runs here: the signal alone stands for leaving one. The section is read with no
  // frame in between, so the connected code has to open the profile within the emit.
  Q_EMIT program.replays().playback_left(ReplayController::PROFILE, QStringLiteral("Somebody"));
  MainMenuUI* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->current_section().toStdString(), "profile");
  ASSERT_TRUE(menu->profile_screen());
  EXPECT_EQ(menu->profile_screen()->viewing_name().toStdString(), "Somebody");
  // A playback from the start window goes back there.
  menu->page_back();
  settle(program);
  Q_EMIT program.replays().playback_left(ReplayController::MAIN_MENU, QString());
  EXPECT_TRUE(qobject_cast<MainMenuUI*>(program.scenes().current_scene()));
}

}  // namespace
