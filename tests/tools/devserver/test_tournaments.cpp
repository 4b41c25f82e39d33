// The server's tournaments over the real sockets: phases on the hand-moved
// clock, the entry actions and their refusals, the draw with its byes, ready
// and the hosted game, live watching, series, walkovers and game replays.
#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include "core/gzip.h"
#include "http_raw.h"
#include "room_player.h"

using namespace room_test;

namespace {

// The token is what the server answered to the registration. HTTP calls carry it beside the body,
// socket messages carry it inside their payload.
struct Entrant {
  QString name, token;
};

// GoogleTest builds a new fixture, and so a new server, for each test. That is why the tests can
// reuse the id "t1" and the same player names without clashing.
class TournamentsTest : public ::testing::Test {
 protected:
  // The answer's status is not checked here. A refused registration has no "token" field, so it
  // yields an empty token and shows up only when a later call is refused.
  Entrant sign_up(const QString& name) {
    return {name, raw(*rs.server, "POST", "/register", {{"username", name}}).body.value("token").toString()};
  }
  // A tournament that starts in `starts_in` seconds with a ten-minute check-in.
  void add(const QString& id, int starts_in, QJsonObject extra = {}) {
    QJsonObject seed{{"id", id}, {"number", 7}, {"name", "Cup"}, {"starts_in_sec", starts_in}, {"checkin_minutes", 10}};
    // Runs after the defaults are set, so a key in `extra` replaces a default of the same name,
    // and a new key such as "ready_sec" is added beside them.
    for (auto it = extra.begin(); it != extra.end(); ++it) seed[it.key()] = it.value();
    QString error;
    // A fatal assertion leaves only the function it stands in. A refused seed is reported here,
    // but the calling test goes on and fails again at its first request.
    ASSERT_TRUE(rs.server->tournaments().add(seed, &error)) << error.toStdString();
  }
  Raw act(const QString& id, const QString& action, const Entrant& who, const QJsonObject& body = {}) {
    return raw(*rs.server, "POST", "/tournaments/" + id + "/" + action, body, who.token);
  }
  // `who` may be null: the request then carries an empty token and the server answers as to an
  // anonymous reader. Pass an entrant when the test needs the "me" part of the answer.
  Raw detail(const QString& id, const Entrant* who = nullptr) {
    return raw(*rs.server, "GET", "/tournaments/" + id, {}, who ? who->token : QString());
  }
  // Registered and checked in, the clock at the start: the bracket is drawn.
  void start_with(const QString& id, const QList<Entrant>& field) {
    // Registration has to be complete before the clock moves, because check-in is accepted in a
    // later phase. The order of `field` is also the order of entry, which decides who is side a in
    // the tests below.
    for (const Entrant& e : field) ASSERT_EQ(act(id, "register", e, {{"faction", "humans"}}).code, 200);
    // Fits only a tournament added with a start in 900 seconds on a clock not moved since.
    // Check-in opens at 900 - 600 = 300 s, so this lands one second inside it. The second jump
    // reaches 901 s, one second past the start.
    rs.advance(301'000);  // into the check-in
    for (const Entrant& e : field) ASSERT_EQ(act(id, "checkin", e).code, 200);
    rs.advance(600'000);
  }
  // Round and index count from zero, while match ids count from one: (0, 0) is "r1m1". Each call
  // fetches the tournament again, so the result is the state at that moment. An index outside the
  // bracket gives an empty object, which fails the caller's comparison instead of crashing.
  QJsonObject bracket_match(const QString& id, int round, int index) {
    const QJsonArray rounds = detail(id).body.value("bracket").toArray();
    return rounds.at(round).toArray().at(index).toObject();
  }

  RoomServer rs;
};

// Whole seconds since the epoch. The tests compare only differences between two times of the same
// answer, so they do not depend on the date the server's clock starts from.
qint64 unix_of(const QJsonValue& iso) { return QDateTime::fromString(iso.toString(), Qt::ISODate).toSecsSinceEpoch(); }

TEST_F(TournamentsTest, PhasesFollowTheServerClockAndServerTimeMovesWithIt) {
  add("t1", 900);
  const QJsonObject before = detail("t1").body;
  EXPECT_EQ(before.value("phase").toString(), "registration");
  EXPECT_EQ(unix_of(before.value("starts_at")) - unix_of(before.value("server_time")), 900);
  EXPECT_EQ(unix_of(before.value("starts_at")) - unix_of(before.value("checkin_opens_at")), 600);

  // Lands exactly on the opening, 900 - 600 = 300 s after the seed was added. The phase must
  // already have changed, so the opening moment belongs to the check-in.
  rs.advance(300'000);
  const QJsonObject checkin = detail("t1").body;
  EXPECT_EQ(checkin.value("phase").toString(), "checkin");
  // The start stays fixed while the server time moves: 900 s before the jump, 600 s after it. A
  // server time taken from the real clock would still be about 900 s away.
  EXPECT_EQ(unix_of(checkin.value("starts_at")) - unix_of(checkin.value("server_time")), 600);

  // Nobody checked in: the start cancels it, and the list files it as finished.
  rs.advance(600'000);
  // The clock is now exactly at the start, 300 + 600 = 900 s, so the start moment also belongs to
  // the new phase.
  EXPECT_EQ(detail("t1").body.value("phase").toString(), "cancelled");
  const QJsonObject list = raw(*rs.server, "GET", "/tournaments").body;
  EXPECT_TRUE(list.value("upcoming").toArray().isEmpty());
  ASSERT_EQ(list.value("finished").toArray().size(), 1);
}

TEST_F(TournamentsTest, EntryActionsAnswerTheRecordOrARefusalAndMeIsTheCallers) {
  // Two seats for three players, so that the third meets a full tournament and later takes a seat
  // that was given back.
  add("t1", 900, {{"max_players", 2}});
  const Entrant ann = sign_up("Ann"), bob = sign_up("Bob"), cid = sign_up("Cid");
  EXPECT_EQ(raw(*rs.server, "POST", "/tournaments/t1/register", {}).code, 401);
  // Ann has not registered yet either. The answer names the closed check-in and not the missing
  // entry, so the phase decides which refusal is given.
  EXPECT_EQ(act("t1", "checkin", ann).body.value("detail").toString(), "checkin_closed");

  // An unusable hero does not refuse the entry: the answer is still 200, and the faction sent with
  // it is kept.
  const Raw reg = act("t1", "register", ann, {{"faction", "humans"}, {"hero", "x; DROP TABLE"}});
  ASSERT_EQ(reg.code, 200);
  const QJsonObject me = reg.body.value("me").toObject();
  EXPECT_TRUE(me.value("registered").toBool());
  EXPECT_FALSE(me.value("checked_in").toBool());
  EXPECT_EQ(me.value("faction").toString(), "humans");
  EXPECT_EQ(me.value("hero").toString(), "random") << "a pick that is no plain id counts as random";
  // At the top level "registered" is the number of entries. Inside "me" the same name is a yes or
  // no about the caller.
  EXPECT_EQ(reg.body.value("registered").toInt(), 1);

  ASSERT_EQ(act("t1", "register", bob).code, 200);
  const Raw full = act("t1", "register", cid);
  EXPECT_EQ(full.code, 409);
  EXPECT_EQ(full.body.value("detail").toString(), "full");
  EXPECT_EQ(act("t1", "unregister", cid).body.value("detail").toString(), "not_registered");
  // Tests for the key itself, because reading a missing "me" would give the same false values as a
  // player who has not entered.
  EXPECT_FALSE(detail("t1").body.contains("me")) << "an anonymous reader has no standing";
  EXPECT_FALSE(detail("t1", &cid).body.value("me").toObject().value("registered").toBool());

  ASSERT_EQ(act("t1", "unregister", bob).code, 200);
  ASSERT_EQ(act("t1", "register", cid).code, 200) << "the freed seat is taken";

  // Exactly the opening of the check-in. The window that refused Ann at the top of the test now
  // takes her.
  rs.advance(300'000);
  const Raw in = act("t1", "checkin", ann);
  ASSERT_EQ(in.code, 200);
  EXPECT_TRUE(in.body.value("me").toObject().value("checked_in").toBool());
  // Two players hold seats, Ann and Cid, but only Ann has checked in, so this count is separate
  // from the number of entries.
  EXPECT_EQ(in.body.value("checked_in").toInt(), 1);

  const QJsonArray mine = raw(*rs.server, "GET", "/tournaments/mine", {}, ann.token).body.value("tournaments").toArray();
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].toObject().value("id").toString(), "t1");
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/mine").code, 401);
  EXPECT_EQ(detail("nope").code, 404);
}

TEST_F(TournamentsTest, TheDrawGivesTheTopSeedAByeAndOnlyCheckedInPlayersPlay) {
  add("t1", 900);
  const Entrant ann = sign_up("Ann"), bob = sign_up("Bob"), cid = sign_up("Cid"), dan = sign_up("Dan");
  for (const Entrant& e : {ann, bob, cid, dan}) ASSERT_EQ(act("t1", "register", e).code, 200);
  rs.advance(301'000);
  // Dan is left out on purpose: he is registered but must not reach the draw.
  for (const Entrant& e : {ann, bob, cid}) ASSERT_EQ(act("t1", "checkin", e).code, 200);
  rs.advance(600'000);

  const QJsonObject t = detail("t1", &dan).body;
  EXPECT_EQ(t.value("phase").toString(), "running");
  // Three players need a bracket of four places: two first-round matches, one of them with an
  // empty side, and then the final. That makes 2 rounds.
  EXPECT_EQ(t.value("rounds").toInt(), 2);
  EXPECT_TRUE(t.value("me").toObject().value("eliminated").toBool()) << "no check-in, no seat";
  const QJsonArray first = t.value("bracket").toArray().at(0).toArray();
  ASSERT_EQ(first.size(), 2);
  // Ann entered and checked in first and holds the first place. Her match is decided at the draw
  // without an opponent, so there is no game and no replay to offer.
  const QJsonObject bye = first[0].toObject();
  EXPECT_EQ(bye.value("a").toString(), "Ann");
  EXPECT_TRUE(bye.value("b").isNull());
  EXPECT_EQ(bye.value("status").toString(), "done");
  EXPECT_EQ(bye.value("reason").toString(), "walkover");
  EXPECT_FALSE(bye.value("replay").toBool());
  const QJsonObject open = first[1].toObject();
  EXPECT_EQ(open.value("status").toString(), "open");
  // The comparison depends on order: Bob must be side a and Cid side b, as they entered.
  EXPECT_EQ(QStringList({open.value("a").toString(), open.value("b").toString()}), QStringList({"Bob", "Cid"}));
  const QJsonObject final_match = t.value("bracket").toArray().at(1).toArray().at(0).toObject();
  // The bye has already moved Ann into the final. It waits because its other side depends on the
  // match between Bob and Cid.
  EXPECT_EQ(final_match.value("a").toString(), "Ann");
  EXPECT_EQ(final_match.value("status").toString(), "waiting");

  const QJsonObject bobs = detail("t1", &bob).body.value("me").toObject().value("match").toObject();
  EXPECT_EQ(bobs.value("opponent").toString(), "Cid");
  EXPECT_EQ(bobs.value("status").toString(), "open");
  // The clock stands one second past the scheduled start, yet the whole ready time is left: it is
  // counted from the draw, not from the announced start.
  EXPECT_EQ(bobs.value("seconds_left").toInt(), DevTournaments::DEFAULT_READY_SEC);
}

TEST_F(TournamentsTest, ReadyPlayersGetTheirGameAWatcherSeesItLiveAndItsReplayStaysAfter) {
  add("t1", 900);
  const Entrant bob = sign_up("Bob"), cid = sign_up("Cid"), eve = sign_up("Eve");
  start_with("t1", {bob, cid});
  RoomPlayer b(rs.server->ws_url()), c(rs.server->ws_url());
  b.peer.send("tournament_hello", {{"token", bob.token}});
  b.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", bob.token}, {"faction", "humans"}});
  // Waiting for this answer ensures the server has handled Bob's ready. The bracket is read over a
  // separate HTTP request, which could otherwise arrive before it.
  b.await("tournament_waiting");
  EXPECT_TRUE(bracket_match("t1", 0, 0).value("ready_a").toBool());
  // The second ready starts the game for both sides. Cid names no faction here, which is allowed
  // since he gave one when he registered.
  c.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", cid.token}});
  const QJsonObject started = b.await("online_match_started");
  EXPECT_EQ(started.value("tournament").toObject().value("id").toString(), "t1");
  EXPECT_EQ(started.value("tournament").toObject().value("match_id").toString(), "r1m1");
  EXPECT_EQ(started.value("opponent_name").toString(), "Cid");
  EXPECT_EQ(started.value("faction").toString(), "humans");
  c.await("online_match_started");
  EXPECT_EQ(bracket_match("t1", 0, 0).value("status").toString(), "playing");

  // A third client watches the running game as a tournament view.
  RoomPlayer watcher(rs.server->ws_url());
  // No token is sent: watching a tournament game needs no sign-in.
  watcher.peer.send("spectate_tournament", {{"tournament_id", "t1"}, {"match_id", "r1m1"}});
  const QJsonObject view = watcher.await("spectate_started");
  EXPECT_EQ(view.value("view").toString(), "tournament");
  EXPECT_EQ(view.value("tournament").toObject().value("id").toString(), "t1");
  EXPECT_EQ(view.value("players").toArray().size(), 2);
  // The watcher must be in the game before Cid leaves. A request that came after the end would be
  // answered with "match_played", as the late client below is.
  watcher.await("spectate_sync");

  // The hero pick is under way; one side gives up and the watcher sees the end.
  c.peer.send("leave_match");
  b.await("match_over");
  watcher.await("spectate_entry");

  const QJsonObject done = bracket_match("t1", 0, 0);
  EXPECT_EQ(done.value("status").toString(), "done");
  EXPECT_EQ(done.value("winner").toString(), "Bob");
  // The seed sets no series length and a single win decides the match. It was also the only match
  // of the bracket, so the whole tournament ends with it.
  EXPECT_EQ(done.value("wins_a").toInt(), 1);
  EXPECT_TRUE(done.value("replay").toBool());
  EXPECT_EQ(detail("t1").body.value("phase").toString(), "finished");
  EXPECT_EQ(detail("t1").body.value("winner").toString(), "Bob");

  // Watching it now says it was played; its replay is a readable file of that game.
  RoomPlayer late(rs.server->ws_url());
  late.peer.send("spectate_tournament", {{"tournament_id", "t1"}, {"match_id", "r1m1"}});
  const QJsonObject err = late.await("tournament_error");
  EXPECT_EQ(err.value("code").toString(), "match_played");
  EXPECT_EQ(err.value("match_id").toString(), "r1m1");

  const Raw file = raw(*rs.server, "GET", "/tournaments/t1/matches/r1m1/replay");
  ASSERT_EQ(file.code, 200);
  std::string json;
  // The route answers with the compressed bytes themselves, so they are unpacked before the JSON
  // can be read.
  ASSERT_TRUE(Gzip::decompress(file.text.toStdString(), json));
  const Dict doc = dict_from_text(json, Dict::object());
  EXPECT_EQ(dict_str(doc, "format", ""), "quorval-replay");
  // Players stand in the replay in the order of the match's sides: index 1 is side b, which is
  // Cid.
  EXPECT_EQ(dict_str(dict::get(doc, "players")[1], "name", ""), "Cid");
  EXPECT_FALSE(dict::get(doc, "timeline").empty());
  // Games of a match count from one. With one game played, leaving the number out gives the same
  // file as game 1, game 2 is not found, and game 0 is refused as a bad request.
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/t1/matches/r1m1/replay?game=1").text, file.text);
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/t1/matches/r1m1/replay?game=2").code, 404);
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/t1/matches/r1m1/replay?game=0").code, 400);
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/t1/matches/nope/replay").code, 404);
  (void)eve;
}

// A field of the wrong type reads as absent: it names no tournament or match,
// and it changes no pick the player made at the entry.
TEST_F(TournamentsTest, AMistypedFieldOfASocketMessageReadsAsAbsent) {
  add("t1", 900);
  const Entrant bob = sign_up("Bob"), cid = sign_up("Cid");
  start_with("t1", {bob, cid});
  RoomPlayer b(rs.server->ws_url());
  // `answer` is the message type to wait for and `code` the refusal it must carry, with an empty
  // code for an answer that is no refusal. The cases share one connection, and the last one really
  // makes Bob ready, which the checks after the loop rely on.
  struct Case {
    const char* type;
    QJsonObject payload;
    const char* answer;
    const char* code;
  } cases[] = {
      {"tournament_ready", {{"tournament_id", 1}, {"token", bob.token}}, "tournament_error", "not_found"},
      {"spectate_tournament", {{"tournament_id", true}, {"match_id", "r1m1"}}, "tournament_error", "not_found"},
      {"spectate_tournament", {{"tournament_id", "t1"}, {"match_id", QJsonArray{"r1m1"}}}, "tournament_error",
       "not_found"},
      {"tournament_ready", {{"tournament_id", "t1"}, {"token", bob.token}, {"faction", 5}, {"hero", QJsonObject{}}},
       "tournament_waiting", ""},
  };
  for (const Case& c : cases) {
    b.peer.send(c.type, c.payload);
    const QJsonObject answer = b.await(c.answer);
    // An empty object means that the expected message did not come. Stopping here keeps later
    // cases from being checked against a late answer.
    ASSERT_FALSE(answer.isEmpty()) << c.type << " got no " << c.answer;
    if (*c.code) {
      EXPECT_EQ(answer.value("code").toString(), c.code) << c.type;
    }
  }
  // Bob registered with "humans" in `start_with`. The number 5 sent as his faction must neither
  // replace that pick nor stop him from becoming ready.
  const QJsonObject me = detail("t1", &bob).body.value("me").toObject();
  EXPECT_EQ(me.value("faction").toString(), "humans") << "a mistyped faction keeps the entry's";
  EXPECT_TRUE(bracket_match("t1", 0, 0).value("ready_a").toBool());
}

TEST_F(TournamentsTest, ASeriesReopensAfterEachGameUntilOneSideHasItsWins) {
  // Best of three needs two wins, so a player who wins the first two games ends the series without
  // a third.
  add("t1", 900, {{"best_of", 3}});
  const Entrant bob = sign_up("Bob"), cid = sign_up("Cid");
  start_with("t1", {bob, cid});
  RoomPlayer b(rs.server->ws_url()), c(rs.server->ws_url());
  for (int game = 1; game <= 2; ++game) {
    // Both sides have to report ready again for each game. One ready does not carry over to the
    // next, though the connections do.
    b.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", bob.token}});
    c.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", cid.token}});
    b.await("online_match_started");
    c.await("online_match_started");
    c.peer.send("leave_match");
    b.await("match_over");
    // Read only after "match_over", when the result is in the bracket. After game 1 Bob has 1 win
    // and the match is "open" again; after game 2 he has 2 and it is "done". Each game adds its
    // own replay.
    const QJsonObject m = bracket_match("t1", 0, 0);
    EXPECT_EQ(m.value("wins_a").toInt(), game);
    EXPECT_EQ(m.value("status").toString(), game == 1 ? "open" : "done") << game;
    EXPECT_EQ(m.value("replays").toArray().size(), game);
  }
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/t1/matches/r1m1/replay?game=2").code, 200);
}

TEST_F(TournamentsTest, APlayerNotReadyInTimeLosesByWalkover) {
  // Thirty seconds instead of the default, so the test can stop one second before the limit and
  // then exactly on it.
  add("t1", 900, {{"ready_sec", 30}});
  const Entrant bob = sign_up("Bob"), cid = sign_up("Cid");
  start_with("t1", {bob, cid});
  RoomPlayer c(rs.server->ws_url());
  c.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", cid.token}});
  c.await("tournament_waiting");
  // 29 of the 30 seconds have passed and the match still stands open. The next second reaches the
  // limit itself, and that is enough to decide it for Cid, the side that is ready.
  rs.advance(29'000);
  EXPECT_EQ(bracket_match("t1", 0, 0).value("status").toString(), "open");
  rs.advance(1'000);
  const QJsonObject m = bracket_match("t1", 0, 0);
  EXPECT_EQ(m.value("status").toString(), "done");
  EXPECT_EQ(m.value("winner").toString(), "Cid");
  EXPECT_EQ(m.value("reason").toString(), "walkover");
  // Ready without a match to play is refused by code.
  c.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", cid.token}});
  EXPECT_EQ(c.await("tournament_error").value("code").toString(), "no_match");
}

TEST(DevTournamentSeeds, ASeedWithoutPlainIdOrStartIsRefused) {
  RoomServer rs;
  QString error;
  EXPECT_FALSE(rs.server->tournaments().add({{"id", "../x"}, {"starts_in_sec", 60}}, &error));
  EXPECT_FALSE(rs.server->tournaments().add({{"id", "t1"}}, &error));
  // The refused seed above did not use up the id "t1", so it can still be added. A fixed date
  // serves in place of seconds from now, and the number, name and check-in time may be left out.
  EXPECT_TRUE(rs.server->tournaments().add({{"id", "t1"}, {"starts_at", "2030-01-01T10:00:00Z"}}, &error));
  EXPECT_FALSE(rs.server->tournaments().add({{"id", "t1"}, {"starts_in_sec", 60}}, &error)) << "a taken id";
}

}  // namespace

// A game's replay lives in the database: the room's record is stored when the
// game ends, the replay is built from it when first asked for, and both
// outlast a restart.
TEST(DevTournamentReplays, AGamesReplayIsStillThereAfterARestart) {
  // Declared before the server, so it is destroyed after it: the database file outlives the server
  // that uses it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  RoomServer rs({}, 7, 0, dir.filePath("dev.sqlite"));
  QString error;
  ASSERT_TRUE(rs.server->tournaments().add(
      {{"id", "t2"}, {"number", 8}, {"name", "Cup"}, {"starts_in_sec", 900}, {"checkin_minutes", 10}}, &error))
      << error.toStdString();
  const auto sign_up = [&](const QString& name) {
    return raw(*rs.server, "POST", "/register", {{"username", name}}).body.value("token").toString();
  };
  const QString bob = sign_up("Bob"), cid = sign_up("Cid");
  for (const QString& token : {bob, cid})
    ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/t2/register", {{"faction", "humans"}}, token).code, 200);
  rs.advance(301'000);
  for (const QString& token : {bob, cid})
    ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/t2/checkin", {}, token).code, 200);
  rs.advance(600'000);
  RoomPlayer b(rs.server->ws_url()), c(rs.server->ws_url());
  b.peer.send("tournament_ready", {{"tournament_id", "t2"}, {"token", bob}, {"faction", "humans"}});
  c.peer.send("tournament_ready", {{"tournament_id", "t2"}, {"token", cid}});
  b.await("online_match_started");
  c.await("online_match_started");
  // Only Bob picks, and his pick must be accepted before Cid leaves. It puts exactly one
  // "hero_accepted" entry in the record that is checked after the restart.
  b.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  b.await("hero_accepted");
  c.peer.send("leave_match");
  b.await("match_over");
  // Counts the stored game although nobody has asked for its replay yet, and it must be the same
  // after the restart.
  EXPECT_EQ(rs.server->tournaments().replay_count(), 1);

  // Replaces the running server with a new one on the same database file. The request below
  // therefore has to be served from what was stored, not from the memory of the server that hosted
  // the game.
  rs.start();
  EXPECT_EQ(rs.server->tournaments().replay_count(), 1);
  const Raw file = raw(*rs.server, "GET", "/tournaments/t2/matches/r1m1/replay");
  ASSERT_EQ(file.code, 200);
  std::string json;
  ASSERT_TRUE(Gzip::decompress(file.text.toStdString(), json));
  const Dict doc = dict_from_text(json, Dict::object());
  EXPECT_EQ(dict_str(dict::get(doc, "players")[0], "name", ""), "Bob");
  std::vector<std::string> types;
  for (const Dict& e : dict_arr(doc, "timeline")) types.push_back(dict_str(e, "type", ""));
  // Each seat's start, Bob's pick, and both ends.
  EXPECT_EQ(std::count(types.begin(), types.end(), "online_match_started"), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), "hero_accepted"), 1);
  EXPECT_EQ(std::count(types.begin(), types.end(), "match_over"), 2);
  // Built once, then kept: another restart gives the same file.
  rs.start();
  EXPECT_EQ(raw(*rs.server, "GET", "/tournaments/t2/matches/r1m1/replay").text, file.text);
}
