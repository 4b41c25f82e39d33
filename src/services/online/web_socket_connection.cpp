/*
 * Turns the signals of a QWebSocket into a state and a queue of frames that the client can poll.
 * Signal handlers set _state and append to _frames, and take_frame hands the frames out in order
 * of arrival. open starts afresh with an empty queue, whereas close and abort leave received
 * frames to be taken.
 */
#include "services/online/web_socket_connection.h"

#include <QUrl>
#include <QWebSocket>

// The socket has no parent; the destructor disposes of it. inbound_bytes must not be negative, as
// the unsigned casts would make it huge.
WebSocketConnection::WebSocketConnection(int inbound_bytes) : _ws(new QWebSocket()) {
  // A larger message is refused by the socket, which then closes.
  _ws->setMaxAllowedIncomingMessageSize(static_cast<quint64>(inbound_bytes));
  _ws->setMaxAllowedIncomingFrameSize(static_cast<quint64>(inbound_bytes));
  _ws->setReadBufferSize(inbound_bytes);
  QObject::connect(_ws, &QWebSocket::connected, _ws, [this] { _state = State::Open; });
  QObject::connect(_ws, &QWebSocket::disconnected, _ws, [this] { _state = State::Closed; });
  QObject::connect(_ws, &QWebSocket::stateChanged, _ws, [this](QAbstractSocket::SocketState s) {
    // Shows a close begun by the other end; close() has set Closing already.
    if (s == QAbstractSocket::ClosingState && _state == State::Open) _state = State::Closing;
  });
  QObject::connect(_ws, &QWebSocket::textMessageReceived, _ws,
                   [this](const QString& text) { _frames.push_back(text.toUtf8()); });
  // A binary frame is no message of ours but still traffic.
  QObject::connect(_ws, &QWebSocket::binaryMessageReceived, _ws,
                   [this](const QByteArray& data) { _frames.push_back(data); });
}

WebSocketConnection::~WebSocketConnection() {
  // The socket may be inside one of its own signals: let it go later.
  QObject::disconnect(_ws, nullptr, _ws, nullptr);
  // The handlers capture this, so they are cut off before abort, which can emit disconnected.
  _ws->abort();
  _ws->deleteLater();
}

// A refused address, such as one with http or no host, leaves state and queue as they were.
int WebSocketConnection::open(const QString& url) {
  const QUrl target(url);
  if (!target.isValid() || (target.scheme() != "ws" && target.scheme() != "wss") || target.host().isEmpty())
    return ERR_BAD_URL;
  _frames.clear();
  _state = State::Connecting;
  _ws->open(target);
  return 0;
}

// Text for a socket that is not open is dropped silently.
void WebSocketConnection::send_text(const QByteArray& text) {
  if (_state == State::Open) _ws->sendTextMessage(QString::fromUtf8(text));
}

// An empty message looks like an empty queue, so ask has_frame first.
QByteArray WebSocketConnection::take_frame() {
  if (_frames.empty()) return {};
  QByteArray f = std::move(_frames.front());
  _frames.pop_front();
  return f;
}

void WebSocketConnection::close() {
  if (_state == State::Closed) return;
  if (_state == State::Connecting) {
    // Before the connection stands there is no closing handshake to make.
    abort();
    return;
  }
  _state = State::Closing;
  _ws->close();
}

void WebSocketConnection::abort() {
  _ws->abort();
  // Set here so the caller sees Closed at once, whether or not a signal follows.
  _state = State::Closed;
}

std::unique_ptr<OnlineSocket> WebSocketFactory::make(int inbound_bytes) {
  return std::make_unique<WebSocketConnection>(inbound_bytes);
}
