// The lobby entry form: the code rule, busy and its end, and a join that
// completes after the player went back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "lobby_fakes.h"
#include "screens/lobby/lobby_entry_ui.h"

namespace {

// Feeds keys and clicks to the lobby entry form over a fake link, reads what it sent from
// env.online and answers by emitting the link's signals. A test opens the form, starts a join or
// create that makes it busy, and then ends that state with an answer, an error or the passing of
// fake time. The entered spy tells whether the form handed the player on to a room.
struct EntryEnv : LobbyEnv {
  LobbyEntryUI form{links()};
  QSignalSpy entered{&form, &LobbyEntryUI::entered_room};
  // Clears first so that a second call does not append. The keys arrive one by one, so the field's
  // length limit cuts them as it would for a player.
  void type_code(const QString& code) {
    form.code_edit->clear();
    QTest::keyClicks(form.code_edit, code);
  }
};

TEST(LobbyEntry, CodesAreTrimmedUpperCasedAndExactlySixLong) {
  struct Case {
    const char* typed;
    const char* sent;  // "" : refused
  } cases[] = {{"abc2de", "ABC2DE"}, {"  xy7pq9 ", "XY7PQ9"}, {" k3m9z ", ""}, {"abcde", ""}, {"ABCDE2", "ABCDE2"}, {"", ""}};
  // Length is judged after trimming: "  xy7pq9 " has nine characters but six remain and pass,
  // while " k3m9z " has seven, of which five remain, and is refused.
  for (const Case& c : cases) EXPECT_EQ(LobbyEntryUI::normalized_code(c.typed).toStdString(), c.sent) << c.typed;
  // The field itself holds at most six characters: a code with spaces around it is cut while typed.
  EntryEnv env;
  env.form.open();
  env.type_code(" abc2de");
  EXPECT_EQ(env.form.code_edit->text(), " abc2d");
  // The leading space used up one of six places, so the e was dropped and only five characters
  // remain after trimming. The form refuses that itself: it sends nothing, does not turn busy and
  // shows the same text as for an unknown lobby.
  QTest::mouseClick(env.form.join_button(), Qt::LeftButton);
  EXPECT_TRUE(env.online.sent.empty());
  EXPECT_FALSE(env.form.is_busy());
  EXPECT_EQ(env.form.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.lobby_not_found"));
}

TEST(LobbyEntry, AJoinSendsTheCodeRoleNameFactionAndToken) {
  for (bool account : {false, true}) {
    SCOPED_TRACE(account);
    EntryEnv env;
    env.account.account = account;
    env.form.open();
    EXPECT_EQ(env.form.name_edit()->text().toStdString(), account ? "Ann" : "Local");
    env.type_code("qw3rty");
    env.form.role_option()->setCurrentIndex(1);
    // Return in the code field does the work of the join button.
    QTest::keyClick(env.form.code_edit, Qt::Key_Return);
    const Intent* join = env.online.last("join_lobby");
    ASSERT_NE(join, nullptr);
    // The whole payload is compared, so an extra or missing key fails too. The name follows the
    // account when there is one and the local name otherwise; the typed code goes out in upper
    // case.
    EXPECT_EQ(join->payload, (Dict{{"code", "QW3RTY"}, {"role", "spectator"}, {"name", account ? "Ann" : "Local"},
                                   {"faction", "humans"}, {"token", account ? "tok" : ""}}));
    EXPECT_TRUE(env.form.is_busy());
    EXPECT_FALSE(env.form.create_button()->isEnabled());
    // A second press while busy sends nothing.
    QTest::mouseClick(env.form.join_button(), Qt::LeftButton);
    QTest::mouseClick(env.form.create_button(), Qt::LeftButton);
    EXPECT_EQ(env.online.sent.size(), 1u);
  }
}

TEST(LobbyEntry, CreateSendsNameAndFactionAndAnswersEndBusy) {
  EntryEnv env;
  env.form.open();
  env.form.show();
  // The spaces must be gone from the payload, so the name is trimmed before it is sent.
  env.form.name_edit()->setText("  Zed  ");
  env.form.faction_option()->setCurrentIndex(0);
  QTest::mouseClick(env.form.create_button(), Qt::LeftButton);
  ASSERT_NE(env.online.last("create_lobby"), nullptr);
  EXPECT_EQ(env.online.last("create_lobby")->payload, (Dict{{"name", "Zed"}, {"faction", "random"}, {"token", ""}}));
  // An error answer ends busy at once, which is what lets the same form send another create
  // further down.
  Q_EMIT env.online.lobby_error(Dict{{"code", "lobby_limit"}});
  EXPECT_FALSE(env.form.is_busy());
  EXPECT_EQ(env.form.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.lobby_limit"));
  // A host past its own caps is told so, not that the server is full.
  Q_EMIT env.online.lobby_error(Dict{{"code", "too_many_lobbies"}});
  EXPECT_EQ(env.form.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.too_many_lobbies"));
  // If both texts were equal, the checks above could not tell which error was shown.
  EXPECT_NE(env.t("ui.lobby_entry.err.too_many_lobbies"), env.t("ui.lobby_entry.err.lobby_limit"));
  // A code without a text of its own falls back to the generic message, which carries the code.
  Q_EMIT env.online.lobby_error(Dict{{"code", "weird"}});
  EXPECT_EQ(env.form.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.generic", Dict{{"code", "weird"}}));
  QTest::mouseClick(env.form.create_button(), Qt::LeftButton);
  Q_EMIT env.online.lobby_joined(Dict{{"code", "ABCDEF"}});
  EXPECT_EQ(env.entered.size(), 1);
  EXPECT_FALSE(env.form.is_busy());
}

TEST(LobbyEntry, ARequestWithoutAnswerEndsBusyAfterFifteenSeconds) {
  EntryEnv env;
  env.form.open();
  env.form.show();
  QTest::mouseClick(env.form.create_button(), Qt::LeftButton);
  // The two steps bracket the limit: 14.9 seconds is still busy, and 14.9 + 0.2 = 15.1 is past it.
  // Time here is the fake clock's, so the test does not really wait.
  env.pass(14.9);
  EXPECT_TRUE(env.form.is_busy());
  env.pass(0.2);
  EXPECT_FALSE(env.form.is_busy());
  EXPECT_TRUE(env.form.create_button()->isEnabled());
  EXPECT_EQ(env.form.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.timeout"));
  // Makes sure a real text exists, since two lookups of a missing key would compare equal as well.
  EXPECT_NE(env.t("ui.lobby_entry.err.timeout"), "ui.lobby_entry.err.timeout");
}

TEST(LobbyEntry, AJoinCompletingAfterBackIsIgnoredByTheHiddenForm) {
  EntryEnv env;
  QSignalSpy back(&env.form, &LobbyEntryUI::back_pressed);
  env.form.open();
  env.form.show();
  env.type_code("ABCDE2");
  QTest::mouseClick(env.form.join_button(), Qt::LeftButton);
  QTest::mouseClick(env.form.back_button(), Qt::LeftButton);
  EXPECT_EQ(back.size(), 1);
  EXPECT_FALSE(env.form.isVisible());
  // The answer reaches a form that is already hidden. It must not emit entered_room, or a player
  // who went back would be pulled into the room.
  Q_EMIT env.online.lobby_joined(Dict{{"code", "ABCDE2"}});
  EXPECT_EQ(env.entered.size(), 0);
  EXPECT_EQ(env.online.types(), (std::vector<std::string>{"join_lobby"})) << "the joined lobby is kept";
  // Opening again starts afresh: the typed code, the status and the busy state of the abandoned
  // join are all gone.
  env.form.open();
  EXPECT_TRUE(env.form.code_edit->text().isEmpty());
  EXPECT_TRUE(env.form.status_label()->text().isEmpty());
  EXPECT_FALSE(env.form.is_busy());
}

TEST(LobbyEntry, OpeningAndALanguageChangeSelectThePlayerRoleAgain) {
  EntryEnv env;
  env.form.open();
  env.form.role_option()->setCurrentIndex(1);
  env.form.open();
  EXPECT_EQ(env.form.role_option()->currentData().toString(), "player");
  env.form.role_option()->setCurrentIndex(1);
  // The role is compared by its data and not by its label, because the label changes with the
  // language.
  env.i18n->switch_language("ru", false);
  EXPECT_EQ(env.form.role_option()->currentData().toString(), "player");
  EXPECT_EQ(env.form.join_button()->text().toStdString(), env.t("ui.lobby_entry.join"));
}

TEST(LobbyEntry, AReplayPlayingBackSendsNothing) {
  EntryEnv env;
  // With playback set, both buttons are pressed with a valid code in the field, so only the
  // playback check can hold the messages back. The form must not turn busy either, as no answer
  // would come.
  env.online.playback = true;
  env.form.open();
  env.type_code("ABCDE2");
  QTest::mouseClick(env.form.join_button(), Qt::LeftButton);
  QTest::mouseClick(env.form.create_button(), Qt::LeftButton);
  EXPECT_TRUE(env.online.sent.empty());
  EXPECT_FALSE(env.form.is_busy());
}

}  // namespace
