// The client against the development server run as a child process on a free
// port: a lobby member whose connection drops rejoins once; a match whose
// connection drops is resumed, and against a server that never finishes the
// handshake the resume gives up at 40 s.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/log.h"
#include "core/paths.h"
#include "event_loop.h"
#include "online_fixture.h"
#include "services/online/web_socket_connection.h"
#include "../../support/dev_server_process.h"

namespace {

// The program's sockets, with a hand on the last one so a test can cut it.
class CuttableSockets : public OnlineSocketFactory {
 public:
  std::unique_ptr<OnlineSocket> make(int inbound_bytes) override {
    auto socket = std::make_unique<WebSocketConnection>(inbound_bytes);
    last = socket.get();
    ++made;
    return socket;
  }
  WebSocketConnection* last = nullptr;
  int made = 0;
};

struct Player {
  Player(OnlineHarness& h, const QString& url)
      : client({sockets, h.clock, h.frames, h.secrets, h.account, h.version, h.dir.path(),
                {"--online-server=" + url.toStdString()}, {}, nullptr}),
        log(&client) {}
  CuttableSockets sockets;
  OnlineClient client;
  SignalLog log;
};

// Whether the client's last lobby state shows that member's connection up.
bool shows_connected(const OnlineClient& c, const std::string& key) {
  for (const LobbyMember& m : c.lobby_state_record().members)
    if (m.member_key == key) return m.connected.value_or(false);
  return false;
}

}  // namespace

TEST(OnlineDevServer, ADroppedLobbyMemberRejoinsOnceAndBothGetTheNewState) {
  Paths::set_content(QUORVAL_CONTENT);
  DevServerProcess server;
  ASSERT_TRUE(server.start());
  OnlineHarness ha, hb;
  Player a(ha, server.ws_url()), b(hb, server.ws_url());
  const auto step = [&] {
    ha.frame();
    hb.frame();
  };

  a.client.create_lobby("Ann");
  ASSERT_TRUE(run_until_stepping(step, [&] { return a.client.is_in_lobby(); }));
  b.client.join_lobby(a.client.lobby_code, "player", "Bob");
  ASSERT_TRUE(run_until_stepping(step, [&] {
    return b.client.is_in_lobby() && a.client.lobby_state_record().members.size() == 2;
  }));
  const std::string b_key = b.client.lobby_member_key;
  ASSERT_FALSE(b_key.empty());

  // B's connection is cut from under it (no closing handshake).
  a.log.clear();
  b.log.clear();
  b.sockets.last->abort();
  ASSERT_TRUE(run_until_stepping(step, [&] {
    return b.log.count("lobby_joined") == 1 && a.log.count("lobby_state_changed") > 0 &&
           b.log.count("lobby_state_changed") > 0 && shows_connected(a.client, b_key) &&
           shows_connected(b.client, b_key);
  }));
  EXPECT_EQ(b.sockets.made, 2);  // one rejoin
  EXPECT_EQ(b.log.count("disconnected"), 0);
  EXPECT_EQ(b.client.lobby_member_key, b_key);
  EXPECT_EQ(a.client.lobby_state_record().members.size(), 2u);
  Paths::set_content("");
}

namespace {

// A search the script answers with a match start, on a connection that the
// server ends (no close frame) once it has answered it.
QJsonObject match_then(const QJsonObject& first_fault, const QJsonArray& later_faults, const QJsonObject& answers) {
  QJsonObject all_answers = answers;
  const QJsonObject started{
      {"type", "online_match_started"},
      {"payload", QJsonObject{{"room_id", "room-5"}, {"resume_token", "tok-5"}, {"side", 0}, {"opponent_name", "Cy"}}}};
  all_answers["find_match"] = QJsonArray{started};
  QJsonObject first = first_fault;
  first["times"] = 1;
  QJsonArray faults{first};
  for (const QJsonValue& f : later_faults) faults.append(f);
  return QJsonObject{{"GET /ws", faults}, {"ws_script", QJsonObject{{"answers", all_answers}}}};
}

QJsonObject match_then_drop(const QJsonArray& later_faults, const QJsonObject& answers) {
  return match_then(QJsonObject{{"close_after", 1}}, later_faults, answers);
}

const QJsonObject RESUMED{{"type", "match_resumed"},
                          {"payload", QJsonObject{{"room_id", "room-5"}, {"resume_token", "tok-6"}, {"round", 2},
                                                  {"phase", "buy"}}}};

}  // namespace

TEST(OnlineDevServer, ADroppedMatchIsResumedOnTheSameAddress) {
  Paths::set_content(QUORVAL_CONTENT);
  DevServerProcess server;
  ASSERT_TRUE(server.start(match_then_drop({}, QJsonObject{{"resume_match", QJsonArray{RESUMED}}})));
  OnlineHarness h;
  Player p(h, server.ws_url());
  const auto step = [&] {
    h.clock.advance(0.05);
    h.frame();
  };
  p.client.find_match("Ann");
  ASSERT_TRUE(run_until_stepping(step, [&] { return p.log.count("match_resumed") == 1; }));
  EXPECT_EQ(p.log.count("match_found"), 1);
  EXPECT_EQ(p.log.count("connection_lost"), 1);
  EXPECT_EQ(p.log.count("resume_failed"), 0);
  EXPECT_EQ(p.sockets.made, 2);
  EXPECT_FALSE(p.client.is_reconnecting());
  EXPECT_EQ(p.client.resume_token(), "tok-6");
  EXPECT_EQ(p.client.current_round(), 2);
  EXPECT_TRUE(p.client.is_connected_to_server());
  Paths::set_content("");
}

// Every reconnect meets a server that takes the connection and never
// upgrades it: each attempt is given up after its handshake time-out and the
// resume fails when the window ends.
TEST(OnlineDevServer, AHalfOpenServerEndsTheResumeAtFortySeconds) {
  Paths::set_content(QUORVAL_CONTENT);
  DevServerProcess server;
  ASSERT_TRUE(server.start(match_then_drop({QJsonObject{{"half_open", true}}}, {})));
  OnlineHarness h;
  Player p(h, server.ws_url());
  double lost_at = -1.0, failed_at = -1.0;
  QString reason;
  QObject::connect(&p.client, &OnlineClient::connection_lost, &p.client, [&] { lost_at = h.clock.now_seconds(); });
  QObject::connect(&p.client, &OnlineClient::resume_failed, &p.client, [&](const QString& r) {
    failed_at = h.clock.now_seconds();
    reason = r;
  });
  const auto step = [&] {
    h.clock.advance(0.1);
    h.frame();
  };
  LogCapture quiet;
  p.client.find_match("Ann");
  ASSERT_TRUE(run_until_stepping(step, [&] { return failed_at >= 0.0; }, 30000));
  EXPECT_EQ(reason, "timeout");
  EXPECT_NEAR(failed_at - lost_at, 40.0, 0.25);
  EXPECT_EQ(p.sockets.made, 1 + 8);  // the match, then 5 s handshakes over 40 s
  EXPECT_FALSE(p.client.has_pending_resume());
  EXPECT_FALSE(h.record_on_disk());
  Paths::set_content("");
}

// The server keeps reading but says nothing after the match start: 15 s of
// silence end that connection, and the next one resumes the match.
TEST(OnlineDevServer, ASilentServerIsLeftAfterFifteenSecondsAndTheMatchResumed) {
  Paths::set_content(QUORVAL_CONTENT);
  DevServerProcess server;
  ASSERT_TRUE(server.start(
      match_then(QJsonObject{{"silence", true}, {"after", 1}}, {}, QJsonObject{{"resume_match", QJsonArray{RESUMED}}})));
  OnlineHarness h;
  Player p(h, server.ws_url());
  double started_at = -1.0, lost_at = -1.0;
  QObject::connect(&p.client, &OnlineClient::match_found, &p.client, [&] { started_at = h.clock.now_seconds(); });
  QObject::connect(&p.client, &OnlineClient::connection_lost, &p.client, [&] { lost_at = h.clock.now_seconds(); });
  const auto step = [&] {
    h.clock.advance(0.1);
    h.frame();
  };
  LogCapture quiet;
  p.client.find_match("Ann");
  ASSERT_TRUE(run_until_stepping(step, [&] { return p.log.count("match_resumed") == 1; }, 30000));
  ASSERT_GE(started_at, 0.0);
  // The silence is counted from the last frame read (the match start).
  EXPECT_NEAR(lost_at - started_at, 15.0, 0.35);
  EXPECT_EQ(p.sockets.made, 2);
  EXPECT_EQ(p.client.resume_token(), "tok-6");
  Paths::set_content("");
}
