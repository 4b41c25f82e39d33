#pragma once
// One HTTP/1.1 request read as its bytes come in: each byte is looked at once,
// however the request is split, so a client sending a byte at a time costs
// no more than one sending it whole. A connection kept alive reads its next
// request with a new reader, fed what followed the last one.
#include <QByteArray>
#include <QString>

class DevHttpRequest {
 public:
  enum class State { NeedMore, Done, Bad };
  static constexpr qsizetype MAX_HEAD_BYTES = 64 * 1024;
  static constexpr qsizetype MAX_BODY_BYTES = 64 * 1024;
  // Replay uploads are the one kind of request with a larger body.
  static constexpr qsizetype MAX_REPLAY_BODY_BYTES = 4 * 1024 * 1024;

  // Takes the next bytes of the connection; past Done or Bad nothing more is read.
  State feed(const QByteArray& bytes);
  State state() const { return _state; }
  qsizetype received() const { return _buf.size(); }
  // Bytes searched for the head's end so far: about the bytes received, however they came.
  qsizetype looked_at() const { return _looked; }

  // Filled once the head is in.
  QString method, path, bearer;
  QString query;  // what follows the '?', still encoded
  bool upgrade_websocket = false;   // "Upgrade: websocket"
  bool connection_upgrade = false;  // "Connection" lists "upgrade"
  // Whether the client lets the connection carry another request: HTTP/1.1
  // unless "Connection: close", HTTP/1.0 only with "Connection: keep-alive".
  bool keep_alive = false;
  QByteArray ws_key, ws_version;
  // Once Done: the body, and what came after the request on the same connection.
  QByteArray body() const { return _buf.mid(_head_end, _length); }
  QByteArray rest() const { return _buf.mid(_head_end + _length); }
  // Once Bad: the status and detail of the refusal.
  int error_status = 0;
  QString error_detail;

 private:
  State fail(int status, const char* detail);
  bool refuse(int status, const char* detail);  // fail() for read_head
  bool read_head();

  QByteArray _buf;
  qsizetype _scanned = 0;   // where the search for the head's end goes on
  qsizetype _head_end = -1;  // first byte of the body
  qsizetype _length = 0;
  qsizetype _looked = 0;
  State _state = State::NeedMore;
};
