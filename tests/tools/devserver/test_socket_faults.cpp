// The socket script and the socket faults of the fault script: what a test
// makes the server send, and the ways its connections break.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

#include "dev_server.h"
#include "http_raw.h"
#include "ws_peer.h"

namespace {

QJsonObject frame(const QString& type, const QJsonObject& payload = {}) {
  return {{"type", type}, {"payload", payload}};
}

class SocketFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  bool load(const QJsonObject& script) {
    QFile f(dir.filePath("faults.json"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QJsonDocument(script).toJson());
    f.close();
    QString error;
    const bool ok = server.load_faults(f.fileName(), &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
  }
  QTemporaryDir dir;
  DevServer server;
};

TEST_F(SocketFaultTest, ScriptSendsFramesOnConnectAndAnswersTypesInsteadOfTheServer) {
  const QJsonObject resumed = frame("match_resumed", {{"room_id", "r_1"}, {"side", 1}, {"phase", "buy"}});
  const QJsonObject buy = frame("buy_state", {{"round", 3}});
  // From the fault script file and in-process, the same script.
  for (bool from_file : {true, false}) {
    SCOPED_TRACE(from_file ? "file" : "in-process");
    const QJsonObject script{
        {"on_connect", QJsonArray{frame("online_match_started", {{"room_id", "r_1"}}), "not json at all"}},
        {"answers", QJsonObject{{"resume_match", QJsonArray{resumed, buy}}, {"create_lobby", QJsonArray{}}}}};
    if (from_file)
      ASSERT_TRUE(load({{"ws_script", script}}));
    else
      ASSERT_TRUE(server.set_ws_script(script));
    WsPeer p(server.ws_url());
    ASSERT_TRUE(p.wait_open());
    EXPECT_EQ(WsPeer::type_of(p.next()), "welcome");
    EXPECT_EQ(p.expect("online_match_started").value("room_id").toString(), "r_1");
    ASSERT_TRUE(wait_for([&] { return !p.inbox.isEmpty(); }));
    EXPECT_EQ(p.inbox.takeFirst(), "not json at all");  // sent as it stands
    p.send("resume_match", {{"room_id", "r_1"}, {"resume_token", "t"}});
    EXPECT_EQ(p.next(), resumed);
    EXPECT_EQ(p.next(), buy);
    // An empty answer list silences the server's own handling of that type.
    p.send("create_lobby", {{"name", "Ann"}});
    EXPECT_TRUE(p.drain().isEmpty());
    EXPECT_TRUE(server.lobby_codes().isEmpty());
    server.set_faults({});  // the whole script goes with the faults
  }
  WsPeer plain(server.ws_url());
  ASSERT_TRUE(plain.greeted());
  // Without the script the server answers for itself: it hosts no room r_1.
  plain.send("resume_match", {{"room_id", "r_1"}});
  EXPECT_EQ(plain.expect("resume_failed").value("reason").toString(), "unknown_room");

  QString error;
  EXPECT_FALSE(server.set_ws_script({{"on_connect", QJsonArray{5}}}, &error));
  EXPECT_FALSE(server.set_ws_script({{"answers", QJsonObject{{"ping", "pong"}}}}, &error));
  EXPECT_FALSE(server.set_faults({{"GET /ws", QJsonArray{QJsonObject{}, 3}}}, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(SocketFaultTest, ScriptedFrameOfTwoMebibytesArrivesWhole) {
  const QString entry(static_cast<qsizetype>(DevServer::MAX_WS_MESSAGE_BYTES) - 64, u'e');
  ASSERT_TRUE(server.set_ws_script({{"answers", QJsonObject{{"ping", QJsonArray{frame(
                                                                 "spectate_sync", {{"entries", QJsonArray{entry}}})}}}}}));
  WsPeer p(server.ws_url());
  ASSERT_TRUE(p.greeted());
  p.send("ping");
  const QJsonObject sync = p.expect("spectate_sync");
  EXPECT_EQ(sync.value("entries").toArray().at(0).toString().size(), entry.size());
}

TEST_F(SocketFaultTest, SilenceReadsOnAndSendsNothing) {
  struct Case {
    int after;
    int answered;  // pongs before the silence
  } cases[] = {{0, 0}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    ASSERT_TRUE(load({{"GET /ws", QJsonObject{{"silence", true}, {"after", c.after}, {"times", 1}}}}));
    WsPeer p(server.ws_url());
    ASSERT_TRUE(p.wait_open());
    if (c.after > 0) {
      EXPECT_EQ(WsPeer::type_of(p.next()), "welcome");
    }
    for (int i = 0; i < c.answered; ++i) {
      p.send("ping");
      EXPECT_EQ(WsPeer::type_of(p.next()), "pong");
    }
    const int sent = server.ws_frames_sent();
    const qsizetype seen = server.request_log().size();
    p.send("ping");
    p.send("create_lobby", {{"name", "Ann"}});
    // The server reads both and writes nothing: no frame, no lobby.
    ASSERT_TRUE(wait_for([&] { return server.request_log().size() == seen + 2; }));
    EXPECT_EQ(server.ws_frames_sent(), sent);
    EXPECT_TRUE(server.lobby_codes().isEmpty());
    EXPECT_EQ(p.ws.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(p.inbox.isEmpty());
    // "times" 1: the next connection is served again.
    WsPeer next(server.ws_url());
    EXPECT_TRUE(next.greeted());
  }
}

TEST_F(SocketFaultTest, AbruptCloseAfterMessageNWithoutACloseFrame) {
  ASSERT_TRUE(server.set_faults({{"GET /ws", QJsonArray{QJsonObject{{"close_after", 2}, {"times", 1}},
                                                         QJsonObject{{"close_after", 0}, {"times", 1}}}}}));
  WsPeer p(server.ws_url());
  ASSERT_TRUE(p.greeted());
  p.send("ping");
  p.send("ping");
  p.send("ping");
  ASSERT_TRUE(p.wait_closed());
  // Message 2 is answered before the end; message 3 is never read.
  EXPECT_EQ(p.inbox.size(), 2);
  EXPECT_EQ(server.request_log().count("WS ping"), 2);

  // close_after 0: the greeting, then the end.
  WsPeer q(server.ws_url());
  ASSERT_TRUE(q.greeted());
  ASSERT_TRUE(q.wait_closed());
  EXPECT_EQ(q.connects, 1);
  // The list is spent: connections are served again.
  WsPeer r(server.ws_url());
  ASSERT_TRUE(r.greeted());
  r.send("ping");
  EXPECT_EQ(WsPeer::type_of(r.next()), "pong");
}

// The end seen on the wire: the frames that came before it, and no close frame among them.
TEST_F(SocketFaultTest, AbruptCloseSendsNoCloseFrame) {
  ASSERT_TRUE(server.set_faults({{"GET /ws", QJsonObject{{"close_after", 1}}}}));
  QTcpSocket tcp;
  tcp.setProxy(QNetworkProxy::NoProxy);
  tcp.connectToHost(QHostAddress::LocalHost, server.port());
  ASSERT_TRUE(wait_for([&] { return tcp.state() == QAbstractSocket::ConnectedState; }));
  tcp.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  QByteArray in;
  const auto read = [&] { in += tcp.readAll(); };
  QObject::connect(&tcp, &QTcpSocket::readyRead, read);
  ASSERT_TRUE(wait_for([&] { return in.contains("\r\n\r\n"); }));
  EXPECT_TRUE(in.startsWith("HTTP/1.1 101"));
  // A client frame is masked; a zero mask leaves the text as it is.
  const QByteArray ping = R"({"type":"ping","payload":{}})";
  tcp.write(QByteArray("\x81") + char(0x80 | ping.size()) + QByteArray(4, '\0') + ping);
  ASSERT_TRUE(wait_for([&] { return tcp.state() == QAbstractSocket::UnconnectedState; }));
  read();
  QList<int> opcodes;
  QStringList texts;
  for (qsizetype at = in.indexOf("\r\n\r\n") + 4; at + 2 <= in.size();) {
    qsizetype len = static_cast<uchar>(in[at + 1]) & 0x7f, head = 2;
    if (len == 126) {
      len = (static_cast<uchar>(in[at + 2]) << 8) | static_cast<uchar>(in[at + 3]);
      head = 4;
    }
    opcodes.append(static_cast<uchar>(in[at]) & 0x0f);
    texts.append(QString::fromUtf8(in.mid(at + head, len)));
    at += head + len;
  }
  EXPECT_EQ(opcodes, (QList<int>{1, 1}));  // two text frames, no close frame (8)
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].contains("welcome"));
  EXPECT_TRUE(texts[1].contains("pong"));
}

TEST_F(SocketFaultTest, RefusedConnectNeverOpensAndHttpStillAnswers) {
  ASSERT_TRUE(load({{"GET /ws", QJsonObject{{"refuse", true}, {"times", 2}}}}));
  for (int i = 0; i < 2; ++i) {
    WsPeer p(server.ws_url());
    QSignalSpy errors(&p.ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    ASSERT_TRUE(p.wait_closed());
    EXPECT_EQ(p.connects, 0);
    EXPECT_GE(errors.count(), 1);
  }
  EXPECT_EQ(server.ws_connection_count(), 0);
  EXPECT_EQ(server.request_log().count("GET /ws"), 2);
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", "Still Here"}}).code, 200);
  WsPeer third(server.ws_url());
  EXPECT_TRUE(third.greeted());
}

TEST_F(SocketFaultTest, HalfOpenAcceptsTheConnectionAndNeverUpgrades) {
  ASSERT_TRUE(load({{"GET /ws", QJsonObject{{"half_open", true}, {"times", 1}}}}));
  auto p = std::make_unique<WsPeer>(server.ws_url());
  // The request is read and kept; the handshake never comes.
  ASSERT_TRUE(wait_for([&] { return server.half_open_count() == 1; }));
  EXPECT_EQ(p->ws.state(), QAbstractSocket::ConnectingState);
  EXPECT_EQ(server.ws_connection_count(), 0);
  // Meanwhile another connection is served as usual.
  WsPeer other(server.ws_url());
  ASSERT_TRUE(other.greeted());
  EXPECT_EQ(p->ws.state(), QAbstractSocket::ConnectingState);
  EXPECT_EQ(p->connects, 0);
  // The client giving up frees the held connection.
  p->ws.abort();
  EXPECT_TRUE(wait_for([&] { return server.half_open_count() == 0; }));
}

}  // namespace

// The files the server's options name are read only when they are regular
// files of a bounded size: a FIFO or a folder is refused at once with a
// message naming it, and the server goes on without it.
TEST(ServerOptionFiles, AFifoAFolderOrAFileTooLargeIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo.json");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString folder = dir.filePath("folder.json");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString large = dir.filePath("large.json");
  {
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(65LL * 1024 * 1024));
  }
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  struct Loader {
    const char* option;
    std::function<bool(const QString&, QString*)> load;
  } loaders[] = {
      {"--faults", [&](const QString& p, QString* e) { return server.load_faults(p, e); }},
      {"--looks", [&](const QString& p, QString* e) { return server.load_look_seed(p, e); }},
      {"--matches", [&](const QString& p, QString* e) { return server.profiles().load_matches(p, e); }},
      {"--tournaments", [&](const QString& p, QString* e) { return server.tournaments().load(p, e); }},
  };
  for (const Loader& l : loaders) {
    for (const QString& path : {fifo, folder, large}) {
      SCOPED_TRACE(std::string(l.option) + " " + path.toStdString());
      QString error;
      EXPECT_FALSE(l.load(path, &error));
      EXPECT_TRUE(error.contains(path)) << error.toStdString();
      EXPECT_TRUE(error.contains("no regular file") || error.contains("larger than") || error.contains("no such file"))
          << error.toStdString();
    }
  }
}
