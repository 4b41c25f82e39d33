/*
 * Stores finished matches as JSON rows and answers profiles, match lists, match details and
 * replays from them. add_match fills the store and prunes it to the newest MAX_MATCHES, while
 * load_matches feeds it from a seed file. Nothing is tallied ahead: matches_of parses the stored
 * rows, newest first, and the profile statistics, paging and ranked count are worked out from its
 * list on each request. A match therefore has to name its players as the accounts do, since name
 * is the link between the two. A row carries a replay, a room record from which replay builds one
 * on demand, or neither; init must have prepared the table first.
 */
#include "dev_profiles.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

#include "dev_option_file.h"

namespace {

// Bounds the match file read by load_matches, whose replays are embedded as base64.
constexpr qint64 MAX_SEED_BYTES = 64LL * 1024 * 1024;

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
DevReply fail(int status, const QString& detail) { return {status, json({{"detail", detail}})}; }
DevReply ok(const QJsonObject& o) { return {200, json(o)}; }

// Text that is no ISO date gives 0, so such a match sorts as the oldest and falls outside the
// 30-day filter.
qint64 unix_of(const QString& iso) {
  QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
  if (!t.isValid()) return 0;
  // A time without a zone is parsed as local time; setting the spec keeps the clock reading and
  // takes it as UTC. "2024-05-01T12:00:00" thus means 12:00 UTC on whatever machine runs this. A
  // time with an offset is left alone.
  if (!iso.endsWith('Z') && t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);
  return t.toSecsSinceEpoch();
}

// The league of a rating by the packaged table's thresholds.
QString league_of(double mmr) {
  // The thresholds must stay in descending order, as the first one reached wins: 1250 is gold,
  // 1249.9 is silver, and below 1100 is bronze.
  static const std::pair<int, const char*> TIERS[] = {{1600, "master"}, {1400, "diamond"}, {1250, "gold"}, {1100, "silver"}};
  for (const auto& [min, id] : TIERS)
    if (mmr >= min) return QString::fromLatin1(id);
  return QStringLiteral("bronze");
}

bool is_gzip(const QByteArray& b) {
  // Looks at the two magic bytes alone, not at whether the rest unpacks. The casts matter where
  // char is signed, as 0x8b would otherwise compare as a negative number.
  return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0x1f && static_cast<unsigned char>(b[1]) == 0x8b;
}

// Bots are passed over, so a bot that shares the player's name is not taken for them. An empty
// object means that the player was not in the match, which matches_of relies on.
QJsonObject player_named(const QJsonObject& match, const QString& username) {
  for (const QJsonValue& v : match.value("players").toArray()) {
    const QJsonObject p = v.toObject();
    if (!p.value("is_bot").toBool() && p.value("name").toString().compare(username, Qt::CaseInsensitive) == 0) return p;
  }
  return {};
}

// An entry without is_bot counts as a human.
int humans_in(const QJsonObject& match) {
  int n = 0;
  for (const QJsonValue& v : match.value("players").toArray()) n += v.toObject().value("is_bot").toBool() ? 0 : 1;
  return n;
}

// Either sign is enough, so a match that records just a placement still counts as won at first
// place.
bool won(const QJsonObject& p) { return p.value("won").toBool() || p.value("placement").toInt() == 1; }

// A row per id: games, wins, placement sum; cards also bought and final-board counts.
struct Tally {
  // For cards, games and on_board count matches while bought counts copies, so times_bought can
  // exceed games.
  int games = 0, wins = 0, bought = 0, on_board = 0;
  double placement = 0;
};

QJsonArray rows_of(const QMap<QString, Tally>& tallies, bool cards) {
  QList<QPair<QString, Tally>> list;
  // The map hands the ids over in sorted order and the stable sort below keeps it among equal game
  // counts, so the rows come out the same each time.
  for (auto it = tallies.begin(); it != tallies.end(); ++it) list.append({it.key(), it.value()});
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.games > b.second.games; });
  QJsonArray out;
  for (const auto& [id, t] : list) {
    // Rates are percentages: 3 wins in 4 games give 75.0.
    QJsonObject row{{"id", id},
                    {"games", t.games},
                    {"winrate", t.games ? 100.0 * t.wins / t.games : 0.0},
                    {"avg_placement", t.games ? t.placement / t.games : 0.0}};
    if (cards) {
      row["times_bought"] = t.bought;
      row["on_final_board_rate"] = t.games ? 100.0 * t.on_board / t.games : 0.0;
    }
    out.append(row);
  }
  return out;
}

}  // namespace

DevProfiles::DevProfiles(std::function<qint64()> now_unix) : _now_unix(std::move(now_unix)) {}

bool DevProfiles::init(const QString& connection, QString* error) {
  _connection = connection;
  QSqlQuery q(QSqlDatabase::database(_connection));
  if (!q.exec("CREATE TABLE IF NOT EXISTS matches (id TEXT PRIMARY KEY, ended_at INTEGER NOT NULL,"
              " data TEXT NOT NULL, replay BLOB)")) {
    if (error) *error = QStringLiteral("cannot prepare the match tables: ") + q.lastError().text();
    return false;
  }
  // A store from before room records gains their column; its matches keep their replays as they are.
  QSqlQuery columns(QSqlDatabase::database(_connection));
  bool has_record = false;
  // The second column of table_info is the column's name. ALTER TABLE has no IF NOT EXISTS in
  // SQLite, so adding the column twice would fail. A table just created above lacks it too and
  // gains it here.
  if (columns.exec("PRAGMA table_info(matches)"))
    while (columns.next()) has_record = has_record || columns.value(1).toString() == "room_record";
  if (!has_record && !q.exec("ALTER TABLE matches ADD COLUMN room_record BLOB")) {
    if (error) *error = QStringLiteral("cannot prepare the match tables: ") + q.lastError().text();
    return false;
  }
  return true;
}

// The prefix lets through whatever follows /matches/; route takes the rest apart and answers 404
// to shapes it does not know.
bool DevProfiles::handles(const QString& method, const QString& path) {
  if (method != "GET") return false;
  return path == "/me/profile" || path == "/players/profile" || path == "/me/matches" || path == "/players/matches" ||
         path.startsWith("/matches/");
}

// Stores one match, replacing a stored one with the same id as a whole, its replay included. An
// empty replay is allowed, while one over the limit or without a gzip header refuses the match.
bool DevProfiles::add_match(const QJsonObject& match, const QByteArray& replay, QString* error,
                            const QByteArray& room_record) {
  const QString id = match.value("id").toString().trimmed();
  if (id.isEmpty() || id.size() > 64 || !match.value("players").isArray()) {
    if (error) *error = QStringLiteral("a match needs an id of up to 64 characters and a players array");
    return false;
  }
  if (replay.size() > MAX_REPLAY_BYTES || (!replay.isEmpty() && !is_gzip(replay))) {
    if (error) *error = QStringLiteral("match %1: the replay is no gzip file under 4 MiB").arg(id);
    return false;
  }
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery q(db);
  q.prepare("INSERT OR REPLACE INTO matches (id, ended_at, data, replay, room_record) VALUES (?, ?, ?, ?, ?)");
  q.addBindValue(id);
  // The end time gets a column of its own because both the pruning and matches_of order by it.
  q.addBindValue(unix_of(match.value("ended_at").toString()));
  q.addBindValue(QString::fromUtf8(json(match)));
  // An empty replay is bound as NULL, not as an empty blob, since details and replay test for NULL
  // to tell whether there is one.
  q.addBindValue(replay.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(replay));
  // The record is kept only when no replay came with the match, so a row holds at most one of the
  // two.
  q.addBindValue(room_record.isEmpty() || !replay.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(room_record));
  if (!q.exec()) {
    if (error) *error = QStringLiteral("cannot store match %1: %2").arg(id, q.lastError().text());
    return false;
  }
  QSqlQuery prune(db);
  // Keeps the newest matches by end time, not by insertion. When the store is full, a match older
  // than the rest is removed again right here, and add_match still returns true.
  prune.prepare("DELETE FROM matches WHERE id NOT IN (SELECT id FROM matches ORDER BY ended_at DESC LIMIT ?)");
  prune.addBindValue(MAX_MATCHES);
  prune.exec();
  return true;
}

bool DevProfiles::load_matches(const QString& path, QString* error) {
  QByteArray bytes;
  if (!read_option_file(path, MAX_SEED_BYTES, QStringLiteral("match file"), &bytes, error)) return false;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("matches").isArray()) {
    if (error) *error = QStringLiteral("the match file %1 is no JSON object with a \"matches\" array").arg(path);
    return false;
  }
  for (const QJsonValue& v : doc.object().value("matches").toArray()) {
    QJsonObject m = v.toObject();
    // take also removes the field from m, so the base64 text is not stored a second time inside
    // the match's JSON.
    const QByteArray replay = QByteArray::fromBase64(m.take("replay_base64").toString().toLatin1());
    // The first refused match ends the loading; those before it stay stored.
    if (!add_match(m, replay, error)) return false;
  }
  return true;
}

int DevProfiles::ranked_games_since(const QString& username, qint64 since_unix) {
  Filters ranked;
  ranked.queue = QStringLiteral("ranked");
  int n = 0;
  // The period and version filters keep their defaults, so since_unix alone sets the time range; a
  // match that ended exactly then counts.
  for (const QJsonObject& m : matches_of(username, ranked)) n += unix_of(m.value("ended_at").toString()) >= since_unix ? 1 : 0;
  return n;
}

int DevProfiles::match_count() const {
  QSqlQuery q(QSqlDatabase::database(_connection));
  return q.exec("SELECT COUNT(*) FROM matches") && q.next() ? q.value(0).toInt() : 0;
}

DevProfiles::Filters DevProfiles::filters_of(const QString& query) {
  const QUrlQuery q(query);
  Filters f;
  // Unknown values count as "all": they narrow nothing.
  const QString queue = q.queryItemValue("queue"), period = q.queryItemValue("period"), version = q.queryItemValue("version");
  if (queue == "ranked" || queue == "casual") f.queue = queue;
  if (period == "30d") f.period = period;
  if (version == "current") f.version = version;
  return f;
}

// An unknown account gives an empty name, which profile and page answer with 404.
QString DevProfiles::username_of(const QString& account) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT username FROM accounts WHERE id = ?");
  q.addBindValue(account);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// Reads and parses the whole store on each call, then keeps the player's matches that pass the
// filters. A failed query gives an empty list, the same as no matches.
std::vector<QJsonObject> DevProfiles::matches_of(const QString& username, const Filters& f) {
  std::vector<QJsonObject> all;
  QSqlQuery q(QSqlDatabase::database(_connection));
  // The id breaks ties between equal end times, so the order is the same from call to call, as the
  // cursor in page requires.
  if (!q.exec("SELECT data FROM matches ORDER BY ended_at DESC, id DESC")) return all;
  while (q.next()) all.push_back(QJsonDocument::fromJson(q.value(0).toByteArray()).object());
  // "current": the version of the newest stored match.
  const QString current = all.empty() ? QString() : all.front().value("content_version").toString();
  std::vector<QJsonObject> out;
  const qint64 since = _now_unix() - PERIOD_30D_SEC;
  for (const QJsonObject& m : all) {
    if (player_named(m, username).isEmpty()) continue;
    // The ending decides, so a longer queue name that ends in "ranked" counts as ranked as well;
    // what does not end so is casual.
    const bool ranked = m.value("queue").toString().endsWith("ranked");
    if (f.queue == "ranked" && !ranked) continue;
    if (f.queue == "casual" && ranked) continue;
    if (f.period == "30d" && unix_of(m.value("ended_at").toString()) < since) continue;
    if (f.version == "current" && m.value("content_version").toString() != current) continue;
    out.push_back(m);
  }
  return out;
}

DevReply DevProfiles::route(const DevRoute& r) {
  const Filters f = filters_of(r.query);
  // Fully decoded, because the default form may leave some characters percent-encoded and the name
  // would then match no account.
  const QString name = QUrlQuery(r.query).queryItemValue("name", QUrl::FullyDecoded).trimmed();
  if (r.path == "/players/profile") return profile(name, f);
  if (r.path == "/players/matches") return page(name, f, QUrlQuery(r.query).queryItemValue("before", QUrl::FullyDecoded));
  if (r.path.startsWith("/matches/")) {
    // "/matches/abc" splits into one part and "/matches/abc/replay" into two; "/matches/" gives a
    // single empty part and ends in 404. Details are public, a replay needs an account.
    const QStringList parts = r.path.mid(QStringLiteral("/matches/").size()).split('/');
    if (parts.size() == 1 && !parts[0].isEmpty()) return details(parts[0]);
    if (parts.size() == 2 && parts[1] == "replay") {
      if (r.account.isEmpty()) return fail(401, "unauthorized");
      return replay(parts[0]);
    }
    return fail(404, "not_found");
  }
  if (r.account.isEmpty()) return fail(401, "unauthorized");
  // The name comes from the account, so a name given in the query has no effect on the /me routes.
  const QString own = username_of(r.account);
  if (r.path == "/me/profile") return profile(own, f);
  if (r.path == "/me/matches") return page(own, f, QUrlQuery(r.query).queryItemValue("before", QUrl::FullyDecoded));
  return fail(404, "not_found");
}

// Puts the account's ratings and level together with statistics counted over the matches that pass
// f. Whether the player exists is checked without the filters, so a filter that leaves no match
// gives a profile of zeros and not a 404.
DevReply DevProfiles::profile(const QString& username, const Filters& f) {
  if (username.isEmpty()) return fail(404, "not_found");
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery a(db);
  a.prepare("SELECT a.id, a.username, a.elo, a.solo_mmr, a.solo_games, a.qualifying_left, a.solo_qualifying_left,"
            " a.xp, l.avatar, l.frame FROM accounts a LEFT JOIN looks l ON l.account_id = a.id WHERE a.username = ?"
            " COLLATE NOCASE");
  a.addBindValue(username);
  const bool has_account = a.exec() && a.next();
  // A player of the stored matches without an account here has the starting values.
  if (!has_account && matches_of(username, Filters{}).empty()) return fail(404, "not_found");
  // Reads from the row that a stands on, so a must not be run again before its last use at
  // _extras. The fallbacks apply only where there is no account.
  const auto col = [&](int i, const QVariant& fallback) { return has_account ? a.value(i) : fallback; };
  const double elo = col(2, 1000.0).toDouble();
  const int xp = col(7, 0).toInt();
  // The account's own spelling replaces the one asked for, as the lookup ignores case.
  const QString shown_name = col(1, username).toString();
  QSqlQuery place(db);
  // One more than the number of accounts rated strictly higher, so equals share a place: ratings
  // of 1500, 1400 and 1400 stand at 1, 2 and 2. A player without an account gets 0.
  place.prepare("SELECT COUNT(*) FROM accounts WHERE elo > ?");
  place.addBindValue(elo);
  // Only accounts stand on the leaderboard.
  const int position = has_account && place.exec() && place.next() ? place.value(0).toInt() + 1 : 0;
  QJsonObject out{{"username", shown_name},
                  {"mmr", elo},
                  {"rank", QJsonObject{{"id", league_of(elo)}}},
                  {"solo_mmr", col(3, 1000.0).toDouble()},
                  {"solo_games", col(4, 0).toInt()},
                  {"qualifying_left", col(5, 0).toInt()},
                  {"solo_qualifying_left", col(6, 0).toInt()},
                  {"calibration_left", 0},
                  {"leaderboard_position", position},
                  {"season", QJsonObject{{"id", 0}, {"seconds_left", 0}}},
                  {"account", QJsonObject{{"level", 1 + xp / XP_PER_LEVEL}, {"into", xp % XP_PER_LEVEL}, {"need", XP_PER_LEVEL}}},
                  {"appearance", QJsonObject{{"avatar", col(8, "").toString()}, {"frame", col(9, "").toString()}}},
                  {"season_badges", QJsonArray{}},
                  {"tournaments", QJsonObject{{"badges", QJsonArray{}}, {"glory", 0}, {"frame", ""}}}};

  // Called for accounts alone, and before the totals and statistics are set, so those keys end
  // with the values worked out below.
  if (has_account && _extras) _extras(a.value(0).toString(), shown_name, out);
  const std::vector<QJsonObject> games = matches_of(shown_name, f);
  int vs_humans = 0, vs_bots = 0, rounds = 0, best = 0, run = 0, current = 0;
  bool current_open = true;
  QHash<QString, QPair<int, int>> by_queue;  // games, wins
  QMap<QString, Tally> factions, heroes, cards;
  QJsonArray history;
  for (const QJsonObject& m : games) {  // newest first
    const QJsonObject me = player_named(m, shown_name);
    const bool win = won(me);
    (humans_in(m) > 1 ? vs_humans : vs_bots) += 1;
    rounds += m.value("rounds").toInt();
    // The current streak counts from the newest game back to the first change.
    if (current_open) {
      // Positive for wins, negative for losses. Newest first, win, win, loss gives 1, 2 and then
      // closes at 2; loss, loss, win gives -2. Without the flag, games older than the first change
      // would count again.
      if (current == 0 || (current > 0) == win) current += win ? 1 : -1;
      else current_open = false;
    }
    const QString queue = m.value("queue").toString().endsWith("ranked") ? "ranked" : "casual";
    by_queue[queue].first += 1;
    by_queue[queue].second += win ? 1 : 0;
    // A match without a placement counts as first when won and as second otherwise, so that it
    // does not pull the average towards 0.
    const double place = me.value("placement").toInt(win ? 1 : 2);
    auto count = [&](QMap<QString, Tally>& t, const QString& id) {
      if (id.isEmpty()) return;
      Tally& row = t[id];
      row.games += 1;
      row.wins += win ? 1 : 0;
      row.placement += place;
    };
    count(factions, me.value("faction").toString());
    count(heroes, me.value("hero_id").toString());
    QHash<QString, int> bought;
    for (const QJsonValue& c : me.value("bought").toArray()) bought[c.toString()] += 1;
    QSet<QString> on_board;
    // A set, so several copies of a card on the final board count as one match.
    for (const QJsonValue& u : me.value("final_board").toArray()) on_board.insert(u.toObject().value("card_id").toString());
    // Bought and final-board cards are joined so that a card in both counts one game. Three copies
    // bought with one left on the board give games 1, bought 3 and on_board 1.
    QSet<QString> seen(on_board);
    for (auto it = bought.begin(); it != bought.end(); ++it) seen.insert(it.key());
    for (const QString& id : seen) {
      // count skips an empty id, but cards[id] below would still create a row for it.
      if (id.isEmpty()) continue;
      count(cards, id);
      cards[id].bought += bought.value(id);
      cards[id].on_board += on_board.contains(id) ? 1 : 0;
    }
    const QJsonObject rating = me.value("rating").toObject();
    // Games run newest first, so prepending leaves the history oldest first. Matches without a
    // rating after the game add no point.
    if (rating.contains("after")) history.prepend(QJsonObject{{"mmr_after", rating.value("after").toDouble()}});
  }
  // The best streak, oldest to newest.
  for (auto it = games.rbegin(); it != games.rend(); ++it) {
    // A loss sets the run back to 0: win, win, loss, win has a best streak of 2.
    run = won(player_named(*it, shown_name)) ? run + 1 : 0;
    best = std::max(best, run);
  }
  const int total = static_cast<int>(games.size());
  // "games" covers matches with at least two humans, the others go to vs_bot_games, while
  // avg_rounds is taken over both.
  out["totals"] = QJsonObject{{"games", vs_humans},
                              {"vs_bot_games", vs_bots},
                              {"current_streak", current},
                              {"best_streak", best},
                              {"avg_rounds", total ? static_cast<double>(rounds) / total : 0.0}};
  QJsonObject queues;
  // Both queues are listed even when nothing was played in them, with 0 games and a rate of 0.
  for (const char* q : {"ranked", "casual"}) {
    const auto gw = by_queue.value(q);
    queues[q] = QJsonObject{{"games", gw.first}, {"winrate", gw.first ? 100.0 * gw.second / gw.first : 0.0}};
  }
  out["by_queue"] = queues;
  out["factions"] = rows_of(factions, false);
  out["heroes"] = rows_of(heroes, false);
  out["cards"] = rows_of(cards, true);
  out["mmr_history"] = history;
  return ok(out);
}

// Builds one entry of the match list as seen by username, who must be among the match's players
// for "me" to be filled.
QJsonObject DevProfiles::item_for(const QJsonObject& m, const QString& username) const {
  const QJsonObject me = player_named(m, username);
  const QJsonArray players = m.value("players").toArray();
  const int humans = humans_in(m);
  // "vs_bot" needs exactly one human and at least one other player. A win is decided by won;
  // otherwise the stored result is passed on, or "loss" where there is none.
  QJsonObject item{{"match_id", m.value("id")},
                   {"queue", m.value("queue")},
                   {"mode", m.value("mode")},
                   {"humans", humans},
                   {"vs_bot", humans == 1 && players.size() > 1},
                   {"result", won(me) ? "win" : me.value("result").toString("loss")},
                   {"placement", me.value("placement").toInt(0)},
                   {"players", players.size()},
                   {"rounds", m.value("rounds").toInt()},
                   {"duration_sec", m.value("duration_sec").toDouble()},
                   {"ended_at", m.value("ended_at")},
                   {"me", QJsonObject{{"faction", me.value("faction")},
                                      {"hero_id", me.value("hero_id")},
                                      {"final_board", me.value("final_board").toArray()}}}};
  if (me.value("rating").isObject()) item["rating"] = me.value("rating");
  // An opponent is named only in a match of two, where it is the entry that differs from the
  // player's own; with more players there is no single one.
  if (players.size() == 2) {
    for (const QJsonValue& v : players) {
      const QJsonObject p = v.toObject();
      if (p == me) continue;
      item["opponent"] = QJsonObject{{"name", p.value("name")},
                                     {"is_bot", p.value("is_bot").toBool()},
                                     {"faction", p.value("faction")},
                                     {"hero_id", p.value("hero_id")}};
    }
  }
  return item;
}

// The cursor is the id of the last match already shown, not an offset, so matches added at the top
// between two requests do not shift the pages. It is looked up in the filtered list, so the same
// filters have to come with it.
DevReply DevProfiles::page(const QString& username, const Filters& f, const QString& before) {
  QSqlQuery a(QSqlDatabase::database(_connection));
  a.prepare("SELECT username FROM accounts WHERE username = ? COLLATE NOCASE");
  a.addBindValue(username);
  const bool has_account = !username.isEmpty() && a.exec() && a.next();
  if (!has_account && (username.isEmpty() || matches_of(username, Filters{}).empty())) return fail(404, "not_found");
  const QString name = has_account ? a.value(0).toString() : username;
  const std::vector<QJsonObject> games = matches_of(name, f);
  size_t start = 0;
  if (!before.isEmpty()) {
    start = games.size();  // an unknown cursor ends the list
    // The page starts after the named match; if it is gone, start stays at the end and the answer
    // is an empty list with a null next.
    for (size_t i = 0; i < games.size(); ++i)
      if (games[i].value("id").toString() == before) start = i + 1;
  }
  QJsonArray items;
  size_t i = start;
  for (; i < games.size() && items.size() < PAGE_SIZE; ++i) items.append(item_for(games[i], name));
  QJsonObject out{{"items", items}};
  // A next is given only while matches remain after this page, so a last page that is exactly full
  // ends with null and no empty request follows.
  out["next"] = i < games.size() && !items.isEmpty() ? QJsonValue(items.last().toObject().value("match_id")) : QJsonValue();
  return ok(out);
}

DevReply DevProfiles::details(const QString& id) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  // The second column is 1 for a room record as well, since replay can build from it; has_replay
  // thus also covers a replay not built yet.
  q.prepare("SELECT data, replay IS NOT NULL OR room_record IS NOT NULL FROM matches WHERE id = ?");
  q.addBindValue(id);
  if (!q.exec() || !q.next()) return fail(404, "not_found");
  const QJsonObject m = QJsonDocument::fromJson(q.value(0).toByteArray()).object();
  QJsonArray players = m.value("players").toArray();
  QList<QJsonObject> order;
  for (const QJsonValue& v : players) {
    QJsonObject p = v.toObject();
    p.remove("bought");  // what the player bought stays in the statistics
    order.append(p);
  }
  // Best placement first, and equal placements keep their stored order. A player without a
  // placement reads as 0 and comes before the winner.
  std::stable_sort(order.begin(), order.end(), [](const QJsonObject& x, const QJsonObject& y) {
    return x.value("placement").toInt() < y.value("placement").toInt();
  });
  QJsonArray sorted;
  for (const QJsonObject& p : order) sorted.append(p);
  // "finale" is an object or null, whatever else the match holds there.
  return ok(QJsonObject{{"id", id},
                        {"match_id", id},
                        {"has_replay", q.value(1).toBool()},
                        {"queue", m.value("queue")},
                        {"mode", m.value("mode")},
                        {"rounds", m.value("rounds").toInt()},
                        {"duration_sec", m.value("duration_sec").toDouble()},
                        {"end_reason", m.value("end_reason").toString()},
                        {"balance_label", m.value("balance_label").toString()},
                        {"content_version", m.value("content_version").toString()},
                        {"finale", m.value("finale").isObject() ? m.value("finale") : QJsonValue()},
                        {"players", sorted},
                        {"rounds_log", m.value("rounds_log").toArray()}});
}

// Hands out the stored replay if there is one and otherwise builds it from the room record, which
// needs a _builder. The body is the replay's bytes, not JSON, while failures are JSON.
DevReply DevProfiles::replay(const QString& id) {
  QSqlQuery q(QSqlDatabase::database(_connection));
  q.prepare("SELECT replay, room_record, data FROM matches WHERE id = ?");
  q.addBindValue(id);
  if (!q.exec() || !q.next()) return fail(404, "not_found");
  if (!q.value(0).isNull()) return {200, q.value(0).toByteArray()};
  if (q.value(1).isNull() || !_builder) return fail(404, "not_found");
  // Built once, when first asked for; kept from then on in place of the record.
  const QByteArray built = _builder(QJsonDocument::fromJson(q.value(2).toByteArray()).object(), q.value(1).toByteArray());
  // A build that fails or grows too large leaves the row untouched, so the record stays and the
  // next request tries again.
  if (built.isEmpty() || built.size() > MAX_REPLAY_BYTES) return fail(404, "not_found");
  QSqlQuery keep(QSqlDatabase::database(_connection));
  // Both columns change in one statement, so the row does not hold replay and record together. If
  // the update fails, the reply still carries the built replay and a later request builds it
  // again.
  keep.prepare("UPDATE matches SET replay = ?, room_record = NULL WHERE id = ?");
  keep.addBindValue(built);
  keep.addBindValue(id);
  keep.exec();
  return {200, built};
}
