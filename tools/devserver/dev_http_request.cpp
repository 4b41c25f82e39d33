/*
 * Gathers a connection's bytes in one buffer and moves from needing more to done or bad, and
 * neither of those two is left again. feed searches for the blank line that ends the head, has
 * read_head parse it once, then waits until the declared body length has arrived. A refusal at any
 * step goes through fail, which sets status, detail and state together.
 */
#include "dev_http_request.h"

#include <QList>

DevHttpRequest::State DevHttpRequest::feed(const QByteArray& bytes) {
  if (_state != State::NeedMore) return _state;
  _buf += bytes;
  if (_head_end < 0) {
    // The end marker may straddle the last feed: look back three bytes at most.
    const qsizetype from = qMax<qsizetype>(0, _scanned - 3);
    // If 10 bytes were searched and the last three were \r\n\r, this search starts at 7 and finds
    // the marker as soon as the final \n arrives.
    const qsizetype at = _buf.indexOf("\r\n\r\n", from);
    _looked += _buf.size() - from;
    _scanned = _buf.size();
    if (at < 0) return _buf.size() > MAX_HEAD_BYTES ? fail(413, "too_large") : State::NeedMore;
    if (at > MAX_HEAD_BYTES) return fail(413, "too_large");
    _head_end = at + 4;
    if (!read_head()) return _state;
  }
  // Without a Content-Length, _length is still 0 and the request is done with its head. Bytes
  // beyond the body stay in _buf for rest().
  if (_buf.size() - _head_end < _length) return State::NeedMore;
  _state = State::Done;
  return _state;
}

DevHttpRequest::State DevHttpRequest::fail(int status, const char* detail) {
  error_status = status;
  error_detail = QString::fromLatin1(detail);
  _state = State::Bad;
  return _state;
}

bool DevHttpRequest::refuse(int status, const char* detail) {
  fail(status, detail);
  return false;
}

bool DevHttpRequest::read_head() {
  const QList<QByteArray> lines = _buf.left(_head_end - 4).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return refuse(400, "bad_request");
  method = QString::fromLatin1(first[0]);
  // Only the first '?' splits: "/a?x=1?y" gives the path "/a" and the query "x=1?y".
  path = QString::fromUtf8(first[1]).section(u'?', 0, 0);
  query = QString::fromUtf8(first[1]).section(u'?', 1);
  const bool http10 = first[2] == "HTTP/1.0";
  bool says_close = false, says_keep_alive = false;
  bool has_length = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return refuse(400, "bad_request");
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
      bool ok = false;
      const qsizetype length = value.toLongLong(&ok);
      // Two differing lengths are a smuggling attempt, not a request.
      if (!ok || length < 0 || (has_length && length != _length)) return refuse(400, "bad_length");
      _length = length;
      has_length = true;
    } else if (name == "transfer-encoding") {
      return refuse(411, "length_required");  // bodies come with a length here, never chunked
    } else if (name == "authorization" && value.startsWith("Bearer ")) {
      bearer = QString::fromLatin1(value.mid(7));
    } else if (name == "upgrade") {
      upgrade_websocket = value.toLower() == "websocket";
    } else if (name == "connection") {
      // Tokens add up over the list and over repeated Connection headers, so "keep-alive, Upgrade"
      // sets both flags.
      for (const QByteArray& raw_token : value.toLower().split(',')) {
        const QByteArray token = raw_token.trimmed();
        connection_upgrade = connection_upgrade || token == "upgrade";
        says_close = says_close || token == "close";
        says_keep_alive = says_keep_alive || token == "keep-alive";
      }
    } else if (name == "sec-websocket-key") {
      ws_key = value;
    } else if (name == "sec-websocket-version") {
      ws_version = value;
    }
  }
  keep_alive = !says_close && (!http10 || says_keep_alive);
  const qsizetype cap = path.startsWith(QStringLiteral("/replays/")) ? MAX_REPLAY_BODY_BYTES : MAX_BODY_BYTES;
  // The declared length decides, so an oversized body is refused without waiting for it to arrive.
  if (_length > cap) return refuse(413, "too_large");
  return true;
}
