// What one client can hold of the server: the request read as it comes, the
// connection caps per address and in all, and the time-outs of idle, slow and
// unread requests on the server's own clock, with real loopback sockets.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "dev_http_request.h"
#include "dev_server.h"
#include "http_raw.h"
#include "tcp_client.h"
#include "ws_peer.h"

namespace {

const QByteArray REGISTER_BODY = R"({"username":"Slow"})";
const QByteArray REGISTER_HEAD = "POST /register HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                 QByteArray::number(REGISTER_BODY.size()) + "\r\n\r\n";

TEST(HttpRequest, ReadsTheSameRequestHoweverItsBytesAreSplit) {
  const QByteArray whole = "PATCH /me?x=1 HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer t0k\r\nContent-Length: 5\r\n"
                           "Upgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: k==\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\nhello and more";
  for (qsizetype step : {qsizetype{1}, qsizetype{3}, qsizetype{7}, whole.size()}) {
    SCOPED_TRACE(step);
    DevHttpRequest r;
    DevHttpRequest::State state = DevHttpRequest::State::NeedMore;
    qsizetype fed = 0;
    for (; fed < whole.size() && state == DevHttpRequest::State::NeedMore; fed += step) state = r.feed(whole.mid(fed, step));
    ASSERT_EQ(state, DevHttpRequest::State::Done);
    EXPECT_EQ(r.method, "PATCH");
    EXPECT_EQ(r.path, "/me");
    EXPECT_EQ(r.bearer, "t0k");
    EXPECT_TRUE(r.upgrade_websocket);
    EXPECT_TRUE(r.connection_upgrade);
    EXPECT_EQ(r.ws_key, "k==");
    EXPECT_EQ(r.ws_version, "13");
    EXPECT_EQ(r.body(), "hello");
    // What followed the request in its last piece stays for whoever reads on.
    EXPECT_EQ(r.rest() + whole.mid(qMin(fed, whole.size())), " and more");
  }
}

TEST(HttpRequest, LooksAtEachByteOnceWhenItComesAByteAtATime) {
  // A head just under the cap, sent a byte at a time: the search for its end
  // goes on where it stopped instead of starting again.
  QByteArray head = "GET /me HTTP/1.1\r\n";
  while (head.size() < DevHttpRequest::MAX_HEAD_BYTES - 64) head += "X-Pad: " + QByteArray(50, 'p') + "\r\n";
  head += "\r\n";
  DevHttpRequest r;
  for (char c : head) r.feed(QByteArray(1, c));
  EXPECT_EQ(r.state(), DevHttpRequest::State::Done);
  EXPECT_LE(r.looked_at(), 4 * head.size());
}

TEST(HttpRequest, RefusesWhatIsNoRequestOrTooLarge) {
  struct Case {
    const char* what;
    QByteArray bytes;
    int status;
    const char* detail;
  } cases[] = {
      {"no version", "GET /me\r\n\r\n", 400, "bad_request"},
      {"a header without a colon", "GET /me HTTP/1.1\r\nHost a\r\n\r\n", 400, "bad_request"},
      {"a length that is no number", "POST /r HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400, "bad_length"},
      {"a negative length", "POST /r HTTP/1.1\r\nContent-Length: -4\r\n\r\n", 400, "bad_length"},
      {"two lengths", "POST /r HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 4\r\n\r\nabcd", 400, "bad_length"},
      {"a chunked body", "POST /r HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411, "length_required"},
      {"a body over the cap", "POST /r HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", 413, "too_large"},
      {"a head over the cap", "GET /me HTTP/1.1\r\nX-Pad: " + QByteArray(DevHttpRequest::MAX_HEAD_BYTES, 'p'), 413,
       "too_large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevHttpRequest r;
    EXPECT_EQ(r.feed(c.bytes), DevHttpRequest::State::Bad);
    EXPECT_EQ(r.error_status, c.status);
    EXPECT_EQ(r.error_detail.toStdString(), c.detail);
    EXPECT_EQ(r.feed("more"), DevHttpRequest::State::Bad);  // nothing more is read
  }
  // Two equal lengths are one length.
  DevHttpRequest same;
  EXPECT_EQ(same.feed("POST /r HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab"),
            DevHttpRequest::State::Done);
}

// Client and server share this process: the idle clients need their own descriptors.
bool descriptors_for(rlim_t wanted) {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
  if (lim.rlim_cur >= wanted) return true;
  if (lim.rlim_max < wanted) return false;
  lim.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &lim) == 0;
}

TEST(ConnectionCaps, ARealRequestIsAnsweredUnderTwoThousandIdleConnections) {
  constexpr int IDLE = 2000;
  if (!descriptors_for(2 * IDLE + 512)) GTEST_SKIP() << "the hard limit on open files is below what the clients need";
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  std::vector<std::unique_ptr<TcpClient>> idle;
  for (int batch = 0; batch < IDLE / 100; ++batch) {
    // Many addresses, as many players behind their own: loopback gives them.
    const QString from = QStringLiteral("127.0.%1.%2").arg(batch / 10).arg(2 + batch % 10);
    for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<TcpClient>(server.port(), from));
    ASSERT_TRUE(wait_for([&] { return server.connection_stats().accepted >= static_cast<int>(idle.size()); }));
  }
  // The default caps hold them all: a connection whose request has not come yet is not dropped for a newcomer.
  EXPECT_EQ(server.connection_stats().open, IDLE);
  EXPECT_EQ(server.connection_stats().dropped, 0);
  EXPECT_EQ(server.connection_stats().refused, 0);

  const Raw answer = raw(server, "POST", "/register", {{"username", "Under Siege"}});
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.body.value("username").toString(), "Under Siege");
  WsPeer socket(server.ws_url());
  EXPECT_TRUE(socket.greeted());
  EXPECT_TRUE(socket.drain().isEmpty());
  for (const auto& c : idle) EXPECT_FALSE(c->closed());
}

TEST(ConnectionCaps, PastItsCapANewcomerIsRefusedAtOnceAndTheOpenOnesGoOn) {
  DevServerOptions small;
  small.connections_per_address = 4;
  small.connections = 6;
  DevServer server(small);
  ASSERT_TRUE(server.start(0, {}));
  const auto open_from = [&](const QString& address, int n) {
    std::vector<std::unique_ptr<TcpClient>> out;
    const int before = server.connection_stats().accepted;
    for (int i = 0; i < n; ++i) out.push_back(std::make_unique<TcpClient>(server.port(), address));
    EXPECT_TRUE(wait_for([&] { return server.connection_stats().accepted == before + n; }));
    return out;
  };
  const auto refused = [](const std::vector<std::unique_ptr<TcpClient>>& clients) {
    int n = 0;
    for (const auto& c : clients) n += c->closed() && c->status() == 503 ? 1 : 0;
    return n;
  };
  // A flood from one address: its first four stay, the rest get a quick 503.
  auto flood = open_from("127.0.0.2", 10);
  EXPECT_EQ(server.connection_count("127.0.0.2"), 4);
  EXPECT_TRUE(wait_for([&] { return refused(flood) == 6; }));
  EXPECT_TRUE(flood.back()->body().contains("too_many_connections"));
  // The four that came first are served, on a connection kept for their next request.
  flood.front()->send("GET /me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_TRUE(wait_for([&] { return flood.front()->status() == 401; }));
  EXPECT_FALSE(flood.front()->closed());

  auto quiet = open_from("127.0.0.3", 2);
  EXPECT_EQ(server.connection_stats().open, 6);
  // At the total cap nothing waiting can go: a newcomer from a third address is refused too.
  TcpClient newcomer(server.port(), "127.0.0.4");
  EXPECT_TRUE(newcomer.wait_closed());
  EXPECT_EQ(newcomer.status(), 503);
  // A connection done with its answer (it asked to close, and leaves the end unread) makes room.
  flood[1]->send("GET /me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(wait_for([&] { return flood[1]->status() == 401; }));
  TcpClient later(server.port(), "127.0.0.4");
  EXPECT_EQ(later.request("POST", "/register", R"({"username":"Newcomer"})"), 200);
  for (auto& q : quiet) EXPECT_FALSE(q->closed());
}

TEST(KeepAlive, AConnectionCarriesRequestsInTurnUntilItsCapOrItsClose) {
  DevServerOptions o;
  o.requests_per_connection = 3;
  DevServer server(o);
  ASSERT_TRUE(server.start(0, {}));
  const QByteArray me = "GET /me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const QByteArray reg = "POST /register HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                         QByteArray::number(REGISTER_BODY.size()) + "\r\n\r\n" + REGISTER_BODY;
  // Two requests sent at once are answered in their order; the third is the last the connection carries.
  TcpClient c(server.port());
  ASSERT_TRUE(c.wait_connected());
  c.send(me + reg);
  ASSERT_TRUE(wait_for([&] { return c.statuses().size() == 2; }));
  EXPECT_EQ(c.statuses(), (QList<int>{401, 200}));
  EXPECT_TRUE(c.in.contains("Connection: keep-alive"));
  EXPECT_FALSE(c.closed());
  c.send(me);
  ASSERT_TRUE(c.wait_closed());
  EXPECT_EQ(c.statuses(), (QList<int>{401, 200, 401}));
  EXPECT_TRUE(c.in.endsWith("}") && c.in.lastIndexOf("Connection: close") > c.in.lastIndexOf("keep-alive"));
  EXPECT_EQ(server.usernames(), QStringList{"Slow"});

  struct Case {
    const char* what;
    QByteArray request;
  } closing[] = {
      {"HTTP/1.0 by default", "GET /me HTTP/1.0\r\n\r\n"},
      {"Connection: close", "GET /me HTTP/1.1\r\nConnection: close\r\n\r\n"},
      {"a request the server refuses to read", "GET /me HTTP/1.1\r\nHost a\r\n\r\n"},
  };
  for (const Case& k : closing) {
    SCOPED_TRACE(k.what);
    TcpClient one(server.port());
    ASSERT_TRUE(one.wait_connected());
    one.send(k.request);
    ASSERT_TRUE(one.wait_closed());
    EXPECT_NE(one.status(), 0);
  }
  TcpClient kept10(server.port());
  ASSERT_TRUE(kept10.wait_connected());
  kept10.send("GET /me HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  ASSERT_TRUE(wait_for([&] { return kept10.status() == 401; }));
  EXPECT_FALSE(kept10.closed());
}

class TimeoutTest : public ::testing::Test {
 protected:
  TimeoutTest() : server(options()) {}
  DevServerOptions options() {
    DevServerOptions o;
    o.idle_timeout_ms = 1000;
    o.request_timeout_ms = 3000;
    o.answer_timeout_ms = 2000;
    o.keep_alive_ms = 5000;
    o.sweep_interval_ms = 2;
    o.clock = [this] { return now; };
    return o;
  }
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  // Moves the server's clock and lets it look at its time-outs twice.
  void advance(qint64 ms) {
    now += ms;
    const int seen = server.connection_stats().sweeps;
    ASSERT_TRUE(wait_for([&] { return server.connection_stats().sweeps >= seen + 2; }));
  }
  // Sends bytes and waits until the server has read them.
  void send(TcpClient& c, const QByteArray& bytes) {
    const qint64 before = server.connection_stats().bytes_in;
    c.send(bytes);
    ASSERT_TRUE(wait_for([&] { return server.connection_stats().bytes_in == before + bytes.size(); }));
  }
  qint64 now = 0;
  DevServer server;
};

TEST_F(TimeoutTest, AnIdleOrHalfSentRequestIsAnswered408OnceItsTimeIsUp) {
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"nothing", ""},
      {"half a head", "POST /register HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
      {"the head and half the body", REGISTER_HEAD + REGISTER_BODY.left(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int timed_out = server.connection_stats().timed_out;
    TcpClient client(server.port());
    ASSERT_TRUE(client.wait_connected());
    ASSERT_TRUE(wait_for([&] { return server.connection_stats().open == 1; }));
    if (!c.bytes.isEmpty()) send(client, c.bytes);
    advance(999);
    EXPECT_EQ(server.connection_stats().timed_out, timed_out);
    EXPECT_FALSE(client.closed());
    advance(1);
    ASSERT_TRUE(client.wait_closed());
    EXPECT_EQ(client.status(), 408);
    EXPECT_TRUE(client.body().contains("request_timeout"));
    EXPECT_EQ(server.connection_stats().timed_out, timed_out + 1);
    EXPECT_TRUE(wait_for([&] { return server.connection_stats().open == 0; }));
  }
  EXPECT_EQ(server.account_count(), 0);
}

TEST_F(TimeoutTest, ARequestTricklingInFailsAtTheRequestTimeOut) {
  TcpClient client(server.port());
  ASSERT_TRUE(client.wait_connected());
  const QByteArray request = REGISTER_HEAD + REGISTER_BODY;
  // A byte every 900 ms keeps the idle time-out away, not the request's.
  for (int i = 0; i < 4; ++i) {
    if (i > 0) advance(900);
    send(client, request.mid(i, 1));
  }
  EXPECT_FALSE(client.closed());
  EXPECT_EQ(server.connection_stats().timed_out, 0);
  advance(300);
  ASSERT_TRUE(client.wait_closed());
  EXPECT_EQ(client.status(), 408);

  // A request whole in time is answered as usual, even sent in pieces.
  TcpClient quick(server.port());
  ASSERT_TRUE(quick.wait_connected());
  send(quick, request.left(30));
  advance(900);
  send(quick, request.mid(30));
  ASSERT_TRUE(wait_for([&] { return quick.status() == 200; }));
  EXPECT_EQ(server.usernames(), QStringList{"Slow"});
}

TEST_F(TimeoutTest, AKeptAliveConnectionIsClosedQuietlyOnceItsTimeOutPassesWithNoByte) {
  TcpClient client(server.port());
  ASSERT_TRUE(client.wait_connected());
  client.send("GET /me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(wait_for([&] { return client.status() == 401; }));
  // A byte of the next request keeps it; the request's own time then runs from that byte.
  advance(4000);
  EXPECT_FALSE(client.closed());
  send(client, "G");
  advance(999);
  EXPECT_FALSE(client.closed());
  send(client, "ET /me HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(wait_for([&] { return client.statuses().size() == 2; }));
  advance(4999);
  EXPECT_FALSE(client.closed());
  advance(1);
  ASSERT_TRUE(client.wait_closed());
  EXPECT_EQ(client.statuses(), (QList<int>{401, 401}));  // no 408: it asked for nothing
  EXPECT_EQ(server.connection_stats().closed_idle, 1);
  EXPECT_EQ(server.connection_stats().timed_out, 0);
}

TEST_F(TimeoutTest, AnAnswerTheClientLeavesUnreadGoesWithItsConnection) {
  QTemporaryDir art;
  ASSERT_TRUE(art.isValid());
  QFile big(art.filePath("atlas.webp"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.write(QByteArray(32 * 1024 * 1024, 'a')) > 0);  // more than the kernel's buffers take
  big.close();
  server.set_live_art_dir(art.path());
  // Whether the connection was to close after the answer or be kept alive.
  for (const char* connection : {"close", "keep-alive"}) {
    SCOPED_TRACE(connection);
    const int dropped = server.connection_stats().dropped;
    TcpClient reader(server.port());
    reader.socket.setReadBufferSize(1024);  // reads a little and then leaves the rest
    ASSERT_TRUE(reader.wait_connected());
    QObject::disconnect(&reader.socket, &QTcpSocket::readyRead, nullptr, nullptr);
    send(reader, "GET /cards_live/atlas.webp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: " + QByteArray(connection) + "\r\n\r\n");
    advance(1999);
    EXPECT_EQ(server.connection_stats().open, 1);
    EXPECT_EQ(server.connection_stats().dropped, dropped);
    advance(1);
    EXPECT_TRUE(wait_for([&] { return server.connection_stats().open == 0; }));
    EXPECT_EQ(server.connection_stats().dropped, dropped + 1);
  }
}

}  // namespace
