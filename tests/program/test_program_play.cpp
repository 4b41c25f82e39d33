// The main menu's play block: Play starts a local duel through the hidden
// set-up form and the screen switcher, and its online search and account
// requests go to the program's own online client and REST client.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "program_fixture.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "screens/lobby/play_menu_ui.h"

namespace {

// Drives the main menu's play block in a whole program whose online server refuses connections.
// The tests call start first, then press the menu or call the account object, and step frames
// until the awaited state shows or ten seconds pass. A local duel has to start without the server,
// while a search has to end with a message and a friends request with an error code.
class ProgramPlay : public ProgramFixture {
 protected:
  void start() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    // Nothing listens there: every online request fails to connect.
    o.args = {"quorval", "--online-server=http://127.0.0.1:9"};
    start_program(o, 11);
    program->shown_window().resize(1280, 720);
    program->shown_window().show();
    step(2);
  }
  MainMenuUI* menu() {
    MainMenuUI* m = main_menu(*program);
    EXPECT_TRUE(m);
    return m;
  }
  template <class F>
  bool run_until(F cond) {
    // The timer wakes the event loop each 5 ms. Without it, WaitForMoreEvents could block with
    // nothing to deliver, and the time limit below would not be looked at.
    QTimer wake;
    wake.start(5);
    QElapsedTimer spent;
    spent.start();
    while (!cond() && spent.elapsed() < 10000) {
      step();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return cond();
  }
};

TEST_F(ProgramPlay, PlayOnAPracticeDuelMountsTheMatchScreen) {
  start();
  MainMenuUI* m = menu();
  ASSERT_TRUE(m);
  choose_play(m, "sp_1v1", "undeads");
  press_play(m);
  ASSERT_TRUE(run_until([&] {
    QWidget* scene = program->scenes().current_scene();
    return scene && scene->objectName() == "GameBoard";
  }));
  EXPECT_EQ(program->match().match()->match_config().player_faction, "undeads");
}

TEST_F(ProgramPlay, ASearchOnAnUnreachableServerEndsIdleWithTheClientsText) {
  start();
  MainMenuUI* m = menu();
  ASSERT_TRUE(m);
  choose_play(m, "mp_casual");
  press_play(m);
  LobbySetupUI* form = m->setup_form();
  EXPECT_TRUE(form->isHidden()) << "the form stays hidden behind the play block";
  ASSERT_TRUE(run_until([&] { return !form->is_searching(); }));
  EXPECT_FALSE(form->message_label()->text().isEmpty());
  EXPECT_FALSE(m->hero()->searching());
}

TEST_F(ProgramPlay, FriendsAndInvitationsWithoutAnAccountAnswerNoAccount) {
  start();
  PlayAccount& account = program->play_account();
  QSignalSpy failed(&account, &PlayAccount::friends_failed);
  account.friends_list();
  // The wait needs exactly one signal: two arriving within one step would pass the condition by
  // and run into the time limit.
  ASSERT_TRUE(run_until([&] { return failed.size() == 1; }));
  EXPECT_EQ(failed[0][0].toString(), "no_account");
  EXPECT_EQ(account.send_lobby_invite("Owl", true), PlayAccount::InviteSend::NoAccount);
  EXPECT_FALSE(account.has_account());
  // With no account there is no server name to show, so the name has to be that of the local
  // profile.
  EXPECT_EQ(account.display_name(), program->profile().display_name().toStdString());
}

}  // namespace
