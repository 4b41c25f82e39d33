// The invite-friends popup: order of the friends, the sent marks and the
// three-second cool-down, and a friends list that fails.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "lobby_fakes.h"
#include "screens/lobby/lobby_invite_friends_popup.h"

namespace {

// Opens the invite popup over a host widget and feeds it friends lists, failures and invite
// results through the fake account's signals. Opening asks the account for the list, and the reply
// builds the rows that the tests read by object name. Two separate things keep an invite button
// disabled: the popup's own mark for a friend and the account's three-second record of recent
// invites, which follows the fake clock.
struct PopupEnv : LobbyEnv {
  QWidget host;
  // Declared after host so that it is destroyed first. In the other order the host would delete
  // its child popup, and the member's destructor would then run on it again.
  LobbyInviteFriendsPopup popup{links(), &host};
  // An invite needs both an account and a lobby, so both are set here and tests take them away
  // where needed. The host is shown because a child widget is not visible while its parent is
  // hidden.
  PopupEnv() {
    account.account = true;
    online.in_lobby = true;
    host.resize(900, 700);
    host.show();
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (QWidget* row : popup.rows()) out.push_back(row->findChild<QLabel*>("FriendText")->text().toStdString());
    return out;
  }
  // Looks the row up anew on each call, so it stays right after a new list. The index is not
  // checked and must be below the number of rows.
  QPushButton* button(int i) { return popup.rows()[i]->findChild<QPushButton*>("InviteButton"); }
};

// Starts from an array so that an empty list still gives an array and not null.
Dict friends(std::initializer_list<std::pair<const char*, const char*>> list) {
  Dict f = Dict::array();
  for (auto [name, status] : list) f.push_back(Dict{{"username", name}, {"status", status}});
  return Dict{{"friends", f}};
}

TEST(InvitePopup, FriendsAreListedMostReachableFirstThenByName) {
  PopupEnv env;
  env.popup.open_picker();
  EXPECT_EQ(env.popup.status_label()->text().toStdString(), env.t("ui.friends.loading"));
  // Online comes first, then in_match, then the rest by name. A status of "away" is shown and
  // sorted as offline, so ant lands before fox in the last group.
  Dict data = friends({{"fox", "offline"}, {"Owl", "online"}, {"elk", "in_match"}, {"owl2", "online"}, {"ant", "away"}});
  data["friends"].push_back(7);  // not a record: skipped
  Q_EMIT env.account.friends_received(data);
  const std::string off = env.t("ui.friends.status.offline");
  EXPECT_EQ(env.texts(), (std::vector<std::string>{"Owl — " + env.t("ui.friends.status.online"),
                                                   "owl2 — " + env.t("ui.friends.status.online"),
                                                   "elk — " + env.t("ui.friends.status.in_match"), "ant — " + off,
                                                   "fox — " + off}));
  EXPECT_TRUE(env.popup.status_label()->text().isEmpty());
  EXPECT_EQ(env.popup.size(), QSize(400, 360));
}

TEST(InvitePopup, APressMarksTheFriendAndAFailureOffersItAgainAfterTheCoolDown) {
  PopupEnv env;
  env.popup.open_picker();
  Q_EMIT env.account.friends_received(friends({{"Owl", "online"}, {"fox", "offline"}}));
  // Row 1 is fox, since Owl is online and sorts first. An offline friend can be invited too.
  QTest::mouseClick(env.button(1), Qt::LeftButton);
  EXPECT_EQ(env.account.invites_posted, std::vector<std::string>{"fox"});
  EXPECT_FALSE(env.button(1)->isEnabled());
  EXPECT_EQ(env.button(1)->text().toStdString(), env.t("ui.lobby_invite.sent_short"));
  // A failure within the cool-down still shows the friend as sent.
  env.clock.advance(1.0);
  Q_EMIT env.account.lobby_invite_send_failed("fox", "unreachable");
  EXPECT_FALSE(env.popup.is_marked("fox"));
  // The failure has removed the mark, but only one second has passed, so the cool-down alone still
  // disables the button.
  EXPECT_FALSE(env.button(1)->isEnabled());
  // 1.0 + 2.1 = 3.1 seconds since the press, just past the cool-down. The popup is then opened
  // again with a new list, which redraws the buttons.
  env.clock.advance(2.1);
  env.popup.open_picker();
  Q_EMIT env.account.friends_received(friends({{"Owl", "online"}, {"fox", "offline"}}));
  EXPECT_TRUE(env.button(1)->isEnabled());
  // A confirmed invite keeps the mark for the popup's life.
  QTest::mouseClick(env.button(0), Qt::LeftButton);
  Q_EMIT env.account.lobby_invite_sent("Owl", Dict::object());
  // A minute is far beyond the cool-down, so only the mark can keep the button disabled, and it
  // has to survive opening the popup again.
  env.clock.advance(60);
  env.popup.open_picker();
  Q_EMIT env.account.friends_received(friends({{"Owl", "online"}}));
  EXPECT_FALSE(env.button(0)->isEnabled());
}

TEST(InvitePopup, TheCoolDownLastsThreeSecondsPerTrimmedName) {
  LobbyEnv env;
  env.account.account = true;
  // The name is trimmed before it is posted and remembered, which is why the lookups below find it
  // without the spaces.
  EXPECT_EQ(env.account.send_lobby_invite(" Owl ", true), PlayAccount::InviteSend::Sent);
  EXPECT_TRUE(env.account.was_invite_sent_recently("Owl"));
  env.clock.advance(2.9);
  EXPECT_TRUE(env.account.was_invite_sent_recently("Owl"));
  env.clock.advance(0.2);
  EXPECT_FALSE(env.account.was_invite_sent_recently("Owl"));
  // The refused attempts return their reason and post nothing: invites_posted still holds the
  // single Owl at the end.
  EXPECT_EQ(env.account.send_lobby_invite("  ", true), PlayAccount::InviteSend::BlankName);
  EXPECT_EQ(env.account.send_lobby_invite("x", false), PlayAccount::InviteSend::NotInLobby);
  env.account.account = false;
  EXPECT_EQ(env.account.send_lobby_invite("x", true), PlayAccount::InviteSend::NoAccount);
  EXPECT_EQ(env.account.invites_posted, std::vector<std::string>{"Owl"});
}

TEST(InvitePopup, EmptyListsNoAccountAndLateListsAreHandled) {
  PopupEnv env;
  env.popup.open_picker();
  Q_EMIT env.account.friends_received(Dict{{"friends", Dict::array()}});
  EXPECT_EQ(env.popup.status_label()->text().toStdString(), env.t("ui.friends.empty"));
  EXPECT_TRUE(env.popup.rows().empty());
  QTest::mouseClick(env.popup.close_button(), Qt::LeftButton);
  EXPECT_FALSE(env.popup.isVisible());
  // A list that arrives after closing must not fill the hidden popup.
  Q_EMIT env.account.friends_received(friends({{"late", "online"}}));
  EXPECT_TRUE(env.popup.rows().empty());
  env.account.account = false;
  // Emptied so that the last check proves that opening without an account requests no list.
  env.account.calls.clear();
  env.popup.open_picker();
  EXPECT_EQ(env.popup.status_label()->text().toStdString(), env.t("ui.friends.error.no_account"));
  EXPECT_TRUE(env.account.calls.empty());
}

TEST(InvitePopup, AFailedFriendsListShowsItsErrorWithRetry) {
  PopupEnv env;
  env.popup.open_picker();
  Q_EMIT env.account.friends_failed("unreachable");
  EXPECT_EQ(env.popup.status_label()->text().toStdString(), env.t("ui.friends.error.unreachable"));
  ASSERT_TRUE(env.popup.retry_button()->isVisible());
  env.account.calls.clear();
  // Retry asks for the list again and puts the loading text back in place of the error.
  QTest::mouseClick(env.popup.retry_button(), Qt::LeftButton);
  EXPECT_EQ(env.account.calls, std::vector<std::string>{"friends_list"});
  EXPECT_EQ(env.popup.status_label()->text().toStdString(), env.t("ui.friends.loading"));
  Q_EMIT env.account.friends_failed("teapot");
  EXPECT_EQ(env.popup.status_label()->text().toStdString(), env.t("ui.friends.error.generic", Dict{{"code", "teapot"}}));
}

}  // namespace
