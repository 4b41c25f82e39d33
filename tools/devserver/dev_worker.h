#pragma once
// A worker of the development server: a thread with an event loop of its own
// that owns the match rooms it hosts and the sockets of their players. The
// server's thread keeps the accounts store, the lobbies, the tournaments and
// the search's routing; it hands a searcher's socket to the worker whose room
// the searcher is to meet in, and the worker reads and answers that socket's
// room messages itself. What the worker cannot answer (lobbies, friends,
// tournaments, tokens) goes back to the server's thread as it came; frames
// for a peer the worker does not hold go there too, which routes them.
//
// Every call below but the constructor runs on the worker's thread (the
// server posts them); every hook is called on the worker's thread and must
// post its work to the server's thread.
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "dev_rooms.h"
#include "dev_ws_framer.h"

class QTcpSocket;
class QTimer;

class DevWorker : public QObject, private LobbyPeers, private DevRatings {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void(quint64 peer, const QString& text)> to_server;  // a message this worker does not answer
    std::function<void(quint64 peer, const QString& frame)> deliver;   // a frame for a peer this worker does not hold
    std::function<void(quint64 peer)> gone;                            // a socket this worker held has closed
    std::function<void(quint64 peer, int worker)> kept;                // a socket stays with this worker after all
    std::function<DevRatings::Account(const QString& account)> rating_of;  // may wait on the server's thread
    std::function<void(const QString& account, double elo, int qualifying_left, int xp)> store_rating;
    std::function<void(const QJsonObject& match, const QByteArray& record)> recorded;  // the room's record
    std::function<void(const QString& room_id, int worker, bool opened)> room;
    // The seated accounts of a room here and their presence (for the friends list), whenever it changes.
    std::function<void(const QString& room_id, int worker, const QList<QPair<QString, QJsonObject>>& presence)> presence;
    // The searchers waiting here, and the searches this worker has handled in all, whenever either changes.
    std::function<void(int worker, int queue, int searches)> queue;
  };

  DevWorker(int index, Hooks hooks, std::function<qint64()> clock, int sweep_ms);
  ~DevWorker() override;
  int index() const { return _index; }
  // Set up before the thread starts.
  DevRooms& rooms() { return _rooms; }
  void set_content_labels(const QString& content_version, const QString& balance_label) {
    _content_version = content_version;
    _balance_label = balance_label;
  }

  // What the server's thread may read at any time.
  std::atomic<int> room_count{0}, queue_count{0}, socket_count{0};

  void begin();
  // Takes over the socket (moved to this thread by its last owner) with its
  // framing state, then handles the message that sent it here.
  void adopt(quint64 peer, QTcpSocket* socket, const DevWsFramer& framer, const QString& type,
             const QJsonObject& payload, const QString& account);
  // Passes the socket on to another worker, with the message for it there;
  // a socket seated in a room here stays and the message is answered here.
  void hand_over(quint64 peer, DevWorker* to, const QString& type, const QJsonObject& payload, const QString& account);
  void handle(quint64 peer, const QString& type, const QJsonObject& payload, const QString& account);
  void deliver_local(quint64 peer, const QString& frame);
  void close(quint64 peer);
  void stop();

 private:
  struct Ws {
    QTcpSocket* socket = nullptr;
    DevWsFramer framer{0};
    bool ended = false;
  };
  void on_bytes(quint64 peer);
  void on_message(quint64 peer, const QString& text);
  void on_gone(quint64 peer);
  void after_rooms();
  void tick();
  void send(quint64 peer, const QString& type, const QJsonObject& payload) override;
  void send_text(quint64 peer, const QString& frame) override;
  void send_utf8(quint64 peer, const std::string& frame) override;
  // Writes out at once what the sockets were given since the last call: an
  // answer leaves as soon as its message is handled, not behind the whole
  // batch of messages the event loop woke up with.
  void flush_written();
  Account rating_of(const QString& account) override { return _hooks.rating_of(account); }
  void store_rating(const QString& account, double elo, int qualifying_left, int xp) override {
    _hooks.store_rating(account, elo, qualifying_left, xp);
  }

  int _index;
  Hooks _hooks;
  std::function<qint64()> _clock;
  int _sweep_ms;
  QTimer* _ticker = nullptr;
  QString _content_version, _balance_label;
  QHash<quint64, Ws> _ws;
  std::vector<quint64> _written;  // peers whose sockets were given bytes since the last flush_written()
  int _searches = 0, _reported_searches = -1;
  // Frames that came for a socket still on its way here, with when they came.
  QHash<quint64, QPair<qint64, QStringList>> _early;
  DevRooms _rooms{*this, *this};
};
