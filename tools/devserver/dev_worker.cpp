/*
 * Runs match rooms and their players' WebSockets on one thread. Bytes go from `on_bytes` through
 * the framer to `on_message`, which either answers through `handle` and the rooms or passes the
 * text to the server by a hook. Sockets arrive through `adopt` and leave through `hand_over` or
 * `on_gone`, and `_ws` tells which ones are held now. Calls into the rooms end in `after_rooms`,
 * which flushes the answers and reports the counts.
 */
#include "dev_worker.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// Room messages of a seated or searching socket, answered on the worker; any
// other message, or one carrying a token, goes to the server's thread.
const QStringList LOCAL{"pick_hero", "buy_intent", "combat_action", "cancel_find_match", "get_fight_log",
                        "bot_fight_result"};
// Counted from the first frame kept for a peer; later frames do not extend it.
constexpr qint64 EARLY_KEPT_MS = 10'000;

}  // namespace

// The sweep is at least 1 ms, because a QTimer with interval 0 fires on every pass of the event
// loop.
DevWorker::DevWorker(int index, Hooks hooks, std::function<qint64()> clock, int sweep_ms)
    : _index(index), _hooks(std::move(hooks)), _clock(std::move(clock)), _sweep_ms(qMax(1, sweep_ms)) {
  _rooms.set_on_opened([this](const QString& id) { _hooks.room(id, _index, true); });
  _rooms.set_on_finished([this](const QString& id) { _hooks.room(id, _index, false); });
  _rooms.set_on_presence([this](const QString& id) {
    if (_hooks.presence) _hooks.presence(id, _index, _rooms.room_presence(id));
  });
  _rooms.set_on_recorded([this](QJsonObject match, const DevMatchRecord& record) {
    // The record is packed here, off the server's thread; the replay is rebuilt from it when asked for.
    match["ended_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    match["content_version"] = _content_version;
    match["balance_label"] = _balance_label;
    _hooks.recorded(match, record.to_bytes());
  });
}

DevWorker::~DevWorker() { stop(); }

void DevWorker::begin() {
  // Created here and not in the constructor, because a timer must be started from the thread it
  // lives in.
  _ticker = new QTimer(this);
  connect(_ticker, &QTimer::timeout, this, &DevWorker::tick);
  _ticker->start(_sweep_ms);
}

void DevWorker::stop() {
  if (_ticker) _ticker->stop();
  for (auto it = _ws.begin(); it != _ws.end(); ++it) {
    if (!it->socket) continue;
    // Disconnected before the abort: otherwise its `disconnected` signal would run `on_gone`,
    // which erases from `_ws` while this loop walks it.
    it->socket->disconnect(this);
    it->socket->abort();
    delete it->socket;
  }
  _ws.clear();
  socket_count = 0;
}

// The order matters: the entry must exist before the early frames are delivered, or
// `deliver_local` would put them back in `_early`. They go out ahead of the answer to the message
// that brought the socket here.
void DevWorker::adopt(quint64 peer, QTcpSocket* socket, const DevWsFramer& framer, const QString& type,
                      const QJsonObject& payload, const QString& account) {
  Ws& w = _ws[peer];
  w.socket = socket;
  w.framer = framer;
  socket_count = static_cast<int>(_ws.size());
  connect(socket, &QTcpSocket::readyRead, this, [this, peer] { on_bytes(peer); });
  connect(socket, &QTcpSocket::disconnected, this, [this, peer] { on_gone(peer); });
  const auto early = _early.find(peer);
  if (early != _early.end()) {
    for (const QString& frame : early->second) deliver_local(peer, frame);
    _early.erase(early);
  }
  if (!type.isEmpty()) handle(peer, type, payload, account);
  // The peer may have closed while no slot was connected during the move; that signal will not
  // come again, so the state is checked by hand.
  if (socket->state() != QAbstractSocket::ConnectedState) return on_gone(peer);
  // Likewise, bytes that came in before the connect may raise no new `readyRead`.
  if (socket->bytesAvailable() > 0) on_bytes(peer);
}

void DevWorker::hand_over(quint64 peer, DevWorker* to, const QString& type, const QJsonObject& payload,
                          const QString& account) {
  const auto it = _ws.find(peer);
  if (it == _ws.end() || !it->socket) return;  // it closed on the way: the server has heard of it
  if (_rooms.seated(peer) || to == this) {
    _hooks.kept(peer, _index);
    return handle(peer, type, payload, account);
  }
  // Withdrawn here first, or the search would stay queued on a worker that no longer holds the
  // socket.
  if (_rooms.searching(peer)) _rooms.handle(peer, "cancel_find_match", {}, {}, _clock());
  // A watcher that goes on to another worker stops watching here.
  _rooms.handle(peer, "stop_spectating", {}, {}, _clock());
  QTcpSocket* socket = it->socket;
  // The framer travels with the socket because it may hold half a frame or the first fragments of
  // a message.
  const DevWsFramer framer = it->framer;
  socket->disconnect(this);
  _ws.erase(it);
  socket_count = static_cast<int>(_ws.size());
  // Qt lets an object be moved only from the thread it lives in, so this worker does the move and
  // does not touch the socket afterwards; `adopt` then runs in the target's event loop.
  socket->moveToThread(to->thread());
  QMetaObject::invokeMethod(to, [to, peer, socket, framer, type, payload, account] {
    to->adopt(peer, socket, framer, type, payload, account);
  });
  after_rooms();
}

void DevWorker::handle(quint64 peer, const QString& type, const QJsonObject& payload, const QString& account) {
  if (type == "spectate_friend") {
    // The server checked the friendship and found the friend's room here: payload {"account"}.
    const QString code = _rooms.watch_account(peer, payload.value("account").toString());
    if (!code.isEmpty())
      send(peer, "error", {{"code", code}, {"request", "spectate_friend"}, {"message", QStringLiteral("refused: %1").arg(code)}});
    return after_rooms();
  }
  // Counted even if the queue length ends up unchanged, so that `after_rooms` still reports the
  // search.
  if (type == "find_match") _searches += 1;
  _rooms.handle(peer, type, payload, account, _clock());
  after_rooms();
}

void DevWorker::after_rooms() {
  flush_written();
  room_count = _rooms.room_count();
  const int queue = _rooms.queue_size();
  // The exchange stores the new length and yields the old one in one step. The hook is skipped
  // only if both numbers stand still: a search paired at once leaves the queue at 0 but raises
  // `_searches` from 4 to 5, and is reported. `_reported_searches` starts at -1, so the first call
  // reports too.
  if (queue == queue_count.exchange(queue) && _searches == _reported_searches) return;
  _reported_searches = _searches;
  _hooks.queue(_index, queue, _searches);
}

void DevWorker::tick() {
  _rooms.tick(_clock());
  after_rooms();
  const qint64 now = _clock();
  for (auto it = _early.begin(); it != _early.end();)
    it = now - it->first > EARLY_KEPT_MS ? _early.erase(it) : std::next(it);
}

void DevWorker::on_bytes(quint64 peer) {
  auto it = _ws.find(peer);
  if (it == _ws.end() || !it->socket) return;
  // Read even after the close frame went out, so that late bytes are drained and dropped.
  const QByteArray bytes = it->socket->readAll();
  if (it->ended) return;
  const QList<DevWsFramer::Event> events = it->framer.feed(bytes);
  for (const DevWsFramer::Event& e : events) {
    it = _ws.find(peer);  // a handler may have let it go
    if (it == _ws.end() || it->ended || !it->socket) return;
    switch (e.kind) {
      case DevWsFramer::Event::Text: on_message(peer, QString::fromUtf8(e.data)); break;
      case DevWsFramer::Event::Binary: break;
      case DevWsFramer::Event::Ping: it->socket->write(DevWsFramer::pong_frame(e.data)); break;
      case DevWsFramer::Event::Close:
      case DevWsFramer::Event::Fail: {
        const bool failed = e.kind == DevWsFramer::Event::Fail;
        it->ended = true;
        // 1005 only marks a close without a code and may not be sent, so it is answered with 1000;
        // a peer's 1001 is echoed as 1001.
        it->socket->write(DevWsFramer::close_frame(failed ? e.code : e.code == 1005 ? DevWsFramer::CLOSE_NORMAL : e.code));
        it->socket->disconnectFromHost();
        return;
      }
    }
  }
}

// Text that is not a JSON object yields an empty type and goes to the server unchanged. A
// `buy_intent` from a seated peer is answered here, but the same message with a token, or from a
// peer neither seated nor searching, goes to the server.
void DevWorker::on_message(quint64 peer, const QString& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  const QJsonObject msg = doc.object();
  const QString type = msg.value("type").toString();
  const QJsonObject payload = msg.value("payload").toObject();
  if (type == "ping") return send(peer, "pong", {});
  const bool mine = _rooms.seated(peer) || _rooms.searching(peer);
  if (mine && LOCAL.contains(type) && payload.value("token").toString().isEmpty()) return handle(peer, type, payload, {});
  _hooks.to_server(peer, text);
}

void DevWorker::on_gone(quint64 peer) {
  const auto it = _ws.find(peer);
  if (it == _ws.end()) return;
  QTcpSocket* socket = it->socket;
  // Erased before the rooms hear of it, so anything they send this peer now takes the deliver hook
  // instead of the closed socket. It also makes a second call return early.
  _ws.erase(it);
  socket_count = static_cast<int>(_ws.size());
  _rooms.peer_gone(peer, _clock());
  after_rooms();
  if (socket) {
    socket->disconnect(this);
    // Deleted later because this may be running inside one of the socket's own signals.
    socket->deleteLater();
  }
  _hooks.gone(peer);
}

void DevWorker::deliver_local(quint64 peer, const QString& frame) {
  const auto it = _ws.constFind(peer);
  if (it == _ws.constEnd()) {
    // A socket still on its way here hears it on arrival; one that went elsewhere, from the server.
    auto& early = _early[peer];
    if (early.second.isEmpty()) early.first = _clock();
    early.second.append(frame);
    return;
  }
  // After a close frame no further data frame may follow, so the text is dropped.
  if (!it->socket || it->ended) return;
  it->socket->write(DevWsFramer::text_frame(frame.toUtf8()));
  _written.push_back(peer);
  flush_written();  // a frame from another thread comes on its own: out at once
}

void DevWorker::close(quint64 peer) {
  const auto it = _ws.find(peer);
  if (it == _ws.end() || !it->socket || it->ended) return;
  it->ended = true;
  it->socket->write(DevWsFramer::close_frame(DevWsFramer::CLOSE_NORMAL));
  // Closes only once the buffered close frame is written; the `disconnected` signal then leads to
  // `on_gone`, which removes the entry.
  it->socket->disconnectFromHost();
}

void DevWorker::send(quint64 peer, const QString& type, const QJsonObject& payload) {
  send_text(peer, QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact)));
}

// Does not flush by itself: the peer is noted and `after_rooms` sends everything out together. A
// peer not held here goes through `send_text` to the deliver hook.
void DevWorker::send_utf8(quint64 peer, const std::string& frame) {
  const auto it = _ws.constFind(peer);
  if (it == _ws.constEnd()) return send_text(peer, QString::fromStdString(frame));
  if (!it->socket || it->ended) return;
  // Head and text go to the socket's buffer as they are: no frame is put together first.
  it->socket->write(DevWsFramer::text_head(frame.size()));
  it->socket->write(frame.data(), static_cast<qint64>(frame.size()));
  // Only repeats in a row are skipped; other duplicates cost little, as a socket with nothing left
  // to write is passed over.
  if (_written.empty() || _written.back() != peer) _written.push_back(peer);
}

void DevWorker::flush_written() {
  // Looked up again: a socket that closed or moved on meanwhile is not among the held ones.
  std::vector<quint64> written;
  // Swapped out first, since a flush that finds the connection lost can lead through `on_gone`
  // back into this method and change `_written`.
  written.swap(_written);
  for (quint64 peer : written) {
    const auto it = _ws.constFind(peer);
    if (it != _ws.constEnd() && it->socket && it->socket->bytesToWrite() > 0) it->socket->flush();
  }
}

void DevWorker::send_text(quint64 peer, const QString& frame) {
  if (_ws.contains(peer)) return deliver_local(peer, frame);
  _hooks.deliver(peer, frame);
}
