/*
 * Serves the game's HTTP routes and its WebSocket from one port on the loopback address, backed by
 * an SQLite database. Bytes of a connection go from feed() into the request parser, then through
 * on_request(), respond() with its scripted faults, and route(), and come back out in
 * write_answer(), which closes the connection or readies it for another request. GET /ws turns a
 * connection into a WebSocket whose messages reach handle_ws(), and move_to() may hand its socket
 * to a worker thread. _conns and _ws_conns share one id per connection and have to be cleared
 * together. The maps and the database belong to this object's thread, so worker hooks post their
 * work here instead of touching them.
 */
#include "dev_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include "dev_client_reads.h"
#include "dev_option_file.h"
#include "dev_secrets.h"
#include "dev_worker.h"

namespace {

constexpr qsizetype MAX_SCRIPT_BYTES = 16 * 1024 * 1024;  // scripted frames may be large
constexpr int LINK_CODE_SECONDS = 600;
constexpr int RENAMES_ALLOWED = 5;
// registered() uses the same limit for the addresses it remembers.
constexpr int CLAIM_KEYS_KEPT = 4096;  // wrong codes remembered before stale ones are swept
const QString WS_ROUTE = QStringLiteral("GET /ws");
// A key inside the fault script that is not a route: set_faults() takes it out before the rest is
// kept as route faults.
const QString WS_SCRIPT_KEY = QStringLiteral("ws_script");

QByteArray detail(const QString& text) {
  return QJsonDocument(QJsonObject{{"detail", text}}).toJson(QJsonDocument::Compact);
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    // A scripted fault may carry a status outside this list, and the status line still needs a
    // phrase: 502 reads "Server Error", 418 reads "Status".
    default: return status >= 500 ? "Server Error" : "Status";
  }
}

// An empty body counts as an empty object, so requests without one pass. JSON that is valid but
// not an object, such as a list, sets ok to false and returns an empty object. ok must not be
// null.
QJsonObject parse_object(const QByteArray& body, bool* ok) {
  if (body.trimmed().isEmpty()) {
    *ok = true;
    return {};
  }
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  *ok = err.error == QJsonParseError::NoError && doc.isObject();
  return doc.object();
}

// keep_alive_sec > 0: the connection stays open that long for another request, up to max more.
QByteArray answer_bytes(int status, const QByteArray& body, qint64 keep_alive_sec = 0, int max = 0) {
  const QByteArray connection =
      keep_alive_sec > 0 ? "Connection: keep-alive\r\nKeep-Alive: timeout=" + QByteArray::number(keep_alive_sec) +
                               ", max=" + QByteArray::number(max)
                         : QByteArray("Connection: close");
  // On a kept connection the client finds the end of the answer by Content-Length, so it has to be
  // the size in bytes of the encoded body, not a count of characters.
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason_phrase(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
         connection + "\r\n\r\n" + body;
}

// The scripts a name's letters may come from together: Japanese writes Han
// with its two kana, Korean Han with Hangul; any other pair is two scripts.
bool scripts_go_together(QChar::Script a, QChar::Script b) {
  // Tries both orders, so the caller need not care which script came first in the name.
  const auto pair = [&](QChar::Script x, QChar::Script y) { return (a == x && b == y) || (a == y && b == x); };
  return a == b || pair(QChar::Script_Han, QChar::Script_Hiragana) || pair(QChar::Script_Han, QChar::Script_Katakana) ||
         pair(QChar::Script_Hiragana, QChar::Script_Katakana) || pair(QChar::Script_Han, QChar::Script_Hangul);
}

// The SQLite file holds token and code hashes: only its owner reads it. A new
// file is created 0600 before SQLite opens it (its journals take its mode).
bool keep_private(const QString& path, QString* error) {
  if (!QFile::exists(path)) {
    QFile f(path);
    // NewOnly makes the open fail if the file has appeared since the check above, so a file made
    // by someone else is not taken for the one created here with narrow permissions.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      if (error) *error = QStringLiteral("cannot create the database %1: %2").arg(path, f.errorString());
      return false;
    }
  }
  // Runs for existing files too, so a database that was readable by others is narrowed at the next
  // start.
  if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    if (error) *error = QStringLiteral("cannot make the database %1 private").arg(path);
    return false;
  }
  return true;
}

}  // namespace

// idealThreadCount() may report less than one when the number of cores is unknown; the lower bound
// still gives one worker, and the upper one stops at eight.
int dev_server_default_workers() { return qBound(1, QThread::idealThreadCount(), 8); }

// Compares each new script with all those met before, not just with the last one: Hiragana and
// Hangul both go with Han but not with each other, so Han, Hiragana, Hangul is refused at the
// third. A Latin name with one Cyrillic letter is refused as well, while "player_1" counts as
// Latin alone, since digits and the underscore are Common.
bool dev_server_name_mixes_scripts(const QString& name) {
  QList<QChar::Script> scripts;
  // Compatibility forms such as full-width letters turn into their plain letters first, and UCS-4
  // lets a character outside the basic plane be looked up whole instead of as two surrogates.
  const QList<uint> points = name.normalized(QString::NormalizationForm_KC).toUcs4();
  for (uint cp : points) {
    const QChar::Script s = QChar::script(cp);
    if (s == QChar::Script_Common || s == QChar::Script_Inherited || s == QChar::Script_Unknown) continue;
    for (QChar::Script other : scripts)
      if (!scripts_go_together(s, other)) return true;
    if (!scripts.contains(s)) scripts.append(s);
  }
  return false;
}

bool dev_server_name_valid(const QString& name) {
  // size() counts UTF-16 units. A blank at either end makes the name differ from its trimmed form,
  // so callers trim before they ask.
  if (name.size() < 3 || name.size() > 24 || name != name.trimmed()) return false;
  // Goes by UTF-16 units, and a surrogate half is neither letter nor number, so names with
  // characters outside the basic plane are refused.
  for (QChar c : name)
    if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u' ') return false;
  return !dev_server_name_mixes_scripts(name);
}

// The form in which two names are compared for being the same; simplified() also trims and turns
// runs of blanks into one. The keys are stored with the accounts, and add_name_keys() fills in
// just the missing ones, so after a change to this folding the stored keys would no longer match
// new ones until they are computed again.
QString dev_server_name_key(const QString& name) {
  // NFKC, the case fold, then NFKC again, as folding can undo a composition.
  // Qt folds one character to one, so upper-casing first brings in the
  // mappings to several ("ß" to "SS"): "Straße" and "STRASSE" meet.
  return name.normalized(QString::NormalizationForm_KC)
      .toUpper()
      .toCaseFolded()
      .normalized(QString::NormalizationForm_KC)
      .simplified();
}

namespace {

// The 422 detail for a name the server does not take, "" for a good one.
QString name_refusal(const QString& name) {
  if (dev_server_name_valid(name)) return {};
  // The script check comes first, so a name that is both mixed and otherwise invalid is reported
  // as mixed_scripts.
  return dev_server_name_mixes_scripts(name) ? QStringLiteral("mixed_scripts") : QStringLiteral("invalid_username");
}

}  // namespace

DevServer::DevServer(QObject* parent) : DevServer(DevServerOptions{}, parent) {}

// Joins the parts to each other: the lobbies hear when a room ends, and the profiles and
// tournaments receive finished matches and a way to rebuild replays. Nothing touches the database
// or the network until start().
DevServer::DevServer(DevServerOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _limits(_options.connections_per_address, _options.connections) {
  // Has to come before the first now_ms(), which reads this timer when no clock was given; the
  // time base further down already does so.
  _steady.start();
  _lobbies.set_caps(_options.lobbies_per_account, _options.guest_lobbies_per_address, _options.lobbies_per_address);
  _lobbies.set_host_grace(_options.host_gone_ms, [this] { return now_ms(); });
  _rooms.set_on_finished([this](const QString& room_id) { _lobbies.room_ended(room_id); });
  // Finished matches reach the profiles, with their replays.
  _rooms.set_on_recorded([this](QJsonObject match, const DevMatchRecord& record) {
    // The three stamps are added here, as the match comes from the room without them. replay_of()
    // later compares content_version to decide whether the match can still be replayed.
    match["ended_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    match["content_version"] = _content_version;
    match["balance_label"] = _balance_label;
    QString error;
    if (!_profiles.add_match(match, {}, &error, record.to_bytes()))
      qWarning("devserver: the finished match was not stored: %s", qPrintable(error));
  });
  // A replay is rebuilt from its room's record when first asked for, by the content the match was played with.
  _profiles.set_replay_builder([this](const QJsonObject& match, const QByteArray& record) { return replay_of(match, record); });
  _tournaments.set_replay_builder([this](const QJsonObject& match, const QByteArray& record) { return replay_of(match, record); });
  // The Unix time at which now_ms() was 0, so that base + now_ms() is the present. If the Unix
  // clock shows 1000000 ms and now_ms() is 400, the base is 999600. A value of zero or more in the
  // options is taken as it is.
  _unix_base_ms = _options.unix_base_ms >= 0 ? _options.unix_base_ms : QDateTime::currentMSecsSinceEpoch() - now_ms();
  _rooms.set_on_ended([this](const DevRooms::Ended& e) {
    // Rooms of other kinds end through the same callback; a tag without a tournament object is
    // theirs and is left alone.
    if (!dict::get(e.tag, "tournament").is_object()) return;
    QJsonObject match = e.match;
    match["ended_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    match["content_version"] = _content_version;
    match["balance_label"] = _balance_label;
    _tournaments.game_ended(e.tag, e.result.winner, e.id, e.record, match);
    _tournaments.persist();
  });
}

// Takes things down in the order of who calls whom: the workers first, since their hooks post to
// this object and may be waiting for an answer from it, then the sockets, the listener, and last
// the database connection.
DevServer::~DevServer() {
  stop_workers();
  _held.clear();
  // Sockets still waiting to go to a worker go with the server.
  for (QTcpSocket* s : std::as_const(_moving)) {
    // move_to() cleared the parent of these sockets, and no worker has adopted them yet, so nobody
    // else would delete them.
    s->abort();
    delete s;
  }
  _moving.clear();
  // The connections go before the server under them, without their handlers.
  const QList<quint64> ids = _conns.keys();
  for (quint64 id : ids) {
    const QPointer<QTcpSocket> s = _conns.value(id).socket;
    if (!s) continue;
    // abort() emits disconnected, which would run forget() on an object that is being destroyed,
    // so the handlers are cut off before it.
    s->disconnect(this);
    s->abort();
    delete s.data();
  }
  _conns.clear();
  _ws_conns.clear();
  if (_tcp) _tcp->close();
  // The handle lives in an inner block so that it is gone before removeDatabase(); Qt warns that a
  // connection is still in use while a handle to it exists.
  if (!_connection.isEmpty()) {
    { QSqlDatabase db = QSqlDatabase::database(_connection, false); db.close(); }
    QSqlDatabase::removeDatabase(_connection);
  }
}

// The time for timeouts and windows, in milliseconds since construction or from the given clock.
// It does not jump with the system's date, and it means nothing after a restart, so values kept in
// the database use Unix time instead.
qint64 DevServer::now_ms() const { return _options.clock ? _options.clock() : _steady.elapsed(); }

// The order matters: the tables before the parts that read them, the parts before the listener,
// and the listener before whatever needs the real port. An empty path gives a database in memory
// that is gone with the server. On failure it returns false at the step that failed and puts the
// reason in error.
bool DevServer::start(quint16 port, const QString& db_path, QString* error) {
  if (!db_path.isEmpty() && !keep_private(db_path, error)) return false;
  // Qt keeps database connections in one registry per process, by name; a fresh name lets several
  // servers run side by side without taking over each other's connection.
  _connection = QStringLiteral("devserver_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
  db.setDatabaseName(db_path.isEmpty() ? QStringLiteral(":memory:") : db_path);
  if (!db.open()) {
    if (error) *error = QStringLiteral("cannot open the database: ") + db.lastError().text();
    return false;
  }
  // IF NOT EXISTS lets the same list run on a new file and on one in use, but it does not alter a
  // table that is already there: a new column needs a step of its own, as in add_name_keys().
  // NOCASE folds just the ASCII letters; the name key covers the others.
  const char* schema[] = {
      "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
      " elo REAL NOT NULL DEFAULT 1000, br_mmr REAL NOT NULL DEFAULT 1000, solo_mmr REAL NOT NULL DEFAULT 1000,"
      " solo_games INTEGER NOT NULL DEFAULT 0, qualifying_left INTEGER NOT NULL DEFAULT 5,"
      " solo_qualifying_left INTEGER NOT NULL DEFAULT 5, xp INTEGER NOT NULL DEFAULT 0, last_seen INTEGER)",
      "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, account_id TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS identities (provider TEXT NOT NULL, ext_id TEXT NOT NULL,"
      " account_id TEXT NOT NULL, PRIMARY KEY (provider, ext_id))",
      "CREATE TABLE IF NOT EXISTS link_code_hashes (hash TEXT PRIMARY KEY, account_id TEXT NOT NULL,"
      " expires INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS looks (account_id TEXT PRIMARY KEY, avatar TEXT NOT NULL, frame TEXT NOT NULL)",
  };
  for (const char* sql : schema) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(sql))) {
      if (error) *error = QStringLiteral("cannot prepare the database: ") + q.lastError().text();
      return false;
    }
  }
  // Set before the init below, which may open the first season at once and works out its end from
  // this length.
  _seasons.set_length_sec(_options.season_length_sec);
  if (_rules) _seasons.set_calibration_games(_rules->rating_calibration_games());
  // add_name_keys() needs the accounts table from the schema above. _seasons.init() may close
  // overdue seasons straight away, and that reads both accounts and looks.
  if (!add_name_keys(error) || !drop_clear_link_codes(error) || !_social.init(_connection, error) ||
      !_player_data.init(_connection, error) || !_profiles.init(_connection, error) ||
      !_seasons.init(_connection, error) || !_tournaments.init(_connection, error))
    return false;
  // A profile's season keys come from the stored seasons and tournaments.
  _profiles.set_extras([this](const QString& account, const QString& username, QJsonObject& out) {
    // current() stays first: it closes a season that has run out, so the badges and the
    // calibration games read after it already include that season.
    out["season"] = _seasons.current();
    out["season_badges"] = _seasons.badges_of(account);
    out["calibration_left"] =
        _seasons.calibration_left(account, _profiles.ranked_games_since(username, _seasons.current_start()));
    out["tournaments"] = _tournaments.awards_of(account);
  });
  _tcp = new QTcpServer(this);
  // Qt stops taking connections when its pending list is full, 30 by default, so the list is
  // widened to the number of connections the server allows.
  _tcp->setMaxPendingConnections(qMax(30, _options.connections));
  _tcp->setListenBacklogSize(4096);  // a burst of clients waits in the kernel instead of retrying
  // Listens on the loopback address alone, so other machines cannot connect. With port 0 the
  // system picks a free one.
  if (!_tcp->listen(QHostAddress::LocalHost, port)) {
    if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(_tcp->errorString());
    return false;
  }
  connect(_tcp, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = _tcp->nextPendingConnection()) accept(s);
  });
  // base_url() contains the port, which is known once listen() has succeeded; with port 0 an
  // earlier call would give an address that leads nowhere.
  _social.set_base_url(base_url());
  _updates.set_base_url(base_url());
  start_workers();
  _sweeper = new QTimer(this);
  connect(_sweeper, &QTimer::timeout, this, &DevServer::sweep);
  // An interval of 0 would make the timer fire on every turn of the event loop, so it is at least
  // 1 ms.
  _sweeper->start(qMax(1, _options.sweep_interval_ms));
  return true;
}

bool DevServer::add_name_keys(QString* error) {
  // Files from before the name key get the column, and every name its key.
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery probe(db);
  // A failing SELECT is taken as the sign that the column is missing; on a table just made by
  // start() it is missing too, so new files get it the same way.
  if (!probe.exec("SELECT name_key FROM accounts LIMIT 1")) {
    QSqlQuery alter(db);
    if (!alter.exec("ALTER TABLE accounts ADD COLUMN name_key TEXT")) {
      if (error) *error = QStringLiteral("cannot prepare the database: ") + alter.lastError().text();
      return false;
    }
  }
  QSqlQuery missing(db);
  // The rows are read out in full before the updates begin, so no SELECT is still walking the
  // table while its rows change.
  QList<QPair<QString, QString>> rows;
  if (missing.exec("SELECT id, username FROM accounts WHERE name_key IS NULL"))
    while (missing.next()) rows.append({missing.value(0).toString(), missing.value(1).toString()});
  for (const auto& [id, name] : rows) {
    QSqlQuery set(db);
    set.prepare("UPDATE accounts SET name_key = ? WHERE id = ?");
    set.addBindValue(dev_server_name_key(name));
    set.addBindValue(id);
    set.exec();
  }
  QSqlQuery index(db);
  // A plain index and not a unique one: names that fold to the same key may already stand in an
  // older file, and a unique index could not be built over them. username_free() checks the key
  // before a name is given out.
  index.exec("CREATE INDEX IF NOT EXISTS accounts_name_key ON accounts (name_key)");
  return true;
}

bool DevServer::drop_clear_link_codes(QString* error) {
  // Earlier files kept live link codes in clear. They live ten minutes, so they
  // simply go, and the file is rewritten so no freed page keeps them.
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery old(db);
  if (!old.exec("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'link_codes'") || !old.next()) return true;
  // SQLite refuses DROP TABLE and VACUUM while a SELECT is still active on the same connection, so
  // the probe is reset first.
  old.finish();
  QSqlQuery drop(db), vacuum(db);
  // VACUUM cannot run inside a transaction, so the two statements run by themselves. If the first
  // fails, the second is not tried.
  if (!drop.exec("DROP TABLE link_codes") || !vacuum.exec("VACUUM")) {
    if (error) *error = QStringLiteral("cannot drop the old link codes: ") + db.lastError().text();
    return false;
  }
  return true;
}

// 0 until the server listens; set_updates() uses that to tell whether the address is known yet.
quint16 DevServer::port() const { return _tcp ? _tcp->serverPort() : 0; }

QString DevServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QString DevServer::ws_url() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(port()); }

// Takes an object that maps "METHOD path" to a fault, checks it in full and then replaces the
// former faults. A refused script leaves the faults and the socket script as they were.
bool DevServer::set_faults(const QJsonObject& faults, QString* error) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    // The WebSocket route alone may have a list of faults, which next_ws_fault() walks in order. A
    // list under another route becomes one entry that is not an object and is refused.
    QJsonArray entries = it.value().isArray() && it.key() == WS_ROUTE ? it.value().toArray() : QJsonArray{it.value()};
    for (const QJsonValue& entry : entries) {
      if (entry.isObject()) continue;
      if (error) *error = QStringLiteral("fault '%1' is not an object").arg(it.key());
      return false;
    }
  }
  QJsonObject route_faults = faults;
  // A script without this key sets an empty socket script, so the former one does not outlive the
  // faults it came with.
  const QJsonObject script = route_faults.take(WS_SCRIPT_KEY).toObject();
  if (!set_ws_script(script, error)) return false;
  _faults = route_faults;
  // The counts belong to the faults just replaced; kept, they would use up the "times" of the new
  // ones.
  _fault_hits.clear();
  return true;
}

bool DevServer::load_faults(const QString& path, QString* error) {
  QByteArray bytes;
  if (!read_option_file(path, MAX_SCRIPT_BYTES, QStringLiteral("fault script"), &bytes, error)) return false;
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) *error = QStringLiteral("the fault script %1 is not a JSON object").arg(path);
    return false;
  }
  return set_faults(doc.object(), error);
}

void DevServer::release_held() {
  QList<Held> held;
  // The list is emptied before the answers go out: write_answer() may go on to a pipelined
  // request, which a fault may hold again, and that appends to _held while this loop runs.
  held.swap(_held);
  for (const Held& h : held) write_answer(h.conn, h.answer);
}

// Keeps the newest lines up to log_lines, and at least one even when the option is 0 or negative.
void DevServer::note(const QString& line) {
  _log.append(line);
  while (_log.size() > qMax(1, _options.log_lines)) _log.removeFirst();
  Q_EMIT request_seen(line);
}

// ---- Connections ----

DevServer::ConnectionStats DevServer::connection_stats() const {
  // The counters grow as things happen, while open is read from _conns, so it includes connections
  // whose socket now lives on a worker.
  ConnectionStats out = _stats;
  out.open = static_cast<int>(_conns.size());
  return out;
}

int DevServer::half_open_count() const {
  int n = 0;
  for (const Conn& c : _conns) n += c.phase == Conn::Phase::HalfOpen ? 1 : 0;
  return n;
}

// Gives the connection an id and asks the limits for a place. The id, not the socket, is what the
// rest of the server holds on to, as a socket can move to a worker or go while an answer is still
// due.
void DevServer::accept(QTcpSocket* socket) {
  const quint64 id = ++_next_conn;
  const QString address = socket->peerAddress().toString();
  _stats.accepted += 1;
  const DevConnections::Admission admission = _limits.admit(id, address);
  // Admission may name waiting connections that have to make room; they go before the new one is
  // entered.
  for (quint64 gone : admission.dropped) drop(gone);
  if (!admission.admitted) {
    // No waiting connection could make room: this one is turned away at once.
    _stats.refused += 1;
    socket->write(answer_bytes(503, detail("too_many_connections")));
    // abort() throws away what is still in the write buffer, so the 503 is pushed to the system
    // first.
    socket->flush();
    socket->abort();
    socket->deleteLater();
    return;
  }
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // small frames go out at once
  Conn c;
  c.socket = socket;
  c.address = address;
  // The first request's time runs from here and not from its first byte, so a client that connects
  // and sends nothing is timed out as well.
  c.opened_ms = c.last_byte_ms = now_ms();
  _conns.insert(id, c);
  // The handlers carry the id and not the socket: a signal that arrives after the connection was
  // erased finds nothing and returns.
  connect(socket, &QTcpSocket::readyRead, this, [this, id] { on_ready_read(id); });
  connect(socket, &QTcpSocket::disconnected, this, [this, id] { forget(id); });
}

// The one way out for a connection whose socket is on this thread. A second call for the same id
// does nothing, so drop() and the disconnected signal can both lead here.
void DevServer::forget(quint64 id) {
  const auto it = _conns.find(id);
  if (it == _conns.end()) return;
  // Copied out because the erase on the next line ends the iterator.
  const QPointer<QTcpSocket> socket = it->socket;
  _conns.erase(it);
  _limits.remove(id);
  // The lobbies and rooms know a peer by the same id, and just for WebSockets, so a plain HTTP
  // connection tells them nothing.
  if (_ws_conns.remove(id) > 0) {
    _lobbies.peer_gone(id);
    _rooms.peer_gone(id, now_ms());
  }
  if (socket) {
    socket->disconnect(this);
    // Often runs inside a signal of this very socket, so the deletion waits for the event loop.
    socket->deleteLater();
  }
}

void DevServer::drop(quint64 id) {
  const QPointer<QTcpSocket> socket = _conns.value(id).socket;
  if (!_conns.contains(id)) return;
  _stats.dropped += 1;
  // forget() first, abort() after: the socket's signals are cut by then, so the abort does not
  // come back here. Its deletion is deferred, so the pointer still holds.
  forget(id);
  if (socket) socket->abort();
}

// The server's heartbeat, run by the timer. It ends connections that have taken too long, then
// lets lobbies, rooms, tournaments and seasons move on. Connections in the Answering, HalfOpen and
// Socket phases have no time limit here.
void DevServer::sweep() {
  _stats.sweeps += 1;
  const qint64 now = now_ms();
  // The ids are gathered first and acted on after the walk, since answering or dropping can erase
  // entries of _conns and end the iterator.
  QList<quint64> late, stale, quiet;
  for (auto it = _conns.begin(); it != _conns.end(); ++it) {
    const Conn& c = it.value();
    if (c.phase == Conn::Phase::Reading && c.between) {
      // An answer still going out is not idle: it is given the answer's time, then dropped.
      if (c.socket && c.socket->bytesToWrite() > 0) {
        if (now - c.answered_ms >= _options.answer_timeout_ms) stale.append(it.key());
      } else if (now - c.last_byte_ms >= _options.keep_alive_ms) {
        quiet.append(it.key());
      }
    } else if (c.phase == Conn::Phase::Reading &&
               (now - c.last_byte_ms >= _options.idle_timeout_ms || now - c.opened_ms >= _options.request_timeout_ms)) {
      // Two limits apply: one since the last byte and one since the request began, so a client
      // that sends a byte now and then still runs out of time.
      late.append(it.key());
    }
    // Closing waits for the client to take the answer; one that does not read it is cut off here
    // after answer_timeout_ms.
    if (c.phase == Conn::Phase::Closing && now - c.answered_ms >= _options.answer_timeout_ms) stale.append(it.key());
  }
  for (quint64 id : late) {
    _stats.timed_out += 1;
    write_answer(id, {408, detail("request_timeout")});
  }
  for (quint64 id : quiet) {
    // Between requests the server may close at any time (the client sends its next on a new connection).
    Conn& c = _conns[id];
    _stats.closed_idle += 1;
    // Goes through the Closing phase like an answered request, with its time starting now, so a
    // peer that does not finish the close is dropped by a later sweep.
    c.phase = Conn::Phase::Closing;
    c.answered_ms = now;
    _limits.set_waiting(id, true);
    if (c.socket) c.socket->disconnectFromHost();
  }
  for (quint64 id : stale) drop(id);
  _lobbies.tick();
  _rooms.tick(now);
  _tournaments.tick();
  // The ticks above may have sent frames; they are pushed out together instead of waiting for the
  // event loop.
  flush_ws_written();
  // Season ends are rare: a look every few seconds is enough.
  if (_seasons_ticked_ms < 0 || now - _seasons_ticked_ms >= 5'000) {
    _seasons_ticked_ms = now;
    _seasons.tick();
  }
}

void DevServer::on_ready_read(quint64 id) {
  const auto it = _conns.find(id);
  if (it == _conns.end() || !it->socket) return;
  const QByteArray bytes = it->socket->readAll();
  _stats.bytes_in += bytes.size();
  feed(id, bytes);
}

// Takes bytes by the phase the connection is in. They come from the socket, or from write_answer()
// when a client sent its next request before the last was answered.
void DevServer::feed(quint64 id, const QByteArray& bytes) {
  const auto it = _conns.find(id);
  if (it == _conns.end() || !it->socket) return;
  switch (it->phase) {
    case Conn::Phase::Reading: break;
    case Conn::Phase::Socket: return on_ws_bytes(id, bytes);
    case Conn::Phase::Answering:
      // A pipelined request waits until the one before is answered (answers keep their order).
      if (it->pending.size() + bytes.size() > DevHttpRequest::MAX_HEAD_BYTES + DevHttpRequest::MAX_REPLAY_BODY_BYTES)
        return drop(id);
      it->pending += bytes;
      return;
    default: return;  // past its last request: what still comes is read and dropped
  }
  if (bytes.isEmpty()) return;
  const qint64 now = now_ms();
  if (it->between) {
    // The first byte after an answer ends the idle time: from now on the request limits count, not
    // keep_alive_ms.
    it->between = false;
    it->opened_ms = now;  // the next request's time runs from its first byte
  }
  it->last_byte_ms = now;
  switch (it->request.feed(bytes)) {
    case DevHttpRequest::State::NeedMore: return;
    // The phase is still Reading, so write_answer() closes the connection after the error; what
    // follows a malformed request could not be told apart from its remains.
    case DevHttpRequest::State::Bad:
      return write_answer(id, {it->request.error_status, detail(it->request.error_detail)});
    case DevHttpRequest::State::Done: return on_request(id);
  }
}

void DevServer::on_request(quint64 id) {
  Conn& c = _conns[id];
  const DevHttpRequest& in = c.request;
  // A GET /ws without the upgrade header goes on as a plain request.
  if (in.method == "GET" && in.path == "/ws" && in.upgrade_websocket) return upgrade(id);
  c.phase = Conn::Phase::Answering;
  // While its request is being handled a connection is not counted as waiting, so admission does
  // not drop it to make room for a newcomer.
  _limits.set_waiting(id, false);
  respond(id, {in.method, in.path, in.bearer, c.address, in.body(), in.query});
}

// Looks up the fault scripted for this method and path and lets it replace, delay, hold or cut the
// answer; without one, route() answers at once.
void DevServer::respond(quint64 id, const Request& req) {
  const QString key = req.method + u' ' + req.path;
  note(key + (req.bearer.isEmpty() ? QString() : QStringLiteral(" bearer")));

  QJsonObject fault = _faults.value(key).toObject();
  // "times" limits how often a fault strikes: with 2, the first and second request get it and the
  // third is served as usual. Without the key it strikes every time.
  if (!fault.isEmpty() && fault.contains("times")) {
    if (_fault_hits[key] >= fault.value("times").toInt()) fault = {};
  }
  if (!fault.isEmpty()) _fault_hits[key] += 1;
  if (fault.value("close").toBool()) {
    // The pointer is fetched before forget() erases the entry, and the abort then ends the
    // connection without a byte of answer.
    const QPointer<QTcpSocket> s = _conns.value(id).socket;
    forget(id);
    if (s) s->abort();
    return;
  }
  Answer a;
  // A scripted status takes the place of the handler: route() does not run, so the request changes
  // nothing on the server.
  if (fault.contains("status")) {
    a.status = fault.value("status").toInt(500);
    const QJsonValue b = fault.value("body");
    // A string goes out as it stands, which lets a script send a body that is not JSON; an object
    // is written as compact JSON.
    a.body = b.isObject() ? QJsonDocument(b.toObject()).toJson(QJsonDocument::Compact) : b.toString().toUtf8();
  } else {
    a = route(req);  // applied now, answered later when delayed or held
  }
  // The answer waits for release_held(). The connection stays in the Answering phase, which
  // sweep() does not time out, and pipelined bytes gather in pending.
  if (fault.value("hold").toBool()) {
    _held.append({id, a});
    return;
  }
  const int delay = fault.value("delay_ms").toInt(0);
  // If the client has gone by the time the timer fires, write_answer() finds no entry for the id
  // and returns.
  if (delay > 0) {
    QTimer::singleShot(delay, this, [this, id, a] { write_answer(id, a); });
    return;
  }
  write_answer(id, a);
}

// Sends an answer and decides what becomes of the connection: closed after this one, or reset for
// the next request. It does nothing if the connection or its socket has gone.
void DevServer::write_answer(quint64 id, const Answer& a) {
  const auto it = _conns.find(id);
  if (it == _conns.end() || !it->socket) return;
  // Only a request answered in turn keeps its connection: a refused, late or
  // malformed one ends it, as does the last request the connection may carry.
  it->served += 1;
  // served already includes this answer. With requests_per_connection at 3, the second answer sees
  // 2 < 3 and stays open with max=1, and the third sees 3 < 3 fail and closes.
  const bool keep = it->phase == Conn::Phase::Answering && it->request.keep_alive && _options.keep_alive_ms > 0 &&
                    it->served < _options.requests_per_connection;
  if (!keep) {
    it->phase = Conn::Phase::Closing;
    it->answered_ms = now_ms();
    it->pending.clear();
    _limits.set_waiting(id, true);  // an answer the client leaves unread may go to make room
    it->socket->write(answer_bytes(a.status, a.body));
    // Closes after the bytes written above have gone out, unlike abort(), which would discard
    // them.
    it->socket->disconnectFromHost();
    return;
  }
  _stats.kept_alive += 1;
  // Milliseconds become whole seconds, 1500 giving 1, with at least 1: a 0 would make
  // answer_bytes() announce a closed connection while this one stays open.
  it->socket->write(answer_bytes(a.status, a.body, qMax<qint64>(1, _options.keep_alive_ms / 1000),
                                 _options.requests_per_connection - it->served));
  // The parser's rest came in before the bytes in pending, so it goes first. Both are taken before
  // the parser is replaced, which would lose the rest.
  const QByteArray next = it->request.rest() + it->pending;
  it->pending.clear();
  it->request = DevHttpRequest();
  it->phase = Conn::Phase::Reading;
  it->between = true;
  it->last_byte_ms = it->answered_ms = now_ms();
  // The last step on purpose: feed() may answer the next request within this call and even erase
  // the connection, so "it" must not be used after it.
  if (!next.isEmpty()) feed(id, next);
}

DevServer::Answer DevServer::create_tournament(const Request& req) {
  // The admin token compares in constant time: its length is all a wrong guess learns.
  const QByteArray given = req.bearer.toUtf8(), wanted = _options.admin_token.toUtf8();
  // Without a configured token the route behaves as if it did not exist, so an empty bearer cannot
  // match an empty token.
  if (wanted.isEmpty()) return {404, detail("not_found")};
  int diff = given.size() == wanted.size() ? 0 : 1;
  for (qsizetype i = 0; i < wanted.size(); ++i) diff |= wanted[i] ^ (i < given.size() ? given[i] : 0);
  if (given.isEmpty() || diff != 0) return {403, detail("forbidden")};
  bool ok = false;
  const QJsonObject seed = parse_object(req.body, &ok);
  // parse_object() accepts an empty body, so an empty seed has to be refused separately.
  if (!ok || seed.isEmpty()) return {400, detail("bad_json")};
  QString error;
  if (!_tournaments.add(seed, &error)) {
    const QJsonObject out{{"detail", "invalid_tournament"}, {"message", error}};
    return {422, QJsonDocument(out).toJson(QJsonDocument::Compact)};
  }
  // Answers with the record as the tournaments now hold it, looked up by the seed's id, and not
  // with the seed that was sent.
  return {201, QJsonDocument(_tournaments.record(seed.value("id").toString())).toJson(QJsonDocument::Compact)};
}

DevServer::Answer DevServer::live_art(const QString& name) const {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  // The pattern lets no slash through, so a name stays inside the one folder. "." and ".." do
  // match it and are refused by name.
  if (!plain.match(name).hasMatch() || name == "." || name == "..") return {404, detail("not_found")};
  QFile f(_live_art + u'/' + name);
  if (!f.open(QIODevice::ReadOnly)) return {404, detail("not_found")};
  return {200, f.readAll()};
}

bool DevServer::set_updates(const DevUpdateSetup& setup, QString* error) {
  if (!_updates.load(setup, error)) return false;
  // Can be called before or after start(): before it the port is 0, and start() sets the address
  // once it is known.
  if (port() > 0) _updates.set_base_url(base_url());
  return true;
}

// Asks each part in turn whether the route is its own; the first that says yes answers. Account
// routes come last, and they alone have their body parsed here. Everything runs on this thread, so
// a handler need not expect another request halfway through.
DevServer::Answer DevServer::route(const Request& req) {
  static const QString LIVE = QStringLiteral("/cards_live/");
  // Looks for the last occurrence, so a prefix before it does not matter: "/x/cards_live/a.png"
  // asks for "a.png".
  const qsizetype live_at = req.path.lastIndexOf(LIVE);
  if (req.method == "GET" && !_live_art.isEmpty() && live_at >= 0) return live_art(req.path.mid(live_at + LIVE.size()));
  if (DevUpdates::handles(req.method, req.path)) {
    const auto [status, body] = _updates.route(req.path);
    return {status, body};
  }
  // Stands before the tournament routes because it is opened by the admin token, while theirs get
  // the account of a player's token.
  if (req.method == "POST" && req.path == "/tournaments") return create_tournament(req);
  if (DevTournaments::handles(req.method, req.path)) {
    // An unknown token gives an empty account, the same as no token at all; route() gets to decide
    // what that means for the path.
    const QString account = req.bearer.isEmpty() ? QString() : account_of_token(req.bearer);
    const DevReply r = _tournaments.route({req.method, req.path, req.query, account, req.body});
    _tournaments.persist();
    return {r.status, r.body};
  }
  if (DevSeasons::handles(req.method, req.path)) {
    // The season pages are the same for everyone, so the bearer is not looked up and an empty
    // account goes along.
    const DevReply r = _seasons.route({req.method, req.path, req.query, QString(), req.body});
    return {r.status, r.body};
  }
  if (DevSocial::handles(req.method, req.path)) {
    const QString account = req.bearer.isEmpty() ? QString() : account_of_token(req.bearer);
    const DevReply r = _social.route({req.method, req.path, req.query, account, req.body});
    return {r.status, r.body};
  }
  if (DevProfiles::handles(req.method, req.path)) {
    const QString account = req.bearer.isEmpty() ? QString() : account_of_token(req.bearer);
    const DevReply r = _profiles.route({req.method, req.path, req.query, account, req.body});
    return {r.status, r.body};
  }
  if (DevPlayerData::handles(req.method, req.path)) {
    const QString account = req.bearer.isEmpty() ? QString() : account_of_token(req.bearer);
    const DevReply r = _player_data.route({req.method, req.path, req.query, account, req.body});
    return {r.status, r.body};
  }
  // The parts above receive the raw bytes; for the routes below a body that is not an object ends
  // here with 400, even when the path is unknown.
  bool ok = false;
  const QJsonObject in = parse_object(req.body, &ok);
  if (!ok) return {400, detail("bad_json")};
  const QString key = req.method + u' ' + req.path;
  if (key == "POST /register") return reg(in, req.address);
  if (key == "POST /account/store/login") return store_login(in, req.address);
  if (key == "POST /account/claim") return claim(in, req.address);
  // Listing the routes before the token check keeps the answers apart: an unknown path gives 404
  // with or without a token, a known one without a valid token gives 401.
  const bool authed_route = key == "GET /me" || key == "PATCH /me" || key == "POST /account/store/link" ||
                            key == "POST /account/link_code" || key == "POST /presence" ||
                            key == "GET /me/appearance" || key == "POST /me/appearance";
  if (!authed_route) return {404, detail("not_found")};
  const QString account = req.bearer.isEmpty() ? QString() : account_of_token(req.bearer);
  if (account.isEmpty()) return {401, detail("unauthorized")};
  if (key == "GET /me") return me(account);
  if (key == "PATCH /me") return rename(account, in);
  if (key == "POST /account/store/link") return store_link(account, in);
  if (key == "POST /account/link_code") return link_code(account);
  if (key == "GET /me/appearance") return appearance(account);
  if (key == "POST /me/appearance") return set_appearance(account, in);
  // Just POST /presence is left at this point: it marks the account as seen now, in Unix seconds.
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("UPDATE accounts SET last_seen = ? WHERE id = ?");
  q.addBindValue(QDateTime::currentSecsSinceEpoch());
  q.addBindValue(account);
  q.exec();
  return {200, "{}"};
}

// Compares by key and, through the column's NOCASE rule, by the name itself. "except" is the
// account being renamed, so a player may change the capitals of their own name.
bool DevServer::username_free(const QString& name, const QString& except) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT id FROM accounts WHERE name_key = ? OR username = ?");
  q.addBindValue(dev_server_name_key(name));
  q.addBindValue(name);
  // A failed query counts as taken, so a database error does not give a name away twice.
  if (!q.exec()) return false;
  while (q.next())
    if (q.value(0).toString() != except) return false;
  return true;
}

// Returns "" when the insert fails, for instance on the unique username, and callers report that
// as a taken name. The ratings and counters start from the defaults in the schema.
QString DevServer::create_account(const QString& username) {
  const QString id = QStringLiteral("p_") + dev_server_random_hex(8);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT INTO accounts (id, username, name_key) VALUES (?, ?, ?)");
  q.addBindValue(id);
  q.addBindValue(username);
  q.addBindValue(dev_server_name_key(username));
  return q.exec() ? id : QString();
}

// Returns 64 hex characters, or "" if the hash was not stored. It adds a row and replaces none, so
// an account signed in on several devices has a token for each.
QString DevServer::new_token(const QString& account) {
  const QString token = dev_server_random_hex(32);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT INTO tokens (hash, account_id) VALUES (?, ?)");  // only a hash: a copied database gives no usable tokens
  q.addBindValue(dev_server_secret_hash(token));
  q.addBindValue(account);
  return q.exec() ? token : QString();
}

QString DevServer::account_of_token(const QString& token) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT account_id FROM tokens WHERE hash = ?");
  // The token is hashed in the same way as when it was stored, and the lookup goes by that hash;
  // an unknown token gives "".
  q.addBindValue(dev_server_secret_hash(token));
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QJsonArray DevServer::stores_of(const QString& account) {
  QJsonArray out;
  QSqlQuery q(QSqlDatabase::database(_connection));
  // DISTINCT, as an account may have linked two identities of the same provider.
  q.prepare("SELECT DISTINCT provider FROM identities WHERE account_id = ? ORDER BY provider");
  q.addBindValue(account);
  if (q.exec())
    while (q.next()) out.append(q.value(0).toString());
  return out;
}

// Builds what the client gets to know about an account; an id that is not there gives an empty
// object.
QJsonObject DevServer::account_json(const QString& account) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT username, elo, br_mmr, solo_mmr, solo_games, qualifying_left, solo_qualifying_left, xp"
            " FROM accounts WHERE id = ?");
  q.addBindValue(account);
  if (!q.exec() || !q.next()) return {};
  // A level takes 1000 points: 2350 xp is level 3 with 350 into it, and 0 xp is level 1.
  const int xp = q.value(7).toInt();
  return QJsonObject{{"id", account},
                     {"username", q.value(0).toString()},
                     {"elo", q.value(1).toDouble()},
                     {"br_mmr", q.value(2).toDouble()},
                     {"solo_mmr", q.value(3).toDouble()},
                     {"solo_games", q.value(4).toInt()},
                     {"qualifying_left", q.value(5).toInt()},
                     {"solo_qualifying_left", q.value(6).toInt()},
                     {"account", QJsonObject{{"xp", xp}, {"level", 1 + xp / 1000}, {"into", xp % 1000}, {"need", 1000}}},
                     {"stores", stores_of(account)}};
}

// A sliding window: times older than registration_window_ms fall off the front, and the rest are
// compared with the limit. It records nothing itself; registered() does that once an account
// exists.
bool DevServer::may_register(const QString& address) {
  const qint64 since = now_ms() - _options.registration_window_ms;
  const auto it = _registrations.find(address);
  if (it == _registrations.end()) return _options.registrations_per_address > 0;
  while (!it->isEmpty() && it->first() <= since) it->removeFirst();
  if (it->isEmpty()) {
    // An address with nothing left in the window is forgotten, so the map does not keep it. The
    // fresh comparison still refuses when the limit is 0.
    _registrations.erase(it);
    return _options.registrations_per_address > 0;
  }
  return it->size() < _options.registrations_per_address;
}

void DevServer::registered(const QString& address) {
  // A full map is swept of addresses whose newest registration lies outside the window. last() is
  // the newest, as the times are appended in order.
  if (_registrations.size() >= CLAIM_KEYS_KEPT) {
    const qint64 since = now_ms() - _options.registration_window_ms;
    for (auto it = _registrations.begin(); it != _registrations.end();)
      it = it->isEmpty() || it->last() <= since ? _registrations.erase(it) : std::next(it);
  }
  _registrations[address].append(now_ms());
}

DevServer::Answer DevServer::reg(const QJsonObject& in, const QString& address) {
  // NFC makes a letter with a separate accent and its single-character form the same stored name,
  // and it comes before the length check, which counts units.
  const QString name = in.value("username").toString().trimmed().normalized(QString::NormalizationForm_C);
  if (const QString refusal = name_refusal(name); !refusal.isEmpty()) return {422, detail(refusal)};
  // One address creates so many accounts a window: enough for a family or a
  // test bench, not for filling the server's lobbies with throwaway hosts.
  if (!may_register(address)) return {429, detail("too_many_registrations")};
  // The cheap refusals come first and registered() comes last, so a name that is invalid or taken
  // does not use up the address's allowance.
  if (!username_free(name)) return {409, detail("username_taken")};
  const QString id = create_account(name);
  if (id.isEmpty()) return {409, detail("username_taken")};
  registered(address);
  QJsonObject out = account_json(id);
  out["token"] = new_token(id);
  return {200, QJsonDocument(out).toJson(QJsonDocument::Compact)};
}

namespace {
// "fake:<id>:<name>" is the only ticket this server checks. It stands for the
// fake identity and, since no real platform signs tickets here, for the web
// platforms' identities too; each provider keeps its own identities.
bool parse_fake_ticket(const QJsonObject& in, QString* provider_out, QString* ext_id, QString* name) {
  const QString provider = in.value("provider").toString();
  const QString ticket = in.value("ticket").toString();
  static const QStringList PROVIDERS{"fake", "yandex", "vk"};
  // The ticket is split at its colons: "fake:42:Ann:B" gives the id "42" and the name "Ann:B", as
  // the name takes everything from the third part on. "fake::Ann" has no id and is refused.
  if (!PROVIDERS.contains(provider) || !ticket.startsWith("fake:")) return false;
  *provider_out = provider;
  *ext_id = ticket.section(u':', 1, 1);
  *name = ticket.section(u':', 2);
  return !ext_id->isEmpty();
}
}  // namespace

QString DevServer::account_of_identity(const QString& provider, const QString& ext_id) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT account_id FROM identities WHERE provider = ? AND ext_id = ?");
  q.addBindValue(provider);
  q.addBindValue(ext_id);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void DevServer::link_identity(const QString& provider, const QString& ext_id, const QString& account) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  // The primary key gives an identity to one account at most, so both callers look for an owner
  // first.
  q.prepare("INSERT INTO identities (provider, ext_id, account_id) VALUES (?, ?, ?)");
  q.addBindValue(provider);
  q.addBindValue(ext_id);
  q.addBindValue(account);
  q.exec();
}

// Signs in with a store ticket. A known identity gets a new token for its account; an unknown one
// first gets an account of its own, with a name made up from the request.
DevServer::Answer DevServer::store_login(const QJsonObject& in, const QString& address) {
  QString provider, ext_id, ticket_name;
  if (!parse_fake_ticket(in, &provider, &ext_id, &ticket_name)) return {401, detail("bad_ticket")};
  QString id = account_of_identity(provider, ext_id);
  if (id.isEmpty()) {
    // A new identity is a new account, under the same limit as a registration.
    if (!may_register(address)) return {429, detail("too_many_registrations")};
    QString base = in.value("username").toString().trimmed();
    if (base.isEmpty()) base = ticket_name.trimmed();
    base = base.normalized(QString::NormalizationForm_C);
    // The name is a suggestion from outside, so one that breaks the rules becomes "player" instead
    // of failing the login.
    if (!dev_server_name_valid(base)) base = QStringLiteral("player");
    // 19 characters leave room for "_" and up to four digits, which comes to the 24 that
    // dev_server_name_valid() allows. The first try is the bare name, and a number is added if
    // that is taken.
    QString name = base.left(19);
    for (int n = 0; !username_free(name) && n < 50; ++n)
      name = base.left(19) + u'_' + QString::number(QRandomGenerator::system()->bounded(10000));
    id = create_account(name);
    if (id.isEmpty()) return {409, detail("username_taken")};
    registered(address);
    link_identity(provider, ext_id, id);
  }
  QJsonObject out = account_json(id);
  out["token"] = new_token(id);
  return {200, QJsonDocument(out).toJson(QJsonDocument::Compact)};
}

DevServer::Answer DevServer::store_link(const QString& account, const QJsonObject& in) {
  QString provider, ext_id, ticket_name;
  if (!parse_fake_ticket(in, &provider, &ext_id, &ticket_name)) return {401, detail("bad_ticket")};
  const QString owner = account_of_identity(provider, ext_id);
  // Linking an identity the account already owns succeeds without a change, so a client can repeat
  // the request; one that belongs to another account is not moved.
  if (!owner.isEmpty()) {
    if (owner != account) return {409, detail("identity_taken")};
  } else {
    link_identity(provider, ext_id, account);
  }
  return {200, QJsonDocument(QJsonObject{{"stores", stores_of(account)}}).toJson(QJsonDocument::Compact)};
}

DevServer::Answer DevServer::me(const QString& account) {
  return {200, QJsonDocument(account_json(account)).toJson(QJsonDocument::Compact)};
}

// The seed maps a username, or "*" for everyone else, to the looks it has unlocked. It is checked
// in full before it replaces the old one.
bool DevServer::set_look_seed(const QJsonObject& seed, QString* error) {
  for (auto it = seed.begin(); it != seed.end(); ++it) {
    const QJsonObject entry = it.value().toObject();
    bool ok = it.value().isObject();
    for (const char* list : {"avatars", "frames"}) {
      const QJsonValue v = entry.value(QLatin1String(list));
      // Either list may be missing; toArray() is then empty and the loop below has nothing to
      // check.
      ok = ok && (v.isUndefined() || v.isArray());
      for (const QJsonValue& id : v.toArray()) ok = ok && id.isString();
    }
    if (!ok) {
      if (error) *error = QStringLiteral("look seed of %1: want {\"avatars\": [ids], \"frames\": [ids]}").arg(it.key());
      return false;
    }
  }
  _look_seed = seed;
  return true;
}

bool DevServer::load_look_seed(const QString& path, QString* error) {
  QByteArray bytes;
  if (!read_option_file(path, MAX_SCRIPT_BYTES, QStringLiteral("look seed"), &bytes, error)) return false;
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) *error = QStringLiteral("the look seed %1 is not a JSON object").arg(path);
    return false;
  }
  return set_look_seed(doc.object(), error);
}

QJsonObject DevServer::unlocked_looks(const QString& account) {
  const QString username = account_json(account).value("username").toString();
  // An entry under the player's own name replaces the "*" entry and is not added to it. The name
  // is read afresh from the account, so a rename changes which entry applies.
  for (auto it = _look_seed.begin(); it != _look_seed.end(); ++it)
    if (it.key().compare(username, Qt::CaseInsensitive) == 0) return it.value().toObject();
  return _look_seed.value("*").toObject();
}

DevServer::Answer DevServer::appearance(const QString& account) {
  const QJsonObject unlocked = unlocked_looks(account);
  const QJsonArray avatars = unlocked.value("avatars").toArray(), frames = unlocked.value("frames").toArray();
  QString avatar, frame;
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT avatar, frame FROM looks WHERE account_id = ?");
  q.addBindValue(account);
  if (q.exec() && q.next()) {
    avatar = q.value(0).toString();
    frame = q.value(1).toString();
  }
  // A look no longer unlocked falls back to the default.
  if (!avatars.contains(avatar)) avatar.clear();
  if (!frames.contains(frame)) frame.clear();
  // The living-art items taken on the reward path belong to the account's cosmetics too.
  const QJsonObject out{{"avatar", avatar},
                        {"frame", frame},
                        {"avatars", avatars},
                        {"frames", frames},
                        {"items", QJsonArray::fromStringList(_player_data.granted_items(account))}};
  return {200, QJsonDocument(out).toJson(QJsonDocument::Compact)};
}

DevServer::Answer DevServer::set_appearance(const QString& account, const QJsonObject& in) {
  if (!in.value("avatar").isString() || !in.value("frame").isString()) return {422, detail("invalid_appearance")};
  // A selection the account may not wear is replaced by the default.
  const QJsonObject unlocked = unlocked_looks(account);
  QString avatar = in.value("avatar").toString(), frame = in.value("frame").toString();
  // (Empty, not null: the columns take no NULL.)
  if (!unlocked.value("avatars").toArray().contains(avatar)) avatar = QStringLiteral("");
  if (!unlocked.value("frames").toArray().contains(frame)) frame = QStringLiteral("");
  QSqlQuery q(QSqlDatabase::database(_connection));
  // One row per account, since account_id is the primary key: a new choice replaces the last one.
  q.prepare("INSERT OR REPLACE INTO looks (account_id, avatar, frame) VALUES (?, ?, ?)");
  q.addBindValue(account);
  q.addBindValue(avatar);
  q.addBindValue(frame);
  if (!q.exec()) return {500, detail("storage_failed")};
  // Answers through the same path as the GET, so the client sees what was really stored, including
  // a look replaced by the default.
  return appearance(account);
}

DevServer::Answer DevServer::rename(const QString& account, const QJsonObject& in) {
  // Counts the attempt before looking at the name, so refused ones count as well: five get through
  // to the checks and the sixth gets 429.
  if (++_renames[account] > RENAMES_ALLOWED) return {429, detail("too_many_attempts")};
  const QString name = in.value("username").toString().trimmed().normalized(QString::NormalizationForm_C);
  if (const QString refusal = name_refusal(name); !refusal.isEmpty()) return {422, detail(refusal)};
  // Passes the account itself as the exception, or a change from "ann" to "Ann" would collide with
  // its own row.
  if (!username_free(name, account)) return {409, detail("username_taken")};
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("UPDATE accounts SET username = ?, name_key = ? WHERE id = ?");
  q.addBindValue(name);
  q.addBindValue(dev_server_name_key(name));
  q.addBindValue(account);
  if (!q.exec()) return {409, detail("username_taken")};
  return me(account);
}

// Makes a code with which another device can claim this account. Eight characters out of 32 give
// 2^40 combinations, and claim() deletes the code when it is used.
DevServer::Answer DevServer::link_code(const QString& account) {
  const QString code = dev_server_code(8);
  QSqlQuery q(QSqlDatabase::database(_connection));
  // Only the code's hash is kept: a copied database claims no account.
  q.prepare("INSERT OR REPLACE INTO link_code_hashes (hash, account_id, expires) VALUES (?, ?, ?)");
  q.addBindValue(dev_server_secret_hash(code));
  q.addBindValue(account);
  // Unix time and not now_ms(), as the row may be read after a restart, when now_ms() has begun
  // again from 0.
  q.addBindValue(QDateTime::currentSecsSinceEpoch() + LINK_CODE_SECONDS);
  if (!q.exec()) return {500, detail("db_error")};
  return {200, QJsonDocument(QJsonObject{{"code", code}, {"expires_in", LINK_CODE_SECONDS}}).toJson(QJsonDocument::Compact)};
}

// True when the address or the code has reached claim_failures within the window. With a limit of
// 5, the fifth wrong code is still answered with 404 and the next one with 429.
bool DevServer::claims_locked(const QString& address, const QString& code_hash) {
  const qint64 since = now_ms() - _options.claim_window_ms;
  // Drops the times that have left the window and counts the rest. An entry left empty is removed,
  // so a lookup alone does not make the map grow.
  const auto recent = [&](const QString& key) {
    const auto it = _claim_failures.find(key);
    if (it == _claim_failures.end()) return 0;
    while (!it->isEmpty() && it->first() <= since) it->removeFirst();
    const int n = static_cast<int>(it->size());
    if (n == 0) _claim_failures.erase(it);
    return n;
  };
  return recent(QStringLiteral("address:") + address) >= _options.claim_failures ||
         recent(QStringLiteral("code:") + code_hash) >= _options.claim_failures;
}

void DevServer::claim_failed(const QString& address, const QString& code_hash) {
  const qint64 now = now_ms();
  if (_claim_failures.size() >= CLAIM_KEYS_KEPT) {
    // Many distinct wrong codes: the ones past the window go first, then the codes themselves (the address still counts).
    for (auto it = _claim_failures.begin(); it != _claim_failures.end();)
      it = it->isEmpty() || it->last() <= now - _options.claim_window_ms ? _claim_failures.erase(it) : std::next(it);
    if (_claim_failures.size() >= CLAIM_KEYS_KEPT)
      for (auto it = _claim_failures.begin(); it != _claim_failures.end();)
        it = it.key().startsWith(QStringLiteral("code:")) ? _claim_failures.erase(it) : std::next(it);
  }
  _claim_failures[QStringLiteral("address:") + address].append(now);
  _claim_failures[QStringLiteral("code:") + code_hash].append(now);
}

// Trades a link code for a new token of the account that made the code. The lock is checked before
// the code is looked up, so even a right code gets 429 while the address is locked.
DevServer::Answer DevServer::claim(const QJsonObject& in, const QString& address) {
  // Codes are shown in capitals; a code typed in small letters or with blanks is the same code.
  const QString code = in.value("code").toString().trimmed().toUpper();
  const QString hash = dev_server_secret_hash(code);
  // Wrong codes lock the address that sent them and the code tried, never everyone.
  if (claims_locked(address, hash)) return {429, detail("too_many_attempts")};
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT account_id FROM link_code_hashes WHERE hash = ? AND expires >= ?");
  q.addBindValue(hash);
  q.addBindValue(QDateTime::currentSecsSinceEpoch());
  // Unknown and expired codes get the same answer, and both count as failures.
  if (!q.exec() || !q.next()) {
    claim_failed(address, hash);
    return {404, detail("invalid_code")};
  }
  const QString id = q.value(0).toString();
  // The code works once: it is deleted before the token is made.
  QSqlQuery del(QSqlDatabase::database(_connection));
  del.prepare("DELETE FROM link_code_hashes WHERE hash = ?");
  del.addBindValue(hash);
  del.exec();
  QJsonObject out = account_json(id);
  out["token"] = new_token(id);
  return {200, QJsonDocument(out).toJson(QJsonDocument::Compact)};
}

int DevServer::account_count() const {
  QSqlQuery q(QSqlDatabase::database(_connection));
  return q.exec("SELECT COUNT(*) FROM accounts") && q.next() ? q.value(0).toInt() : 0;
}

QStringList DevServer::usernames() const {
  QStringList out;
  QSqlQuery q(QSqlDatabase::database(_connection));
  if (q.exec("SELECT username FROM accounts ORDER BY rowid"))
    while (q.next()) out.append(q.value(0).toString());
  return out;
}

// ---- The WebSocket at /ws ----

namespace {

// Messages that carry the client's content version; a mismatch refuses them.
const QStringList VERSIONED{"find_match",     "tournament_ready", "spectate_friend",
                            "spectate_tournament", "create_lobby",     "join_lobby"};

bool frames_valid(const QJsonValue& v) {
  if (!v.isArray()) return false;
  for (const QJsonValue& f : v.toArray())
    if (!f.isObject() && !f.isString()) return false;
  return true;
}

// A string frame goes out word for word, so a script can send text that is not valid JSON; an
// object is written out compactly.
QString frame_text(const QJsonValue& frame) {
  return frame.isString() ? frame.toString()
                          : QString::fromUtf8(QJsonDocument(frame.toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

// Checks "on_connect", a list of frames, and "answers", lists of frames by message type. Either
// may be missing, and a refused script leaves the current one in place.
bool DevServer::set_ws_script(const QJsonObject& script, QString* error) {
  bool ok = !script.contains("on_connect") || frames_valid(script.value("on_connect"));
  const QJsonValue answers = script.value("answers");
  if (script.contains("answers")) {
    ok = ok && answers.isObject();
    for (const QJsonValue& frames : answers.toObject()) ok = ok && frames_valid(frames);
  }
  if (!ok) {
    if (error) *error = QStringLiteral("the socket script wants lists of frames (objects or strings)");
    return false;
  }
  _ws_script = script;
  return true;
}

// An empty version switches the check in handle_ws() off. The workers receive both labels when
// start_workers() creates them, so the values have to be set before start() to reach them.
void DevServer::require_content_version(const QString& content_version, const QString& balance_label) {
  _content_version = content_version;
  _balance_label = balance_label;
}

// Gives the first fault in the list that is not used up, and counts it. With a refusal of "times"
// 2 followed by a half_open without "times", the first two connections are refused and the rest
// stay half open. An entry without "times" is not used up, so those after it are not reached.
QJsonObject DevServer::next_ws_fault() {
  const QJsonValue v = _faults.value(WS_ROUTE);
  const QJsonArray entries = v.isArray() ? v.toArray() : v.isObject() ? QJsonArray{v} : QJsonArray{};
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QJsonObject fault = entries[i].toObject();
    // Each entry counts under its place in the list, "GET /ws#0", "GET /ws#1", apart from the
    // plain route keys that respond() uses.
    const QString key = WS_ROUTE + u'#' + QString::number(i);
    if (fault.contains("times") && _fault_hits[key] >= fault.value("times").toInt()) continue;
    _fault_hits[key] += 1;
    return fault;
  }
  return {};
}

// Turns an HTTP connection into a WebSocket: first the scripted faults, then the handshake, the
// greeting, and finally bytes that came in early.
void DevServer::upgrade(quint64 id) {
  Conn& c = _conns[id];
  note(WS_ROUTE);
  const QJsonObject fault = next_ws_fault();
  // The phase is still Reading here, so write_answer() closes the connection after the 503; the
  // same goes for a bad handshake below.
  if (fault.value("refuse").toBool()) return write_answer(id, {503, detail("refused")});
  _limits.set_waiting(id, false);  // a connection a script keeps, or a WebSocket, is never dropped for room
  if (fault.value("half_open").toBool()) {
    // The connection stays up and everything sent on it is read and dropped.
    c.phase = Conn::Phase::HalfOpen;
    return;
  }
  const QByteArray accept_key = DevWsFramer::accept_key(c.request.ws_key);
  // 13 is the one version of the WebSocket protocol in RFC 6455.
  if (!c.request.connection_upgrade || c.request.ws_version != "13" || accept_key.isEmpty())
    return write_answer(id, {400, detail("bad_handshake")});
  c.phase = Conn::Phase::Socket;
  c.socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept_key + "\r\n\r\n");
  // Frames that came in the same segment as the handshake are read now, after the greeting.
  const QByteArray early = c.request.rest();
  WsConn w;
  w.tcp = c.socket;
  w.fault = fault;
  // Names this connection and not an account: a client that reconnects gets another id.
  w.player_id = QStringLiteral("c_") + dev_server_random_hex(6);
  // Entered before the greeting, because send_frame() looks the peer up here and drops frames for
  // one it does not find.
  _ws_conns.insert(id, w);
  send(id, "welcome", {{"player_id", w.player_id}});
  for (const QJsonValue& frame : _ws_script.value("on_connect").toArray()) send_frame(id, frame_text(frame));
  const auto it = _ws_conns.find(id);
  // A script with "close_after" 0 ends the connection right after the greeting, before a message
  // has come in.
  if (it != _ws_conns.end()) close_if_due(*it);
  if (!early.isEmpty()) on_ws_bytes(id, early);
}

void DevServer::on_ws_bytes(quint64 peer, const QByteArray& bytes) {
  auto it = _ws_conns.find(peer);
  if (it == _ws_conns.end() || it->ended) return;
  const QList<DevWsFramer::Event> events = it->framer.feed(bytes);
  for (const DevWsFramer::Event& e : events) {
    it = _ws_conns.find(peer);  // a handler may have closed it
    if (it == _ws_conns.end() || it->ended || !it->tcp) return;
    switch (e.kind) {
      case DevWsFramer::Event::Text: on_ws_message(peer, QString::fromUtf8(e.data)); break;
      case DevWsFramer::Event::Binary: break;  // the game speaks text only
      case DevWsFramer::Event::Ping: it->tcp->write(DevWsFramer::pong_frame(e.data)); break;
      // 1005 stands for a close frame without a code and may not be sent itself, so the reply
      // carries the normal code. Other codes are echoed.
      case DevWsFramer::Event::Close: end_ws(peer, e.code == 1005 ? DevWsFramer::CLOSE_NORMAL : e.code); break;
      case DevWsFramer::Event::Fail: end_ws(peer, e.code); break;
    }
  }
}

// Sends the close frame once: ended makes later calls return, and it also stops frames and
// incoming messages for the peer.
void DevServer::end_ws(quint64 peer, quint16 code) {
  const auto it = _ws_conns.find(peer);
  if (it == _ws_conns.end() || it->ended || !it->tcp) return;
  it->ended = true;
  it->tcp->write(DevWsFramer::close_frame(code));
  it->tcp->disconnectFromHost();  // the server ends the TCP stream once its close frame is out
}

// Handles one text message, whether it was read on this thread or passed back by a worker through
// its to_server hook. A script may answer it in place of the server.
void DevServer::on_ws_message(quint64 peer, const QString& text) {
  auto it = _ws_conns.find(peer);
  if (it == _ws_conns.end() || it->ended) return;
  // Counts before the text is parsed, so unreadable messages count towards "after" and
  // "close_after" too.
  it->inbound += 1;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  const QJsonObject msg = doc.object();
  const QString type = doc.isObject() ? msg.value("type").toString() : QString();
  const QJsonObject payload = msg.value("payload").toObject();
  QString line = QStringLiteral("WS ") + (type.isEmpty() ? QStringLiteral("?") : type);
  // The log notes that a token was there, not its value.
  if (!payload.value("token").toString().isEmpty()) line += QStringLiteral(" token");
  if (!payload.value("member_token").toString().isEmpty()) line += QStringLiteral(" member_token");
  note(line);

  // A muted connection's messages are still counted and logged, but neither the script nor the
  // server acts on them.
  if (!type.isEmpty() && !muted(*it)) {
    const QJsonObject answers = _ws_script.value("answers").toObject();
    // Scripted frames take the place of the real handler, so an empty list for a type makes the
    // server ignore it.
    if (answers.contains(type)) {
      for (const QJsonValue& frame : answers.value(type).toArray()) send_frame(peer, frame_text(frame));
    } else {
      handle_ws(peer, type, payload);
    }
  }
  flush_ws_written();
  it = _ws_conns.find(peer);  // a handler may have closed it
  if (it != _ws_conns.end()) close_if_due(*it);
}

void DevServer::close_if_due(WsConn& c) {
  const int close_after = c.fault.value("close_after").toInt(-1);
  // A missing "close_after" reads as -1 and means no limit. A connection that has moved to a
  // worker has no socket here, so it is passed over.
  if (close_after < 0 || c.inbound < close_after || !c.tcp) return;
  c.ended = true;
  c.tcp->disconnectFromHost();  // a plain end of the stream after what was sent: no close frame
}

// Sends a message to the part that handles its type. The version check comes before the token
// lookup, so a client with other content hears about the mismatch first.
void DevServer::handle_ws(quint64 peer, const QString& type, const QJsonObject& payload) {
  if (type == "ping") return send(peer, "pong", {});
  if (VERSIONED.contains(type) && !_content_version.isEmpty() &&
      payload.value("content_version").toString() != _content_version) {
    return send(peer, "error",
                {{"code", "version_mismatch"},
                 {"request", type},
                 {"message", QStringLiteral("the server plays content %1").arg(_content_version)},
                 {"balance_label", _balance_label},
                 {"server_content_version", _content_version}});
  }
  const QString token = payload.value("token").toString();
  const QString account = token.isEmpty() ? QString() : account_of_token(token);
  // A token that is sent but unknown ends the message here, while a message without one goes on as
  // a guest with an empty account.
  if (!token.isEmpty() && account.isEmpty()) return send(peer, "auth_failed", {});
  // Remembered on the connection, as push() and lobby_of() find a player's sockets by it. A later
  // message without a token leaves it in place.
  if (!account.isEmpty()) _ws_conns[peer].account = account;
  if (DevTournaments::handles_ws(type)) {
    _tournaments.handle_ws(peer, type, payload, account);
    return _tournaments.persist();
  }
  if (type == "spectate_friend") return spectate_friend(peer, payload, account);
  if (DevRooms::handles(type)) {
    // With workers running, searches are spread over them; without, they go to the rooms on this
    // thread further down.
    if (!_workers.empty() && type == "find_match") return route_search(peer, payload, account);
    // A match can be resumed just where its room lives, so the socket follows the room to its
    // worker. A room that is not on a worker falls through to the normal path.
    const QString resumed = type == "resume_match" ? payload.value("room_id").toString() : QString();
    if (!resumed.isEmpty() && _room_worker.contains(resumed))
      return move_to(peer, _room_worker.value(resumed), type, payload, account);
    DevWorker* owner = _ws_conns.value(peer).owner;
    if (owner) {
      // The worker's rooms belong to its thread, so the message is posted there and not handled by
      // a direct call.
      QMetaObject::invokeMethod(owner, [owner, peer, type, payload, account] { owner->handle(peer, type, payload, account); });
    } else {
      _rooms.handle(peer, type, payload, account, now_ms());
    }
    // leave_match is the one room message that goes on to the lobby check below.
    if (type != "leave_match") return;
  }
  if (DevLobbies::handles(type)) {
    const auto conn = _conns.constFind(peer);
    return _lobbies.handle(peer, type, payload, {account, conn == _conns.constEnd() ? QString() : conn->address});
  }
  send(peer, "error",
       {{"code", "unknown_type"},
        {"request", type},
        {"message", QStringLiteral("the development server does not handle %1").arg(type)}});
}

// Lets a player watch a friend's match. The refusals are tried in a fixed order, and the first
// that applies names the reason.
void DevServer::spectate_friend(quint64 peer, const QJsonObject& sent, const QString& account) {
  const QJsonObject payload = dev_read_client_message("spectate_friend", sent);
  auto refuse = [&](const QString& code) {
    send(peer, "error", {{"code", code}, {"request", "spectate_friend"}, {"message", QStringLiteral("refused: %1").arg(code)}});
  };
  const QString name = payload.value("username").toString();
  // A guest gets the same code as a player who is not a friend.
  if (account.isEmpty()) return refuse("not_friends");
  if (!_social.friends_with(account, name)) return refuse("not_friends");
  if (!_lobbies.code_of_peer(peer).isEmpty()) return refuse("in_lobby");
  const QString friend_account = _social.account_of_name(name);
  // A friend seated on a worker is watched there: the watcher's socket goes to that worker.
  const auto seated = _worker_presence.constFind(friend_account);
  // Presence and rooms arrive as separate posts from the workers, so the room has to be known as
  // open before the socket is sent there.
  if (!friend_account.isEmpty() && seated != _worker_presence.constEnd() && _room_worker.contains(seated->first)) {
    if (_rooms.seated(peer)) return refuse("in_match");
    return move_to(peer, _room_worker.value(seated->first), "spectate_friend", {{"account", friend_account}}, account);
  }
  // An empty result means that the watching has begun; anything else is the reason for the
  // refusal.
  const QString code = _rooms.watch_account(peer, friend_account);
  if (!code.isEmpty()) refuse(code);
}

// Asks the rooms on this thread first, then what the workers last reported. An account in neither
// gives an empty object.
QJsonObject DevServer::match_of(const QString& account) {
  const QJsonObject here = _rooms.presence_of(account);
  if (!here.isEmpty()) return here;
  const auto seated = _worker_presence.constFind(account);
  return seated == _worker_presence.constEnd() ? QJsonObject() : seated->second;
}

bool DevServer::muted(const WsConn& c) const {
  if (!c.fault.value("silence").toBool()) return false;
  // With "after" 2 the first two messages are still answered and the silence begins with the
  // third. Without it, the connection is silent from the start, greeting included.
  const int after = c.fault.value("after").toInt(0);
  return after <= 0 || c.inbound > after;
}

// The way out for text frames sent from this thread. The frame goes to the worker that has the
// socket, or straight into the socket if it is still here.
void DevServer::send_frame(quint64 peer, const QString& text) {
  const auto it = _ws_conns.constFind(peer);
  if (it == _ws_conns.constEnd()) return;
  if (it->owner) {
    DevWorker* owner = it->owner;
    QMetaObject::invokeMethod(owner, [owner, peer, text] { owner->deliver_local(peer, text); });
    _ws_frames_sent += 1;
    return;
  }
  if (!it->tcp || it->ended || muted(*it)) return;
  it->tcp->write(DevWsFramer::text_frame(text.toUtf8()));
  _ws_frames_sent += 1;
  // Skips a repeat of the last peer, so a run of frames to one client is noted once. A peer may
  // still appear twice, which costs little, as flush_ws_written() looks whether bytes are waiting.
  if (_ws_written.empty() || _ws_written.back() != peer) _ws_written.push_back(peer);
}

void DevServer::flush_ws_written() {
  std::vector<quint64> written;
  // Swapped out first, so that a frame sent while flushing lands in a fresh list and not in the
  // one being walked.
  written.swap(_ws_written);
  for (quint64 peer : written) {
    const auto it = _ws_conns.constFind(peer);
    if (it != _ws_conns.constEnd() && it->tcp && it->tcp->bytesToWrite() > 0) it->tcp->flush();
  }
}

void DevServer::send(quint64 peer, const QString& type, const QJsonObject& payload) {
  send_frame(peer, frame_text(QJsonObject{{"type", type}, {"payload", payload}}));
}

// ---- Match rooms

LobbyMatchHosting DevServer::host_lobby_match(const QList<DevLobbyPlayer>& players, const QList<quint64>& spectators,
                                              int delay_sec, const QString& mode, int seat_count) {
  // Three outcomes: hosted with a room id, not hosted with "lobby_limit" when the rooms refused
  // the match, and not hosted with an empty error when no content is loaded.
  LobbyMatchHosting out;
  if (!_rooms.has_content()) return out;
  out.room_id = _rooms.start_lobby_match(players, spectators, now_ms(), delay_sec, mode, seat_count);
  out.hosted = !out.room_id.isEmpty();
  if (!out.hosted) out.error = QStringLiteral("lobby_limit");
  return out;
}

// An unknown account comes back with found left unset. Workers call this through a hook that
// blocks until it returns, so it should stay short.
DevRatings::Account DevServer::rating_of(const QString& account) {
  Account a;
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT username, elo, qualifying_left, xp FROM accounts WHERE id = ?");
  q.addBindValue(account);
  if (!q.exec() || !q.next()) return a;
  a.found = true;
  a.name = q.value(0).toString();
  a.elo = q.value(1).toDouble();
  a.qualifying_left = q.value(2).toInt();
  a.xp = q.value(3).toInt();
  return a;
}

void DevServer::store_rating(const QString& account, double elo, int qualifying_left, int xp) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  // Writes the values as given and not as changes, so the caller has to have worked them out in
  // full.
  q.prepare("UPDATE accounts SET elo = ?, qualifying_left = ?, xp = ? WHERE id = ?");
  q.addBindValue(elo);
  q.addBindValue(qualifying_left);
  q.addBindValue(xp);
  q.addBindValue(account);
  q.exec();
}

// An account may have several connections, so one outside a lobby does not end the search.
QString DevServer::lobby_of(const QString& account) {
  for (auto it = _ws_conns.cbegin(); it != _ws_conns.cend(); ++it) {
    if (it->account != account) continue;
    const QString code = _lobbies.code_of_peer(it.key());
    if (!code.isEmpty()) return code;
  }
  return {};
}

QString DevServer::username_of(const QString& account) { return rating_of(account).name; }

QString DevServer::host_tournament_game(const QList<DevLobbyPlayer>& players, int delay_sec, const Dict& tag) {
  // An empty id says that no game was started.
  if (!_rooms.has_content()) return {};
  return _rooms.start_tagged_match(players, now_ms(), delay_sec, tag);
}

bool DevServer::watch_tournament_game(quint64 peer, const QString& room_id, const Dict& view) {
  return _rooms.watch(peer, room_id, view, now_ms());
}

void DevServer::push(const QString& account, const QString& type, const QJsonObject& payload) {
  // The ids are gathered before anything is sent, so that sending does not happen in the middle of
  // a walk over _ws_conns. Each open connection of the account gets the message.
  QList<quint64> peers;
  for (auto it = _ws_conns.cbegin(); it != _ws_conns.cend(); ++it)
    if (it->account == account && !it->ended) peers.append(it.key());
  for (quint64 peer : peers) send(peer, type, payload);
}

// ---- Workers

QByteArray DevServer::replay_of(const QJsonObject& match, const QByteArray& record) const {
  if (!_catalogs || !_rules) return {};
  const QString played = match.value("content_version").toString();
  // A replay plays the record again with the content loaded now, which would give another match
  // under different content, so a version that differs yields nothing. If either side has no
  // label, the replay is tried.
  if (!played.isEmpty() && !_content_version.isEmpty() && played != _content_version) return {};
  return DevMatchRecord::replay(match, record, *_rules, *_catalogs);
}

// Starts the worker threads, which run match rooms apart from this one. With 0 workers, or without
// catalogs and rules, none are made and the matches run on this thread's own rooms.
void DevServer::start_workers() {
  const int n = qBound(0, _options.workers, 64);
  if (n == 0 || !_catalogs || !_rules) return;
  for (int k = 0; k < n; ++k) {
    // Each hook runs on the worker's thread and posts its work here.
    DevWorker::Hooks hooks;
    hooks.to_server = [this](quint64 peer, const QString& text) {
      QMetaObject::invokeMethod(this, [this, peer, text] {
        // The connection may have gone between the post and its turn here, so the peer is looked
        // up again.
        if (_ws_conns.contains(peer)) on_ws_message(peer, text);
      });
    };
    hooks.deliver = [this](quint64 peer, const QString& frame) {
      QMetaObject::invokeMethod(this, [this, peer, frame] { send_frame(peer, frame); });
    };
    hooks.gone = [this](quint64 peer) { QMetaObject::invokeMethod(this, [this, peer] { worker_socket_gone(peer); }); };
    hooks.kept = [this](quint64 peer, int worker) {
      QMetaObject::invokeMethod(this, [this, peer, worker] {
        // The worker reports that it has the socket, and owner is set to match, so the next frames
        // and messages go there.
        const auto it = _ws_conns.find(peer);
        if (it != _ws_conns.end()) it->owner = _workers[static_cast<size_t>(worker)];
      });
    };
    // The one reader and writer of the accounts store is this thread: a worker waits for its answer.
    hooks.rating_of = [this](const QString& account) {
      Account out;
      // The reference to a local is sound because the call blocks until this thread has filled it
      // in. It also means that this thread must not wait for a worker without serving posted
      // calls, or both would stand still; see stop_workers().
      QMetaObject::invokeMethod(this, [this, account, &out] { out = rating_of(account); }, Qt::BlockingQueuedConnection);
      return out;
    };
    hooks.store_rating = [this](const QString& account, double elo, int qualifying_left, int xp) {
      QMetaObject::invokeMethod(this, [=, this] { store_rating(account, elo, qualifying_left, xp); });
    };
    hooks.recorded = [this](const QJsonObject& match, const QByteArray& record) {
      QMetaObject::invokeMethod(this, [this, match, record] {
        QString error;
        if (!_profiles.add_match(match, {}, &error, record))
          qWarning("devserver: the finished match was not stored: %s", qPrintable(error));
      });
    };
    hooks.room = [this](const QString& id, int worker, bool opened) {
      QMetaObject::invokeMethod(this, [this, id, worker, opened] {
        if (opened) {
          _room_worker.insert(id, worker);
          return;
        }
        // With the room goes the presence of everyone in it, so match_of() does not report a match
        // that is over.
        _room_worker.remove(id);
        for (auto it = _worker_presence.begin(); it != _worker_presence.end();)
          it = it->first == id ? _worker_presence.erase(it) : std::next(it);
      });
    };
    hooks.presence = [this](const QString& id, int, const QList<QPair<QString, QJsonObject>>& presence) {
      QMetaObject::invokeMethod(this, [this, id, presence] {
        // A room that finished before this came is not brought back.
        if (!_room_worker.contains(id)) return;
        for (const auto& [account, p] : presence) _worker_presence.insert(account, {id, p});
      });
    };
    hooks.queue = [this](int worker, int queue, int searches) {
      QMetaObject::invokeMethod(this, [this, worker, queue, searches] { worker_queue(worker, queue, searches); });
    };
    auto* worker = new DevWorker(k, std::move(hooks), [this] { return now_ms(); }, _options.sweep_interval_ms);
    // The rooms are set up while the worker still belongs to this thread; after the move they may
    // be touched from the worker's thread alone.
    worker->rooms().set_content(_catalogs, _rules);
    DevRoomsOptions options = _rooms.options();
    // Each worker plays its own seeds, still derived from the server's.
    if (options.seed != 0) options.seed += 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(k + 1);
    worker->rooms().set_options(options);
    worker->set_content_labels(_content_version, _balance_label);
    auto* thread = new QThread;
    // Qt moves just objects without a parent, so the worker gets none and stop_workers() deletes
    // it by hand.
    worker->moveToThread(thread);
    thread->start();
    // Posted and not called, so that begin() runs on the worker's thread.
    QMetaObject::invokeMethod(worker, [worker] { worker->begin(); });
    _workers.push_back(worker);
    _threads.push_back(thread);
  }
}

// Stops the workers one after another and keeps serving their calls meanwhile. Does nothing when
// there are none.
void DevServer::stop_workers() {
  for (size_t k = 0; k < _workers.size(); ++k) {
    DevWorker* worker = _workers[k];
    QMetaObject::invokeMethod(worker, [worker] { worker->stop(); });
    _threads[k]->quit();
    // A worker may be waiting for an answer from this thread: those are given while it stops.
    while (!_threads[k]->wait(5)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  // Deleted in a second round, when all the threads have ended: through hand_over() one worker can
  // hold a pointer to another that comes later in the list.
  for (size_t k = 0; k < _workers.size(); ++k) {
    delete _workers[k];
    delete _threads[k];
  }
  _workers.clear();
  _threads.clear();
  // The connections would otherwise point to deleted workers, and send_frame() would post to them.
  for (WsConn& w : _ws_conns) w.owner = nullptr;
}

int DevServer::room_count() const {
  int n = _rooms.room_count();
  // Read while the workers go on running, so the sum may be a moment old.
  for (const DevWorker* w : _workers) n += w->room_count.load();
  return n;
}

QList<int> DevServer::worker_room_counts() const {
  QList<int> out;
  for (const DevWorker* w : _workers) out.append(w->room_count.load());
  return out;
}

// Picks the worker for a search. Players can meet only on the same worker, so searches that fit
// together gather on one, while separate pairs are spread out. Without a mode the search is for a
// duel, and a royale without a size is for 8.
void DevServer::route_search(quint64 peer, const QJsonObject& payload, const QString& account) {
  const QString mode = payload.value("mode").toString("online_1v1");
  const bool royale = mode == "online_royale";
  // Searches that may meet share a key; a search for bots alone meets nobody and goes where there is most room.
  const QString key = royale ? QStringLiteral("royale:%1").arg(payload.value("size").toInt(8))
                             : QStringLiteral("duel:%1").arg(payload.value("ranked").toBool(false) ? 1 : 0);
  // Turn by turn: a burst of searches comes before any worker has told its
  // load, so the load would send them all to one.
  const auto next_worker = [this] {
    // With 3 workers and the last one being 2, the next is (2 + 1) % 3 = 0.
    _last_worker = (_last_worker + 1) % static_cast<int>(_workers.size());
    return _last_worker;
  };
  if (payload.value("bots_only").toBool(false)) return move_to(peer, next_worker(), "find_match", payload, account);
  Gathering& g = _gathering[key];
  // A negative worker means that no gathering is under way for this key: either it is new, its
  // pair was complete, or worker_queue() found nobody waiting.
  if (g.worker < 0) {
    g.worker = next_worker();
    g.sent = 0;
  }
  // Copied, because the reset below sets g.worker to -1 before the peer is moved. Two ranked duels
  // in a row both go to this target, and the third starts on the next worker; a royale keeps
  // gathering on the same one.
  const int target = g.worker;
  g.sent += 1;
  // A duel's pair has met there once two came: the next pair may gather on another worker.
  if (!royale && g.sent >= 2) g.worker = -1;
  move_to(peer, target, "find_match", payload, account);
}

void DevServer::worker_queue(int worker, int queue, int searches) {
  // Nobody waits there any more (a searcher left or met a bot) and no search
  // is on its way there: its gathering starts over.
  if (queue != 0 || searches != _searches_sent.value(worker)) return;
  for (auto it = _gathering.begin(); it != _gathering.end(); ++it)
    if (it->worker == worker) it->worker = -1;
}

// Brings a message to worker k together with the socket it concerns. There are three cases: the
// worker already has the socket, another worker has it, or it is still on this thread. An unknown
// peer or a worker out of range is ignored.
void DevServer::move_to(quint64 peer, int k, const QString& type, const QJsonObject& payload, const QString& account) {
  const auto w = _ws_conns.find(peer);
  if (w == _ws_conns.end() || k < 0 || k >= static_cast<int>(_workers.size())) return;
  DevWorker* to = _workers[static_cast<size_t>(k)];
  if (w->owner == to) {
    // Counted before the post in each of the three cases, so worker_queue() knows of the search
    // before the worker can report on it.
    if (type == "find_match") _searches_sent[k] += 1;
    QMetaObject::invokeMethod(to, [to, peer, type, payload, account] { to->handle(peer, type, payload, account); });
    return;
  }
  if (w->owner) {
    DevWorker* from = w->owner;
    // Changed at once and not when the handover is done, so messages and frames that follow are
    // already addressed to the new worker.
    w->owner = to;
    if (type == "find_match") _searches_sent[k] += 1;
    // The old worker does the handover itself, on its own thread, because the socket may be used
    // there alone.
    QMetaObject::invokeMethod(from, [from, to, peer, type, payload, account] {
      from->hand_over(peer, to, type, payload, account);
    });
    return;
  }
  const auto c = _conns.find(peer);
  if (c == _conns.end() || !c->socket || w->ended) return;
  QTcpSocket* socket = c->socket;
  // The socket leaves this thread with what its framing had read so far; this thread keeps its bookkeeping.
  socket->disconnect(this);
  // The socket is a child of the listening server, and Qt does not move an object that has a
  // parent.
  socket->setParent(nullptr);
  c->socket = nullptr;
  w->tcp = nullptr;
  w->owner = to;
  if (type == "find_match") _searches_sent[k] += 1;
  // A copy goes along, as it may hold the first part of a frame whose remaining bytes the worker
  // will read.
  const DevWsFramer framer = w->framer;
  // Moved once the event that read the message is over: a socket moved from
  // inside its own read notification could stay unheard on the worker (its
  // notifier counted as on, never registered there) until something wrote to it.
  // Bytes that come meanwhile wait in the socket for the worker.
  _moving.insert(socket);
  QMetaObject::invokeMethod(
      this,
      [this, to, peer, socket, framer, type, payload, account] {
        // Once out of the set, the socket is no longer the destructor's to delete; until this line
        // runs it is.
        _moving.remove(socket);
        // moveToThread() has to be called from the thread the object lives on, so it happens here,
        // and adopt() is posted after it to run on the worker's thread.
        socket->moveToThread(to->thread());
        QMetaObject::invokeMethod(to, [to, peer, socket, framer, type, payload, account] {
          to->adopt(peer, socket, framer, type, payload, account);
        });
      },
      Qt::QueuedConnection);
}

// The counterpart of forget() for a socket that ended on a worker: it clears the same records and
// tells the lobbies and rooms, but leaves the socket alone, as it is not on this thread.
void DevServer::worker_socket_gone(quint64 peer) {
  const auto it = _conns.find(peer);
  if (it == _conns.end()) return;
  _conns.erase(it);
  _limits.remove(peer);
  if (_ws_conns.remove(peer) > 0) {
    _lobbies.peer_gone(peer);
    _rooms.peer_gone(peer, now_ms());
  }
}
