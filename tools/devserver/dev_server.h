#pragma once
// The project's own game server for development and tests: the account routes
// over plain HTTP/1.1 on 127.0.0.1, accounts in SQLite (a file or memory), and
// on the same port the game's WebSocket at /ws with private lobbies.
// Tests run it in-process and may script faults per route and socket frames.
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "dev_lobbies.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class DevServer : public QObject, private LobbyPeers {
  Q_OBJECT
 public:
  // Largest inbound WebSocket message; a larger one closes the connection.
  static constexpr quint64 MAX_WS_MESSAGE_BYTES = 2 * 1024 * 1024;

  explicit DevServer(QObject* parent = nullptr);
  ~DevServer() override;

  // Listens on 127.0.0.1:port (0 = any free port); db_path empty = in memory.
  bool start(quint16 port, const QString& db_path, QString* error = nullptr);
  quint16 port() const;
  QString base_url() const;
  QString ws_url() const;

  // A fault per route key ("POST /register"): {"delay_ms": n, "status": n,
  // "body": text or object, "close": true, "hold": true, "times": n}.
  // "hold" keeps the answer until release_held(); "times" limits how many
  // requests the fault meets (absent = all).
  // "GET /ws" takes socket faults, one object or a list tried in order, each
  // with its own "times" (connections it meets): {"refuse": true} answers the
  // upgrade with 503; {"half_open": true} keeps the TCP connection and never
  // answers; {"silence": true, "after": n} answers the first n messages (and
  // greets when n > 0), then reads on and sends nothing; {"close_after": n}
  // closes the connection without a close frame once message n is answered.
  // "ws_script" is the socket script (set_ws_script); the whole script,
  // socket script included, is replaced by each call.
  bool set_faults(const QJsonObject& faults, QString* error = nullptr);
  // Serves the files of dir (living-art atlases) under any path ending in
  // /cards_live/<name>, for a plain name ([A-Za-z0-9_.-]+); faults per file
  // use the route key "GET <that path>".
  void set_live_art_dir(const QString& dir) { _live_art = dir; }
  bool load_faults(const QString& path, QString* error = nullptr);
  void release_held();
  int held_count() const { return static_cast<int>(_held.size()); }

  // Frames the socket side sends besides its own, for tests of what rooms
  // will send later: {"on_connect": [frames], "answers": {"type": [frames]}}.
  // "on_connect" follows the welcome; the answers of a type are sent instead
  // of the server's own handling of it. A frame is an object (sent as compact
  // JSON) or a string (sent as it stands, JSON or not).
  bool set_ws_script(const QJsonObject& script, QString* error = nullptr);

  // Without a required content version any client is let in (--any-version).
  void require_content_version(const QString& content_version, const QString& balance_label);
  void allow_any_version() { _content_version.clear(); }
  // The looks accounts may wear, by username ("*" for every other account):
  // {"name": {"avatars": [...], "frames": [...]}}. The server keeps the worn
  // look to these lists.
  bool set_look_seed(const QJsonObject& seed, QString* error = nullptr);
  bool load_look_seed(const QString& path, QString* error = nullptr);
  void set_lobby_limit(int lobbies) { _lobbies.set_limit(lobbies); }
  void set_lobby_idle_grace_ms(qint64 ms) { _lobbies.set_idle_grace_ms(ms); }
  QStringList lobby_codes() const { return _lobbies.codes(); }
  int ws_connection_count() const { return static_cast<int>(_ws_conns.size()); }
  // Frames written on every socket so far: what a silent connection must not raise.
  int ws_frames_sent() const { return _ws_frames_sent; }
  int half_open_count() const;
  int pending_upgrade_count() const { return static_cast<int>(_pending.size()); }

  // One line per request: "METHOD /path" plus " bearer" when it carried one;
  // one per socket message: "WS type" plus " token" and " member_token" for
  // the secrets it carried ("WS ?" for a frame that is no JSON object).
  // No secret itself is ever logged.
  const QStringList& request_log() const { return _log; }
  int account_count() const;
  QStringList usernames() const;

 Q_SIGNALS:
  void request_seen(const QString& line);

 private:
  struct Request {
    QString method, path, bearer;
    QByteArray body;
    bool websocket = false;
  };
  struct WsConn {
    QPointer<QWebSocket> ws;
    QPointer<QTcpSocket> tcp;
    QString player_id;
    QJsonObject fault;
    int inbound = 0;
    bool ended = false;  // closed by a fault: what still comes in is not read
  };
  struct PendingUpgrade {
    QPointer<QTcpSocket> tcp;
    QJsonObject fault;
  };
  struct Answer {
    int status = 200;
    QByteArray body;
  };
  struct Held {
    QPointer<QTcpSocket> socket;
    Answer answer;
  };
  void on_ready_read(QTcpSocket* socket);
  void upgrade(QTcpSocket* socket);
  QJsonObject next_ws_fault();
  void on_ws_connected();
  void on_ws_message(quint64 peer, const QString& text);
  void on_ws_gone(quint64 peer);
  void handle_ws(quint64 peer, const QString& type, const QJsonObject& payload);
  bool muted(const WsConn& c) const;
  void close_if_due(WsConn& c);
  void send_frame(quint64 peer, const QString& text);
  void send(quint64 peer, const QString& type, const QJsonObject& payload) override;
  void respond(QTcpSocket* socket, const Request& req);
  void write_answer(QTcpSocket* socket, const Answer& a);
  Answer route(const Request& req);
  Answer live_art(const QString& name) const;
  Answer reg(const QJsonObject& in);
  Answer store_login(const QJsonObject& in);
  Answer store_link(const QString& account, const QJsonObject& in);
  Answer me(const QString& account);
  Answer rename(const QString& account, const QJsonObject& in);
  Answer link_code(const QString& account);
  Answer claim(const QJsonObject& in);
  Answer appearance(const QString& account);
  Answer set_appearance(const QString& account, const QJsonObject& in);
  QJsonObject unlocked_looks(const QString& account);
  QString account_of_token(const QString& token);
  QString account_of_identity(const QString& provider, const QString& ext_id);
  void link_identity(const QString& provider, const QString& ext_id, const QString& account);
  QString new_token(const QString& account);
  QString create_account(const QString& username);
  QJsonObject account_json(const QString& account);
  QJsonArray stores_of(const QString& account);
  bool username_free(const QString& name, const QString& except = QString());

  QTcpServer* _tcp = nullptr;
  QString _connection;
  QJsonObject _faults;
  QString _live_art;
  QHash<QString, int> _fault_hits;
  QList<Held> _held;
  QStringList _log;
  int _failed_claims = 0;
  QHash<QString, int> _renames;

  QWebSocketServer* _wss = nullptr;
  QHash<quint16, PendingUpgrade> _pending;  // by the client's port, until the handshake ends
  QHash<quint64, WsConn> _ws_conns;
  QList<QPointer<QTcpSocket>> _half_open;
  quint64 _next_peer = 0;
  int _ws_frames_sent = 0;
  QJsonObject _ws_script;
  QJsonObject _look_seed;
  QString _content_version, _balance_label;
  DevLobbies _lobbies{*this};
};

// Valid account names: 3 to 24 letters, digits, '_', '-' or inner blanks (any script).
bool dev_server_name_valid(const QString& name);
