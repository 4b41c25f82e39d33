// Lobby invitations and the ways into a lobby from the friends page, against
// the development server: an invitation the player accepts opens the lobby
// room of the home screen, and the friends page's "Play by code" opens the
// lobby entry form.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../tools/devserver/http_raw.h"
#include "../tools/devserver/room_player.h"
#include "../tools/devserver/ws_peer.h"
#include "model/data/i18n_manager.h"
#include "program_fixture.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/social/friends_ui.h"
#include "services/app/server_api.h"
#include "services/online/online_client.h"
#include "services/online/social_manager.h"

namespace {

using room_test::RoomServer;

// The program runs signed in against a development server and is driven through its own widgets,
// while Ann, the other player, exists just as HTTP requests and a websocket peer. The token
// returned here stands for Ann on both channels; an answer without one gives an empty string.
// Friendship comes first, then the lobby, then the invitation, and the prompt that follows is
// answered by a click. Both tests end in the skirmish section of the menu they began with, one in
// the lobby room and the other at the entry form.
QString sign_up(DevServer& srv, const QString& name) {
  return raw(srv, "POST", "/register", {{"username", name}}).body.value("token").toString();
}

// Looks through all widgets of the application, so it doesn't matter which window owns the box.
// Null means that no prompt is showing yet, which lets the tests poll it.
QMessageBox* invite_prompt() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "LobbyInviteDialog" && box->isVisible())
      return box;
  return nullptr;
}

class ProgramInvites : public ProgramFixture {
 protected:
  void SetUp() override {
    start_program(online_options(rs.server->base_url(), true), 71);
    program->shown_window().resize(1280, 720);
    program->shown_window().show();
    // The account arrives some time after the start, and the tests read its name and token, so
    // they must not begin before it is there.
    ASSERT_TRUE(pump_until([&] { return program->server().has_account(); }));
    step(2);
  }
  RoomServer rs;
};

TEST_F(ProgramInvites, AnAcceptedInvitationOpensTheLobbyRoom) {
  const QString me = program->server().account_username();
  const QString my_token = program->server().account().token;
  const QString ann = sign_up(*rs.server, "Ann");
  ASSERT_EQ(raw(*rs.server, "POST", "/friends/request", {{"username", me}}, ann).code, 200);
  ASSERT_EQ(raw(*rs.server, "POST", "/friends/accept", {{"username", "Ann"}}, my_token).code, 200);

  // Ann makes a lobby and invites the player into it.
  WsPeer host(rs.server->ws_url());
  ASSERT_TRUE(host.greeted());
  host.send("create_lobby", {{"name", "Ann"}, {"faction", "humans"}, {"token", ann}, {"client_version", "0.1.0"},
                             {"content_version", "any"}});
  const QString code = host.expect("lobby_joined").value("code").toString();
  ASSERT_FALSE(code.isEmpty());
  // The body names just the invited player; the lobby has to follow from Ann's token, so she must
  // be in it by now.
  ASSERT_EQ(raw(*rs.server, "POST", "/lobby/invites", {{"username", me}}, ann).code, 200);

  // Kept to compare later: the room must open in this same menu, not in a new one.
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  ASSERT_TRUE(pump_until([&] { return invite_prompt() != nullptr; })) << "the invitation was never put to the player";
  QMessageBox* prompt = invite_prompt();
  QAbstractButton* join = nullptr;
  for (QAbstractButton* b : prompt->buttons())
    if (prompt->buttonRole(b) == QMessageBox::AcceptRole) join = b;
  ASSERT_TRUE(join);
  join->click();

  ASSERT_TRUE(pump_until([&] { return program->online().is_in_lobby(); }));
  ASSERT_TRUE(pump_until([&] { return menu->lobby_room()->isVisible(); })) << "the joined lobby's room never opened";
  EXPECT_EQ(main_menu(*program), menu);
  EXPECT_EQ(menu->current_section().toStdString(), "skirmish");
  EXPECT_EQ(QString::fromStdString(program->online().lobby_code), code);
}

TEST_F(ProgramInvites, PlayByCodeOnTheFriendsPageOpensTheLobbyEntry) {
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  QTest::mouseClick(nav_button(menu, "friends"), Qt::LeftButton);
  step(2);
  ASSERT_TRUE(menu->friends_shown());
  auto* friends = menu->friends_popup()->findChild<FriendsUI*>();
  ASSERT_TRUE(friends);
  // One "Friends" over the page: the popup's title, not the page's own heading too.
  for (QLabel* label : friends->findChildren<QLabel*>())
    if (label->property("page_title").toBool()) {
      // isHidden asks whether the label itself was hidden; a label that is merely inside a hidden
      // parent would not pass.
      EXPECT_TRUE(label->isHidden());
    }
  QPushButton* by_code = nullptr;
  // The button is found by its translated text, taken from the program's own language tables.
  for (QPushButton* b : friends->findChildren<QPushButton*>())
    if (b->text() == QString::fromStdString(program->content().i18n()->t("ui.friends.play_by_code"))) by_code = b;
  ASSERT_TRUE(by_code && by_code->isVisible());
  QTest::mouseClick(by_code, Qt::LeftButton);
  step(2);
  EXPECT_EQ(main_menu(*program), menu);
  EXPECT_FALSE(menu->friends_shown());
  EXPECT_EQ(menu->current_section().toStdString(), "skirmish");
  EXPECT_TRUE(menu->entry_form()->isVisible());
}

}  // namespace
