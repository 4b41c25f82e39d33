// The friends page against the development server: guest and account
// views, the status and last-seen texts, the list's sections, the refresh
// on the manual clock only while on screen, requests, removal and watching.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "screens/social/friends_ui.h"
#include "services/app/text_clipboard.h"
#include "social_test.h"

namespace {

// Keeps the last text put, so a test can read what a copy click wrote without touching the system
// clipboard.
struct RecordingClipboard : TextClipboard {
  QString held;
  void put(const QString& t) override { held = t; }
};

// Each test builds its page with make(), which leaves the host hidden; a test that needs the page
// on screen calls host->show() itself. Time moves only through pass(), so no refresh depends on
// how fast the test runs.
class FriendsUITest : public SocialPageTest {
 protected:
  void SetUp() override { start("friends_ui"); }
  void TearDown() override {
    // The page is a child widget of the host yet owned by its own pointer, so it goes first: a
    // host destroyed before it would delete the page, and the pointer would then delete it a
    // second time.
    page.reset();
    host.reset();
    finish();
  }
  FriendsUI& make() {
    host = std::make_unique<QWidget>();
    host->resize(780, 760);
    FriendsUI::Links links{*api, *i18n, frames, manual};
    links.clipboard = &clipboard;
    // Reads names.name whenever the page asks, so a name changed by a test after make() still
    // counts.
    links.local_name = [this] { return names.name; };
    page = std::make_unique<FriendsUI>(links, host.get());
    page->resize(780, 760);
    return *page;
  }
  // Finds a button by the row's "line" property, written as in list_lines() ("friend:Bob"), and by
  // its shown text. Returns nullptr when the row or the button is missing, which tests use to
  // prove a button is absent. Pending events run first, and callers look the button up anew before
  // each click because the rows may have changed.
  QPushButton* row_button(const QString& line, const QString& text) {
    QCoreApplication::processEvents();
    for (QWidget* row : page->list_widget()->findChildren<QWidget*>("FriendRow"))
      if (row->property("line").toString() == line)
        for (QPushButton* b : row->findChildren<QPushButton*>())
          if (b->text() == text) return b;
    return nullptr;
  }
  // Frames for that many seconds of the manual clock.
  void pass(double seconds) {
    // The clock moves before the frame runs, so that frame sees the whole jump; however many
    // seconds pass, it is one frame.
    manual.advance(seconds);
    frames.step();
  }
  std::unique_ptr<QWidget> host;
  std::unique_ptr<FriendsUI> page;
  RecordingClipboard clipboard;
};

// Fields in extra are written last and replace the defaults, so an extra "status" would win over
// the argument.
Dict friend_entry(const std::string& name, const std::string& status, Dict extra = Dict::object()) {
  Dict f{{"username", name}, {"status", status}};
  for (auto it = extra.begin(); it != extra.end(); ++it) f[it.key()] = it.value();
  return f;
}

}  // namespace

TEST_F(FriendsUITest, LastSeenAndStatusTexts) {
  FriendsUI& p = make();
  // The cases sit on both sides of each change of unit. Below a minute still reads 1 minute; 5399
  // s is 89 whole minutes, while 5400 s (90 minutes) switches to hours and rounds 1.5 down to 1;
  // 172799 s is 47 whole hours, and 172800 s (48 hours) becomes 2 days.
  const std::pair<int64_t, const char*> seen_cases[] = {
      {59, "1 minute"}, {5399, "89 minutes"}, {5400, "1 hour"}, {172799, "47 hours"}, {172800, "2 days"}};
  for (const auto& [sec, text] : seen_cases) EXPECT_EQ(p.last_seen_text(sec).toStdString(), text) << sec;

  // A queue without a text of its own falls back to the plain "in a match", and an unknown or
  // missing status reads as offline. The last-seen part appears only when the entry carries the
  // seconds: 7200 s gives 2 hours.
  const std::pair<Dict, const char*> status_cases[] = {
      {friend_entry("a", "online"), "online"},
      {friend_entry("a", "in_match", Dict{{"match", Dict{{"queue", "ranked"}}}}), "in a ranked match"},
      {friend_entry("a", "in_match", Dict{{"match", Dict{{"queue", "casual"}}}}), "in a casual match"},
      {friend_entry("a", "in_match", Dict{{"match", Dict{{"queue", "royale"}}}}), "in a match"},
      {friend_entry("a", "away"), "offline"},
      {Dict{{"username", "a"}}, "offline"},
      {friend_entry("a", "offline", Dict{{"last_seen_ago_sec", 7200}}), "offline, seen 2 hours ago"},
  };
  for (const auto& [entry, text] : status_cases) EXPECT_EQ(p.status_label_for(entry).toStdString(), text) << entry.dump();

  EXPECT_EQ(p.error_message("unreachable").toStdString(), "The server cannot be reached.");
  // A code without its own text is shown in brackets, and an empty code is shown as "generic", so
  // the brackets are never empty.
  EXPECT_EQ(p.error_message("http_500").toStdString(), "Something went wrong (http_500).");
  EXPECT_EQ(p.error_message("").toStdString(), "Something went wrong (generic).");
  EXPECT_EQ(p.create_failed_message("username_taken", "Zed").toStdString(), "The login Zed is taken. Try another one.");
  // The login is named only when it is the reason for the refusal; other codes give the general
  // text.
  EXPECT_EQ(p.create_failed_message("http_500", "Zed").toStdString(), "The account could not be created.");
}

TEST_F(FriendsUITest, AGuestSeesTheGuestBlockAndNoRequestIsMade) {
  FriendsUI& p = make();
  host->show();
  EXPECT_TRUE(p.guest_view());
  EXPECT_EQ(p.login_field()->text(), "Ann");
  EXPECT_FALSE(p.list_widget()->isVisibleTo(host.get()));
  // Three refresh periods pass with the page on screen, so a timer running for a guest would have
  // asked by now; settle() gives such a request time to arrive before the count is read.
  pass(FriendsUI::REFRESH_SEC * 3);
  settle();
  EXPECT_EQ(seen_count("GET /friends"), 0);
  // An empty login is refused before anything is sent.
  p.login_field()->setText("   ");
  // Spaces alone count as an empty login.
  QTest::mouseClick(p.create_button(), Qt::LeftButton);
  EXPECT_EQ(p.status_text().toStdString(), "Enter a login first.");
  p.login_field()->setText("Nia");
  QTest::mouseClick(p.create_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_until([&] { return !p.guest_view(); }));
  EXPECT_EQ(api->account().username, "Nia");
  // Leaving the guest view starts the first list request by itself; the count of exactly 1 also
  // shows that none was made as a guest.
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /friends") == 1; }));
}

TEST_F(FriendsUITest, ATakenLoginIsNamedInTheStatus) {
  // A second client with its own settings file, so the account it makes does not become the page's
  // and the page still starts as a guest.
  ServerAPI other(server.base_url(), QString::fromStdString((user_dir / "other.cfg").string()), secrets, names, manual,
                  frames);
  // A marker no answer is expected to equal, so the wait ends on any answer, even an empty token.
  QString token = "<none>";
  other.ensure_account("Zed", false, [&](const QString& t) { token = t; });
  ASSERT_TRUE(wait_until([&] { return token != "<none>"; }));
  FriendsUI& p = make();
  host->show();
  p.login_field()->setText("Zed");
  QTest::mouseClick(p.create_button(), Qt::LeftButton);
  // Read before the event loop runs again: the click itself locks the button, and its unlocking
  // below is the sign that the answer is in.
  EXPECT_FALSE(p.create_button()->isEnabled());
  ASSERT_TRUE(wait_until([&] { return p.create_button()->isEnabled(); }));
  EXPECT_TRUE(p.guest_view());
  EXPECT_EQ(p.status_text().toStdString(), "The login Zed is taken. Try another one.");
}

TEST_F(FriendsUITest, SectionsKeepTheirOrderAndInvitationsOutliveAPayloadWithoutThem) {
  ASSERT_TRUE(sign_up());
  FriendsUI& p = make();
  p.apply_payload(Dict{{"friends", Dict::array()}});
  // The friends section is listed even with nobody in it, with the line "empty"; the other
  // sections appear only when they have entries.
  EXPECT_EQ(p.list_lines(), (QStringList{"# ui.friends.section.friends", "empty"}));

  // The 7 is not an object and must be skipped without losing Cid beside it. The keys come in
  // another order than the sections, so the expected order is the page's own.
  p.apply_payload(Dict{{"incoming", Dict::array({Dict{{"username", "Cid"}}, 7})},
                       {"outgoing", Dict::array({Dict{{"username", "Dan"}}})},
                       {"friends", Dict::array({friend_entry("Bob", "in_match", Dict{{"can_watch", true}}),
                                                friend_entry("Eve", "in_match")})},
                       {"lobby_invites", Dict::array({Dict{{"id", "inv_1"}, {"from", "Bob"}}})}});
  const QStringList full{"# ui.friends.section.lobby_invites", "invite:Bob", "# ui.friends.section.incoming", "in:Cid",
                         "# ui.friends.section.outgoing", "out:Dan", "# ui.friends.section.friends", "friend:Bob",
                         "friend:Eve"};
  EXPECT_EQ(p.list_lines(), full);
  // The watch button only where the server allows it, whatever the status.
  EXPECT_NE(row_button("friend:Bob", "Watch"), nullptr);
  EXPECT_EQ(row_button("friend:Eve", "Watch"), nullptr);

  // A missing "incoming" or "outgoing" empties its section, but a missing "lobby_invites" leaves
  // the earlier invitations standing. Only an explicit empty array, as in the next payload, clears
  // them.
  p.apply_payload(Dict{{"friends", Dict::array({friend_entry("Bob", "online")})}});
  EXPECT_EQ(p.list_lines(), (QStringList{"# ui.friends.section.lobby_invites", "invite:Bob",
                                         "# ui.friends.section.friends", "friend:Bob"}));
  p.apply_payload(Dict{{"friends", Dict::array()}, {"lobby_invites", Dict::array()}});
  EXPECT_EQ(p.list_lines(), (QStringList{"# ui.friends.section.friends", "empty"}));
}

TEST_F(FriendsUITest, TheRefreshRunsEveryEighteenSecondsOnlyWhileOnScreen) {
  ASSERT_TRUE(sign_up());
  FriendsUI& p = make();
  settle();
  const int at_start = seen_count("GET /friends");  // one while the page was made
  EXPECT_EQ(at_start, 1);
  host->show();
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /friends") == at_start + 1; }));  // shown: at once
  EXPECT_TRUE(p.refresh_running());
  // Stops half a second short of the period, then adds that half: the request must come at the
  // full period and not before.
  pass(FriendsUI::REFRESH_SEC - 0.5);
  settle();
  EXPECT_EQ(seen_count("GET /friends"), at_start + 1);
  pass(0.5);
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /friends") == at_start + 2; }));

  // The host hides it: the timer stops and nothing more is asked.
  host->hide();
  EXPECT_FALSE(p.refresh_running());
  // Four periods while hidden must neither ask nor pile up: showing the page again gives one
  // request, not four.
  pass(FriendsUI::REFRESH_SEC * 4);
  settle();
  EXPECT_EQ(seen_count("GET /friends"), at_start + 2);
  // Shown again: a refresh at once, then the timer again.
  host->show();
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /friends") == at_start + 3; }));
  pass(FriendsUI::REFRESH_SEC);
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /friends") == at_start + 4; }));
}

TEST_F(FriendsUITest, TwoPlayersBecomeFriendsThroughThePageAndRemovalAsksFirst) {
  // Bob's account, made by another client.
  ServerAPI bob(server.base_url(), QString::fromStdString((user_dir / "bob.cfg").string()), secrets, names, manual, frames);
  names.name = "Bob";
  QString token = "<none>";
  bob.ensure_account("Bob", false, [&](const QString& t) { token = t; });
  ASSERT_TRUE(wait_until([&] { return token != "<none>"; }));
  ASSERT_TRUE(sign_up("Ann"));

  FriendsUI& p = make();
  host->show();
  // The spaces around the name are dropped, as the line "out:Bob" shows, and the field empties on
  // Return without waiting for the answer.
  p.add_field()->setText("  Bob ");
  QTest::keyClick(p.add_field(), Qt::Key_Return);
  EXPECT_TRUE(p.add_field()->text().isEmpty());
  ASSERT_TRUE(wait_until([&] { return p.list_lines().contains("out:Bob"); }));

  bob.social().friend_accept("Ann");
  // The refresh waits until the server has seen the accept; asked earlier, it could read the list
  // from before the friendship. It is called directly because the manual clock stands still here.
  ASSERT_TRUE(wait_until([&] { return seen_count("POST /friends/accept") == 1; }));
  p.refresh();
  ASSERT_TRUE(wait_until([&] { return p.list_lines().contains("friend:Bob"); }));

  QSignalSpy profiles(&p, &FriendsUI::open_profile);
  QTest::mouseClick(row_button("friend:Bob", "Profile"), Qt::LeftButton);
  ASSERT_EQ(profiles.size(), 1);
  EXPECT_EQ(profiles.at(0).at(0).toString(), "Bob");

  // Remove asks first; cancelling sends nothing.
  QTest::mouseClick(row_button("friend:Bob", "Remove"), Qt::LeftButton);
  ASSERT_NE(p.confirm_dialog(), nullptr);
  p.confirm_remove(false);
  // Time for a wrongly sent request to arrive, since a count read at once would be 0 either way.
  settle();
  EXPECT_EQ(seen_count("DELETE /friends/"), 0);
  QTest::mouseClick(row_button("friend:Bob", "Remove"), Qt::LeftButton);
  // The refusal above went through confirm_remove(); the consent goes through the dialog's real
  // button, so its connection is tested too.
  QPushButton* yes = p.confirm_dialog()->findChild<QPushButton*>("ConfirmYes");
  ASSERT_NE(yes, nullptr);
  QTest::mouseClick(yes, Qt::LeftButton);
  ASSERT_TRUE(wait_until([&] { return p.list_lines().contains("empty"); }));

  // The login goes to the clipboard.
  QTest::mouseClick(p.copy_button(), Qt::LeftButton);
  EXPECT_EQ(clipboard.held, "Ann");
}
