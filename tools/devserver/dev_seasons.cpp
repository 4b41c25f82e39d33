/*
 * Closes a season once its end has passed, stores the top rows of both rating tables and opens the
 * next season in the same transaction. init() makes the tables and a first season, then tick()
 * closes whatever is overdue; end_current() takes the same path through close() by hand. route()
 * ticks before it reads, so a season that has just run out already shows among the past ones. The
 * state lives in the database behind the connection name, so init() has to run before the other
 * instance methods. close() also reads the accounts and looks tables, which must exist by the time
 * init() is called.
 */
#include "dev_seasons.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
DevReply fail(int status, const QString& detail) { return {status, json({{"detail", detail}})}; }

// The league of a rating by the packaged table's thresholds (as the profiles name it).
QString league_of(double mmr) {
  // The first threshold reached wins, so the rows must stay in falling order: 1400 gives diamond,
  // 1399.9 falls through to gold, and anything under 1100 leaves the loop as bronze.
  static const std::pair<int, const char*> TIERS[] = {{1600, "master"}, {1400, "diamond"}, {1250, "gold"}, {1100, "silver"}};
  for (const auto& [min, id] : TIERS)
    if (mmr >= min) return QString::fromLatin1(id);
  return QStringLiteral("bronze");
}

// The modes a season keeps a table of, and the rating column each ranks by (a fixed table, never input).
struct Mode {
  const char* name;
  const char* column;
};
// close() puts the column into its SQL text, as a column name cannot be bound, so an entry has to
// name a real column of accounts. The mode name is what season_results stores and what route()
// passes to final_table().
constexpr Mode MODES[] = {{"1v1", "elo"}, {"solo", "solo_mmr"}};

}  // namespace

bool DevSeasons::init(const QString& connection, QString* error) {
  _connection = connection;
  const char* schema[] = {
      "CREATE TABLE IF NOT EXISTS seasons (id INTEGER PRIMARY KEY, starts INTEGER NOT NULL, ends INTEGER NOT NULL,"
      " closed INTEGER NOT NULL DEFAULT 0)",
      "CREATE TABLE IF NOT EXISTS season_results (season INTEGER NOT NULL, mode TEXT NOT NULL, place INTEGER NOT NULL,"
      " account_id TEXT NOT NULL, username TEXT NOT NULL, best_league TEXT NOT NULL, final_mmr REAL NOT NULL,"
      " avatar TEXT NOT NULL DEFAULT '', frame TEXT NOT NULL DEFAULT '', PRIMARY KEY (season, mode, place))",
      "CREATE INDEX IF NOT EXISTS season_results_account ON season_results (account_id)",
  };
  QSqlDatabase db = QSqlDatabase::database(_connection);
  for (const char* sql : schema) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(sql))) {
      if (error) *error = QStringLiteral("cannot prepare the season tables: ") + q.lastError().text();
      return false;
    }
  }
  // Closed seasons count too, so a restart on a file with history does not insert season 1 again.
  QSqlQuery any(db);
  if (any.exec("SELECT COUNT(*) FROM seasons") && any.next() && any.value(0).toInt() == 0) {
    QSqlQuery first(db);
    first.prepare("INSERT INTO seasons (id, starts, ends) VALUES (1, ?, ?)");
    const qint64 now = _now_sec();
    first.addBindValue(now);
    first.addBindValue(now + _length_sec);
    if (!first.exec()) {
      if (error) *error = QStringLiteral("cannot open the first season: ") + first.lastError().text();
      return false;
    }
  }
  tick();
  return true;
}

// Each pass closes the newest open season, and close() starts the next one at the old end, not at
// the present time, so the schedule does not drift. With 28-day seasons and a server back on day
// 60, the first pass closes season 1 at day 28, the second closes season 2 at day 56, and the
// third finds an end at day 84 and returns.
void DevSeasons::tick() {
  // At most a bounded number per call: a server stopped for years catches up over a few sweeps.
  for (int guard = 0; guard < 64; ++guard) {
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (!q.exec("SELECT id, ends FROM seasons WHERE closed = 0 ORDER BY id DESC LIMIT 1") || !q.next()) return;
    const int id = q.value(0).toInt();
    const qint64 ends = q.value(1).toLongLong();
    // Resets the SELECT, so it is no longer active on the connection when close() begins its
    // transaction there.
    q.finish();
    // The end itself is outside the season: at ends == now it is already closed.
    if (ends > _now_sec()) return;
    QString error;
    if (!close(id, ends, &error)) {
      qWarning("devserver: season %d could not be closed: %s", id, qPrintable(error));
      return;
    }
  }
}

// Passes the present time as the end, so the running season is cut short and its successor gets a
// full length from now.
bool DevSeasons::end_current(QString* error) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  if (!q.exec("SELECT id FROM seasons WHERE closed = 0 ORDER BY id DESC LIMIT 1") || !q.next()) {
    if (error) *error = QStringLiteral("no season is running");
    return false;
  }
  const int id = q.value(0).toInt();
  q.finish();
  return close(id, _now_sec(), error);
}

bool DevSeasons::close(int season, qint64 end, QString* error) {
  QSqlDatabase db = QSqlDatabase::database(_connection);
  // The final tables, the season's end and the next season go in together or not at all.
  if (!db.transaction()) {
    if (error) *error = db.lastError().text();
    return false;
  }
  bool ok = true;
  for (const Mode& mode : MODES) {
    QSqlQuery top(db);
    top.prepare(QStringLiteral("SELECT a.id, a.username, a.%1, l.avatar, l.frame FROM accounts a"
                               " LEFT JOIN looks l ON l.account_id = a.id ORDER BY a.%1 DESC, a.username LIMIT ?")
                    .arg(QString::fromLatin1(mode.column)));
    top.addBindValue(BOARD_ROWS);
    // Once a statement fails, ok stays false, the remaining ones are skipped and control falls
    // through to the rollback.
    ok = ok && top.exec();
    int place = 0;
    while (ok && top.next()) {
      QSqlQuery row(db);
      // An account without a looks row yields NULL for avatar and frame. Under OR REPLACE, SQLite
      // puts the column default '' in place of a NULL in a NOT NULL column, where a plain INSERT
      // would fail.
      row.prepare("INSERT OR REPLACE INTO season_results (season, mode, place, account_id, username, best_league,"
                  " final_mmr, avatar, frame) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
      const double mmr = top.value(2).toDouble();
      row.addBindValue(season);
      row.addBindValue(QString::fromLatin1(mode.name));
      row.addBindValue(++place);
      row.addBindValue(top.value(0).toString());
      row.addBindValue(top.value(1).toString());
      // The stored league is worked out from the final rating, the same value that goes into
      // final_mmr.
      row.addBindValue(league_of(mmr));
      row.addBindValue(mmr);
      row.addBindValue(top.value(3).toString());
      row.addBindValue(top.value(4).toString());
      ok = row.exec();
    }
  }
  QSqlQuery closed(db), next(db);
  closed.prepare("UPDATE seasons SET closed = 1, ends = ? WHERE id = ?");
  closed.addBindValue(end);
  closed.addBindValue(season);
  ok = ok && closed.exec();
  // The new season starts exactly where the old one ended, so no moment falls between two seasons.
  next.prepare("INSERT INTO seasons (id, starts, ends) VALUES (?, ?, ?)");
  next.addBindValue(season + 1);
  next.addBindValue(end);
  next.addBindValue(end + _length_sec);
  ok = ok && next.exec();
  // After a rollback the season is still open, so the next tick() tries it again if its end has
  // passed.
  if (!ok || !db.commit()) {
    if (error) *error = db.lastError().text();
    db.rollback();
    return false;
  }
  return true;
}

QJsonObject DevSeasons::current() {
  tick();
  QSqlQuery q(QSqlDatabase::database(_connection));
  if (!q.exec("SELECT id, ends FROM seasons WHERE closed = 0 ORDER BY id DESC LIMIT 1") || !q.next())
    return {{"id", 0}, {"seconds_left", 0}};
  return {{"id", q.value(0).toInt()}, {"seconds_left", qMax<qint64>(0, q.value(1).toLongLong() - _now_sec())}};
}

// Does not tick, unlike current(). Without an open season it returns 0, which as a Unix time lies
// before any game.
qint64 DevSeasons::current_start() {
  QSqlQuery q(QSqlDatabase::database(_connection));
  return q.exec("SELECT starts FROM seasons WHERE closed = 0 ORDER BY id DESC LIMIT 1") && q.next()
             ? q.value(0).toLongLong()
             : 0;
}

bool DevSeasons::handles(const QString& method, const QString& path) {
  return method == "GET" && (path == "/season" || path == "/leaderboard/seasons" || path.startsWith("/leaderboard/season/"));
}

DevReply DevSeasons::route(const DevRoute& r) {
  if (r.path == "/season") return {200, json(current())};
  tick();
  if (r.path == "/leaderboard/seasons") {
    QJsonArray seasons;
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (q.exec("SELECT id FROM seasons WHERE closed = 1 ORDER BY id DESC"))
      while (q.next()) seasons.append(q.value(0).toInt());
    return {200, json({{"seasons", seasons}})};
  }
  bool number = false;
  // An empty, non-numeric or longer tail such as "3/x" leaves number false and ends in 404.
  const int season = r.path.mid(QStringLiteral("/leaderboard/season/").size()).toInt(&number);
  if (!number || season <= 0) return fail(404, "not_found");
  QSqlQuery known(QSqlDatabase::database(_connection));
  // The running season has no final table yet, so its number is answered with 404 like an unknown
  // one.
  known.prepare("SELECT 1 FROM seasons WHERE id = ? AND closed = 1");
  known.addBindValue(season);
  if (!known.exec() || !known.next()) return fail(404, "not_found");
  const QString mode = QUrlQuery(r.query).queryItemValue("mode");
  // A missing or unknown mode reads as 1v1.
  return {200, json({{"season", season}, {"mode", mode == "solo" ? "solo" : "1v1"},
                     {"entries", final_table(season, mode == "solo" ? "solo" : "1v1")}})};
}

QJsonArray DevSeasons::final_table(int season, const QString& mode) {
  QJsonArray out;
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT place, username, best_league, final_mmr, avatar, frame FROM season_results"
            " WHERE season = ? AND mode = ? ORDER BY place");
  q.addBindValue(season);
  q.addBindValue(mode);
  if (q.exec())
    while (q.next())
      out.append(QJsonObject{{"place", q.value(0).toInt()},
                             {"username", q.value(1).toString()},
                             {"best_league", q.value(2).toString()},
                             {"final_mmr", q.value(3).toDouble()},
                             {"appearance", QJsonObject{{"avatar", q.value(4).toString()}, {"frame", q.value(5).toString()}}}});
  return out;
}

// An account can appear twice for one season, once per mode; "1v1" sorts before "solo".
QJsonArray DevSeasons::badges_of(const QString& account) {
  QJsonArray out;
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT season, mode, place, best_league FROM season_results WHERE account_id = ?"
            " ORDER BY season DESC, mode");
  q.addBindValue(account);
  if (q.exec())
    while (q.next())
      out.append(QJsonObject{{"season", q.value(0).toInt()},
                             {"mode", q.value(1).toString()},
                             {"place", q.value(2).toInt()},
                             {"best_league", q.value(3).toString()}});
  return out;
}

int DevSeasons::calibration_left(const QString& account, int ranked_games_this_season) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT 1 FROM season_results WHERE account_id = ? LIMIT 1");
  q.addBindValue(account);
  // Only accounts that made a stored table have a row here, so a player who finished below the
  // kept rows also gets 0.
  if (!q.exec() || !q.next()) return 0;  // a new player has its placement games instead
  // With 10 calibration games, 3 ranked games leave 7 and 12 leave 0.
  return qMax(0, _calibration_games - ranked_games_this_season);
}
