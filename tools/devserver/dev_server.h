#pragma once
// The project's own game server for development and tests: the account routes
// over plain HTTP/1.1 on 127.0.0.1, accounts in SQLite (a file or memory), and
// on the same port the game's WebSocket at /ws with private lobbies.
// Tests run it in-process and may script faults per route and socket frames.
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

#include "dev_connections.h"
#include "dev_http_request.h"
#include "dev_lobbies.h"
#include "dev_rooms.h"
#include <QDateTime>

#include "dev_player_data.h"
#include "dev_profiles.h"
#include "dev_seasons.h"
#include "dev_social.h"
#include "dev_tournaments.h"
#include "dev_updates.h"
#include "dev_ws_framer.h"

class DevWorker;
class QThread;
class QTcpServer;
class QTcpSocket;
class QTimer;

// What one client may hold of the server, and how long a request may take.
// Tests set small values; the defaults are what the README lists.
struct DevServerOptions {
  // Enough for a thousand players on one machine (each a socket and a few
  // kept-alive HTTP connections) and many idle ones besides; main() lowers
  // the total to what the process's open-file limit allows.
  int connections_per_address = 4096;
  int connections = 32'768;
  qint64 idle_timeout_ms = 10'000;     // a request with no byte for this long is answered 408
  qint64 request_timeout_ms = 30'000;  // a request not whole this long after its first byte is answered 408
  qint64 answer_timeout_ms = 30'000;   // a written answer not taken by then is dropped with its connection
  qint64 keep_alive_ms = 60'000;       // a kept-alive connection with no new request this long is closed
  int requests_per_connection = 1000;  // the last of them is answered "Connection: close"
  int sweep_interval_ms = 250;         // how often the time-outs are looked at
  int log_lines = 10'000;              // the request log keeps the latest lines only
  int lobbies_per_account = 3;         // lobbies an account hosts at once
  int guest_lobbies_per_address = 10;  // lobbies guests of one address host at once
  int lobbies_per_address = 20;        // lobbies one address hosts at once, accounts and guests together
  qint64 host_gone_ms = 60'000;        // a lobby whose host's connection went closes this long after
  int registrations_per_address = 20;  // accounts one address creates within the window ("too_many_registrations")
  qint64 registration_window_ms = 10 * 60 * 1000;
  // Threads that host the rooms the search opens, each with the sockets of
  // their players; 0: the server's own thread hosts every room. (The
  // program's default is the machine's cores, at most 8.) Lobby and
  // tournament rooms stay on the server's thread.
  int workers = 0;
  qint64 season_length_sec = 28LL * 24 * 3600;  // each season runs this long, the next right after
  // The secret of the admin routes (POST /tournaments creates a tournament),
  // sent as the bearer; empty: those routes are closed. Never logged.
  QString admin_token;
  int claim_failures = 5;              // wrong link codes per address, and tries of one code, within the window
  qint64 claim_window_ms = 10 * 60 * 1000;
  // Milliseconds on a steady clock; empty = the process's own. Tests move it by hand.
  std::function<qint64()> clock;
  // Unix milliseconds at that clock's zero (the tournaments' and seasons' time); -1: taken from the wall
  // clock at start-up. Tests that restart a server give the same value each time.
  qint64 unix_base_ms = -1;
};

class DevServer : public QObject,
                  private LobbyPeers,
                  private DevRatings,
                  private DevSocialPeers,
                  private DevTournamentPeers {
  Q_OBJECT
 public:
  // Largest inbound WebSocket message; a larger one closes the connection.
  static constexpr quint64 MAX_WS_MESSAGE_BYTES = 2 * 1024 * 1024;

  explicit DevServer(QObject* parent = nullptr);
  explicit DevServer(DevServerOptions options, QObject* parent = nullptr);
  ~DevServer() override;

  // Listens on 127.0.0.1:port (0 = any free port); db_path empty = in memory.
  bool start(quint16 port, const QString& db_path, QString* error = nullptr);
  // Serves a signed patch pack of the folder's files for the build (the update source).
  bool set_updates(const DevUpdateSetup& setup, QString* error = nullptr);
  Dict update_manifest() const { return _updates.manifest(); }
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
  // The catalogues and rules the match rooms play (loaded before start, kept
  // alive by the caller); without them "find_match" is refused.
  void set_match_content(const MatchCatalogs* catalogs, const GameRules* rules) {
    _catalogs = catalogs;
    _rules = rules;
    _rooms.set_content(catalogs, rules);
  }
  void set_room_options(const DevRoomsOptions& options) { _rooms.set_options(options); }
  // The strategy statistics GET /stats/strategies answers (none: no builds).
  void set_strategy_stats(const QJsonObject& stats) { _player_data.set_strategy_stats(stats); }
  DevPlayerData& player_data() { return _player_data; }
  // The rooms of the server's own thread (all of them without workers).
  const DevRooms& rooms() const { return _rooms; }
  // Rooms running now, on the server's thread and every worker.
  int room_count() const;
  // The rooms each worker runs now, by worker.
  QList<int> worker_room_counts() const;
  // Looks at the rooms' time-outs now (the sweep does so on its own).
  void tick_rooms() {
    _lobbies.tick();
    _rooms.tick(now_ms());
    _tournaments.tick();
    _seasons.tick();
  }
  int ws_connection_count() const { return static_cast<int>(_ws_conns.size()); }
  // Frames written on every socket so far: what a silent connection must not raise.
  int ws_frames_sent() const { return _ws_frames_sent; }
  int half_open_count() const;

  // What the connection caps and time-outs did so far, and what is open now.
  struct ConnectionStats {
    int open = 0, accepted = 0, refused = 0, dropped = 0, timed_out = 0;
    int kept_alive = 0;   // answers after which the connection stayed open for another request
    int closed_idle = 0;  // kept-alive connections closed once their time-out passed
    int sweeps = 0;       // looks at the time-outs
    qint64 bytes_in = 0;  // bytes read from every connection
  };
  ConnectionStats connection_stats() const;
  int connection_count(const QString& address) const { return _limits.count(address); }

  // One line per request: "METHOD /path" plus " bearer" when it carried one;
  // one per socket message: "WS type" plus " token" and " member_token" for
  // the secrets it carried ("WS ?" for a frame that is no JSON object).
  // No secret itself is ever logged; the latest options.log_lines are kept.
  const QStringList& request_log() const { return _log; }
  int account_count() const;
  // Friends, invitations, shared replays and reports.
  const DevSocial& social() const { return _social; }
  // The tournaments, their brackets and their game replays.
  DevTournaments& tournaments() { return _tournaments; }
  // The stored matches the profile routes are computed from.
  DevProfiles& profiles() { return _profiles; }
  // The seasons and their final tables.
  DevSeasons& seasons() { return _seasons; }
  QStringList usernames() const;

 Q_SIGNALS:
  void request_seen(const QString& line);

 private:
  struct Request {
    QString method, path, bearer, address;
    QByteArray body;
    QString query;
  };
  // Every open TCP connection: reading its request, answering it, closing, or
  // carrying a WebSocket (or a scripted half-open one).
  struct Conn {
    enum class Phase { Reading, Answering, Closing, Socket, HalfOpen };
    QPointer<QTcpSocket> socket;
    QString address;
    Phase phase = Phase::Reading;
    DevHttpRequest request;
    // opened_ms: when the request being read began (its connection came, or its first byte).
    qint64 opened_ms = 0, last_byte_ms = 0, answered_ms = 0;
    int served = 0;            // requests answered on this connection
    bool between = false;      // kept alive after an answer, no byte of the next request yet
    QByteArray pending;        // what came while a request was being answered: the next ones
  };
  struct WsConn {
    QPointer<QTcpSocket> tcp;
    DevWsFramer framer{MAX_WS_MESSAGE_BYTES};
    QString player_id;
    QString account;  // the last account a message's token named on this connection
    QJsonObject fault;
    int inbound = 0;
    bool ended = false;  // closed by a fault or a close frame: what still comes in is not read
    DevWorker* owner = nullptr;  // the worker holding the socket now; null: this thread
  };
  struct Answer {
    int status = 200;
    QByteArray body;
  };
  struct Held {
    quint64 conn;
    Answer answer;
  };
  bool add_name_keys(QString* error);
  bool drop_clear_link_codes(QString* error);
  qint64 now_ms() const;
  void accept(QTcpSocket* socket);
  void on_ready_read(quint64 id);
  void feed(quint64 id, const QByteArray& bytes);
  void on_request(quint64 id);
  void forget(quint64 id);
  void drop(quint64 id);
  void sweep();
  void set_phase(Conn& c, Conn::Phase phase);
  void note(const QString& line);
  void upgrade(quint64 id);
  QJsonObject next_ws_fault();
  void on_ws_bytes(quint64 peer, const QByteArray& bytes);
  void end_ws(quint64 peer, quint16 code);
  void on_ready_read(QTcpSocket* socket);
  void on_ws_message(quint64 peer, const QString& text);
  void handle_ws(quint64 peer, const QString& type, const QJsonObject& payload);
  bool muted(const WsConn& c) const;
  void close_if_due(WsConn& c);
  // A finished match's replay rebuilt from its room's record; empty when the
  // match was played with other content than the server's.
  QByteArray replay_of(const QJsonObject& match, const QByteArray& record) const;
  void send_frame(quint64 peer, const QString& text);
  // Writes out what the WebSockets were given while a message was handled, so
  // its answers leave at once rather than after every socket woken with it.
  void flush_ws_written();
  void send(quint64 peer, const QString& type, const QJsonObject& payload) override;
  void send_text(quint64 peer, const QString& frame) override { send_frame(peer, frame); }
  LobbyMatchHosting host_lobby_match(const QList<DevLobbyPlayer>& players, const QList<quint64>& spectators,
                                     int delay_sec, const QString& mode, int seat_count) override;
  Account rating_of(const QString& account) override;
  void store_rating(const QString& account, double elo, int qualifying_left, int xp) override;
  QString lobby_of(const QString& account) override;
  void push(const QString& account, const QString& type, const QJsonObject& payload) override;
  QString username_of(const QString& account) override;
  QString host_tournament_game(const QList<DevLobbyPlayer>& players, int delay_sec, const Dict& tag) override;
  bool watch_tournament_game(quint64 peer, const QString& room_id, const Dict& view) override;
  QString content_version() const override { return _content_version; }
  QJsonObject match_of(const QString& account) override;
  void start_workers();
  void stop_workers();
  // Sends a search to the worker gathering searchers of its kind, with the socket.
  void route_search(quint64 peer, const QJsonObject& payload, const QString& account);
  // Hands the peer's socket to worker k (from this thread or its worker) with a message for it there.
  void move_to(quint64 peer, int k, const QString& type, const QJsonObject& payload, const QString& account);
  void worker_socket_gone(quint64 peer);
  void worker_queue(int worker, int queue, int searches);
  void spectate_friend(quint64 peer, const QJsonObject& payload, const QString& account);
  void respond(quint64 id, const Request& req);
  void write_answer(quint64 id, const Answer& a);
  Answer route(const Request& req);
  Answer live_art(const QString& name) const;
  Answer create_tournament(const Request& req);
  Answer reg(const QJsonObject& in, const QString& address);
  Answer store_login(const QJsonObject& in, const QString& address);
  // Whether the address may create another account now; registered() counts one.
  bool may_register(const QString& address);
  void registered(const QString& address);
  Answer store_link(const QString& account, const QJsonObject& in);
  Answer me(const QString& account);
  Answer rename(const QString& account, const QJsonObject& in);
  Answer link_code(const QString& account);
  Answer claim(const QJsonObject& in, const QString& address);
  bool claims_locked(const QString& address, const QString& code_hash);
  void claim_failed(const QString& address, const QString& code_hash);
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

  DevServerOptions _options;
  QElapsedTimer _steady;
  QTcpServer* _tcp = nullptr;
  QTimer* _sweeper = nullptr;
  QString _connection;
  QJsonObject _faults;
  QString _live_art;
  QHash<QString, int> _fault_hits;
  QList<Held> _held;
  QStringList _log;
  // When each wrong link code came, keyed "address:<peer>" and "code:<hash>".
  QHash<QString, QList<qint64>> _claim_failures;
  QHash<QString, int> _renames;
  QHash<QString, QList<qint64>> _registrations;  // when each account an address created came, within the window

  DevConnections _limits;
  QHash<quint64, Conn> _conns;
  QHash<quint64, WsConn> _ws_conns;  // by the id of their connection
  quint64 _next_conn = 0;
  ConnectionStats _stats;
  int _ws_frames_sent = 0;
  QSet<QTcpSocket*> _moving;  // sockets on their way to a worker, moved once the event that sent them is over
  std::vector<quint64> _ws_written;  // WebSocket peers given frames since the last flush_ws_written()
  QJsonObject _ws_script;
  QJsonObject _look_seed;
  QString _content_version, _balance_label;
  DevLobbies _lobbies{*this};
  DevRooms _rooms{*this, *this};
  DevSocial _social{*this, [this] { return now_ms(); }};
  DevPlayerData _player_data{[] { return QDateTime::currentSecsSinceEpoch(); }};
  qint64 _unix_base_ms = 0;  // Unix time at the steady clock's zero: the tournaments' clock moves with it
  DevTournaments _tournaments{*this, [this] { return _unix_base_ms + now_ms(); }};
  DevUpdates _updates;
  DevProfiles _profiles{[] { return QDateTime::currentSecsSinceEpoch(); }};
  // On the tournaments' clock, so tests move both by hand.
  DevSeasons _seasons{[this] { return (_unix_base_ms + now_ms()) / 1000; }};
  qint64 _seasons_ticked_ms = -1;
  const MatchCatalogs* _catalogs = nullptr;
  const GameRules* _rules = nullptr;
  std::vector<DevWorker*> _workers;
  std::vector<QThread*> _threads;
  QHash<QString, int> _room_worker;  // rooms on the workers, for a seat that resumes
  // The accounts seated on the workers: their room and presence, for the friends list and a friend who watches.
  QHash<QString, QPair<QString, QJsonObject>> _worker_presence;
  // The worker each kind of search gathers on, and the searchers sent there since.
  struct Gathering {
    int worker = -1, sent = 0;
  };
  QHash<QString, Gathering> _gathering;
  int _last_worker = -1;  // where the last gathering went
  QHash<int, int> _searches_sent;  // searches sent to each worker so far
};

// The program's worker count unless told otherwise: the machine's cores, at most 8.
int dev_server_default_workers();

// Valid account names: 3 to 24 letters, digits, '_', '-' or inner blanks, the
// letters of one script (Han may go with Hiragana and Katakana, or with Hangul).
bool dev_server_name_valid(const QString& name);
// Whether the letters of the name come from more than one script.
bool dev_server_name_mixes_scripts(const QString& name);
// What two names that are the same for a reader share: compatibility forms
// and case folded the Unicode way ("Äx", "äx" and "ＡＸ"-like variants meet).
QString dev_server_name_key(const QString& name);
