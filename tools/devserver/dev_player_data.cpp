/*
 * Answers the player-data routes from SQLite: route sends the public leaderboard and strategy
 * statistics out first, then asks for an account before the quest, match and pick routes.
 * Reporting an offline match drives the rest: a match key new to the account adds XP, raises the
 * day's and week's counts, and a quest that reaches its target moves the reward path on. The path
 * is kept as two numbers, steps collected and milestones picked, from which the pending offer is
 * worked out anew on each request. init has to run before the queries, as it names the connection
 * and creates the quest and path tables; accounts and looks are used here but not created. The
 * shop list must be filled before a pick can be offered.
 */
#include "dev_player_data.h"

#include <QDateTime>
#include <QFile>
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

QString iso(qint64 unix_sec) {
  return QDateTime::fromSecsSinceEpoch(unix_sec, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// The quest periods: a UTC day, and a week from Monday 00:00 UTC.
qint64 day_start(qint64 now) { return now - ((now % 86400) + 86400) % 86400; }
// Goes back from the start of the day to its Monday. With now = 0, a Thursday, dow is 4 and the
// result is -259200, three days earlier.
qint64 week_start(qint64 now) {
  const qint64 d = day_start(now);
  const int dow = QDateTime::fromSecsSinceEpoch(d, Qt::UTC).date().dayOfWeek();  // 1 = Monday
  return d - static_cast<qint64>(dow - 1) * 86400;
}

}  // namespace

DevPlayerData::DevPlayerData(std::function<qint64()> now_sec) : _now_sec(std::move(now_sec)) {}

// Keeps the connection's name, not the database itself; each query looks the database up again by
// that name. IF NOT EXISTS lets a later start find its tables and rows again.
bool DevPlayerData::init(const QString& connection, QString* error) {
  _connection = connection;
  const char* schema[] = {
      "CREATE TABLE IF NOT EXISTS offline_matches (account_id TEXT NOT NULL, match_key TEXT NOT NULL,"
      " PRIMARY KEY (account_id, match_key))",
      "CREATE TABLE IF NOT EXISTS quest_counts (account_id TEXT NOT NULL, period TEXT NOT NULL, starts INTEGER NOT NULL,"
      " count INTEGER NOT NULL, PRIMARY KEY (account_id, period))",
      "CREATE TABLE IF NOT EXISTS reward_paths (account_id TEXT PRIMARY KEY, steps INTEGER NOT NULL,"
      " picked INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS path_items (account_id TEXT NOT NULL, item_id TEXT NOT NULL,"
      " PRIMARY KEY (account_id, item_id))",
  };
  for (const char* sql : schema) {
    QSqlQuery q(QSqlDatabase::database(_connection));
    if (!q.exec(QString::fromLatin1(sql))) {
      if (error) *error = QStringLiteral("cannot prepare the player-data tables: ") + q.lastError().text();
      return false;
    }
  }
  return true;
}

// Fails only when the file cannot be opened. Content that yields no ids leaves an empty list and
// still returns true, and then path_of shows no pending pick.
bool DevPlayerData::load_shop_items(const QString& shop_json_path, QString* error) {
  QFile f(shop_json_path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1").arg(shop_json_path);
    return false;
  }
  QStringList ids;
  for (const QJsonValue& v : QJsonDocument::fromJson(f.read(4 * 1024 * 1024)).object().value("animations").toArray()) {
    const QString id = v.toObject().value("id").toString();
    // Repeated ids are dropped and the file's order is kept, since choices_for walks this list by
    // position and must not offer one item twice.
    if (!id.isEmpty() && !ids.contains(id)) ids.append(id);
  }
  _shop_items = ids;
  return true;
}

// Method and path are checked apart, so a GET of /me/path/pick is accepted here and turned down
// later by route.
bool DevPlayerData::handles(const QString& method, const QString& path) {
  if (method != "GET" && method != "POST") return false;
  return path == "/leaderboard" || path == "/stats/strategies" || path == "/me/quests" || path == "/me/offline_match" ||
         path == "/me/path/pick";
}

DevReply DevPlayerData::route(const DevRoute& r) {
  if (r.method == "GET" && r.path == "/leaderboard") return leaderboard(r.query);
  if (r.method == "GET" && r.path == "/stats/strategies") return ok(_strategy_stats);
  // The routes above are public; those below work on r.account, so this check has to stand between
  // them.
  if (r.account.isEmpty()) return fail(401, "unauthorized");
  if (r.method == "GET" && r.path == "/me/quests") return quests(r.account);
  if (r.method == "POST" && r.path == "/me/offline_match") return offline_match(r.account, r.body);
  if (r.method == "POST" && r.path == "/me/path/pick") return path_pick(r.account, r.body);
  return fail(404, "not_found");
}

// Takes over the "builds" object alone, so other keys of stats do not reach the public answer.
void DevPlayerData::set_strategy_stats(const QJsonObject& stats) {
  const QJsonValue builds = stats.value("builds");
  _strategy_stats = QJsonObject{{"builds", builds.isObject() ? builds.toObject() : QJsonObject{}}};
}

DevReply DevPlayerData::leaderboard(const QString& query) {
  const QString mode = QUrlQuery(query).queryItemValue("mode");
  // The column comes from this fixed table, never from the query itself.
  const char* column = mode == "solo" ? "solo_mmr" : mode == "royale" ? "br_mmr" : "elo";
  // The chosen rating goes out under the key "elo" whatever the mode, and equal ratings are
  // ordered by username. The LEFT JOIN keeps accounts without a looks row, whose avatar and frame
  // become empty strings.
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
  // The body is a bare array, which ok cannot build as it takes an object. A failed query gives an
  // empty board with status 200.
  return {200, QJsonDocument(rows).toJson(QJsonDocument::Compact)};
}

DevReply DevPlayerData::offline_match(const QString& account, const QByteArray& body) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return fail(400, "bad_json");
  // A match_key that is missing or no string reads as empty and ends in the 422 below; the length
  // is checked after trimming.
  const QString key = doc.object().value("match_key").toString().trimmed();
  if (key.isEmpty() || key.size() > MAX_MATCH_KEY) return fail(422, "bad_match_key");
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery insert(db);
  // The primary key (account_id, match_key) does the counting once: a repeated report inserts
  // nothing, affects 0 rows and leaves counted false. Two accounts may report the same key, and it
  // counts for both.
  insert.prepare("INSERT OR IGNORE INTO offline_matches (account_id, match_key) VALUES (?, ?)");
  insert.addBindValue(account);
  insert.addBindValue(key);
  if (!insert.exec()) return fail(500, "store_failed");
  const bool counted = insert.numRowsAffected() > 0;
  if (counted) {
    count_for_quests(account);
    QSqlQuery xp(db);
    xp.prepare("UPDATE accounts SET xp = xp + ? WHERE id = ?");
    xp.addBindValue(OFFLINE_MATCH_XP);
    xp.addBindValue(account);
    xp.exec();
  }
  // Read after the update so that the total includes the XP just gained.
  QSqlQuery read(db);
  read.prepare("SELECT xp FROM accounts WHERE id = ?");
  read.addBindValue(account);
  const int total = read.exec() && read.next() ? read.value(0).toInt() : 0;
  QJsonObject out{{"counted", counted}};
  // The level follows from the total alone: 2350 XP gives level 3, 350 into it, with 1000 needed
  // per level. A repeated report gets just "counted": false.
  if (counted)
    out["account"] = QJsonObject{{"xp", total},
                                 {"gained", OFFLINE_MATCH_XP},
                                 {"level", 1 + total / XP_PER_LEVEL},
                                 {"into", total % XP_PER_LEVEL},
                                 {"need", XP_PER_LEVEL}};
  return ok(out);
}

// ---- quests and the reward path

int DevPlayerData::quest_count(const QString& account, const QString& period) {
  const qint64 now = _now_sec();
  // The period's start is part of the lookup, so a row left from an earlier day or week does not
  // match and counts as 0. Nothing has to reset the counters at midnight.
  const qint64 starts = period == "daily" ? day_start(now) : week_start(now);
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT count FROM quest_counts WHERE account_id = ? AND period = ? AND starts = ?");
  q.addBindValue(account);
  q.addBindValue(period);
  q.addBindValue(starts);
  return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// An account without a row stands at 0 steps and 0 picks; the row first appears when steps are set
// or a reward is picked.
QPair<int, int> DevPlayerData::path_state(const QString& account) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT steps, picked FROM reward_paths WHERE account_id = ?");
  q.addBindValue(account);
  if (q.exec() && q.next()) return {q.value(0).toInt(), q.value(1).toInt()};
  return {0, 0};
}

void DevPlayerData::set_path_steps(const QString& account, int steps) {
  // INSERT OR REPLACE writes the whole row anew, so the picks must be read first and written back,
  // or they would be lost. Negative steps are stored as 0.
  const int picked = path_state(account).second;
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("INSERT OR REPLACE INTO reward_paths (account_id, steps, picked) VALUES (?, ?, ?)");
  q.addBindValue(account);
  q.addBindValue(qMax(0, steps));
  q.addBindValue(picked);
  q.exec();
}

void DevPlayerData::count_for_quests(const QString& account) {
  const qint64 now = _now_sec();
  int steps_gained = 0;
  for (const QString& period : {QStringLiteral("daily"), QStringLiteral("weekly")}) {
    // Read before the write below, which replaces the one row per account and period. In a new
    // period this is 0, so the count starts again at 1 with the new start.
    const int before = quest_count(account, period);
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare("INSERT OR REPLACE INTO quest_counts (account_id, period, starts, count) VALUES (?, ?, ?, ?)");
    q.addBindValue(account);
    q.addBindValue(period);
    q.addBindValue(period == "daily" ? day_start(now) : week_start(now));
    q.addBindValue(before + 1);
    q.exec();
    const int target = period == "daily" ? DAILY_TARGET : WEEKLY_TARGET;
    // True only for the match that crosses the target: the third of the day goes from 2 to 3 and
    // earns 1 step, the fourth earns none. A match that completes both quests earns 1 + 3 = 4.
    if (before < target && before + 1 >= target) steps_gained += period == "daily" ? STEP_DAILY : STEP_WEEKLY;
  }
  if (steps_gained > 0) set_path_steps(account, path_state(account).first + steps_gained);
}

QStringList DevPlayerData::granted_items(const QString& account) {
  QStringList owned;
  QSqlQuery q(QSqlDatabase::database(_connection));
  // The rowid follows the order of insertion, which gives the order in which the items were taken.
  q.prepare("SELECT item_id FROM path_items WHERE account_id = ? ORDER BY rowid");
  q.addBindValue(account);
  if (q.exec())
    while (q.next()) owned.append(q.value(0).toString());
  return owned;
}

QStringList DevPlayerData::choices_for(const QString& account, int milestone) {
  const QStringList owned = granted_items(account);
  QStringList left;
  for (const QString& id : _shop_items)
    if (!owned.contains(id)) left.append(id);
  // Each milestone starts the offer further along the shop's list, so picks vary.
  QStringList out;
  // With 5 items left, milestone 2 starts at index 3 and offers items 3, 4 and 0. Bounding i by
  // left.size() keeps a short list from repeating items, and an empty one never reaches the
  // modulo. The milestone counts from 1.
  for (qsizetype i = 0; i < left.size() && out.size() < CHOICES; ++i)
    out.append(left[(static_cast<qsizetype>(milestone - 1) * CHOICES + i) % left.size()]);
  return out;
}

QJsonObject DevPlayerData::path_of(const QString& account) {
  const auto [steps, picked] = path_state(account);
  QJsonObject path{{"step_per_reward", STEP_PER_REWARD},
                   {"steps", steps},
                   {"next_reward_at", (picked + 1) * STEP_PER_REWARD},
                   {"step_daily", STEP_DAILY},
                   {"step_weekly", STEP_WEEKLY}};
  const int milestone = picked + 1;
  // One milestone is open at a time, the lowest not yet picked. With 23 steps and 0 picks,
  // milestone 1 is pending; after that pick milestone 2 is, as 23 >= 20, and then next_reward_at
  // is 30. Once the account owns the whole shop list, "pending" is left out.
  if (steps >= milestone * STEP_PER_REWARD) {
    const QStringList choices = choices_for(account, milestone);
    if (!choices.isEmpty())
      path["pending"] = QJsonObject{{"milestone", milestone}, {"choices", QJsonArray::fromStringList(choices)}};
  }
  return path;
}

DevReply DevPlayerData::quests(const QString& account) {
  const qint64 now = _now_sec();
  auto quest = [&](const QString& period, int target) {
    // Capped at the target, so 7 matches in a day show as 3 of 3.
    const int progress = qMin(target, quest_count(account, period));
    return QJsonArray{QJsonObject{{"id", period + "_offline_matches"},
                                  {"metric", "play_matches"},
                                  {"params", QJsonObject{{"n", target}}},
                                  {"target", target},
                                  {"progress", progress},
                                  {"done", progress >= target}}};
  };
  // The resets are the starts of the next UTC day and the next UTC week, which fixed lengths in
  // seconds give exactly.
  return ok({{"daily", quest("daily", DAILY_TARGET)},
             {"weekly", quest("weekly", WEEKLY_TARGET)},
             {"daily_resets_at", iso(day_start(now) + 86400)},
             {"weekly_resets_at", iso(week_start(now) + 7 * 86400)},
             {"path", path_of(account)}});
}

DevReply DevPlayerData::path_pick(const QString& account, const QByteArray& body) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return fail(400, "bad_json");
  const QJsonObject in = doc.object();
  // The milestone is a number; its digits are taken too, as older clients sent them.
  const QJsonValue m = in.value("milestone");
  bool number = m.isDouble();
  // toInt on a string clears number when the text is no integer. A fractional JSON number becomes
  // 0, which matches no milestone as they start at 1.
  const int milestone = m.isDouble() ? m.toInt() : m.toString().toInt(&number);
  const QString item = in.value("item_id").toString();
  // The offer is worked out again from the stored state instead of being remembered, so the item
  // is checked against what the account may take now. A repeated request finds its milestone spent
  // and gets a 409.
  const QJsonObject pending = path_of(account).value("pending").toObject();
  if (pending.isEmpty()) return fail(409, "nothing_pending");
  if (!number || milestone != pending.value("milestone").toInt()) return fail(409, "wrong_milestone");
  if (item.isEmpty() || !pending.value("choices").toArray().contains(item)) return fail(400, "not_offered");
  QSqlDatabase db = QSqlDatabase::database(_connection);
  // The item joins the account's cosmetics and the milestone is spent together, or neither.
  if (!db.transaction()) return fail(500, "store_failed");
  QSqlQuery own(db);
  own.prepare("INSERT OR IGNORE INTO path_items (account_id, item_id) VALUES (?, ?)");
  own.addBindValue(account);
  own.addBindValue(item);
  const auto [steps, picked] = path_state(account);
  QSqlQuery step(db);
  // Replaces the whole row, so the steps are carried over unchanged: a pick spends a milestone,
  // not steps.
  step.prepare("INSERT OR REPLACE INTO reward_paths (account_id, steps, picked) VALUES (?, ?, ?)");
  step.addBindValue(account);
  step.addBindValue(steps);
  step.addBindValue(picked + 1);
  // The statements run in order and stop at the first failure; the rollback then undoes whatever
  // had been done.
  if (!own.exec() || !step.exec() || !db.commit()) {
    db.rollback();
    return fail(500, "store_failed");
  }
  // The path is read after the commit, so it already shows the next milestone if the steps reach
  // that far.
  return ok({{"item_id", item}, {"path", path_of(account)}});
}
