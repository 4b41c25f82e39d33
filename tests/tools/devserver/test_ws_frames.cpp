// The server's WebSocket framing: client frames must be masked, fragments are
// joined, control frames and close codes are checked, and frames that came in
// the same segment as the handshake are read; the frames unit-tested, then
// over a raw loopback connection.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "dev_server.h"
#include "dev_ws_framer.h"
#include "tcp_client.h"
#include "ws_peer.h"

namespace {

using Kind = DevWsFramer::Event::Kind;

// A frame as a client writes it; masked unless told otherwise.
QByteArray client_frame(quint8 opcode, const QByteArray& payload, bool fin = true, bool masked = true,
                        quint8 rsv = 0) {
  // Builds the first header byte from the end flag, the reserved bits and the opcode. None of them
  // is checked, so the tests can also write frames that break the protocol.
  QByteArray out;
  out += static_cast<char>((fin ? 0x80 : 0) | rsv | opcode);
  const quint8 mask_bit = masked ? 0x80 : 0;
  const qsizetype n = payload.size();
  // The length takes the shortest of three forms: up to 125 in the second byte itself, up to 65535
  // as the mark 126 and two bytes, and above that as 127 and eight bytes, high byte first. A
  // payload of 300 bytes gives 126, 1, 44.
  if (n < 126) {
    out += static_cast<char>(mask_bit | n);
  } else if (n <= 0xFFFF) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((static_cast<quint64>(n) >> shift) & 0xFF);
  }
  if (!masked) return out + payload;
  // A fixed key keeps the bytes the same on each run. Payload byte i is combined with key byte i %
  // 4, so the "h" of "hi" goes out as 0x68 ^ 0x12 = 0x7A.
  const QByteArray key = "\x12\x34\x56\x78";
  out += key;
  for (qsizetype i = 0; i < n; ++i) out += static_cast<char>(payload[i] ^ key[i % 4]);
  return out;
}

// High byte first: 1000 is 0x03E8 and becomes the bytes 03 E8.
QByteArray close_payload(quint16 code) {
  QByteArray p;
  p += static_cast<char>(code >> 8);
  p += static_cast<char>(code & 0xFF);
  return p;
}

QByteArray ping_message() { return R"({"type":"ping","payload":{}})"; }

TEST(WsFramer, ReadsWhatAClientMaySendAndFailsOnWhatItMayNot) {
  // `kinds` lists all the events expected, in order, so a case ending in Fail or Close also shows
  // that nothing follows it. A `last_code` of 0 means the code is not compared.
  struct Case {
    const char* what;
    QByteArray bytes;
    QList<Kind> kinds;
    quint16 last_code;  // the code of the last event, for Close and Fail
  } cases[] = {
      {"a masked text", client_frame(1, "hi"), {Kind::Text}, 0},
      {"an unmasked text", client_frame(1, "hi", true, false), {Kind::Fail}, 1002},
      {"a reserved bit", client_frame(1, "hi", true, true, 0x40), {Kind::Fail}, 1002},
      {"a reserved opcode", client_frame(3, "hi"), {Kind::Fail}, 1002},
      {"a ping of 126 bytes", client_frame(9, QByteArray(126, 'p')), {Kind::Fail}, 1002},
      {"a fragmented ping", client_frame(9, "p", false), {Kind::Fail}, 1002},
      {"a continuation without a message", client_frame(0, "hi"), {Kind::Fail}, 1002},
      {"a message inside a message", client_frame(1, "a", false) + client_frame(1, "b"), {Kind::Fail}, 1002},
      {"fragments with a ping between",
       client_frame(1, "he", false) + client_frame(9, "x") + client_frame(0, "llo"),
       {Kind::Ping, Kind::Text},
       0},
      {"a binary message", client_frame(2, "\x01\x02"), {Kind::Binary}, 0},
      {"text that is no UTF-8", client_frame(1, "\xC3\x28"), {Kind::Fail}, 1007},
      {"a close with its code", client_frame(8, close_payload(1001) + "bye"), {Kind::Close}, 1001},
      {"a close without a code", client_frame(8, ""), {Kind::Close}, 1005},
      {"a close of one byte", client_frame(8, "x"), {Kind::Fail}, 1002},
      {"a close with a code no one may send", client_frame(8, close_payload(1005)), {Kind::Fail}, 1002},
      {"a frame after the close", client_frame(8, close_payload(1000)) + client_frame(1, "late"), {Kind::Close}, 1000},
      {"a message over the cap", client_frame(1, QByteArray(65, 'x')), {Kind::Fail}, 1009},
      {"fragments over the cap", client_frame(1, QByteArray(40, 'x'), false) + client_frame(0, QByteArray(30, 'x')),
       {Kind::Fail},
       1009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole and a byte at a time, the same events.
    for (bool bytewise : {false, true}) {
      // The cap of 64 bytes applies to the joined message: 65 bytes in one frame fail, and so do
      // fragments of 40 and 30, which add up to 70. The ping of 126 bytes is over it as well, but
      // must fail as a protocol error, 1002, and not as too big, 1009.
      DevWsFramer framer(64);
      QList<DevWsFramer::Event> events;
      if (bytewise)
        for (char b : c.bytes) events += framer.feed(QByteArray(1, b));
      else
        events = framer.feed(c.bytes);
      QList<Kind> kinds;
      for (const auto& e : events) kinds.append(e.kind);
      EXPECT_EQ(kinds, c.kinds) << (bytewise ? "bytewise" : "whole");
      if (!events.isEmpty() && c.last_code) {
        EXPECT_EQ(events.last().code, c.last_code);
      }
      // Checks that the payload was unmasked and joined: "hello" comes from the fragments "he" and
      // "llo", with a ping between them.
      if (!events.isEmpty() && events.last().kind == Kind::Text) {
        EXPECT_TRUE(events.last().data == "hi" || events.last().data == "hello");
      }
    }
  }
}

TEST(WsFramer, RefusesAHugeLengthFromTheHeaderAlone) {
  DevWsFramer framer(DevServer::MAX_WS_MESSAGE_BYTES);
  QByteArray head;
  head += static_cast<char>(0x81);
  // The mask bit is set, so the frame is not refused for being unmasked. The 127 announces a
  // length of eight bytes, and these ten header bytes are all the framer ever gets.
  head += static_cast<char>(0x80 | 127);
  head += QByteArray::fromHex("0000000100000000");  // 4 GiB, no byte of it sent
  const QList<DevWsFramer::Event> events = framer.feed(head);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].kind, Kind::Fail);
  EXPECT_EQ(events[0].code, DevWsFramer::CLOSE_TOO_BIG);
}

class WsWireTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free one, which the tests then ask the server for.
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  // The key here and the accept value expected in the first wire test belong together, since the
  // one is computed from the other. The 400 cases replace pieces of this text, so their search
  // strings must match it exactly.
  static QByteArray handshake() {
    return "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  }
  // The server's frames after its 101 answer: {opcode, payload} in order.
  static QList<QPair<int, QByteArray>> frames_of(const QByteArray& in) {
    QList<QPair<int, QByteArray>> out;
    qsizetype at = in.indexOf("\r\n\r\n");
    // The end of the HTTP header has not arrived, so there are no frames yet.
    if (at < 0) return out;
    at += 4;
    while (at + 2 <= in.size()) {
      const int op = static_cast<quint8>(in[at]) & 0x0F;
      // The server's frames carry no mask, so the payload follows the length directly: two header
      // bytes, or four with the two-byte length.
      qsizetype n = static_cast<quint8>(in[at + 1]) & 0x7F, head = 2;
      if (n == 126) {
        n = (static_cast<quint8>(in[at + 2]) << 8) | static_cast<quint8>(in[at + 3]);
        head = 4;
      }
      // The last frame is still on its way. It is left out now and appears in a later call, once
      // its bytes are here.
      if (at + head + n > in.size()) break;
      out.append({op, in.mid(at + head, n)});
      at += head + n;
    }
    return out;
  }
  DevServer server;
};

TEST_F(WsWireTest, HandshakeAnswersTheKeyAndAMessageInTheSameSegmentIsRead) {
  TcpClient c(server.port());
  ASSERT_TRUE(c.wait_connected());
  c.send(handshake() + client_frame(1, ping_message()));  // one write: one segment on the loopback
  // The first frame is the welcome, which the server sends unasked. The answer to the message is
  // therefore the second.
  ASSERT_TRUE(wait_for([&] { return frames_of(c.in).size() >= 2; }));
  EXPECT_TRUE(c.in.startsWith("HTTP/1.1 101 "));
  EXPECT_TRUE(c.in.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
  const auto frames = frames_of(c.in);
  EXPECT_EQ(QJsonDocument::fromJson(frames[0].second).object().value("type").toString(), "welcome");
  EXPECT_EQ(QJsonDocument::fromJson(frames[1].second).object().value("type").toString(), "pong");
  EXPECT_EQ(server.request_log().count("WS ping"), 1);

  // A WebSocket ping is answered with its payload; a close frame is answered in kind and ends the stream.
  c.send(client_frame(9, "are you there"));
  ASSERT_TRUE(wait_for([&] { return frames_of(c.in).size() >= 3; }));
  // Opcode 10 is the pong, which must return the ping's payload unchanged.
  EXPECT_EQ(frames_of(c.in)[2], (QPair<int, QByteArray>{10, "are you there"}));
  c.send(client_frame(8, close_payload(1000)));
  ASSERT_TRUE(c.wait_closed());
  EXPECT_EQ(frames_of(c.in).last(), (QPair<int, QByteArray>{8, close_payload(1000)}));
  // The client may see the close before the server has dropped the connection from its count, so
  // this waits instead of comparing at once.
  EXPECT_TRUE(wait_for([&] { return server.ws_connection_count() == 0; }));
}

TEST_F(WsWireTest, AnUnmaskedClientFrameClosesTheConnectionWith1002) {
  TcpClient c(server.port());
  ASSERT_TRUE(c.wait_connected());
  c.send(handshake());
  // With the welcome already received, the frame that comes next can only be the server's reaction
  // to the unmasked message.
  ASSERT_TRUE(wait_for([&] { return frames_of(c.in).size() == 1; }));  // the welcome
  c.send(client_frame(1, ping_message(), true, false));
  ASSERT_TRUE(c.wait_closed());
  const auto frames = frames_of(c.in);
  // Exactly two frames, the welcome and the close. A pong among them would mean that the message
  // had been handled.
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames[1], (QPair<int, QByteArray>{8, close_payload(1002)}));
  EXPECT_EQ(server.request_log().count("WS ping"), 0);  // the frame was not taken
  EXPECT_TRUE(wait_for([&] { return server.ws_connection_count() == 0; }));
}

TEST_F(WsWireTest, HandshakesWithoutWhatTheProtocolAsksAreAnswered400) {
  // Each case swaps one piece of a valid handshake for another, so the refusal can be due to that
  // piece alone.
  struct Case {
    const char* what;
    QByteArray from, to;
  } cases[] = {
      {"no key", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", ""},
      {"a key that is not 16 bytes", "dGhlIHNhbXBsZSBub25jZQ==", "c2hvcnQ="},
      {"another version", "Version: 13", "Version: 8"},
      {"no connection upgrade", "Connection: Upgrade", "Connection: keep-alive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TcpClient client(server.port());
    ASSERT_EQ(client.wait_connected(), true);
    client.send(handshake().replace(c.from, c.to));
    // The server ends the connection itself after the refusal, so the answer is complete by the
    // time the status and body are read.
    ASSERT_TRUE(client.wait_closed());
    EXPECT_EQ(client.status(), 400);
    EXPECT_TRUE(client.body().contains("bad_handshake"));
  }
  // None of the refused clients may be counted as a WebSocket connection.
  EXPECT_EQ(server.ws_connection_count(), 0);
}

}  // namespace
