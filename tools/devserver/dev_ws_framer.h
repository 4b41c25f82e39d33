#pragma once
// The server's side of the WebSocket framing: client frames read as their
// bytes come in (masked, as the protocol requires of a client; fragments
// joined; a message over the size cap refused from its header, before its
// payload is kept) and the server's own unmasked frames.
#include <QByteArray>
#include <QList>

class DevWsFramer {
 public:
  // Close codes this side sends.
  static constexpr quint16 CLOSE_NORMAL = 1000;
  static constexpr quint16 CLOSE_PROTOCOL_ERROR = 1002;
  static constexpr quint16 CLOSE_BAD_DATA = 1007;
  static constexpr quint16 CLOSE_TOO_BIG = 1009;

  struct Event {
    enum Kind { Text, Binary, Ping, Close, Fail } kind;
    QByteArray data;   // the message, the ping's payload, or the close reason
    quint16 code = 0;  // Close: the peer's code (1005 when it gave none); Fail: the code to close with
  };

  explicit DevWsFramer(quint64 max_message_bytes) : _max(max_message_bytes) {}

  // The events of every frame the bytes complete, in order; after a Fail or a
  // Close nothing more is read.
  QList<Event> feed(const QByteArray& bytes);

  static QByteArray text_frame(const QByteArray& utf8);
  // The head of a text frame of that many bytes: written before the text itself, the text is not copied into a frame.
  static QByteArray text_head(quint64 size);
  static QByteArray pong_frame(const QByteArray& payload);
  static QByteArray close_frame(quint16 code, const QByteArray& reason = {});
  // Sec-WebSocket-Accept for a client's key; empty when the key is not 16 bytes in base64.
  static QByteArray accept_key(const QByteArray& client_key);

 private:
  enum : quint8 { OP_CONTINUATION = 0, OP_TEXT = 1, OP_BINARY = 2, OP_CLOSE = 8, OP_PING = 9, OP_PONG = 10 };
  static QByteArray frame(quint8 opcode, const QByteArray& payload);
  // Reads one frame at _pos: false when more bytes are needed or the stream ended.
  bool next_frame(QList<Event>& out);
  void end(QList<Event>& out, Event event);

  QByteArray _buf;
  qsizetype _pos = 0;
  QByteArray _message;  // the fragments of a message so far
  quint8 _message_op = 0;  // 0: no message under way
  bool _ended = false;
  quint64 _max;
};
