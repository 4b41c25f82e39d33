// Lobby invitations: the pending list, one prompt at a time, the cool-down on
// the manual clock, the error texts of a small locale; and two players of the
// development server (in-process) where one invites the other from a lobby.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "../../support/fixed_names.h"
#include "core/dict.h"
#include "dev_server.h"
#include "event_loop.h"
#include "model/data/i18n_manager.h"
#include "online_fixture.h"
#include "services/app/server_api.h"
#include "services/online/social_manager.h"
#include "services/online/web_socket_connection.h"

namespace {

// Checks the invitation service from outside, through a recording prompt and a joiner with a fixed
// faction. In the Offline tests, invitations enter either as a message dispatched on the client or
// as an emitted poll result, and the effects are read from the asked names, the toasts and the
// pending list. The SocialDevServer tests use signed-up accounts over web sockets instead, so they
// wait on frames until an answer has come. Time moves only when a test advances the manual clock,
// which makes the cool-down and poll interval exact.
class RecordingUi : public InviteUi {
 public:
  // Keeps the callback, so the prompt counts as open until answer() runs it. With auto_answer set,
  // the callback runs before ask() returns.
  void ask(const QString& from, std::function<void(Answer)> answer) override {
    asked << from;
    pending = std::move(answer);
    if (auto_answer) {
      // The callback is taken out and pending cleared before the call, so a new ask() made from
      // inside it can store its own callback without being overwritten.
      auto a = std::move(pending);
      pending = nullptr;
      a(*auto_answer);
    }
  }
  void toast(const QString& kind, const QString& text, double seconds) override {
    // Seconds print in the short number form: 2.5 gives "2.5" and 3.0 gives "3". The tests compare
    // against that text.
    toasts << QString("%1|%2|%3").arg(kind, text).arg(seconds);
  }
  bool prompts_held() const override { return held; }
  // Does nothing when no prompt is open, since pending is then empty.
  void answer(Answer a) {
    auto f = std::move(pending);
    pending = nullptr;
    if (f) f(a);
  }
  QStringList asked, toasts;
  std::function<void(Answer)> pending;
  std::optional<Answer> auto_answer;
  bool held = false;
};

class Joiner : public LobbyJoiner {
 public:
  QString display_name() const override { return name; }
  QString faction() const override { return "humans"; }
  QString name = "Bob";
};

using Names = FixedNames;

// A locale in which some invite keys have no text, to show the fallbacks.
std::unique_ptr<I18nManager> small_locale(const QTemporaryDir& dir) {
  // lobby_full has text under both prefixes, blank has an empty text, and unreachable and in_lobby
  // exist only under the friends prefix. The error tests rely on these differences.
  const QJsonObject table{{"_meta", QJsonObject{{"language", "en"}, {"name", "English"}}},
                          {"ui.lobby_invite.error.generic", "Invite failed ({code})"},
                          {"ui.lobby_invite.error.lobby_full", "That lobby is full"},
                          {"ui.friends.error.unreachable", "No server"},
                          {"ui.friends.error.lobby_full", "friends text must lose"},
                          {"ui.lobby_invite.error.blank", ""},
                          {"ui.friends.error.in_lobby", "Leave your lobby first"}};
  QDir(dir.path()).mkpath("locale");
  QFile f(dir.filePath("locale/en.json"));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(table).toJson());
  // Closing writes out the buffered text before the manager below reads the file.
  f.close();
  I18nSetup setup;
  setup.locale_dir = dir.filePath("locale").toStdString();
  auto i18n = std::make_unique<I18nManager>(setup);
  i18n->switch_language("en", false);
  return i18n;
}

Dict invite(const std::string& id, const std::string& from, const std::string& code = "ABCDEF") {
  return Dict{{"id", id}, {"from", from}, {"code", code}};
}

// The service on a client without a server: pushed invitations and answers come in by hand.
struct Offline : public ::testing::Test {
  Offline()
      : i18n(small_locale(dir)),
        api("http://127.0.0.1:9", dir.filePath("account.cfg"), secrets, names, h.clock, h.frames),
        social(api, dir.filePath("account.cfg"), *h.client, *i18n, h.clock, h.frames, ui, joiner) {}
  // Goes straight into the client's dispatch, so no connection is needed for an invitation to
  // arrive.
  void push(const Dict& inv) { h.client->dispatch_local(msg("lobby_invite", inv)); }
  std::vector<std::string> senders() const {
    std::vector<std::string> out;
    for (const Dict& d : social.pending_list()) out.push_back(dict_str(d, "from"));
    return out;
  }

  // Declaration order matters here: api is built from dir, secrets, names and the harness, and
  // social from nearly everything above it. Social stands last, so it is also destroyed first,
  // while all it refers to still exists.
  OnlineHarness h;
  QTemporaryDir dir;
  std::unique_ptr<I18nManager> i18n;
  MemorySecretStore secrets;
  Names names{"Bob"};
  ServerAPI api;
  RecordingUi ui;
  Joiner joiner;
  SocialManager social;
};

// The limit itself is outside the cool-down: at 2.9 s the name is still held, at exactly 3.0 s it
// is free.
TEST_F(Offline, CoolDownEndsAtThreeSecondsForTheTrimmedName) {
  social.mark_invite_sent("  ann ");
  h.clock.advance(2.9);
  EXPECT_TRUE(social.was_invite_sent_recently("ann"));
  EXPECT_FALSE(social.was_invite_sent_recently("bob"));
  h.clock.advance(0.1);
  EXPECT_FALSE(social.was_invite_sent_recently("ann"));
  social.mark_invite_sent("   ");  // a blank name starts nothing
  EXPECT_FALSE(social.was_invite_sent_recently(""));
}

TEST_F(Offline, OnePromptAtATimeAndEachInvitationOnce) {
  push(invite("i1", "bob"));
  push(invite("i2", "Alice"));
  push(invite("i3", "carol"));
  EXPECT_EQ(ui.asked, QStringList{"bob"});  // the others came while its dialog was open
  // The list is ordered by sender, not by arrival: bob was pushed first but stands second.
  EXPECT_EQ(senders(), (std::vector<std::string>{"Alice", "bob", "carol"}));

  ui.answer(InviteUi::Answer::Closed);  // the window's close control: the invitation stays
  EXPECT_EQ(social.pending_list().size(), 3u);
  // The poll passes over i1, which was already asked, and prompts for i2; carol waits behind
  // Alice's dialog. The entry without an id gets no prompt.
  Q_EMIT api.social().lobby_invites_received(Dict{{"invites", Dict::array({invite("i1", "bob"), invite("i2", "Alice"),
                                                                   invite("i3", "carol"), Dict{{"from", "noid"}}})}});
  EXPECT_EQ(ui.asked, (QStringList{"bob", "Alice"}));
  ui.answer(InviteUi::Answer::Closed);
  // i2 is missing from this poll and i1 was asked before, so i3 is the next to be prompted.
  Q_EMIT api.social().lobby_invites_received(Dict{{"invites", Dict::array({invite("i1", "bob"), invite("i3", "carol")})}});
  EXPECT_EQ(ui.asked, (QStringList{"bob", "Alice", "carol"}));
  ui.answer(InviteUi::Answer::Closed);
  Q_EMIT api.social().lobby_invites_received(Dict{{"invites", Dict::array({invite("i1", "bob")})}});
  EXPECT_EQ(ui.asked.size(), 3);  // nothing is asked twice in a run
  EXPECT_EQ(senders(), std::vector<std::string>{"bob"});  // a poll replaces the list whole
}

// An invitation that arrives while prompts are held is listed but does not count as asked, so the
// same id in a later poll still opens its prompt.
TEST_F(Offline, HeldScreensKeepPromptsForTheNextPoll) {
  ui.held = true;
  push(invite("i1", "ann"));
  EXPECT_TRUE(ui.asked.isEmpty());
  EXPECT_EQ(social.pending_list().size(), 1u);
  ui.held = false;
  Q_EMIT api.social().lobby_invites_received(Dict{{"invites", Dict::array({invite("i1", "ann")})}});
  EXPECT_EQ(ui.asked, QStringList{"ann"});
}

// When neither key yields a text, the generic one is used with the code put in place of {code}:
// gone_away has no key at all and becomes "Invite failed (gone_away)".
TEST_F(Offline, ErrorTextsFallBackThroughKeysWithoutText) {
  struct Case {
    const char* code;
    const char* want;
  } cases[] = {
      {"lobby_full", "That lobby is full"},    // the invite key wins over the friends key
      {"unreachable", "No server"},            // no invite key: the friends key
      {"blank", "Invite failed (blank)"},      // an empty text counts as none
      {"gone_away", "Invite failed (gone_away)"},
  };
  for (const Case& c : cases) EXPECT_EQ(social.invite_error_text(c.code).toStdString(), c.want) << c.code;
}

TEST_F(Offline, AcceptInALobbyOrWithoutAnAccountSendsNothing) {
  h.enter_lobby();
  ASSERT_TRUE(h.client->is_in_lobby());
  // Counted after entering the lobby, so messages sent on the way in do not disturb the comparison
  // below.
  const size_t sent = h.sock().sent.size();
  social.accept_invite("i1");
  // i1 was never pushed, yet the toast is the lobby refusal. Its text comes from the friends key,
  // as the locale has no invite key for in_lobby.
  EXPECT_EQ(ui.toasts, QStringList{"warning|Leave your lobby first|2.5"});
  EXPECT_EQ(h.sock().sent.size(), sent);

  // Without an account nothing is polled either.
  h.frame();
  EXPECT_FALSE(social.can_poll_invites());
  EXPECT_FALSE(social.polling());
}

// The clock is not advanced, so only the decline can have ended the cool-down.
TEST_F(Offline, AFriendWhoDeclinedCanBeInvitedAgainAtOnce) {
  social.mark_invite_sent("carol");
  h.client->dispatch_local(msg("lobby_invite_declined", Dict{{"by", "carol"}}));
  EXPECT_FALSE(social.was_invite_sent_recently("carol"));
  ASSERT_EQ(ui.toasts.size(), 1);
  EXPECT_TRUE(ui.toasts[0].startsWith("info|carol declined your invite|3"));  // the locale has no text for it
}

// The program's sockets, to the in-process server.
class RealSockets : public OnlineSocketFactory {
 public:
  std::unique_ptr<OnlineSocket> make(int inbound_bytes) override {
    return std::make_unique<WebSocketConnection>(inbound_bytes);
  }
};

// One signed-up user with its own account file and secret store, so two players never share a
// token; clock and frames are passed in and shared. The client comes last because it refers to the
// sockets, secrets, gate and version above it.
struct Player {
  Player(const DevServer& server, const QString& name, ManualClock& clock, FrameClock& frames)
      : names(name),
        api(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames),
        gate(api),
        client({sockets, clock, frames, secrets, gate, version, dir.path(),
                {"--online-server=" + server.ws_url().toStdString()}, {}, nullptr}) {}
  bool sign_up(FrameClock& frames) {
    // The marker tells "no answer yet" from an empty token, which counts as a failed sign-up.
    QString token = "<none>";
    api.ensure_account(names.name, false, [&](const QString& t) { token = t; });
    return run_until(frames, [&] { return token != "<none>"; }) && !token.isEmpty();
  }
  QTemporaryDir dir;
  MemorySecretStore secrets;
  Names names;
  ServerAPI api;
  ServerAccountGate gate;
  GameVersion version{"1.2.3"};
  RealSockets sockets;
  OnlineClient client;
};

TEST(SocialDevServer, AFriendInvitedFromALobbyJoinsItByThePrompt) {
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  ManualClock clock{100.0};
  FrameClock frames;
  QTemporaryDir dir;
  auto i18n = small_locale(dir);
  Player ann(server, "Ann", clock, frames), bob(server, "Bob", clock, frames);
  ASSERT_TRUE(ann.sign_up(frames));
  ASSERT_TRUE(bob.sign_up(frames));
  // One counter serves both players: 1 after Ann's request, 2 after Bob's acceptance. Waiting in
  // between makes sure the request is done before Bob accepts it.
  int actions = 0;
  QObject::connect(&ann.api.social(), &ServerSocial::friend_action_done, [&] { ++actions; });
  QObject::connect(&bob.api.social(), &ServerSocial::friend_action_done, [&] { ++actions; });
  ann.api.social().friend_request("Bob");
  ASSERT_TRUE(run_until(frames, [&] { return actions == 1; }));
  bob.api.social().friend_accept("Ann");
  ASSERT_TRUE(run_until(frames, [&] { return actions == 2; }));

  RecordingUi ann_ui, bob_ui;
  Joiner ann_joiner, bob_joiner;
  ann_joiner.name = "Ann";
  // The path is the same account file that Ann's api uses; with a different one the service would
  // not poll, as the last test shows.
  SocialManager ann_social(ann.api, ann.dir.filePath("account.cfg"), ann.client, *i18n, clock, frames, ann_ui,
                           ann_joiner);
  ann.client.create_lobby("Ann", "", ann.api.account_token().toStdString());
  ASSERT_TRUE(run_until(frames, [&] { return ann.client.is_in_lobby(); }));

  // Bob's service polls from its first frame; the invitation is not there yet.
  bob_ui.auto_answer = InviteUi::Answer::Join;
  SocialManager bob_social(bob.api, bob.dir.filePath("account.cfg"), bob.client, *i18n, clock, frames, bob_ui,
                           bob_joiner);
  // Counts requests from both players together, so one poll each gives 2.
  const auto polls = [&] { return static_cast<int>(server.request_log().count("GET /lobby/invites bearer")); };
  ASSERT_TRUE(run_until(frames, [&] { return polls() == 2; }));  // both services polled once
  EXPECT_TRUE(bob_ui.asked.isEmpty());

  QStringList sent;
  QObject::connect(&ann.api.social(), &ServerSocial::lobby_invite_sent, [&](const QString& name, const Dict& inv) {
    sent << name + ":" + QString::fromStdString(dict_str(inv, "code"));
  });
  ann_social.send_lobby_invite(" Bob ");
  // Checked before any frame runs: the cool-down starts with the sending, not with the server's
  // reply, and under the trimmed name.
  EXPECT_TRUE(ann_social.was_invite_sent_recently("Bob"));
  ASSERT_TRUE(run_until(frames, [&] { return !sent.isEmpty(); }));
  EXPECT_EQ(sent, QStringList{"Bob:" + QString::fromStdString(ann.client.lobby_code)});

  // The next poll comes 15 s later, not before.
  clock.advance(14.9);
  // The clock stands at 114.9 and the first polls were made at 100.0, so this frame must not start
  // another.
  frames.step();
  EXPECT_EQ(polls(), 2);
  QString joined;
  // Connected before the clock reaches 115.0, so the acceptance cannot be missed. The due poll
  // then brings the invitation, the prompt answers Join by itself, and the signal carries the
  // lobby's code.
  QObject::connect(&bob_social, &SocialManager::invite_accepted, [&](const QString& code) { joined = code; });
  clock.advance(0.1);
  ASSERT_TRUE(run_until(frames, [&] { return !joined.isEmpty(); }));
  EXPECT_EQ(bob_ui.asked, QStringList{"Ann"});
  EXPECT_EQ(joined.toStdString(), ann.client.lobby_code);
  EXPECT_TRUE(bob.client.is_in_lobby());
  EXPECT_TRUE(bob_social.pending_list().empty());
  // Ann's client learns of the new member through its own connection, which may be later than
  // Bob's join, so this is waited for.
  ASSERT_TRUE(run_until(frames, [&] { return ann.client.lobby_state_record().members.size() == 2; }));
  EXPECT_TRUE(bob_ui.toasts.isEmpty());
}

TEST(SocialDevServer, AnotherAccountFileOrNoAccountPollsNothing) {
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  ManualClock clock{100.0};
  FrameClock frames;
  QTemporaryDir dir;
  auto i18n = small_locale(dir);
  Player bob(server, "Bob", clock, frames);
  ASSERT_TRUE(bob.sign_up(frames));
  RecordingUi ui;
  Joiner joiner;
  // Bob has an account, so what stops the polling is the path, which differs from the account file
  // his api uses.
  SocialManager social(bob.api, dir.filePath("elsewhere/account.cfg"), bob.client, *i18n, clock, frames, ui, joiner);
  // Four times the 15 s interval, so a poll would be long due if the service were polling.
  clock.advance(60.0);
  frames.step();
  EXPECT_FALSE(social.polling());
  EXPECT_EQ(server.request_log().count("GET /lobby/invites bearer"), 0);
}

}  // namespace
