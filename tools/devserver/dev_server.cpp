#include "dev_server.h"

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
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

#include "dev_secrets.h"

namespace {

constexpr qsizetype MAX_REQUEST_BYTES = 64 * 1024;
constexpr qsizetype MAX_SCRIPT_BYTES = 16 * 1024 * 1024;  // scripted frames may be large
constexpr int LINK_CODE_SECONDS = 600;
constexpr int CLAIM_FAILURES_ALLOWED = 5;
constexpr int RENAMES_ALLOWED = 5;
const QString WS_ROUTE = QStringLiteral("GET /ws");
const QString WS_SCRIPT_KEY = QStringLiteral("ws_script");

QByteArray detail(const QString& text) {
  return QJsonDocument(QJsonObject{{"detail", text}}).toJson(QJsonDocument::Compact);
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return status >= 500 ? "Server Error" : "Status";
  }
}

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

}  // namespace

bool dev_server_name_valid(const QString& name) {
  if (name.size() < 3 || name.size() > 24 || name != name.trimmed()) return false;
  for (QChar c : name)
    if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u' ') return false;
  return true;
}

DevServer::DevServer(QObject* parent) : QObject(parent) {}

DevServer::~DevServer() {
  for (Held& h : _held)
    if (h.socket) h.socket->abort();
  _held.clear();
  // The WebSockets go before the servers under them, without their handlers.
  for (WsConn& c : _ws_conns) {
    if (!c.ws) continue;
    c.ws->disconnect(this);
    c.ws->abort();
    delete c.ws;
  }
  _ws_conns.clear();
  for (QPointer<QTcpSocket>& s : _half_open)
    if (s) s->abort();
  if (_tcp) _tcp->close();
  if (!_connection.isEmpty()) {
    { QSqlDatabase db = QSqlDatabase::database(_connection, false); db.close(); }
    QSqlDatabase::removeDatabase(_connection);
  }
}

bool DevServer::start(quint16 port, const QString& db_path, QString* error) {
  _connection = QStringLiteral("devserver_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
  db.setDatabaseName(db_path.isEmpty() ? QStringLiteral(":memory:") : db_path);
  if (!db.open()) {
    if (error) *error = QStringLiteral("cannot open the database: ") + db.lastError().text();
    return false;
  }
  const char* schema[] = {
      "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
      " elo REAL NOT NULL DEFAULT 1000, br_mmr REAL NOT NULL DEFAULT 1000, solo_mmr REAL NOT NULL DEFAULT 1000,"
      " solo_games INTEGER NOT NULL DEFAULT 0, qualifying_left INTEGER NOT NULL DEFAULT 5,"
      " solo_qualifying_left INTEGER NOT NULL DEFAULT 5, xp INTEGER NOT NULL DEFAULT 0, last_seen INTEGER)",
      "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, account_id TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS identities (provider TEXT NOT NULL, ext_id TEXT NOT NULL,"
      " account_id TEXT NOT NULL, PRIMARY KEY (provider, ext_id))",
      "CREATE TABLE IF NOT EXISTS link_codes (code TEXT PRIMARY KEY, account_id TEXT NOT NULL, expires INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS looks (account_id TEXT PRIMARY KEY, avatar TEXT NOT NULL, frame TEXT NOT NULL)",
  };
  for (const char* sql : schema) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(sql))) {
      if (error) *error = QStringLiteral("cannot prepare the database: ") + q.lastError().text();
      return false;
    }
  }
  _tcp = new QTcpServer(this);
  if (!_tcp->listen(QHostAddress::LocalHost, port)) {
    if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(_tcp->errorString());
    return false;
  }
  _wss = new QWebSocketServer(QStringLiteral("quorval-devserver"), QWebSocketServer::NonSecureMode, this);
  connect(_wss, &QWebSocketServer::newConnection, this, &DevServer::on_ws_connected);
  connect(_tcp, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = _tcp->nextPendingConnection()) {
      s->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // small frames go out at once
      connect(s, &QTcpSocket::readyRead, this, [this, s] { on_ready_read(s); });
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return true;
}

quint16 DevServer::port() const { return _tcp ? _tcp->serverPort() : 0; }

QString DevServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QString DevServer::ws_url() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(port()); }

bool DevServer::set_faults(const QJsonObject& faults, QString* error) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    QJsonArray entries = it.value().isArray() && it.key() == WS_ROUTE ? it.value().toArray() : QJsonArray{it.value()};
    for (const QJsonValue& entry : entries) {
      if (entry.isObject()) continue;
      if (error) *error = QStringLiteral("fault '%1' is not an object").arg(it.key());
      return false;
    }
  }
  QJsonObject route_faults = faults;
  const QJsonObject script = route_faults.take(WS_SCRIPT_KEY).toObject();
  if (!set_ws_script(script, error)) return false;
  _faults = route_faults;
  _fault_hits.clear();
  return true;
}

bool DevServer::load_faults(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read the fault script %1").arg(path);
    return false;
  }
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(f.read(MAX_SCRIPT_BYTES), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) *error = QStringLiteral("the fault script %1 is not a JSON object").arg(path);
    return false;
  }
  return set_faults(doc.object(), error);
}

void DevServer::release_held() {
  QList<Held> held;
  held.swap(_held);
  for (Held& h : held)
    if (h.socket) write_answer(h.socket, h.answer);
}

void DevServer::on_ready_read(QTcpSocket* socket) {
  // Peeked, not read, until a whole request is in: an upgrade hands the socket
  // over with its handshake still unread.
  if (socket->bytesAvailable() > MAX_REQUEST_BYTES) {
    write_answer(socket, {413, detail("too_large")});
    return;
  }
  const QByteArray buf = socket->peek(socket->bytesAvailable());
  const qsizetype head_end = buf.indexOf("\r\n\r\n");
  if (head_end < 0) return;
  const QList<QByteArray> lines = buf.left(head_end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  Request req;
  req.method = QString::fromLatin1(first.value(0));
  req.path = QString::fromUtf8(first.value(1)).section(u'?', 0, 0);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") length = value.toLongLong();
    if (name == "authorization" && value.startsWith("Bearer ")) req.bearer = QString::fromLatin1(value.mid(7));
    if (name == "upgrade" && value.toLower() == "websocket") req.websocket = true;
  }
  if (req.method == "GET" && req.path == "/ws" && req.websocket) {
    upgrade(socket);
    return;
  }
  if (length < 0 || length > MAX_REQUEST_BYTES) {
    write_answer(socket, {413, detail("too_large")});
    return;
  }
  if (buf.size() - (head_end + 4) < length) return;
  socket->read(head_end + 4 + length);
  req.body = buf.mid(head_end + 4, length);
  respond(socket, req);
}

void DevServer::respond(QTcpSocket* socket, const Request& req) {
  const QString key = req.method + u' ' + req.path;
  const QString line = key + (req.bearer.isEmpty() ? QString() : QStringLiteral(" bearer"));
  _log.append(line);
  Q_EMIT request_seen(line);

  QJsonObject fault = _faults.value(key).toObject();
  if (!fault.isEmpty() && fault.contains("times")) {
    if (_fault_hits[key] >= fault.value("times").toInt()) fault = {};
  }
  if (!fault.isEmpty()) _fault_hits[key] += 1;
  if (fault.value("close").toBool()) {
    socket->abort();
    return;
  }
  Answer a;
  if (fault.contains("status")) {
    a.status = fault.value("status").toInt(500);
    const QJsonValue b = fault.value("body");
    a.body = b.isObject() ? QJsonDocument(b.toObject()).toJson(QJsonDocument::Compact) : b.toString().toUtf8();
  } else {
    a = route(req);  // applied now, answered later when delayed or held
  }
  if (fault.value("hold").toBool()) {
    _held.append({QPointer<QTcpSocket>(socket), a});
    return;
  }
  const int delay = fault.value("delay_ms").toInt(0);
  if (delay > 0) {
    QPointer<QTcpSocket> s(socket);
    QTimer::singleShot(delay, this, [this, s, a] {
      if (s) write_answer(s, a);
    });
    return;
  }
  write_answer(socket, a);
}

void DevServer::write_answer(QTcpSocket* socket, const Answer& a) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason_phrase(a.status) + "\r\n";
  out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(a.body.size()) +
         "\r\nConnection: close\r\n\r\n" + a.body;
  socket->write(out);
  socket->disconnectFromHost();
}

DevServer::Answer DevServer::live_art(const QString& name) const {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  if (!plain.match(name).hasMatch() || name == "." || name == "..") return {404, detail("not_found")};
  QFile f(_live_art + u'/' + name);
  if (!f.open(QIODevice::ReadOnly)) return {404, detail("not_found")};
  return {200, f.readAll()};
}

DevServer::Answer DevServer::route(const Request& req) {
  static const QString LIVE = QStringLiteral("/cards_live/");
  const qsizetype live_at = req.path.lastIndexOf(LIVE);
  if (req.method == "GET" && !_live_art.isEmpty() && live_at >= 0) return live_art(req.path.mid(live_at + LIVE.size()));
  bool ok = false;
  const QJsonObject in = parse_object(req.body, &ok);
  if (!ok) return {400, detail("bad_json")};
  const QString key = req.method + u' ' + req.path;
  if (key == "POST /register") return reg(in);
  if (key == "POST /account/store/login") return store_login(in);
  if (key == "POST /account/claim") return claim(in);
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
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("UPDATE accounts SET last_seen = ? WHERE id = ?");
  q.addBindValue(QDateTime::currentSecsSinceEpoch());
  q.addBindValue(account);
  q.exec();
  return {200, "{}"};
}

bool DevServer::username_free(const QString& name, const QString& except) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT id FROM accounts WHERE username = ?");
  q.addBindValue(name);
  if (!q.exec()) return false;
  while (q.next())
    if (q.value(0).toString() != except) return false;
  return true;
}

QString DevServer::create_account(const QString& username) {
  const QString id = QStringLiteral("p_") + dev_server_random_hex(8);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT INTO accounts (id, username) VALUES (?, ?)");
  q.addBindValue(id);
  q.addBindValue(username);
  return q.exec() ? id : QString();
}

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
  q.addBindValue(dev_server_secret_hash(token));
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QJsonArray DevServer::stores_of(const QString& account) {
  QJsonArray out;
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT DISTINCT provider FROM identities WHERE account_id = ? ORDER BY provider");
  q.addBindValue(account);
  if (q.exec())
    while (q.next()) out.append(q.value(0).toString());
  return out;
}

QJsonObject DevServer::account_json(const QString& account) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT username, elo, br_mmr, solo_mmr, solo_games, qualifying_left, solo_qualifying_left, xp"
            " FROM accounts WHERE id = ?");
  q.addBindValue(account);
  if (!q.exec() || !q.next()) return {};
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

DevServer::Answer DevServer::reg(const QJsonObject& in) {
  const QString name = in.value("username").toString().trimmed();
  if (!dev_server_name_valid(name)) return {422, detail("invalid_username")};
  if (!username_free(name)) return {409, detail("username_taken")};
  const QString id = create_account(name);
  if (id.isEmpty()) return {409, detail("username_taken")};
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
  q.prepare("INSERT INTO identities (provider, ext_id, account_id) VALUES (?, ?, ?)");
  q.addBindValue(provider);
  q.addBindValue(ext_id);
  q.addBindValue(account);
  q.exec();
}

DevServer::Answer DevServer::store_login(const QJsonObject& in) {
  QString provider, ext_id, ticket_name;
  if (!parse_fake_ticket(in, &provider, &ext_id, &ticket_name)) return {401, detail("bad_ticket")};
  QString id = account_of_identity(provider, ext_id);
  if (id.isEmpty()) {
    QString base = in.value("username").toString().trimmed();
    if (base.isEmpty()) base = ticket_name.trimmed();
    if (!dev_server_name_valid(base)) base = QStringLiteral("player");
    QString name = base.left(19);
    for (int n = 0; !username_free(name) && n < 50; ++n)
      name = base.left(19) + u'_' + QString::number(QRandomGenerator::system()->bounded(10000));
    id = create_account(name);
    if (id.isEmpty()) return {409, detail("username_taken")};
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

bool DevServer::set_look_seed(const QJsonObject& seed, QString* error) {
  for (auto it = seed.begin(); it != seed.end(); ++it) {
    const QJsonObject entry = it.value().toObject();
    bool ok = it.value().isObject();
    for (const char* list : {"avatars", "frames"}) {
      const QJsonValue v = entry.value(QLatin1String(list));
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read the look seed ") + path;
    return false;
  }
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) *error = QStringLiteral("the look seed %1 is not a JSON object").arg(path);
    return false;
  }
  return set_look_seed(doc.object(), error);
}

QJsonObject DevServer::unlocked_looks(const QString& account) {
  const QString username = account_json(account).value("username").toString();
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
  const QJsonObject out{{"avatar", avatar}, {"frame", frame}, {"avatars", avatars}, {"frames", frames}};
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
  q.prepare("INSERT OR REPLACE INTO looks (account_id, avatar, frame) VALUES (?, ?, ?)");
  q.addBindValue(account);
  q.addBindValue(avatar);
  q.addBindValue(frame);
  if (!q.exec()) return {500, detail("storage_failed")};
  return appearance(account);
}

DevServer::Answer DevServer::rename(const QString& account, const QJsonObject& in) {
  if (++_renames[account] > RENAMES_ALLOWED) return {429, detail("too_many_attempts")};
  const QString name = in.value("username").toString().trimmed();
  if (!dev_server_name_valid(name)) return {422, detail("invalid_username")};
  if (!username_free(name, account)) return {409, detail("username_taken")};
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("UPDATE accounts SET username = ? WHERE id = ?");
  q.addBindValue(name);
  q.addBindValue(account);
  if (!q.exec()) return {409, detail("username_taken")};
  return me(account);
}

DevServer::Answer DevServer::link_code(const QString& account) {
  const QString code = dev_server_code(8);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT OR REPLACE INTO link_codes (code, account_id, expires) VALUES (?, ?, ?)");
  q.addBindValue(code);
  q.addBindValue(account);
  q.addBindValue(QDateTime::currentSecsSinceEpoch() + LINK_CODE_SECONDS);
  if (!q.exec()) return {500, detail("db_error")};
  return {200, QJsonDocument(QJsonObject{{"code", code}, {"expires_in", LINK_CODE_SECONDS}}).toJson(QJsonDocument::Compact)};
}

DevServer::Answer DevServer::claim(const QJsonObject& in) {
  if (_failed_claims >= CLAIM_FAILURES_ALLOWED) return {429, detail("too_many_attempts")};
  const QString code = in.value("code").toString();
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT account_id FROM link_codes WHERE code = ? AND expires >= ?");
  q.addBindValue(code);
  q.addBindValue(QDateTime::currentSecsSinceEpoch());
  if (!q.exec() || !q.next()) {
    ++_failed_claims;
    return {404, detail("invalid_code")};
  }
  const QString id = q.value(0).toString();
  QSqlQuery del(QSqlDatabase::database(_connection));
  del.prepare("DELETE FROM link_codes WHERE code = ?");
  del.addBindValue(code);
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

QString frame_text(const QJsonValue& frame) {
  return frame.isString() ? frame.toString()
                          : QString::fromUtf8(QJsonDocument(frame.toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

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

void DevServer::require_content_version(const QString& content_version, const QString& balance_label) {
  _content_version = content_version;
  _balance_label = balance_label;
}

int DevServer::half_open_count() const {
  int n = 0;
  for (const QPointer<QTcpSocket>& s : _half_open) n += s ? 1 : 0;
  return n;
}

QJsonObject DevServer::next_ws_fault() {
  const QJsonValue v = _faults.value(WS_ROUTE);
  const QJsonArray entries = v.isArray() ? v.toArray() : v.isObject() ? QJsonArray{v} : QJsonArray{};
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QJsonObject fault = entries[i].toObject();
    const QString key = WS_ROUTE + u'#' + QString::number(i);
    if (fault.contains("times") && _fault_hits[key] >= fault.value("times").toInt()) continue;
    _fault_hits[key] += 1;
    return fault;
  }
  return {};
}

void DevServer::upgrade(QTcpSocket* socket) {
  _log.append(WS_ROUTE);
  Q_EMIT request_seen(WS_ROUTE);
  const QJsonObject fault = next_ws_fault();
  if (fault.value("refuse").toBool()) {
    write_answer(socket, {503, detail("refused")});
    return;
  }
  disconnect(socket, nullptr, this, nullptr);
  if (fault.value("half_open").toBool()) {
    // The connection stays up and everything sent on it is read and dropped.
    connect(socket, &QTcpSocket::readyRead, this, [socket] { socket->readAll(); });
    _half_open.append(socket);
    return;
  }
  // The WebSocket owns the connection from here on.
  disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  const quint16 port = socket->peerPort();
  _pending.insert(port, {socket, fault});
  // A handshake Qt turns down never reaches on_ws_connected: its entry goes with the socket.
  connect(socket, &QObject::destroyed, this, [this, port, socket] {
    const auto it = _pending.find(port);
    if (it != _pending.end() && (it->tcp.isNull() || it->tcp.data() == socket)) _pending.erase(it);
  });
  _wss->handleConnection(socket);
}

void DevServer::on_ws_connected() {
  while (QWebSocket* ws = _wss->nextPendingConnection()) {
    ws->setMaxAllowedIncomingFrameSize(MAX_WS_MESSAGE_BYTES);
    ws->setMaxAllowedIncomingMessageSize(MAX_WS_MESSAGE_BYTES);
    ws->setOutgoingFrameSize(MAX_WS_MESSAGE_BYTES);  // a message of up to 2 MiB goes out as one frame
    const quint64 peer = ++_next_peer;
    const PendingUpgrade pending = _pending.take(ws->peerPort());
    WsConn c;
    c.ws = ws;
    c.tcp = pending.tcp;
    c.fault = pending.fault;
    c.player_id = QStringLiteral("c_") + dev_server_random_hex(6);
    _ws_conns.insert(peer, c);
    connect(ws, &QWebSocket::textMessageReceived, this, [this, peer](const QString& text) { on_ws_message(peer, text); });
    connect(ws, &QWebSocket::disconnected, this, [this, peer] { on_ws_gone(peer); });
    send(peer, "welcome", {{"player_id", c.player_id}});
    for (const QJsonValue& frame : _ws_script.value("on_connect").toArray()) send_frame(peer, frame_text(frame));
    close_if_due(_ws_conns[peer]);
  }
}

void DevServer::on_ws_message(quint64 peer, const QString& text) {
  auto it = _ws_conns.find(peer);
  if (it == _ws_conns.end() || it->ended) return;
  it->inbound += 1;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  const QJsonObject msg = doc.object();
  const QString type = doc.isObject() ? msg.value("type").toString() : QString();
  const QJsonObject payload = msg.value("payload").toObject();
  QString line = QStringLiteral("WS ") + (type.isEmpty() ? QStringLiteral("?") : type);
  if (!payload.value("token").toString().isEmpty()) line += QStringLiteral(" token");
  if (!payload.value("member_token").toString().isEmpty()) line += QStringLiteral(" member_token");
  _log.append(line);
  Q_EMIT request_seen(line);

  if (!type.isEmpty() && !muted(*it)) {
    const QJsonObject answers = _ws_script.value("answers").toObject();
    if (answers.contains(type)) {
      for (const QJsonValue& frame : answers.value(type).toArray()) send_frame(peer, frame_text(frame));
    } else {
      handle_ws(peer, type, payload);
    }
  }
  it = _ws_conns.find(peer);  // a handler may have closed it
  if (it != _ws_conns.end()) close_if_due(*it);
}

void DevServer::close_if_due(WsConn& c) {
  const int close_after = c.fault.value("close_after").toInt(-1);
  if (close_after < 0 || c.inbound < close_after || !c.tcp || !c.ws) return;
  c.ended = true;
  c.ws->flush();
  c.tcp->disconnectFromHost();  // a plain end of the stream after what was sent: no close frame
}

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
  const bool has_account = !token.isEmpty() && !account_of_token(token).isEmpty();
  if (!token.isEmpty() && !has_account) return send(peer, "auth_failed", {});
  if (DevLobbies::handles(type)) return _lobbies.handle(peer, type, payload, has_account);
  send(peer, "error",
       {{"code", "unknown_type"},
        {"request", type},
        {"message", QStringLiteral("the development server does not handle %1").arg(type)}});
}

bool DevServer::muted(const WsConn& c) const {
  if (!c.fault.value("silence").toBool()) return false;
  const int after = c.fault.value("after").toInt(0);
  return after <= 0 || c.inbound > after;
}

void DevServer::send_frame(quint64 peer, const QString& text) {
  const auto it = _ws_conns.constFind(peer);
  if (it == _ws_conns.constEnd() || !it->ws || muted(*it)) return;
  it->ws->sendTextMessage(text);
  _ws_frames_sent += 1;
}

void DevServer::send(quint64 peer, const QString& type, const QJsonObject& payload) {
  send_frame(peer, frame_text(QJsonObject{{"type", type}, {"payload", payload}}));
}

void DevServer::on_ws_gone(quint64 peer) {
  const WsConn c = _ws_conns.take(peer);
  _lobbies.peer_gone(peer);
  if (c.ws) c.ws->deleteLater();
}
