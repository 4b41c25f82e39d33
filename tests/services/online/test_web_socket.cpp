// The program's socket against a WebSocket server on the loopback: the
// client's requests reach it in order, a frame of almost 2 MiB comes back
// whole, a larger one is refused by closing the connection.
#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include "event_loop.h"
#include "online_fixture.h"
#include "services/online/web_socket_connection.h"

namespace {

class LoopbackServer {
 public:
  LoopbackServer() : _server("test", QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system pick a free port, which url() reads back, so runs in parallel do not
    // collide.
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
      peer = _server.nextPendingConnection();
      peer->setMaxAllowedIncomingMessageSize(8 << 20);
      QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                       [this](const QString& t) { received.push_back(Dict::parse(t.toStdString())); });
    });
  }
  QString url() const { return QString("ws://127.0.0.1:%1/ws").arg(_server.serverPort()); }

  QWebSocket* peer = nullptr;
  std::vector<Dict> received;

 private:
  QWebSocketServer _server;
};

// Builds a spectate_sync message just under the given size. A sample entry with its comma takes
// 1,018 bytes, so 2,090,000 bytes holds 2,053 entries (2,053 x 1,018 = 2,089,954); the
// thousand-byte filler keeps the entry sizes nearly equal.
QString sync_frame(size_t bytes) {
  Dict entries = Dict::array();
  const std::string filler(1000, 'y');
  const size_t entry_bytes = Dict{{"t", 1000}, {"d", filler}}.dump().size() + 1;
  while ((entries.size() + 1) * entry_bytes < bytes) entries.push_back(Dict{{"t", entries.size()}, {"d", filler}});
  return QString::fromStdString(Dict{{"type", "spectate_sync"}, {"payload", Dict{{"entries", entries}}}}.dump());
}

// sockets is declared before client because members are built in that order: the client is handed
// it on construction and is destroyed before it.
struct RealClient {
  explicit RealClient(OnlineHarness& h)
      : client({sockets, h.clock, h.frames, h.secrets, h.account, h.version, h.dir.path(), {}, {}, nullptr}) {}
  WebSocketFactory sockets;
  OnlineClient client;
};

}  // namespace

TEST(OnlineWebSocket, FramesUpToTheBufferArriveAndALargerOneClosesTheSocket) {
  LoopbackServer server;
  OnlineHarness h;
  RealClient real(h);
  OnlineClient& c = real.client;
  ASSERT_EQ(c.connect_to_server(server.url()), OnlineClient::OK);
  c.create_lobby("Ann");
  c.set_lobby_ready(true);
  // Both requests were made before the event loop could finish the handshake, so this also shows
  // that they wait for the connection and keep their order.
  ASSERT_TRUE(run_until(h.frames, [&] { return server.received.size() == 2; }));
  EXPECT_EQ(dict_str(server.received[0], "type"), "create_lobby");
  EXPECT_EQ(dict_str(server.received[1], "type"), "set_ready");
  ASSERT_TRUE(c.is_connected_to_server());

  const QString near_limit = sync_frame(2'090'000);
  // Guards the premise: with a lower limit the test fails here rather than in the wait below.
  ASSERT_LE(near_limit.toUtf8().size(), OnlineClient::INBOUND_BUFFER_BYTES);
  server.peer->sendTextMessage(near_limit);
  ASSERT_TRUE(run_until(h.frames, [&] { return c.spectate_buffer.size() > 1000; }));

  // The spy is attached before the oversized frame goes out, so the signal cannot be missed.
  QSignalSpy gone(&c, &OnlineClient::disconnected);
  server.peer->sendTextMessage(sync_frame(2'300'000));
  ASSERT_TRUE(run_until(h.frames, [&] { return gone.count() == 1; }));
  EXPECT_FALSE(c.is_connected_to_server());
}
