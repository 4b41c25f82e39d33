// The program's play section: opened from the start window's button, it
// starts a local duel through the screen switcher, and its online search and
// account requests go to the program's own online client and REST client.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "program_fixture.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/lobby/play_section.h"
#include "screens/menu/start_window.h"

namespace {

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
  PlaySection* open_section() {
    auto* menu = program->window().findChild<StartWindow*>();
    EXPECT_TRUE(menu && menu->play_button());
    if (!menu || !menu->play_button()) return nullptr;
    QTest::mouseClick(menu->play_button(), Qt::LeftButton);
    step();
    auto* section = program->window().findChild<PlaySection*>();
    EXPECT_TRUE(section && section->isVisible());
    return section;
  }
  template <class F>
  bool run_until(F cond) {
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

TEST_F(ProgramPlay, ALocalDuelFromThePlaySectionMountsTheMatchScreen) {
  start();
  PlaySection* section = open_section();
  ASSERT_TRUE(section);
  section->open_mode("sp_1v1");
  ASSERT_TRUE(section->setup()->isVisible());
  QTest::mouseClick(section->setup()->start_button(), Qt::LeftButton);
  ASSERT_TRUE(run_until([&] {
    QWidget* scene = program->scenes().current_scene();
    return scene && scene->objectName() == "GameBoard";
  }));
}

TEST_F(ProgramPlay, ASearchOnAnUnreachableServerEndsIdleWithTheClientsText) {
  start();
  PlaySection* section = open_section();
  ASSERT_TRUE(section);
  section->open_mode("mp_casual");
  LobbySetupUI* form = section->setup();
  QTest::mouseClick(form->start_button(), Qt::LeftButton);
  ASSERT_TRUE(run_until([&] { return !form->is_searching(); }));
  EXPECT_FALSE(form->message_label()->text().isEmpty());
  EXPECT_TRUE(form->start_button()->isVisible());
}

TEST_F(ProgramPlay, FriendsAndInvitationsWithoutAnAccountAnswerNoAccount) {
  start();
  PlayAccount& account = program->play_account();
  QSignalSpy failed(&account, &PlayAccount::friends_failed);
  account.friends_list();
  ASSERT_TRUE(run_until([&] { return failed.size() == 1; }));
  EXPECT_EQ(failed[0][0].toString(), "no_account");
  EXPECT_EQ(account.send_lobby_invite("Owl", true), PlayAccount::InviteSend::NoAccount);
  EXPECT_FALSE(account.has_account());
  EXPECT_EQ(account.display_name(), program->profile().display_name().toStdString());
}

}  // namespace
