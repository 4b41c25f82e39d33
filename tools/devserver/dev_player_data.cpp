#include "dev_player_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
DevReply fail(int status, const QString& detail) { return {status, json({{"detail", detail}})}; }
DevReply ok(const QJsonObject& o) { return {200, json(o)}; }

}  // namespace

bool DevPlayerData::init(const QString& connection, QString* error) {
  _connection = connection;
  QSqlQuery q(QSqlDatabase::database(_connection));
  if (!q.exec("CREATE TABLE IF NOT EXISTS offline_matches (account_id TEXT NOT NULL, match_key TEXT NOT NULL,"
              " PRIMARY KEY (account_id, match_key))")) {
    if (error) *error = QStringLiteral("cannot prepare the player-data tables: ") + q.lastError().text();
    return false;
  }
  return true;
}

bool DevPlayerData::handles(const QString& method, const QString& path) {
  if (method != "GET" && method != "POST") return false;
  return path == "/leaderboard" || path.startsWith("/leaderboard/") || path == "/season" ||
         path == "/stats/strategies" || path == "/me/quests" || path == "/me/offline_match";
}

DevReply DevPlayerData::route(const DevRoute& r) {
  if (r.method == "GET" && r.path == "/leaderboard") return leaderboard(r.query);
  if (r.method == "GET" && r.path == "/leaderboard/seasons") return ok({{"seasons", QJsonArray{}}});
  if (r.method == "GET" && r.path.startsWith("/leaderboard/season/")) {
    bool number = false;
    const int season = r.path.mid(QStringLiteral("/leaderboard/season/").size()).toInt(&number);
    if (!number || season <= 0) return fail(404, "not_found");
    return ok({{"season", season}, {"entries", QJsonArray{}}});  // no season has ended on this server
  }
  if (r.method == "GET" && r.path == "/season") return ok({{"id", 0}, {"seconds_left", 0}});
  if (r.method == "GET" && r.path == "/stats/strategies") return ok(_strategy_stats);
  if (r.account.isEmpty()) return fail(401, "unauthorized");
  if (r.method == "GET" && r.path == "/me/quests") return ok({{"daily", QJsonArray{}}, {"weekly", QJsonArray{}}});
  if (r.method == "POST" && r.path == "/me/offline_match") return offline_match(r.account, r.body);
  return fail(404, "not_found");
}

void DevPlayerData::set_strategy_stats(const QJsonObject& stats) {
  const QJsonValue builds = stats.value("builds");
  _strategy_stats = QJsonObject{{"builds", builds.isObject() ? builds.toObject() : QJsonObject{}}};
}

DevReply DevPlayerData::leaderboard(const QString& query) {
  const QString mode = QUrlQuery(query).queryItemValue("mode");
  // The column comes from this fixed table, never from the query itself.
  const char* column = mode == "solo" ? "solo_mmr" : mode == "royale" ? "br_mmr" : "elo";
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare(QStringLiteral("SELECT a.username, a.%1, l.avatar, l.frame FROM accounts a"
                           " LEFT JOIN looks l ON l.account_id = a.id ORDER BY a.%1 DESC, a.username LIMIT ?")
                .arg(QString::fromLatin1(column)));
  q.addBindValue(BOARD_ROWS);
  QJsonArray rows;
  if (q.exec()) {
    while (q.next()) {
      rows.append(QJsonObject{{"username", q.value(0).toString()},
                              {"elo", q.value(1).toDouble()},
                              {"appearance", QJsonObject{{"avatar", q.value(2).toString()},
                                                         {"frame", q.value(3).toString()}}}});
    }
  }
  return {200, QJsonDocument(rows).toJson(QJsonDocument::Compact)};
}

DevReply DevPlayerData::offline_match(const QString& account, const QByteArray& body) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return fail(400, "bad_json");
  const QString key = doc.object().value("match_key").toString().trimmed();
  if (key.isEmpty() || key.size() > MAX_MATCH_KEY) return fail(422, "bad_match_key");
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery insert(db);
  insert.prepare("INSERT OR IGNORE INTO offline_matches (account_id, match_key) VALUES (?, ?)");
  insert.addBindValue(account);
  insert.addBindValue(key);
  if (!insert.exec()) return fail(500, "store_failed");
  const bool counted = insert.numRowsAffected() > 0;
  if (counted) {
    QSqlQuery xp(db);
    xp.prepare("UPDATE accounts SET xp = xp + ? WHERE id = ?");
    xp.addBindValue(OFFLINE_MATCH_XP);
    xp.addBindValue(account);
    xp.exec();
  }
  QSqlQuery read(db);
  read.prepare("SELECT xp FROM accounts WHERE id = ?");
  read.addBindValue(account);
  const int total = read.exec() && read.next() ? read.value(0).toInt() : 0;
  QJsonObject out{{"counted", counted}};
  if (counted)
    out["account"] = QJsonObject{{"xp", total},
                                 {"gained", OFFLINE_MATCH_XP},
                                 {"level", 1 + total / XP_PER_LEVEL},
                                 {"into", total % XP_PER_LEVEL},
                                 {"need", XP_PER_LEVEL}};
  return ok(out);
}
