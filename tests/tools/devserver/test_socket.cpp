// The server's WebSocket at /ws: the greeting, the envelope, the version and
// token checks and the size of a message, in-process on a free port.
#include <QJsonArray>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "dev_server.h"
#include "http_raw.h"
#include "ws_peer.h"

namespace {

// What the server demands of clients and quotes back to them in a version_mismatch error.
const QString SERVER_CONTENT = "c0ffee123456";
const QString SERVER_LABEL = "Season 3";

class SocketTest : public ::testing::Test {
 protected:
  // The version is required before any peer connects, so a test that wants it otherwise has to
  // change it itself.
  void SetUp() override {
    ASSERT_TRUE(server.start(0, {}));
    server.require_content_version(SERVER_CONTENT, SERVER_LABEL);
  }
  // The greeting is already taken when this returns, so the next frame a test reads is the answer
  // to its own first message.
  std::unique_ptr<WsPeer> peer() {
    auto p = std::make_unique<WsPeer>(server.ws_url());
    EXPECT_TRUE(p->greeted());
    return p;
  }
  DevServer server;
};

TEST_F(SocketTest, GreetsAnswersPingsAndPassesOverFramesThatAreNoObject) {
  // Built by hand and not with peer(), because the welcome itself is examined here.
  WsPeer a(server.ws_url());
  ASSERT_TRUE(a.wait_open());
  const QJsonObject welcome = a.expect("welcome");
  const QString id = welcome.value("player_id").toString();
  EXPECT_FALSE(id.isEmpty());
  WsPeer b(server.ws_url());
  ASSERT_TRUE(b.wait_open());
  EXPECT_NE(b.expect("welcome").value("player_id").toString(), id);

  // Frames that are no JSON object get no answer; a missing payload counts as empty.
  a.send_raw("not json");
  a.send_raw("[1, 2]");
  a.send_raw(R"({"type": "ping"})");
  // The first frame back is the pong, which proves that the two before it were passed over in
  // silence. They are still logged, each as "WS ?".
  EXPECT_EQ(WsPeer::type_of(a.next()), "pong");
  EXPECT_EQ(server.request_log().count("WS ?"), 2);

  a.send("dance");
  const QJsonObject err = a.expect("error");
  EXPECT_EQ(err.value("code").toString(), "unknown_type");
  EXPECT_EQ(err.value("request").toString(), "dance");

  // The HTTP routes answer on the same port while sockets are open.
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", "Same Port"}}).code, 200);
  EXPECT_EQ(raw(server, "GET", "/ws").code, 404);  // no upgrade asked: no route
  EXPECT_TRUE(a.drain().isEmpty());
  EXPECT_EQ(server.ws_connection_count(), 2);
}

// The rows fix the order of the checks. A wrong version with a bogus token gives version_mismatch,
// so the version is looked at first; the right version with the same token gives auth_failed.
// tournament_hello sends no version and still gets as far as the token.
TEST_F(SocketTest, VersionThenTokenDecideWhetherARequestIsTaken) {
  const QString token = raw(server, "POST", "/register", {{"username", "Checked"}}).body.value("token").toString();
  ASSERT_FALSE(token.isEmpty());
  enum Token { NONE, VALID, BOGUS };
  struct Case {
    const char* type;
    std::optional<QString> content;  // nullopt: the key is missing
    Token tok;
    bool any_version;
    const char* answer;
    const char* code;
  } cases[] = {
      {"create_lobby", SERVER_CONTENT, NONE, false, "lobby_joined", ""},
      {"create_lobby", SERVER_CONTENT, VALID, false, "lobby_joined", ""},
      {"create_lobby", "0123456789ab", NONE, false, "error", "version_mismatch"},
      {"create_lobby", std::nullopt, NONE, false, "error", "version_mismatch"},
      {"create_lobby", "0123456789ab", NONE, true, "lobby_joined", ""},
      {"create_lobby", SERVER_CONTENT, BOGUS, false, "auth_failed", ""},
      {"create_lobby", "0123456789ab", BOGUS, false, "error", "version_mismatch"},
      {"join_lobby", "0123456789ab", NONE, false, "error", "version_mismatch"},
      {"find_match", "0123456789ab", NONE, false, "error", "version_mismatch"},
      // Past the version gate; a server without content opens no room.
      {"find_match", SERVER_CONTENT, NONE, false, "error", "no_content"},
      {"tournament_hello", std::nullopt, BOGUS, false, "auth_failed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " answer " + c.answer);
    // The version rule belongs to the server and outlives a connection, so each row sets it anew.
    // Otherwise the row that allows any version would loosen all the rows after it.
    if (c.any_version)
      server.allow_any_version();
    else
      server.require_content_version(SERVER_CONTENT, SERVER_LABEL);
    auto p = peer();
    // One payload serves all the request types.
    QJsonObject payload{{"name", "Ann"}, {"faction", "humans"}, {"client_version", "0.1.0"}, {"code", "ZZZZZZ"}};
    // Without a value the key is left out altogether, which must be refused just like a wrong
    // version.
    if (c.content) payload["content_version"] = *c.content;
    if (c.tok != NONE) payload["token"] = c.tok == VALID ? token : QStringLiteral("0badc0de");
    p->send(c.type, payload);
    const QJsonObject got = p->next();
    ASSERT_EQ(WsPeer::type_of(got).toStdString(), c.answer);
    const QJsonObject body = got.value("payload").toObject();
    if (*c.code) {
      EXPECT_EQ(body.value("code").toString().toStdString(), c.code);
      EXPECT_EQ(body.value("request").toString().toStdString(), c.type);
    }
    if (std::string(c.code) == "version_mismatch") {
      EXPECT_EQ(body.value("server_content_version").toString(), SERVER_CONTENT);
      EXPECT_EQ(body.value("balance_label").toString(), SERVER_LABEL);
    }
    if (std::string(c.answer) == "lobby_joined") {
      // A joined lobby is followed by its state. It has to be read here, or the drain below would
      // find it and fail.
      const QJsonObject state = p->expect("lobby_state");
      // Playing without a token is allowed, but only a valid one marks the member as having an
      // account.
      EXPECT_EQ(state.value("members").toArray().at(0).toObject().value("has_account").toBool(), c.tok == VALID);
    }
    // A refused request leaves the connection open and nothing else on the way.
    EXPECT_TRUE(p->drain().isEmpty());
  }
  // The log says a token came, never which.
  for (const QString& line : server.request_log()) EXPECT_FALSE(line.contains(token)) << line.toStdString();
  EXPECT_TRUE(server.request_log().contains("WS create_lobby token"));
}

TEST_F(SocketTest, MessagesUpToTwoMebibytesAreReadALargerOneClosesTheConnection) {
  // Fills the padding so that the whole frame has exactly the size asked for. The head takes 33
  // characters and the tail 3, so a size of 100 leaves 64 x's. All of it is ASCII, so characters
  // and bytes agree.
  const auto ping_of_size = [](qsizetype size) {
    const QString head = R"({"type":"ping","payload":{"pad":")";
    const QString tail = R"("}})";
    return head + QString(size - head.size() - tail.size(), u'x') + tail;
  };
  auto p = peer();
  // The limit itself still passes; the next frame is a single byte longer and ends the connection.
  p->send_raw(ping_of_size(static_cast<qsizetype>(DevServer::MAX_WS_MESSAGE_BYTES)));
  EXPECT_EQ(WsPeer::type_of(p->next()), "pong");
  p->send_raw(ping_of_size(static_cast<qsizetype>(DevServer::MAX_WS_MESSAGE_BYTES) + 1));
  ASSERT_TRUE(p->wait_closed());
  EXPECT_EQ(p->ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
  // The server may drop its side a little after the client sees the close, hence the wait.
  EXPECT_TRUE(wait_for([&] { return server.ws_connection_count() == 0; }));
}

TEST_F(SocketTest, ATurnedDownUpgradeLeavesNothingBehind) {
  // A bare TCP socket, since a WebSocket client would add the missing key by itself.
  QTcpSocket tcp;
  // Keeps a proxy configured on the machine out of a loopback connection.
  tcp.setProxy(QNetworkProxy::NoProxy);
  QByteArray in;
  QObject::connect(&tcp, &QTcpSocket::readyRead, [&] { in += tcp.readAll(); });
  tcp.connectToHost(QHostAddress::LocalHost, server.port());
  // Asks for the upgrade without the key a handshake needs.
  tcp.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
  // The socket has left the unconnected state by now, so this can only come true once the attempt
  // has failed or the server has hung up.
  ASSERT_TRUE(wait_for([&] { return tcp.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_FALSE(in.startsWith("HTTP/1.1 101"));  // the connection ends, not upgraded
  EXPECT_TRUE(wait_for([&] { return server.connection_stats().open == 0; }));
  EXPECT_EQ(server.ws_connection_count(), 0);
  // A fresh peer is still greeted and finds nothing unexpected waiting for it.
  EXPECT_TRUE(peer()->drain().isEmpty());
}

}  // namespace
