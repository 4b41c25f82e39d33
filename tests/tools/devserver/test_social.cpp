// Friends, lobby invitations, shared replays and reports: the server client
// against the development server, in-process on a free port.
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "../../support/fixed_names.h"
#include "core/dict.h"
#include "core/gzip.h"
#include "dev_server.h"
#include "event_wait.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

using Names = FixedNames;

// One player: an account on the server and its client.
struct Client {
  // Members are built in the order they are declared, not in the order of this list. The account
  // file's path, the secret store and the names therefore exist before the API that is given them.
  Client(const QString& base, const QString& name, const Clock& clock, FrameClock& frames)
      : names(name), api(base, dir.filePath("account.cfg"), secrets, names, clock, frames) {}
  bool sign_up() {
    QString token = "<none>";
    api.ensure_account(names.name, false, [&](const QString& t) { token = t; });
    return wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  // The API is declared last on purpose: it is built after the folder, secrets and names it was
  // handed, and destroyed before them. Keep it below them.
  QTemporaryDir dir;
  MemorySecretStore secrets;
  Names names;
  ServerAPI api;
};

class SocialTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  // Returns the client even when signing up fails, since EXPECT only records the failure; ASSERT
  // would not compile in a function that returns a value. With sign_up false the client has no
  // account and the server has not heard of it.
  std::unique_ptr<Client> player(const QString& name, bool sign_up = true) {
    auto c = std::make_unique<Client>(server.base_url(), name, clock, frames);
    if (sign_up) {
      EXPECT_TRUE(c->sign_up());
    }
    return c;
  }
  // Sets a script of just this one route. A fault without "times" stays in force until the next
  // set_faults call. The ASSERT leaves only this helper, so a test runs on after a rejected fault,
  // already marked as failed.
  void fault(const QString& route, const QJsonObject& f) { ASSERT_TRUE(server.set_faults({{route, f}})); }
  // Counts log entries equal to the whole line; a line that merely contains the text does not
  // count.
  int count(const QString& line) { return static_cast<int>(server.request_log().count(line)); }

  // The server, clock and frame clock are shared by the players of a test. Players are locals of
  // the test body, so they are gone before the fixture destroys these. No test here moves the
  // clock on from 100.
  DevServer server;
  ManualClock clock{100.0};
  FrameClock frames;
};

// Packs through std::string by length, so zero bytes in the gzip data survive both conversions.
QByteArray gz(const QByteArray& text) {
  std::string packed;
  EXPECT_TRUE(Gzip::compress(text.toStdString(), packed));
  return QByteArray::fromStdString(packed);
}

TEST_F(SocialTest, TwoPlayersBecomeFriendsAndSeeEachOtherOnline) {
  auto ann = player("Ann"), bob = player("Bob");
  QStringList done;
  // Both players' actions land in one list, so its size shows how far the exchange has come and
  // its order shows who acted first.
  QObject::connect(&ann->api.social(), &ServerSocial::friend_action_done, [&](const QString& a, const QString&) { done << a; });
  QObject::connect(&bob->api.social(), &ServerSocial::friend_action_done, [&](const QString& a, const QString&) { done << a; });
  ann->api.social().friend_request("Bob");
  ASSERT_TRUE(wait_for([&] { return done.size() == 1; }));

  // A null Dict means that no list has come yet. An empty list from the server would still be an
  // object and end the wait.
  Dict bob_view;
  QObject::connect(&bob->api.social(), &ServerSocial::friends_received, [&](const Dict& d) { bob_view = d; });
  bob->api.social().friends_list();
  ASSERT_TRUE(wait_for([&] { return !bob_view.is_null(); }));
  ASSERT_EQ(dict_arr(bob_view, "incoming").size(), 1u);
  EXPECT_EQ(dict_str(dict_arr(bob_view, "incoming")[0], "username"), "Ann");

  bob->api.social().friend_accept("Ann");
  ASSERT_TRUE(wait_for([&] { return done.size() == 2; }));
  bool posted = false;
  // Bob's presence must be answered before Ann asks for her list, or the "online" checked below
  // would race with it.
  bob->api.send("POST", "/presence", {}, true, 10.0, [&](const HttpReply&) { posted = true; });
  ASSERT_TRUE(wait_for([&] { return posted; }));

  Dict ann_view;
  QObject::connect(&ann->api.social(), &ServerSocial::friends_received, [&](const Dict& d) { ann_view = d; });
  ann->api.social().friends_list();
  ASSERT_TRUE(wait_for([&] { return !ann_view.is_null(); }));
  const Dict friends = dict_arr(ann_view, "friends");
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(dict_str(friends[0], "username"), "Bob");
  EXPECT_EQ(dict_str(friends[0], "status"), "online");
  // Ann sent the request, so it must not turn up as incoming on her own side, neither pending nor
  // accepted.
  EXPECT_TRUE(dict_arr(ann_view, "incoming").empty());
  EXPECT_EQ(done, (QStringList{"request", "accept"}));
}

// Pins the word the client reports for each kind of failure. A 401 gives "unauthorized" whatever
// its detail says; otherwise a string detail is passed on as it is, and one that is no string
// falls back to the status, so 400 with detail 7 becomes "http_400".
TEST_F(SocialTest, FriendsListFailureWords) {
  struct Case {
    const char* what;
    QJsonObject fault;
    QString want;
  } cases[] = {
      {"401 with a detail", {{"status", 401}, {"body", QJsonObject{{"detail", "token expired"}}}}, "unauthorized"},
      {"400 with a string detail", {{"status", 400}, {"body", QJsonObject{{"detail", "slow down"}}}}, "slow down"},
      {"400 with a number detail", {{"status", 400}, {"body", QJsonObject{{"detail", 7}}}}, "http_400"},
      {"500 without a body", {{"status", 500}, {"body", ""}}, "http_500"},
      {"200 that is no object", {{"status", 200}, {"body", "[1]"}}, "bad_response"},
      {"connection closed", {{"close", true}}, "unreachable"},
  };
  auto ann = player("Ann");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fault("GET /friends", c.fault);
    QString reason;
    bool got = false;
    auto conn = QObject::connect(&ann->api.social(), &ServerSocial::friends_failed, [&](const QString& r) { reason = r; });
    // Listening for success as well ends the wait at once if a faulty answer is taken for a list;
    // the reason is then still empty and the comparison fails.
    auto ok = QObject::connect(&ann->api.social(), &ServerSocial::friends_received, [&](const Dict&) { got = true; });
    ann->api.social().friends_list();
    EXPECT_TRUE(wait_for([&] { return !reason.isEmpty() || got; }));
    EXPECT_EQ(reason, c.want);
    // Both lambdas hold references to locals of this pass. Left connected, they would write to
    // dead variables when the next case's answer comes.
    QObject::disconnect(conn);
    QObject::disconnect(ok);
  }
}

TEST_F(SocialTest, WritesWantTheirOwnSuccessStatus) {
  auto ann = player("Ann");
  // A friend action's body is not read: 204 passes.
  fault("POST /friends/request", {{"status", 204}, {"body", ""}});
  QString done;
  QObject::connect(&ann->api.social(), &ServerSocial::friend_action_done, [&](const QString& a, const QString&) { done = a; });
  ann->api.social().friend_request("Nobody");
  ASSERT_TRUE(wait_for([&] { return !done.isEmpty(); }));
  EXPECT_EQ(done, "request");

  // The reports want exactly 200.
  for (const char* route : {"POST /launch"}) {
    // 201 is a success in HTTP terms, yet the launch report must count it as failed.
    fault(route, {{"status", 201}, {"body", "{}"}});
    // Three states: -1 is no answer yet, 0 a refusal, 1 a success. A bool could not tell the first
    // two apart.
    int result = -1;
    ann->api.post_launch(Dict{{"install_id", "x"}}, [&](bool ok) { result = ok ? 1 : 0; });
    ASSERT_TRUE(wait_for([&] { return result >= 0; }));
    EXPECT_EQ(result, 0) << route;
  }
  // The 201 fault has no "times", so it would answer the next post too unless it is cleared here.
  server.set_faults({});
  int result = -1;
  ann->api.post_launch(Dict{{"install_id", "x"}}, [&](bool ok) { result = ok ? 1 : 0; });
  ASSERT_TRUE(wait_for([&] { return result >= 0; }));
  EXPECT_EQ(result, 1);
  // One report, although two were posted: the one answered by the fault never reached the server's
  // own handling.
  EXPECT_EQ(server.social().report_count("launch"), 1);
}

// Two requests are in flight and the older one is answered last. Only the answer to the newer may
// reach the listeners, or a stale list would replace a fresh one.
TEST_F(SocialTest, AnOverTakenFriendsListIsDropped) {
  auto ann = player("Ann"), bob = player("Bob");
  // The first list is slow and says one thing; the second says another.
  fault("GET /friends", {{"status", 200}, {"body", QJsonObject{{"friends", "first"}}}, {"delay_ms", 300}, {"times", 1}});
  std::vector<Dict> seen;
  QObject::connect(&ann->api.social(), &ServerSocial::friends_received, [&](const Dict& d) { seen.push_back(d); });
  ann->api.social().friends_list();
  ann->api.social().friends_list();
  // Both requests must be in the log before the timer below starts, so that its 500 ms outlast the
  // 300 ms delay of the first answer.
  ASSERT_TRUE(wait_for([&] { return count("GET /friends bearer") == 2 && !seen.empty(); }));
  // Long enough for the slow one to come in too.
  bool later = false;
  QTimer::singleShot(500, [&] { later = true; });
  ASSERT_TRUE(wait_for([&] { return later; }));
  ASSERT_EQ(seen.size(), 1u);
  // The scripted answer holds the string "first" under this key and the server's own list holds an
  // array, so the type shows which of the two got through.
  EXPECT_TRUE(dict::get(seen[0], "friends").is_array());
}

// There is no wait between the calls and the check: without an account the failure signals have to
// be emitted before each call returns. The replay's word is "unauthorized", where the two lists
// say "no_account".
TEST_F(SocialTest, WithoutAnAccountNothingIsSent) {
  auto guest = player("Gus", false);
  QStringList failed;
  QObject::connect(&guest->api.social(), &ServerSocial::friends_failed, [&](const QString& r) { failed << "friends:" + r; });
  QObject::connect(&guest->api.social(), &ServerSocial::lobby_invites_failed, [&](const QString& r) { failed << "invites:" + r; });
  QObject::connect(&guest->api.archive(), &ServerMatchArchive::replay_failed,
                   [&](const QString&, const QString& r) { failed << "replay:" + r; });
  guest->api.social().friends_list();
  guest->api.social().lobby_invites_list();
  guest->api.archive().get_replay(" m1 ");
  EXPECT_EQ(failed, (QStringList{"friends:no_account", "invites:no_account", "replay:unauthorized"}));
  // Signing up would have left a line in the log, so this holds only because the guest was made
  // without it.
  EXPECT_TRUE(server.request_log().isEmpty());
}

// A 200 with no bytes counts as a failure of its own, "empty". Statuses without a word of their
// own give "http_" and the number, as 502 does.
TEST_F(SocialTest, ReplayDownloadFailureWords) {
  struct Case {
    QJsonObject fault;
    QString want;
  } cases[] = {
      {{{"status", 200}, {"body", ""}}, "empty"},
      {{{"status", 403}, {"body", "{}"}}, "forbidden"},
      {{{"status", 401}, {"body", "{}"}}, "unauthorized"},
      {{{"status", 404}, {"body", "{}"}}, "not_found"},
      {{{"status", 502}, {"body", "{}"}}, "http_502"},
  };
  auto ann = player("Ann");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.toStdString());
    fault("GET /matches/m1/replay", c.fault);
    QString reason;
    // The id is joined to the reason, so the check also proves that the signal names the replay
    // asked for: "m1:forbidden" for the 403.
    auto conn = QObject::connect(&ann->api.archive(), &ServerMatchArchive::replay_failed,
                                 [&](const QString& id, const QString& r) { reason = id + ":" + r; });
    ann->api.archive().get_replay("m1");
    EXPECT_TRUE(wait_for([&] { return !reason.isEmpty(); }));
    EXPECT_EQ(reason, "m1:" + c.want);
    // The lambda refers to this pass's reason and must not outlive it.
    QObject::disconnect(conn);
  }
}

// The same empty 200 that the match archive calls "empty" is "not_found" for a tournament replay.
TEST_F(SocialTest, TournamentReplayOfAnEmptyBodyIsNotFound) {
  auto ann = player("Ann");
  fault("GET /tournaments/t1/matches/m1/replay", {{"status", 200}, {"body", ""}});
  QString error = "<none>";
  ann->api.tournaments().tournament_replay("t1", "m1", 0, [&](const QByteArray&, const QString& e) { error = e; });
  ASSERT_TRUE(wait_for([&] { return error != "<none>"; }));
  EXPECT_EQ(error, "not_found");
}

// Works on parsed records alone, so it needs no server. Check-in is recognised from either "phase"
// or "status", and a missing "checked_in" counts as not done. An open match asks for the player
// only while "me_ready" is false, and a record without "me" asks for nothing.
TEST(TournamentNeeds, CheckInComesBeforeAnOpenMatch) {
  struct Case {
    const char* record;
    const char* want;
  } cases[] = {
      {R"({"phase":"checkin","me":{"registered":true,"checked_in":false}})", "checkin"},
      {R"({"status":"checkin","me":{"registered":true}})", "checkin"},
      {R"({"phase":"checkin","me":{"registered":true,"checked_in":true}})", ""},
      {R"({"phase":"running","me":{"match":{"status":"open","me_ready":false}}})", "match"},
      {R"({"phase":"running","me":{"match":{"status":"open","me_ready":true}}})", ""},
      {R"({"phase":"running","me":{"match":{"status":"playing"}}})", ""},
      {R"({"phase":"checkin"})", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServerTournaments::tournament_needs_me(Dict::parse(c.record)).toStdString(), c.want) << c.record;
}

TEST_F(SocialTest, AReplaySharedByOneOpensByItsCodeOnAnother) {
  auto ann = player("Ann");
  auto bob = player("Bob", false);  // a shared replay needs no account
  ann->api.archive().set_install_id("0123456789abcdef0123456789abcdef");
  // 5003 bytes before packing. The server hands back the packed form, which the test compares byte
  // for byte.
  const QByteArray replay = gz(QByteArray(5000, 'r') + "end");
  Dict share;
  ann->api.archive().share_replay(replay, [&](const Dict& d) { share = d; });
  ASSERT_TRUE(wait_for([&] { return !share.is_null(); }));
  const QString code = QString::fromStdString(dict_str(share, "code"));
  EXPECT_TRUE(QRegularExpression("^[a-z0-9]{10}$").match(code).hasMatch()) << code.toStdString();
  EXPECT_TRUE(QString::fromStdString(dict_str(share, "url")).endsWith("replay=" + code));

  QByteArray got = "<none>";
  // Codes are lower case, but one typed in capitals with blanks around it must still find the
  // replay.
  bob->api.archive().get_shared_replay("  " + code.toUpper() + " ", [&](const QByteArray& b) { got = b; });
  ASSERT_TRUE(wait_for([&] { return got != "<none>"; }));
  EXPECT_EQ(got, replay);

  got = "<none>";
  // Well formed but unknown: the callback still runs, with an empty array instead of an error.
  bob->api.archive().get_shared_replay("zzzzzzzzzz", [&](const QByteArray& b) { got = b; });
  ASSERT_TRUE(wait_for([&] { return got != "<none>"; }));
  EXPECT_TRUE(got.isEmpty());
}

TEST_F(SocialTest, EmptyOrForeignUploadsAreRefused) {
  auto ann = player("Ann");
  // Ann's sign-up is already in the log, so the check below compares with this size and not with
  // zero.
  const int before = server.request_log().size();
  Dict share;
  ann->api.archive().share_replay({}, [&](const Dict& d) { share = d; });
  // Checked without a wait, because an empty upload is refused before the call returns. The
  // refusal is an empty object, not null, which would mean that no answer had come.
  EXPECT_TRUE(share.is_object() && share.empty());
  int sent = -1;
  ann->api.archive().send_replay({}, "replay", [&](bool ok) { sent = ok; });
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(server.request_log().size(), before);  // nothing went out

  // Bytes that are no gzip are not kept.
  share = Dict();
  ann->api.archive().share_replay("plain text, not packed", [&](const Dict& d) { share = d; });
  ASSERT_TRUE(wait_for([&] { return !share.is_null(); }));
  EXPECT_TRUE(share.empty());
  sent = -1;
  ann->api.archive().send_replay(gz("log"), "royale_log", [&](bool ok) { sent = ok; });
  ASSERT_TRUE(wait_for([&] { return sent >= 0; }));
  EXPECT_EQ(sent, 1);
  // Only the packed log counts; the empty upload further up never left the client.
  EXPECT_EQ(server.social().sent_replay_count(), 1);
}

// The server tells a known player who is no friend from a name nobody has: Bob gives
// "not_friends", Nobody gives "not_found".
TEST_F(SocialTest, InvitesGoOnlyToFriendsFromALobby) {
  auto ann = player("Ann"), bob = player("Bob");
  QString reason;
  QObject::connect(&ann->api.social(), &ServerSocial::lobby_invite_send_failed,
                   [&](const QString&, const QString& r) { reason = r; });
  ann->api.social().lobby_invite_send("Bob");
  ASSERT_TRUE(wait_for([&] { return !reason.isEmpty(); }));
  EXPECT_EQ(reason, "not_friends");
  // Without this the next wait would end at once on the old reason.
  reason.clear();
  ann->api.social().lobby_invite_send("Nobody");
  ASSERT_TRUE(wait_for([&] { return !reason.isEmpty(); }));
  EXPECT_EQ(reason, "not_found");

  // Accepting an invitation that is not one's own is not found either.
  QString accept_reason;
  QObject::connect(&bob->api.social(), &ServerSocial::lobby_invite_accept_failed, [&](const QString& r) { accept_reason = r; });
  // The id carries slashes and dots, and must still come back as the plain "not_found" of an
  // unknown invitation.
  bob->api.social().lobby_invite_accept("inv_../../x");
  ASSERT_TRUE(wait_for([&] { return !accept_reason.isEmpty(); }));
  EXPECT_EQ(accept_reason, "not_found");
}

}  // namespace
