#include "dev_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

namespace {

constexpr qsizetype MAX_REQUEST_BYTES = 64 * 1024;
constexpr int LINK_CODE_SECONDS = 600;
constexpr int CLAIM_FAILURES_ALLOWED = 5;
constexpr int RENAMES_ALLOWED = 5;

QString random_hex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator* rng = QRandomGenerator::system();  // the OS's secure source
  for (int i = 0; i < bytes; ++i) raw[i] = static_cast<char>(rng->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

QString token_hash(const QString& token) {
  // Only a hash is stored: a copied database gives no usable tokens.
  return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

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
  connect(_tcp, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = _tcp->nextPendingConnection()) {
      connect(s, &QTcpSocket::readyRead, this, [this, s] { on_ready_read(s); });
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return true;
}

quint16 DevServer::port() const { return _tcp ? _tcp->serverPort() : 0; }

QString DevServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

bool DevServer::set_faults(const QJsonObject& faults, QString* error) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (!it.value().isObject()) {
      if (error) *error = QStringLiteral("fault '%1' is not an object").arg(it.key());
      return false;
    }
  }
  _faults = faults;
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
  QJsonDocument doc = QJsonDocument::fromJson(f.read(MAX_REQUEST_BYTES), &err);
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
  QByteArray buf = socket->property("buf").toByteArray() + socket->readAll();
  if (buf.size() > MAX_REQUEST_BYTES) {
    write_answer(socket, {413, detail("too_large")});
    return;
  }
  const qsizetype head_end = buf.indexOf("\r\n\r\n");
  if (head_end < 0) {
    socket->setProperty("buf", buf);
    return;
  }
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
  }
  if (length < 0 || length > MAX_REQUEST_BYTES) {
    write_answer(socket, {413, detail("too_large")});
    return;
  }
  if (buf.size() - (head_end + 4) < length) {
    socket->setProperty("buf", buf);
    return;
  }
  req.body = buf.mid(head_end + 4, length);
  socket->setProperty("buf", QByteArray());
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

DevServer::Answer DevServer::route(const Request& req) {
  bool ok = false;
  const QJsonObject in = parse_object(req.body, &ok);
  if (!ok) return {400, detail("bad_json")};
  const QString key = req.method + u' ' + req.path;
  if (key == "POST /register") return reg(in);
  if (key == "POST /account/store/login") return store_login(in);
  if (key == "POST /account/claim") return claim(in);
  const bool authed_route = key == "GET /me" || key == "PATCH /me" || key == "POST /account/store/link" ||
                            key == "POST /account/link_code" || key == "POST /presence";
  if (!authed_route) return {404, detail("not_found")};
  const QString account = req.bearer.isEmpty() ? QString() : account_of_token(req.bearer);
  if (account.isEmpty()) return {401, detail("unauthorized")};
  if (key == "GET /me") return me(account);
  if (key == "PATCH /me") return rename(account, in);
  if (key == "POST /account/store/link") return store_link(account, in);
  if (key == "POST /account/link_code") return link_code(account);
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
  const QString id = QStringLiteral("p_") + random_hex(8);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT INTO accounts (id, username) VALUES (?, ?)");
  q.addBindValue(id);
  q.addBindValue(username);
  return q.exec() ? id : QString();
}

QString DevServer::new_token(const QString& account) {
  const QString token = random_hex(32);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT INTO tokens (hash, account_id) VALUES (?, ?)");
  q.addBindValue(token_hash(token));
  q.addBindValue(account);
  return q.exec() ? token : QString();
}

QString DevServer::account_of_token(const QString& token) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT account_id FROM tokens WHERE hash = ?");
  q.addBindValue(token_hash(token));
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
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no look-alike letters
  QString code;
  for (int i = 0; i < 8; ++i) code += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(32)]);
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
