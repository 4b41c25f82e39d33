/*
 * Answers the HTTP requests for friends, lobby invites, replay uploads and reports, turning a
 * DevRoute into a DevReply whose errors are a status and a short detail code. handles() tells
 * whether a path belongs here and route() picks the method; replays and reports are taken without
 * an account, the rest need one. Friend data is read from SQLite on every request, while invites,
 * sent replays and reports are held in memory and mirrored in tables. init() must run before
 * route(), as it sets the connection name the queries use and reads those tables back. Code that
 * changes a mirrored list has to change its table too.
 */
#include "dev_social.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "dev_secrets.h"

QString dev_server_name_key(const QString& name);

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
DevReply fail(int status, const QString& detail) { return {status, json({{"detail", detail}})}; }
DevReply ok(const QJsonObject& o = {}) { return {200, json(o)}; }

// An empty or blank body counts as an empty object, so a GET or DELETE without a body passes.
// Valid JSON that is not an object, such as an array, sets good to false and yields an empty
// object.
QJsonObject parse(const QByteArray& body, bool* good) {
  if (body.trimmed().isEmpty()) {
    *good = true;
    return {};
  }
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  *good = err.error == QJsonParseError::NoError && doc.isObject();
  return doc.object();
}

// Ids the server made: only these characters, so a path part can never be anything else.
bool plain_id(const QString& s, int max_len) {
  static const QRegularExpression re(QStringLiteral("^[a-z0-9_]+$"));
  return !s.isEmpty() && s.size() <= max_len && re.match(s).hasMatch();
}

QString share_code() {
  // 26 letters and 10 digits make the 36 below. bounded(36) gives 0 to 35, so the array's closing
  // zero byte is never picked.
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString code;
  for (int i = 0; i < DevSocial::SHARE_CODE_LENGTH; ++i)
    code += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(36)]);
  return code;
}

// 18 bytes is the smallest gzip file: a 10-byte header and an 8-byte trailer. The casts matter
// because a plain char may be signed, and 0x8b would then compare as a negative number. Nothing is
// decompressed, so a damaged body can still pass.
bool is_gzip(const QByteArray& b) { return b.size() >= 18 && quint8(b[0]) == 0x1f && quint8(b[1]) == 0x8b; }

// The path's parts, each percent-decoded.
QStringList parts_of(const QString& path) {
  QStringList out;
  // The split comes before the decoding, so an encoded slash stays inside its part: a%2Fb is one
  // part, a/b, and cannot change the number of parts route() counts. Empty parts are dropped, so
  // //friends/ equals friends.
  for (const QString& p : path.split(u'/', Qt::SkipEmptyParts)) out.append(QUrl::fromPercentEncoding(p.toUtf8()));
  return out;
}

}  // namespace

DevSocial::DevSocial(DevSocialPeers& peers, std::function<qint64()> now_ms)
    : _peers(peers), _now_ms(std::move(now_ms)) {}

// Creates the tables if needed, then fills the in-memory lists from them. The accounts and looks
// tables that later queries join are not created here and must come from elsewhere on the same
// connection.
bool DevSocial::init(const QString& connection, QString* error) {
  _connection = connection;
  const char* schema[] = {
      "CREATE TABLE IF NOT EXISTS friend_requests (from_id TEXT NOT NULL, to_id TEXT NOT NULL,"
      " PRIMARY KEY (from_id, to_id))",
      "CREATE TABLE IF NOT EXISTS friendships (a TEXT NOT NULL, b TEXT NOT NULL, PRIMARY KEY (a, b))",
      "CREATE TABLE IF NOT EXISTS shared_replays (code TEXT PRIMARY KEY, data BLOB NOT NULL,"
      " install_id TEXT NOT NULL, created INTEGER NOT NULL)",
      // What was sent to the developers and the reports, and the lobby invites: a restart keeps them.
      "CREATE TABLE IF NOT EXISTS sent_replays (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
      " data BLOB NOT NULL)",
      "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
      " body TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS lobby_invites (id TEXT PRIMARY KEY, from_id TEXT NOT NULL, to_id TEXT NOT NULL,"
      " code TEXT NOT NULL, created_unix_ms INTEGER NOT NULL)",
  };
  QSqlDatabase db = QSqlDatabase::database(_connection);
  for (const char* sql : schema) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(sql))) {
      if (error) *error = QStringLiteral("cannot prepare the social tables: ") + q.lastError().text();
      return false;
    }
  }
  QSqlQuery sent(db);
  // Read in id order, because sent_upload() drops the front of _sent together with the lowest id
  // in the table. With another order the two would lose different bodies.
  if (sent.exec("SELECT kind, data FROM sent_replays ORDER BY id"))
    while (sent.next()) {
      _sent.append({sent.value(0).toString(), sent.value(1).toByteArray()});
      _sent_bytes += _sent.back().second.size();
    }
  QSqlQuery reports(db);
  if (reports.exec("SELECT kind, body FROM reports ORDER BY id"))
    while (reports.next()) {
      QList<QJsonObject>& list = _reports[reports.value(0).toString()];
      list.append(QJsonDocument::fromJson(reports.value(1).toString().toUtf8()).object());
      // The list keeps the newest MAX_REPORTS of a kind, as rows arrive oldest first.
      if (list.size() > MAX_REPORTS) list.removeFirst();
    }
  // The invites' age is kept on the wall clock and read back onto this run's own clock.
  const qint64 wall = QDateTime::currentMSecsSinceEpoch(), now = _now_ms();
  QSqlQuery invites(db);
  if (invites.exec("SELECT id, from_id, to_id, code, created_unix_ms FROM lobby_invites"))
    while (invites.next()) {
      // The age is carried over, not the time itself. With wall 1,000,000, a stored time of
      // 940,000 and now 5,000, the invite is 60,000 ms old and gets created_ms -55,000. A negative
      // value is fine, since only differences and order are used.
      Invite inv{invites.value(0).toString(), invites.value(1).toString(), invites.value(2).toString(),
                 invites.value(3).toString(), now - (wall - invites.value(4).toLongLong())};
      _invites.insert(inv.id, inv);
    }
  // Invites that ran out while the server was down go now, from the table as well as from memory.
  drop_expired_invites();
  return true;
}

// Accepts whole areas for friends, lobby/invites and replays, so an unknown path below them is
// answered by route() with its own 404. value(1) gives an empty text when there is no second part.
bool DevSocial::handles(const QString& method, const QString& path) {
  const QStringList p = parts_of(path);
  if (p.isEmpty()) return false;
  const QString& head = p[0];
  if (head == "friends") return true;
  if (head == "lobby" && p.value(1) == "invites") return true;
  if (head == "replays") return true;
  return method == "POST" && p.size() == 1 && (head == "feedback" || head == "launch" || head == "error");
}

// Expects a path that handles() accepted: whatever is neither a replay, a report nor friends is
// treated as lobby/invites without looking at the second part again.
DevReply DevSocial::route(const DevRoute& r) {
  const QStringList p = parts_of(r.path);
  // value() returns a temporary, and binding it to a const reference keeps it alive to the end of
  // the method.
  const QString& head = p.value(0);
  // Replays come before the JSON parsing because their bodies are gzip bytes, which would be
  // refused there as bad_json.
  if (head == "replays") {
    if (r.method == "POST" && p.size() == 2 && p[1] == "shared") return share_upload(r);
    if (r.method == "POST" && p.size() == 2 && p[1] == "sent") return sent_upload(r);
    if (r.method == "GET" && p.size() == 3 && p[1] == "shared") return shared_download(p[2]);
    return fail(404, "not_found");
  }
  // The first path part itself becomes the report's kind. POST on friends alone is kept out so
  // that it ends as a 404 below.
  if (p.size() == 1 && r.method == "POST" && head != "friends") return report(head, r.body);

  bool good = false;
  const QJsonObject in = parse(r.body, &good);
  if (!good) return fail(400, "bad_json");
  if (r.account.isEmpty()) return fail(401, "unauthorized");
  if (head == "friends") {
    if (r.method == "GET" && p.size() == 1) return friends(r.account);
    if (r.method == "POST" && p.size() == 2 && p[1] == "request") return friend_request(r.account, in);
    if (r.method == "POST" && p.size() == 2 && p[1] == "accept") return friend_accept(r.account, in);
    if (r.method == "POST" && p.size() == 2 && p[1] == "decline") return friend_decline(r.account, in);
    if (r.method == "DELETE" && p.size() == 2) return friend_remove(r.account, p[1]);
    return fail(404, "not_found");
  }
  // lobby/invites...
  drop_expired_invites();
  if (r.method == "GET" && p.size() == 2) return invites(r.account);
  if (r.method == "POST" && p.size() == 2) return invite_send(r.account, in);
  if (r.method == "POST" && p.size() == 4 && (p[3] == "accept" || p[3] == "decline"))
    return invite_answer(r.account, p[2], p[3] == "accept");
  return fail(404, "not_found");
}

// Values are bound to the question marks by position, so their number and order must match the
// SQL. False covers a broken constraint as well as a database error; share_upload() uses that to
// notice a code already taken.
bool DevSocial::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare(sql);
  for (const QVariant& v : values) q.addBindValue(v);
  return q.exec();
}

// Finds the account by the folded name key or by the exact username. An empty result stands for a
// blank name, one over 64 characters, an unknown name or a failed query, and callers treat them
// all as no such account.
QString DevSocial::account_named(const QString& username) {
  const QString name = username.trimmed();
  if (name.isEmpty() || name.size() > 64) return {};
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT id FROM accounts WHERE name_key = ? OR username = ?");
  q.addBindValue(dev_server_name_key(name));
  q.addBindValue(name);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QString DevSocial::username_of(const QString& account) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT username FROM accounts WHERE id = ?");
  q.addBindValue(account);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// One direction is enough to ask for, because make_friends() stores each pair both ways and
// friend_remove() deletes both rows.
bool DevSocial::are_friends(const QString& a, const QString& b) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT 1 FROM friendships WHERE a = ? AND b = ?");
  q.addBindValue(a);
  q.addBindValue(b);
  return q.exec() && q.next();
}

bool DevSocial::friends_with(const QString& account, const QString& username) {
  const QString other = account_named(username);
  return !other.isEmpty() && are_friends(account, other);
}

bool DevSocial::has_request(const QString& from, const QString& to) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT 1 FROM friend_requests WHERE from_id = ? AND to_id = ?");
  q.addBindValue(from);
  q.addBindValue(to);
  return q.exec() && q.next();
}

// Writes the friendship as (a, b) and (b, a), ignoring rows already there, then clears requests in
// both directions so none is left pending between two friends.
void DevSocial::make_friends(const QString& a, const QString& b) {
  exec("INSERT OR IGNORE INTO friendships (a, b) VALUES (?, ?)", {a, b});
  exec("INSERT OR IGNORE INTO friendships (a, b) VALUES (?, ?)", {b, a});
  exec("DELETE FROM friend_requests WHERE (from_id = ? AND to_id = ?) OR (from_id = ? AND to_id = ?)", {a, b, b, a});
}

DevReply DevSocial::friends(const QString& account) {
  QJsonArray incoming, outgoing, list;
  QSqlDatabase db = QSqlDatabase::database(_connection);
  {
    QSqlQuery q(db);
    q.prepare("SELECT a.username FROM friend_requests r JOIN accounts a ON a.id = r.from_id WHERE r.to_id = ?"
              " ORDER BY a.username");
    q.addBindValue(account);
    if (q.exec())
      while (q.next()) incoming.append(QJsonObject{{"username", q.value(0).toString()}});
  }
  {
    QSqlQuery q(db);
    q.prepare("SELECT a.username FROM friend_requests r JOIN accounts a ON a.id = r.to_id WHERE r.from_id = ?"
              " ORDER BY a.username");
    q.addBindValue(account);
    if (q.exec())
      while (q.next()) outgoing.append(QJsonObject{{"username", q.value(0).toString()}});
  }
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  {
    QSqlQuery q(db);
    // Only friends with an account row appear. The LEFT JOIN keeps those without a looks row,
    // whose avatar and frame then go out as empty texts.
    q.prepare("SELECT a.username, a.last_seen, a.id, l.avatar, l.frame FROM friendships f JOIN accounts a ON a.id = f.b"
              " LEFT JOIN looks l ON l.account_id = a.id WHERE f.a = ? ORDER BY a.username");
    q.addBindValue(account);
    if (q.exec()) {
      while (q.next()) {
        QJsonObject f{{"username", q.value(0).toString()},
                      {"can_watch", false},
                      {"appearance", QJsonObject{{"avatar", q.value(3).toString()}, {"frame", q.value(4).toString()}}}};
        const bool seen = !q.value(1).isNull();
        // A last_seen slightly ahead of this clock counts as zero seconds ago. An account never
        // seen gets -1, which is not sent: seen guards both the online test and last_seen_ago_sec.
        const qint64 ago = seen ? qMax<qint64>(0, now - q.value(1).toLongLong()) : -1;
        const QJsonObject match = _peers.match_of(q.value(2).toString());
        if (!match.isEmpty()) {
          f["status"] = "in_match";
          f["match"] = QJsonObject{{"queue", match.value("queue")}};
          f["can_watch"] = match.value("can_watch").toBool();
        } else {
          // A running match wins over presence. Otherwise a friend seen 75 seconds ago is online
          // and one seen 91 seconds ago is offline; exactly 90 still counts as online.
          f["status"] = seen && ago <= ONLINE_WINDOW_SEC ? "online" : "offline";
        }
        if (seen) f["last_seen_ago_sec"] = static_cast<double>(ago);
        list.append(f);
      }
    }
  }
  QJsonArray pending;
  for (const Invite& inv : invites_to(account)) pending.append(invite_json(inv));
  return ok({{"incoming", incoming}, {"outgoing", outgoing}, {"friends", list}, {"lobby_invites", pending}});
}

// Files a request from the account to the named one. If the other side has already asked, no
// second request is stored and the two become friends at once.
DevReply DevSocial::friend_request(const QString& account, const QJsonObject& in) {
  const QString other = account_named(in.value("username").toString());
  if (other.isEmpty()) return fail(404, "not_found");
  if (other == account) return fail(400, "self");
  if (are_friends(account, other)) return fail(409, "already_friends");
  if (has_request(other, account)) {  // both asked: they are friends now
    make_friends(account, other);
    return ok();
  }
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT COUNT(*) FROM friend_requests WHERE from_id = ?");
  q.addBindValue(account);
  // Counts only what this account has sent and is still unanswered; accepting or declining frees a
  // place. At 100 pending the next request gets 429.
  if (q.exec() && q.next() && q.value(0).toInt() >= MAX_FRIEND_REQUESTS) return fail(429, "too_many_requests");
  // The pair is the primary key, so asking the same person twice leaves one row and still answers
  // 200.
  exec("INSERT OR IGNORE INTO friend_requests (from_id, to_id) VALUES (?, ?)", {account, other});
  return ok();
}

DevReply DevSocial::friend_accept(const QString& account, const QJsonObject& in) {
  const QString other = account_named(in.value("username").toString());
  if (other.isEmpty() || !has_request(other, account)) return fail(404, "no_request");
  make_friends(account, other);
  return ok();
}

// Looks for a request from the other account to this one. A request this account sent itself is
// not found here and answers no_request.
DevReply DevSocial::friend_decline(const QString& account, const QJsonObject& in) {
  const QString other = account_named(in.value("username").toString());
  if (other.isEmpty() || !has_request(other, account)) return fail(404, "no_request");
  exec("DELETE FROM friend_requests WHERE from_id = ? AND to_id = ?", {other, account});
  return ok();
}

DevReply DevSocial::friend_remove(const QString& account, const QString& username) {
  const QString other = account_named(username);
  if (other.isEmpty() || !are_friends(account, other)) return fail(404, "not_friends");
  exec("DELETE FROM friendships WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)", {account, other, other, account});
  return ok();
}

// The sender's name is looked up each time from the account id, so a pending invite shows the name
// the account has now.
QJsonObject DevSocial::invite_json(const Invite& inv) {
  return {{"id", inv.id}, {"from", username_of(inv.from_account)}, {"code", inv.code}};
}

QList<DevSocial::Invite> DevSocial::invites_to(const QString& account) {
  QList<Invite> out;
  for (const Invite& inv : _invites)
    if (inv.to_account == account) out.append(inv);
  // The hash gives no fixed order, so the invites are sorted oldest first, with the id settling
  // equal times. The answer then stays the same between calls.
  std::sort(out.begin(), out.end(), [](const Invite& a, const Invite& b) {
    return a.created_ms != b.created_ms ? a.created_ms < b.created_ms : a.id < b.id;
  });
  return out;
}

// The reverse of the conversion in init(): an invite 30 seconds old on the server's clock is
// stored as the wall time 30,000 ms ago. The server's clock value would mean nothing to a later
// run.
void DevSocial::store_invite(const Invite& inv) {
  exec("INSERT OR REPLACE INTO lobby_invites (id, from_id, to_id, code, created_unix_ms) VALUES (?, ?, ?, ?, ?)",
       {inv.id, inv.from_account, inv.to_account, inv.code,
        QDateTime::currentMSecsSinceEpoch() - (_now_ms() - inv.created_ms)});
}

void DevSocial::forget_invite(const QString& id) { exec("DELETE FROM lobby_invites WHERE id = ?", {id}); }

void DevSocial::drop_expired_invites() {
  const qint64 now = _now_ms();
  for (auto it = _invites.begin(); it != _invites.end();)
    if (now - it->created_ms >= INVITE_LIFETIME_MS) {
      // The row goes first because erase() destroys the entry that it->id refers to. erase()
      // returns the next entry, so the loop advances by itself only in the other branch.
      forget_invite(it->id);
      it = _invites.erase(it);
    } else {
      ++it;
    }
}

DevReply DevSocial::invites(const QString& account) {
  QJsonArray list;
  for (const Invite& inv : invites_to(account)) list.append(invite_json(inv));
  return ok({{"invites", list}});
}

// Invites a friend to the lobby the sender is in right now. The code comes from _peers and not
// from the request, so a client cannot name a lobby of its choice.
DevReply DevSocial::invite_send(const QString& account, const QJsonObject& in) {
  const QString other = account_named(in.value("username").toString());
  if (other.isEmpty()) return fail(404, "not_found");
  if (other == account) return fail(400, "self");
  if (!are_friends(account, other)) return fail(403, "not_friends");
  const QString code = _peers.lobby_of(account);
  if (code.isEmpty()) return fail(409, "not_in_lobby");
  int held = 0;
  // The cap is on what the receiver holds, counted over all senders.
  for (const Invite& inv : _invites) held += inv.to_account == other ? 1 : 0;
  if (held >= MAX_INVITES_PER_ACCOUNT) return fail(429, "too_many_invites");
  // A new invitation to the same lobby replaces the old one.
  for (auto it = _invites.begin(); it != _invites.end();) {
    // Sender and receiver decide, not the lobby code, so a pair holds at most one invite in that
    // direction, even after the sender has moved to another lobby.
    if (it->from_account == account && it->to_account == other) {
      forget_invite(it->id);
      it = _invites.erase(it);
    } else {
      ++it;
    }
  }
  Invite inv{QStringLiteral("inv_") + dev_server_random_hex(8), account, other, code, _now_ms()};
  _invites.insert(inv.id, inv);
  store_invite(inv);
  const QJsonObject out = invite_json(inv);
  _peers.push(other, "lobby_invite", out);
  return ok({{"invite", out}});
}

DevReply DevSocial::invite_answer(const QString& account, const QString& id, bool accept) {
  if (!plain_id(id, 40)) return fail(404, "not_found");
  const auto it = _invites.find(id);
  // An invite addressed to someone else answers exactly like an unknown id, so the reply does not
  // reveal that it exists.
  if (it == _invites.end() || it->to_account != account) return fail(404, "not_found");
  // Copied before the erase, which ends the iterator's entry. Accepting and declining both use the
  // invite up, so a second answer gets 404.
  const Invite inv = *it;
  _invites.erase(it);
  forget_invite(inv.id);
  // Accepting only hands back the lobby code and the role; the account is not put into the lobby
  // here. The sender is told about a decline but not about an accept.
  if (accept) return ok({{"code", inv.code}, {"role", "player"}});
  _peers.push(inv.from_account, "lobby_invite_declined", {{"id", inv.id}, {"by", username_of(account)}});
  return ok();
}

DevReply DevSocial::share_upload(const DevRoute& r) {
  if (r.body.isEmpty() || r.body.size() > MAX_REPLAY_BYTES) return fail(413, "too_large");
  if (!is_gzip(r.body)) return fail(400, "not_gzip");
  QString install = QUrlQuery(r.query).queryItemValue("install_id");
  // Without one the share keeps an empty id: a null text would be stored as NULL, which the table refuses.
  if (install.isNull()) install = QStringLiteral("");
  if (install.size() > 64) return fail(400, "bad_install_id");
  QString code;
  // The code is the primary key, so a collision makes the insert fail and the loop draws another.
  // After five failures, whatever their cause, the answer is share_failed.
  for (int tries = 0; tries < 5 && code.isEmpty(); ++tries) {
    const QString c = share_code();
    if (exec("INSERT INTO shared_replays (code, data, install_id, created) VALUES (?, ?, ?, ?)",
             {c, r.body, install, _now_ms()}))
      code = c;
  }
  if (code.isEmpty()) return fail(500, "share_failed");
  // Beyond the cap the oldest shares go.
  exec("DELETE FROM shared_replays WHERE code NOT IN (SELECT code FROM shared_replays ORDER BY created DESC, code"
       " LIMIT ?)",
       {MAX_SHARED_REPLAYS});
  // The link is the base url set by set_base_url() with the code as its replay parameter; until
  // one is set the link starts at the slash.
  return ok({{"code", code}, {"url", _base_url + QStringLiteral("/?replay=") + code}});
}

DevReply DevSocial::shared_download(const QString& code) {
  // The 10 has to equal SHARE_CODE_LENGTH. If only the constant changed, new shares would be
  // stored but their codes refused here.
  static const QRegularExpression re(QStringLiteral("^[a-z0-9]{10}$"));
  if (!re.match(code).hasMatch()) return fail(404, "not_found");
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT data FROM shared_replays WHERE code = ?");
  q.addBindValue(code);
  if (!q.exec() || !q.next()) return fail(404, "not_found");
  return {200, q.value(0).toByteArray()};
}

QList<QByteArray> DevSocial::sent_replays(const QString& kind) const {
  QList<QByteArray> out;
  for (const auto& [k, body] : _sent)
    if (k == kind) out.append(body);
  return out;
}

DevReply DevSocial::sent_upload(const DevRoute& r) {
  if (r.body.isEmpty() || r.body.size() > MAX_REPLAY_BYTES) return fail(413, "too_large");
  if (!is_gzip(r.body)) return fail(400, "not_gzip");
  const QString kind = QUrlQuery(r.query).queryItemValue("kind");
  if (kind != "replay" && kind != "royale_log") return fail(400, "bad_kind");
  // The table comes first: if it refuses the body, memory stays as it was and the client gets
  // store_failed.
  if (!exec("INSERT INTO sent_replays (kind, data) VALUES (?, ?)", {kind, r.body})) return fail(500, "store_failed");
  _sent.append({kind, r.body});
  _sent_bytes += r.body.size();
  // Either limit drops the oldest, one from memory and one from the table per turn. At 4 MiB each,
  // 16 bodies fill the 64 MiB and a 17th pushes the first out. A single body is far below the byte
  // limit, so the new one stays and the list never runs empty.
  while (_sent.size() > MAX_SENT_REPLAYS || _sent_bytes > MAX_SENT_BYTES) {
    _sent_bytes -= _sent.front().second.size();
    _sent.removeFirst();
    exec("DELETE FROM sent_replays WHERE id = (SELECT MIN(id) FROM sent_replays)", {});
  }
  return ok();
}

// Keeps the report as compact JSON under its kind. Unlike other routes, an empty body or {} is
// refused here, since it would report nothing.
DevReply DevSocial::report(const QString& kind, const QByteArray& body) {
  bool good = false;
  const QJsonObject in = parse(body, &good);
  if (!good || in.isEmpty()) return fail(400, "bad_json");
  if (!exec("INSERT INTO reports (kind, body) VALUES (?, ?)",
            {kind, QString::fromUtf8(QJsonDocument(in).toJson(QJsonDocument::Compact))}))
    return fail(500, "store_failed");
  QList<QJsonObject>& list = _reports[kind];
  // Room is made before the append, so a kind never holds more than 500 in memory. The row removed
  // is the lowest id of the same kind; other kinds are left alone.
  if (list.size() >= MAX_REPORTS) {
    list.removeFirst();
    exec("DELETE FROM reports WHERE id = (SELECT MIN(id) FROM reports WHERE kind = ?)", {kind});
  }
  list.append(in);
  return ok();
}

QJsonObject DevSocial::last_report(const QString& kind) const {
  // constFind() does not add an entry for a kind never reported, which the method, being const,
  // could not do. Such a kind gives an empty object.
  const auto it = _reports.constFind(kind);
  return it == _reports.constEnd() || it->isEmpty() ? QJsonObject{} : it->last();
}
