/*
 * Turns a client's byte stream into WebSocket events and builds the server's frames. `feed`
 * appends to `_buf` and runs `next_frame` until a frame is incomplete or the stream ends;
 * fragments gather in `_message` until the final one. A Close or Fail goes through `end`, after
 * which further bytes are ignored. The building functions are static and share no state with the
 * reader.
 */
#include "dev_ws_framer.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace {

// The codes an endpoint may put in a close frame: the defined ones, and the
// ranges left to libraries and applications.
bool close_code_sendable(quint16 code) {
  // 1005 and 1006 are left out: they describe a missing code or a lost connection locally and must
  // not appear in a frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

}  // namespace

QList<DevWsFramer::Event> DevWsFramer::feed(const QByteArray& bytes) {
  QList<Event> out;
  if (_ended) return out;
  _buf += bytes;
  while (next_frame(out)) {
  }
  // Only the unread tail is kept, so the buffer holds at most one frame.
  if (_pos > 0) {
    _buf.remove(0, _pos);
    _pos = 0;
  }
  return out;
}

void DevWsFramer::end(QList<Event>& out, Event event) {
  out.append(std::move(event));
  _ended = true;
  _buf.clear();
  _pos = 0;
}

// `_pos` moves only once the whole frame is there, so an incomplete one is parsed again from its
// first byte at the next feed.
bool DevWsFramer::next_frame(QList<Event>& out) {
  if (_ended) return false;
  const qsizetype avail = _buf.size() - _pos;
  if (avail < 2) return false;
  const auto byte = [this](qsizetype i) { return static_cast<quint8>(_buf[_pos + i]); };
  const bool fin = byte(0) & 0x80;
  const quint8 rsv = byte(0) & 0x70, op = byte(0) & 0x0F;
  const bool masked = byte(1) & 0x80;
  quint64 length = byte(1) & 0x7F;
  qsizetype head = 2;
  const bool control = op >= OP_CLOSE;
  // Control frames may not be fragmented or exceed 125 bytes, so the extended lengths below
  // concern data frames only.
  if (rsv != 0 || !masked || (op > OP_BINARY && op < OP_CLOSE) || op > OP_PONG ||
      (control && (!fin || length > 125))) {
    // No extension is agreed, so no reserved bit; every client frame is masked.
    end(out, {Event::Fail, {}, CLOSE_PROTOCOL_ERROR});
    return false;
  }
  if (length >= 126) {
    const int extra = length == 126 ? 2 : 8;
    if (avail < head + extra) return false;
    length = 0;
    // Big-endian: a 7-bit length of 126 followed by the bytes 1 and 0 gives 256, and the head
    // grows to 4 bytes.
    for (int i = 0; i < extra; ++i) length = (length << 8) | byte(head + i);
    head += extra;
    // The protocol requires the top bit of a 64-bit length to be 0.
    if (length >> 63) {
      end(out, {Event::Fail, {}, CLOSE_PROTOCOL_ERROR});
      return false;
    }
  }
  // Control frames skip these checks, as they may come between the fragments of a message.
  if (!control) {
    const bool continuation = op == OP_CONTINUATION;
    if (continuation != (_message_op != 0)) {  // a fragment without a message, or a message inside one
      end(out, {Event::Fail, {}, CLOSE_PROTOCOL_ERROR});
      return false;
    }
    // The cap holds for the joined message: with a cap of 100 and 60 bytes gathered, a fragment of
    // 50 is refused.
    if (length > _max || static_cast<quint64>(_message.size()) + length > _max) {
      end(out, {Event::Fail, {}, CLOSE_TOO_BIG});
      return false;
    }
  }
  // The 4 bytes are the masking key, which sits between the head and the payload.
  if (static_cast<quint64>(avail) < head + 4 + length) return false;
  const qsizetype at = _pos + head + 4;
  QByteArray payload = _buf.mid(at, static_cast<qsizetype>(length));
  // The key repeats every 4 bytes, so payload byte 5 is unmasked with key byte 1.
  for (qsizetype i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ _buf[_pos + head + (i % 4)]);
  _pos = at + static_cast<qsizetype>(length);

  if (op == OP_PING) {
    out.append({Event::Ping, payload});
    return true;
  }
  if (op == OP_PONG) return true;
  if (op == OP_CLOSE) {
    if (payload.size() == 1) {
      end(out, {Event::Fail, {}, CLOSE_PROTOCOL_ERROR});
      return false;
    }
    // Big-endian as well: the bytes 3 and 232 give 1000.
    const quint16 code = payload.size() >= 2 ? static_cast<quint16>((static_cast<quint8>(payload[0]) << 8) |
                                                                    static_cast<quint8>(payload[1]))
                                             : 1005;
    if (payload.size() >= 2 && !close_code_sendable(code)) {
      end(out, {Event::Fail, {}, CLOSE_PROTOCOL_ERROR});
      return false;
    }
    end(out, {Event::Close, payload.mid(2), code});
    return false;
  }
  // Continuations carry opcode 0, so the kind from the first fragment is kept for the whole
  // message.
  if (op != OP_CONTINUATION) _message_op = op;
  _message += payload;
  if (!fin) return true;
  const quint8 kind = _message_op;
  QByteArray message;
  message.swap(_message);
  _message_op = 0;
  if (kind == OP_TEXT) {
    // Checked on the joined message, since a character may be split between fragments. Stateless
    // makes a sequence cut off at the end an error instead of waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(message);
    if (utf8.hasError()) {
      end(out, {Event::Fail, {}, CLOSE_BAD_DATA});
      return false;
    }
  }
  out.append({kind == OP_TEXT ? Event::Text : Event::Binary, std::move(message)});
  return true;
}

// For 200 bytes this gives 129, 126, 0, 200. The mask bit stays clear, as a server's frames must
// be unmasked.
QByteArray DevWsFramer::text_head(quint64 n) {
  QByteArray out;
  out += static_cast<char>(0x80 | OP_TEXT);
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    out += static_cast<char>(126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  }
  return out;
}

QByteArray DevWsFramer::frame(quint8 opcode, const QByteArray& payload) {
  QByteArray out;
  // The longest head is 10 bytes: 2 fixed and 8 of extended length.
  out.reserve(payload.size() + 10);
  out += static_cast<char>(0x80 | opcode);
  const quint64 n = static_cast<quint64>(payload.size());
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    out += static_cast<char>(126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  }
  out.append(payload);
  return out;
}

QByteArray DevWsFramer::text_frame(const QByteArray& utf8) { return frame(OP_TEXT, utf8); }

// Cut to the 125 bytes a control frame may carry.
QByteArray DevWsFramer::pong_frame(const QByteArray& payload) { return frame(OP_PONG, payload.left(125)); }

QByteArray DevWsFramer::close_frame(quint16 code, const QByteArray& reason) {
  QByteArray payload;
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xFF);
  // The 2 code bytes and 123 of reason make up the same limit of 125.
  return frame(OP_CLOSE, payload + reason.left(123));
}

QByteArray DevWsFramer::accept_key(const QByteArray& client_key) {
  // The protocol's key is a 16-byte nonce in base64; the hash below is taken over the base64 text,
  // not over the decoded bytes.
  if (QByteArray::fromBase64(client_key.trimmed()).size() != 16) return {};
  static const QByteArray GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  return QCryptographicHash::hash(client_key.trimmed() + GUID, QCryptographicHash::Sha1).toBase64();
}
