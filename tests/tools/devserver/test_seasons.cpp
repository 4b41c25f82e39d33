// What the server keeps in its database across a restart: the seasons with
// the final tables of the ended ones (and the badges and calibration they
// give), and the tournaments, created by the admin route, with their players,
// bracket and awards; a lobby invitation and a replay shared by its code.
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "core/gzip.h"
#include "dev_server.h"
#include "http_raw.h"
#include "ws_peer.h"

namespace {

constexpr qint64 HOUR_MS = 3'600'000;

// A server on a database file that can be stopped and started again, on a hand-moved clock.
struct KeptServer {
  QTemporaryDir dir;
  qint64 now = 0;
  std::unique_ptr<DevServer> server;

  KeptServer() { start(); }
  void start() {
    server.reset();
    DevServerOptions o;
    o.clock = [this] { return now; };
    o.unix_base_ms = 1'750'000'000'000;  // the same across restarts, so the time goes on where it stopped
    o.season_length_sec = 3600;
    o.admin_token = "adm1n-s3cret";
    o.sweep_interval_ms = 60'000;  // the test ticks itself
    server = std::make_unique<DevServer>(o);
    ASSERT_TRUE(server->start(0, dir.filePath("dev.sqlite")));
  }
  void advance(qint64 ms) {
    now += ms;
    server->tick_rooms();
  }
  QString sign_up(const QString& name) {
    return raw(*server, "POST", "/register", {{"username", name}}).body.value("token").toString();
  }
  // Sets the duel ratings the way finished matches would have.
  void set_elo(const QString& name, double elo) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seasons_test");
    {
      db.setDatabaseName(dir.filePath("dev.sqlite"));
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      q.prepare("UPDATE accounts SET elo = ? WHERE username = ?");
      q.addBindValue(elo);
      q.addBindValue(name);
      ASSERT_TRUE(q.exec());
      db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("seasons_test");
  }
  QJsonObject get(const QString& path, const QString& token = {}) { return raw(*server, "GET", path, {}, token).body; }
};

TEST(Seasons, ASeasonEndsAndItsFinalTableStaysReadableAfterARestart) {
  KeptServer ks;
  ASSERT_TRUE(ks.dir.isValid());
  const QString ann = ks.sign_up("Ann"), bob = ks.sign_up("Bob");
  ks.set_elo("Ann", 1300);
  ks.set_elo("Bob", 1120);
  QJsonObject season = ks.get("/season");
  EXPECT_EQ(season.value("id").toInt(), 1);
  EXPECT_EQ(season.value("seconds_left").toInt(), 3600);
  EXPECT_EQ(ks.get("/leaderboard/seasons").value("seasons").toArray(), QJsonArray{});
  EXPECT_EQ(raw(*ks.server, "GET", "/leaderboard/season/1").code, 404);  // still running

  ks.advance(HOUR_MS / 2);
  EXPECT_EQ(ks.get("/season").value("seconds_left").toInt(), 1800);
  ks.advance(HOUR_MS / 2);
  season = ks.get("/season");
  EXPECT_EQ(season.value("id").toInt(), 2);
  EXPECT_EQ(season.value("seconds_left").toInt(), 3600);
  EXPECT_EQ(ks.get("/leaderboard/seasons").value("seasons").toArray(), QJsonArray{1});

  // The ratings move on in season 2; season 1's table keeps its end.
  ks.set_elo("Bob", 1500);
  const auto check_table = [&] {
    const QJsonArray entries = ks.get("/leaderboard/season/1?mode=1v1").value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject first = entries[0].toObject(), second = entries[1].toObject();
    EXPECT_EQ(first.value("place").toInt(), 1);
    EXPECT_EQ(first.value("username").toString(), "Ann");
    EXPECT_EQ(first.value("final_mmr").toDouble(), 1300);
    EXPECT_EQ(first.value("best_league").toString(), "gold");
    EXPECT_TRUE(first.value("appearance").isObject());
    EXPECT_EQ(second.value("username").toString(), "Bob");
    EXPECT_EQ(second.value("best_league").toString(), "silver");
  };
  check_table();
  EXPECT_EQ(ks.get("/leaderboard").value("x"), QJsonValue::Undefined);  // the live board is another route

  // The profile reads the season, its badges and the calibration a returning player owes.
  const QJsonObject profile = ks.get("/me/profile", ann);
  EXPECT_EQ(profile.value("season").toObject().value("id").toInt(), 2);
  const QJsonArray badges = profile.value("season_badges").toArray();
  ASSERT_EQ(badges.size(), 2);  // the duel table and the solo one
  const QJsonObject duel_badge = badges[0].toObject();
  EXPECT_EQ(duel_badge.value("season").toInt(), 1);
  EXPECT_EQ(duel_badge.value("mode").toString(), "1v1");
  EXPECT_EQ(duel_badge.value("place").toInt(), 1);
  EXPECT_EQ(duel_badge.value("best_league").toString(), "gold");
  EXPECT_EQ(profile.value("calibration_left").toInt(), 10);

  // A restart keeps it all; a season that never was, or the running one, has no table.
  ks.start();
  EXPECT_EQ(ks.get("/season").value("id").toInt(), 2);
  EXPECT_EQ(ks.get("/leaderboard/seasons").value("seasons").toArray(), QJsonArray{1});
  check_table();
  for (const char* path : {"/leaderboard/season/2", "/leaderboard/season/9", "/leaderboard/season/x"})
    EXPECT_EQ(raw(*ks.server, "GET", path).code, 404) << path;
  // Seasons a stopped server missed end one after another when it comes back.
  ks.server.reset();
  ks.now += 3 * HOUR_MS;
  ks.start();
  EXPECT_EQ(ks.get("/season").value("id").toInt(), 5);
  EXPECT_EQ(ks.get("/leaderboard/seasons").value("seasons").toArray(), (QJsonArray{4, 3, 2, 1}));
  (void)bob;
}

TEST(Tournaments, ATournamentCreatedByTheAdminRouteRunsAndOutlivesARestart) {
  KeptServer ks;
  ASSERT_TRUE(ks.dir.isValid());
  const QJsonObject seed{{"id", "spring"}, {"number", 3}, {"name", "Spring Cup"}, {"starts_in_sec", 600},
                         {"checkin_minutes", 5}, {"ready_sec", 60}};
  // Only the admin token opens the route.
  EXPECT_EQ(raw(*ks.server, "POST", "/tournaments", seed).code, 403);
  const QString ann = ks.sign_up("Ann"), bob = ks.sign_up("Bob");
  EXPECT_EQ(raw(*ks.server, "POST", "/tournaments", seed, ann).code, 403);
  EXPECT_EQ(raw(*ks.server, "POST", "/tournaments", seed, "adm1n-s3cre").code, 403);
  const Raw made = raw(*ks.server, "POST", "/tournaments", seed, "adm1n-s3cret");
  EXPECT_EQ(made.code, 201);
  EXPECT_EQ(made.body.value("name").toString(), "Spring Cup");
  EXPECT_EQ(raw(*ks.server, "POST", "/tournaments", seed, "adm1n-s3cret").code, 422);  // the id is taken
  EXPECT_EQ(raw(*ks.server, "POST", "/tournaments", QJsonObject{{"name", "No id"}}, "adm1n-s3cret").code, 422);
  for (const QString& line : ks.server->request_log()) EXPECT_FALSE(line.contains("s3cret"));

  for (const QString& token : {ann, bob})
    ASSERT_EQ(raw(*ks.server, "POST", "/tournaments/spring/register", {{"faction", "humans"}}, token).code, 200);
  ks.start();  // registered players stay
  EXPECT_EQ(ks.get("/tournaments/spring").value("registered").toInt(), 2);
  ks.advance(300'000);  // the check-in opens
  EXPECT_EQ(ks.get("/tournaments/spring").value("phase").toString(), "checkin");
  for (const QString& token : {ann, bob})
    ASSERT_EQ(raw(*ks.server, "POST", "/tournaments/spring/checkin", {}, token).code, 200);
  ks.advance(300'000);  // the start: the bracket is drawn
  EXPECT_EQ(ks.get("/tournaments/spring").value("phase").toString(), "running");

  ks.start();  // a running tournament goes on after a restart
  const QJsonObject running = ks.get("/tournaments/spring");
  EXPECT_EQ(running.value("phase").toString(), "running");
  EXPECT_EQ(running.value("bracket").toArray().size(), 1);
  // Nobody declares ready: the first seat goes on by walkover and wins the cup.
  ks.advance(61'000);
  const QJsonObject finished = ks.get("/tournaments/spring");
  EXPECT_EQ(finished.value("phase").toString(), "finished");
  const QString winner = finished.value("winner").toString();
  ASSERT_FALSE(winner.isEmpty());

  ks.start();
  EXPECT_EQ(ks.get("/tournaments/spring").value("winner").toString(), winner);
  const QJsonObject awards = ks.get("/me/profile", winner == "Ann" ? ann : bob).value("tournaments").toObject();
  EXPECT_EQ(awards.value("glory").toInt(), 100);
  EXPECT_EQ(awards.value("frame").toString(), "champion");
  const QJsonArray badges = awards.value("badges").toArray();
  ASSERT_EQ(badges.size(), 1);
  EXPECT_EQ(badges[0].toObject().value("badge").toString(), "tournament_winner");
  EXPECT_EQ(badges[0].toObject().value("number").toInt(), 1);
  EXPECT_EQ(badges[0].toObject().value("tournament").toString(), "Spring Cup");
  const QJsonObject other = ks.get("/me/profile", winner == "Ann" ? bob : ann).value("tournaments").toObject();
  EXPECT_EQ(other.value("glory").toInt(), 50);
  EXPECT_EQ(other.value("badges").toArray().at(0).toObject().value("badge").toString(), "tournament_finalist");
}

TEST(KeptSocial, ALobbyInviteAndASharedReplayOutliveARestart) {
  KeptServer ks;
  ASSERT_TRUE(ks.dir.isValid());
  const QString ann = ks.sign_up("Ann"), bob = ks.sign_up("Bob");
  ASSERT_EQ(raw(*ks.server, "POST", "/friends/request", {{"username", "Bob"}}, ann).code, 200);
  ASSERT_EQ(raw(*ks.server, "POST", "/friends/accept", {{"username", "Ann"}}, bob).code, 200);
  QString invite;
  {
    WsPeer host(ks.server->ws_url());
    ASSERT_TRUE(host.greeted());
    host.send("create_lobby", {{"name", "Ann"}, {"faction", "humans"}, {"token", ann}, {"content_version", "any"}});
    host.expect("lobby_joined");
    const Raw sent = raw(*ks.server, "POST", "/lobby/invites", {{"username", "Bob"}}, ann);
    ASSERT_EQ(sent.code, 200) << sent.text.toStdString();
    invite = sent.body.value("invite").toObject().value("id").toString();
    ASSERT_FALSE(invite.isEmpty());
  }
  // Shared without an install id, which the share's id is then left empty for.
  std::string packed;
  ASSERT_TRUE(Gzip::compress("a replay to share", packed));
  const QByteArray gz = QByteArray::fromStdString(packed);
  const Raw posted = raw_bytes(*ks.server, "POST", "/replays/shared", gz, "application/gzip");
  const QString code = posted.body.value("code").toString();
  ASSERT_FALSE(code.isEmpty()) << posted.text.toStdString();

  ks.start();
  const QJsonArray invites = raw(*ks.server, "GET", "/lobby/invites", {}, bob).body.value("invites").toArray();
  ASSERT_EQ(invites.size(), 1);
  EXPECT_EQ(invites[0].toObject().value("id").toString(), invite);
  const Raw shared = raw(*ks.server, "GET", "/replays/shared/" + code);
  EXPECT_EQ(shared.code, 200);
  EXPECT_EQ(shared.text, gz);
}

TEST(KeptReports, FeedbackLaunchAndErrorReportsAndSentReplaysOutliveARestart) {
  KeptServer ks;
  ASSERT_TRUE(ks.dir.isValid());
  for (const char* kind : {"feedback", "launch", "error"})
    EXPECT_EQ(raw(*ks.server, "POST", QStringLiteral("/%1").arg(kind), {{"text", kind}}).code, 200) << kind;
  std::string packed;
  ASSERT_TRUE(Gzip::compress("a replay", packed));
  const QByteArray gz = QByteArray::fromStdString(packed);
  EXPECT_EQ(raw_bytes(*ks.server, "POST", "/replays/sent?kind=replay", gz, "application/gzip").code, 200);

  ks.start();
  for (const char* kind : {"feedback", "launch", "error"}) {
    EXPECT_EQ(ks.server->social().report_count(kind), 1) << kind;
    EXPECT_EQ(ks.server->social().last_report(kind).value("text").toString(), kind);
  }
  EXPECT_EQ(ks.server->social().sent_replays("replay"), QList<QByteArray>{gz});
}

}  // namespace

namespace {

// A match store written before the room records: its matches keep their replay files.
TEST(KeptMatches, AStoreFromBeforeRoomRecordsKeepsItsReplays) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string packed;
  ASSERT_TRUE(Gzip::compress("{\"format\":\"quorval-replay\"}", packed));
  const QByteArray gz = QByteArray::fromStdString(packed);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old_store");
    db.setDatabaseName(dir.filePath("dev.sqlite"));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE matches (id TEXT PRIMARY KEY, ended_at INTEGER NOT NULL, data TEXT NOT NULL, replay BLOB)"));
    q.prepare("INSERT INTO matches (id, ended_at, data, replay) VALUES ('old1', 1, ?, ?)");
    q.addBindValue(QStringLiteral("{\"id\":\"old1\",\"mode\":\"online_1v1\",\"players\":[]}"));
    q.addBindValue(gz);
    ASSERT_TRUE(q.exec());
    q.prepare("INSERT INTO matches (id, ended_at, data, replay) VALUES ('old2', 1, ?, NULL)");
    q.addBindValue(QStringLiteral("{\"id\":\"old2\",\"mode\":\"online_1v1\",\"players\":[]}"));
    ASSERT_TRUE(q.exec());
    db.close();
  }
  QSqlDatabase::removeDatabase("old_store");

  DevServer server{DevServerOptions{}};
  ASSERT_TRUE(server.start(0, dir.filePath("dev.sqlite")));
  const DevReply kept = server.profiles().route({"GET", "/matches/old1/replay", {}, "any-account", {}});
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body, gz);
  EXPECT_EQ(server.profiles().route({"GET", "/matches/old2/replay", {}, "any-account", {}}).status, 404);
  // New matches are stored beside them.
  ASSERT_TRUE(server.profiles().add_match(QJsonObject{{"id", "new1"}, {"players", QJsonArray{}}}, {}, nullptr, "x"));
  EXPECT_EQ(server.profiles().match_count(), 3);
}

}  // namespace
