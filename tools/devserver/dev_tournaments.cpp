/*
 * Runs single-elimination tournaments from registration through check-in and bracket to a winner,
 * over REST and socket messages. Time moves a tournament only when advance() is called: route()
 * and handle_ws() do so for all of them through tick() before anything else, add() and record()
 * for one. draw() builds the bracket, settle() carries winners forward, ready() starts a game once
 * both seats are ready and game_ended() brings its result back. Players and bracket seats are
 * linked by account, an empty one being a bye or a seat not yet decided. persist() stores one JSON
 * text per tournament, and without init() nothing is stored at all.
 */
#include "dev_tournaments.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "core/gzip.h"
#include "dev_client_reads.h"
#include "dev_option_file.h"

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
DevReply fail(int status, const QString& detail) { return {status, json({{"detail", detail}})}; }
DevReply ok(const QJsonObject& o) { return {200, json(o)}; }

QStringList parts_of(const QString& path) {
  QStringList out;
  // Decoding follows the split, so an encoded slash cannot create an extra part and shift the
  // positions route() compares.
  for (const QString& p : path.split(u'/', Qt::SkipEmptyParts)) out.append(QUrl::fromPercentEncoding(p.toUtf8()));
  return out;
}

// Tournament ids appear as a path part and as the first piece of a replay key written
// id/match/game, so a slash in one would make both ambiguous.
bool plain_id(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return re.match(s).hasMatch();
}

QString clip(const QString& s, int n) { return s.left(n); }

// A faction or hero pick as the client sent it: a plain id, else random.
QString pick_of(const QJsonValue& v) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_:.-]{1,64}$"));
  // A missing or non-string value becomes an empty text, which the pattern refuses, so it also
  // ends as random.
  const QString s = v.toString().trimmed();
  return re.match(s).hasMatch() ? s : QStringLiteral("random");
}

// Empty seats and undecided winners go out as JSON null, so a client can tell them from a player's
// name.
QJsonValue name_or_null(const QString& s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); }

// The smallest majority: 1 for a single game, 2 of 3, 3 of 5. The integer division relies on
// best_of being odd, which add() and from_state() see to.
int wins_needed(int best_of) { return best_of / 2 + 1; }

}  // namespace

DevTournaments::DevTournaments(DevTournamentPeers& peers, std::function<qint64()> unix_ms)
    : _peers(peers), _unix_ms(std::move(unix_ms)) {}

QString DevTournaments::iso(qint64 ms) const {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// Builds a tournament from a seed object. Numbers out of range are clamped and long texts cut,
// while a bad id, a duplicate, a full table or a missing start is refused. The refusals all come
// before the emplace, so a refused seed leaves nothing behind.
bool DevTournaments::add(const QJsonObject& seed, QString* error) {
  auto refuse = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString id = seed.value("id").toString();
  if (!plain_id(id)) return refuse(QStringLiteral("a tournament needs a plain id"));
  if (_tournaments.count(id) > 0) return refuse(QStringLiteral("tournament %1 is there already").arg(id));
  if (static_cast<int>(_tournaments.size()) >= MAX_TOURNAMENTS) return refuse(QStringLiteral("too many tournaments"));
  Tournament t;
  t.id = id;
  t.number = std::max(0, seed.value("number").toInt(0));
  t.name = clip(seed.value("name").toString(id), MAX_TEXT_CHARS);
  t.prize = clip(seed.value("prize").toString(), MAX_TEXT_CHARS);
  t.description = clip(seed.value("description").toString(), MAX_TEXT_CHARS);
  t.translations = seed.value("translations").toObject();
  t.max_players = std::clamp(seed.value("max_players").toInt(0), 0, MAX_FIELD);
  t.checkin_minutes = std::clamp(seed.value("checkin_minutes").toInt(10), 0, 24 * 60);
  // Setting the lowest bit turns 2 into 3 and leaves 3 alone, so two sides cannot split the full
  // number of wins evenly.
  t.best_of = std::clamp(seed.value("best_of").toInt(1), 1, MAX_BEST_OF) | 1;  // odd: a series always ends
  t.delay_sec = std::clamp(seed.value("spectator_delay_sec").toInt(0), 0, 600);
  t.ready_sec = std::clamp(seed.value("ready_sec").toInt(DEFAULT_READY_SEC), 1, 3600);
  const qint64 now = _unix_ms();
  if (seed.contains("starts_in_sec")) {
    // starts_in_sec takes precedence over starts_at and counts from now. The cast drops a fraction
    // before scaling, so 90.7 means 90,000 ms.
    t.starts_ms = now + static_cast<qint64>(seed.value("starts_in_sec").toDouble()) * 1000;
  } else {
    const QDateTime at = QDateTime::fromString(seed.value("starts_at").toString(), Qt::ISODate);
    if (!at.isValid()) return refuse(QStringLiteral("tournament %1 has no start").arg(id));
    t.starts_ms = at.toMSecsSinceEpoch();
  }
  // Check-in opens this many minutes before the start: with the default 10 it is 600,000 ms
  // earlier.
  t.checkin_ms = t.starts_ms - static_cast<qint64>(t.checkin_minutes) * 60'000;
  _tournaments.emplace(id, std::move(t));
  _order.append(id);
  // Brings the phase up to date at once. A start already in the past runs through check-in in this
  // same call and, with nobody checked in, ends as cancelled.
  advance(_tournaments.at(id), now);
  persist();
  return true;
}

namespace {

QJsonArray strings(const std::vector<int>& v) {
  QJsonArray out;
  for (int i : v) out.append(i);
  return out;
}

}  // namespace

// Everything that must outlive a restart, as one JSON object that from_state() reads back; a new
// field has to be added to both. Ready flags, peers and room ids are left out, because they belong
// to live connections and rooms.
QJsonObject DevTournaments::state_of(const Tournament& t) {
  QJsonArray players, bracket;
  for (const Player& p : t.players)
    players.append(QJsonObject{{"account", p.account}, {"name", p.name}, {"faction", p.faction}, {"hero", p.hero},
                               {"checked_in", p.checked_in}, {"eliminated", p.eliminated}});
  for (const auto& round : t.bracket) {
    QJsonArray matches;
    for (const Match& m : round)
      matches.append(QJsonObject{{"id", m.id}, {"round", m.round}, {"a", m.a}, {"b", m.b}, {"a_known", m.a_known},
                                 {"b_known", m.b_known}, {"status", m.status}, {"wins_a", m.wins_a},
                                 {"wins_b", m.wins_b}, {"games", m.games}, {"winner", m.winner}, {"reason", m.reason},
                                 {"ready_deadline_ms", m.ready_deadline_ms}, {"replays", strings(m.replays)}});
    bracket.append(matches);
  }
  return {{"id", t.id}, {"name", t.name}, {"prize", t.prize}, {"description", t.description},
          {"translations", t.translations}, {"phase", t.phase}, {"number", t.number}, {"max_players", t.max_players},
          {"checkin_minutes", t.checkin_minutes}, {"best_of", t.best_of}, {"delay_sec", t.delay_sec},
          {"ready_sec", t.ready_sec}, {"starts_ms", t.starts_ms}, {"checkin_ms", t.checkin_ms},
          {"players", players}, {"bracket", bracket}, {"winner", t.winner}};
}

// Applies the same limits as add(), so a stored text cannot bring in a larger field or an even
// best_of. Missing keys fall back to defaults, and a missing id gives an empty one, which init()
// skips.
DevTournaments::Tournament DevTournaments::from_state(const QJsonObject& o) {
  Tournament t;
  t.id = o.value("id").toString();
  t.name = clip(o.value("name").toString(t.id), MAX_TEXT_CHARS);
  t.prize = clip(o.value("prize").toString(), MAX_TEXT_CHARS);
  t.description = clip(o.value("description").toString(), MAX_TEXT_CHARS);
  t.translations = o.value("translations").toObject();
  t.phase = o.value("phase").toString("registration");
  t.number = std::max(0, o.value("number").toInt());
  t.max_players = std::clamp(o.value("max_players").toInt(), 0, MAX_FIELD);
  t.checkin_minutes = std::clamp(o.value("checkin_minutes").toInt(10), 0, 24 * 60);
  t.best_of = std::clamp(o.value("best_of").toInt(1), 1, MAX_BEST_OF) | 1;
  t.delay_sec = std::clamp(o.value("delay_sec").toInt(), 0, 600);
  t.ready_sec = std::clamp(o.value("ready_sec").toInt(DEFAULT_READY_SEC), 1, 3600);
  // Milliseconds since 1970 are around 13 digits, well within what a double holds exactly, so the
  // round trip loses nothing.
  t.starts_ms = static_cast<qint64>(o.value("starts_ms").toDouble());
  t.checkin_ms = static_cast<qint64>(o.value("checkin_ms").toDouble());
  t.winner = o.value("winner").toString();
  for (const QJsonValue& v : o.value("players").toArray()) {
    const QJsonObject p = v.toObject();
    if (static_cast<int>(t.players.size()) >= MAX_FIELD) break;
    t.players.append(Player{p.value("account").toString(), p.value("name").toString(), p.value("faction").toString("random"),
                            p.value("hero").toString("random"), p.value("checked_in").toBool(),
                            p.value("eliminated").toBool()});
  }
  for (const QJsonValue& r : o.value("bracket").toArray()) {
    std::vector<Match> round;
    for (const QJsonValue& v : r.toArray()) {
      const QJsonObject j = v.toObject();
      Match m;
      m.id = j.value("id").toString();
      m.round = j.value("round").toInt(1);
      m.a = j.value("a").toString();
      m.b = j.value("b").toString();
      m.a_known = j.value("a_known").toBool();
      m.b_known = j.value("b_known").toBool();
      m.status = j.value("status").toString("waiting");
      m.wins_a = j.value("wins_a").toInt();
      m.wins_b = j.value("wins_b").toInt();
      m.games = j.value("games").toInt();
      m.winner = j.value("winner").toString();
      m.reason = j.value("reason").toString();
      m.ready_deadline_ms = static_cast<qint64>(j.value("ready_deadline_ms").toDouble());
      for (const QJsonValue& g : j.value("replays").toArray()) m.replays.push_back(g.toInt());
      // The room of a game running when the server stopped is gone: the game is played again.
      if (m.status == "playing") m.status = QStringLiteral("open"), m.ready_deadline_ms = 0;
      round.push_back(m);
    }
    t.bracket.push_back(std::move(round));
  }
  return t;
}

// Creates both tables and restores the stored tournaments in their old order. A row whose state
// has no plain id, or an id already present, is skipped.
bool DevTournaments::init(const QString& connection, QString* error) {
  _connection = connection;
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery create(db);
  if (!create.exec("CREATE TABLE IF NOT EXISTS tournaments (id TEXT PRIMARY KEY, position INTEGER NOT NULL,"
                   " state TEXT NOT NULL)")) {
    if (error) *error = QStringLiteral("cannot prepare the tournaments table: ") + create.lastError().text();
    return false;
  }
  // The games' replays: the room's record until first asked for, then the replay built from it.
  if (!create.exec("CREATE TABLE IF NOT EXISTS tournament_replays (key TEXT PRIMARY KEY, kept INTEGER NOT NULL,"
                   " match TEXT NOT NULL, record BLOB, replay BLOB)")) {
    if (error) *error = QStringLiteral("cannot prepare the tournament replays table: ") + create.lastError().text();
    return false;
  }
  QSqlQuery rows(db);
  if (!rows.exec("SELECT id, state FROM tournaments ORDER BY position")) return true;
  const qint64 now = _unix_ms();
  while (rows.next()) {
    const QByteArray state = rows.value(1).toString().toUtf8();
    Tournament t = from_state(QJsonDocument::fromJson(state).object());
    if (!plain_id(t.id) || _tournaments.count(t.id) > 0) continue;
    for (auto& round : t.bracket)
      for (Match& m : round)
        if (m.status == "open" && m.ready_deadline_ms == 0) open_if_ready(t, m, now);
    const QString id = t.id;
    // Remembers the text as it was read, not as it is now. A match reopened above makes the state
    // differ, so the next persist() writes it.
    _saved.insert(id, state);
    _tournaments.emplace(id, std::move(t));
    _order.append(id);
  }
  return true;
}

// Called from tick() and add(), so a registration or a game result reaches the table with the next
// of these calls. Without a connection it does nothing and the tournaments live in memory only.
void DevTournaments::persist() {
  if (_connection.isEmpty()) return;
  QSqlDatabase db = QSqlDatabase::database(_connection);
  for (qsizetype i = 0; i < _order.size(); ++i) {
    const auto it = _tournaments.find(_order[i]);
    if (it == _tournaments.end()) continue;
    const QByteArray state = QJsonDocument(state_of(it->second)).toJson(QJsonDocument::Compact);
    // The state is serialised each time but written only when the text differs from the last one
    // stored, so a tick without changes costs no database write.
    if (_saved.value(it->first) == state) continue;
    QSqlQuery q(db);
    q.prepare("INSERT OR REPLACE INTO tournaments (id, position, state) VALUES (?, ?, ?)");
    q.addBindValue(it->first);
    q.addBindValue(i);
    q.addBindValue(QString::fromUtf8(state));
    // _saved is updated only on success, so after a failed write the texts still differ and the
    // next call tries again.
    if (q.exec()) _saved.insert(it->first, state);
    else qWarning("devserver: tournament %s was not stored: %s", qPrintable(it->first), qPrintable(q.lastError().text()));
  }
}

// Works out badges, points and frame afresh from the finished tournaments; no award is stored. An
// empty account gets no badges, 0 glory and an empty frame.
QJsonObject DevTournaments::awards_of(const QString& account) const {
  QJsonArray badges;
  QHash<QString, int> counts;
  int glory = 0;
  QString frame;
  for (const QString& id : _order) {
    const auto it = _tournaments.find(id);
    if (it == _tournaments.end() || it->second.phase != "finished" || account.isEmpty()) continue;
    const Tournament& t = it->second;
    bool played = false;
    // Being registered is not enough: only players who checked in were drawn into the bracket and
    // earn anything.
    for (const Player& p : t.players) played = played || (p.account == account && p.checked_in);
    if (!played) continue;
    // How far the player came: the last round it played in.
    int last_round = 0;
    for (size_t r = 0; r < t.bracket.size(); ++r)
      for (const Match& m : t.bracket[r])
        if ((m.a == account || m.b == account) && !m.a.isEmpty() && !m.b.isEmpty())
          last_round = static_cast<int>(r) + 1;
    const int rounds = static_cast<int>(t.bracket.size());
    QString kind = QStringLiteral("tournament_participant");
    int points = 10;
    // Tested from the top down. In a bracket of 3 rounds the winner gets 100, the one beaten in
    // round 3 gets 50, those beaten in round 2 get 25 and the others 10. The rounds >= 2 test
    // keeps a one-round bracket from having semifinalists.
    if (t.winner == account) kind = QStringLiteral("tournament_winner"), points = 100;
    else if (last_round == rounds && rounds >= 1) kind = QStringLiteral("tournament_finalist"), points = 50;
    else if (last_round == rounds - 1 && rounds >= 2) kind = QStringLiteral("tournament_semifinalist"), points = 25;
    glory += points;
    // A win sets the champion frame whatever came before. The podium frame is given only while
    // none is set, so a later lesser result cannot replace champion.
    if (kind == "tournament_winner") frame = QStringLiteral("champion");
    else if (frame.isEmpty() && (kind == "tournament_finalist" || kind == "tournament_semifinalist")) frame = QStringLiteral("podium");
    // The number counts this kind of badge for the account, so a second win is tournament_winner
    // number 2. Numbers follow _order.
    badges.append(QJsonObject{{"badge", kind}, {"number", ++counts[kind]}, {"tournament", t.name}});
  }
  return {{"badges", badges}, {"glory", glory}, {"frame", frame}};
}

// Adds the file's tournaments one by one and stops at the first that add() refuses. Those before
// it stay, so false does not mean that nothing was loaded.
bool DevTournaments::load(const QString& path, QString* error) {
  QByteArray bytes;
  if (!read_option_file(path, 4 * 1024 * 1024, QStringLiteral("tournament file"), &bytes, error)) return false;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isObject() || !doc.object().value("tournaments").isArray()) {
    if (error) *error = QStringLiteral("%1 holds no {\"tournaments\": [...]}").arg(path);
    return false;
  }
  for (const QJsonValue& v : doc.object().value("tournaments").toArray())
    if (!add(v.toObject(), error)) return false;
  return true;
}

DevTournaments::Tournament* DevTournaments::find(const QString& id) {
  const auto it = _tournaments.find(id);
  return it == _tournaments.end() ? nullptr : &it->second;
}

DevTournaments::Player* DevTournaments::player(Tournament& t, const QString& account) {
  // Byes have an empty account, so a lookup for such a seat must find nobody.
  if (account.isEmpty()) return nullptr;
  for (Player& p : t.players)
    if (p.account == account) return &p;
  return nullptr;
}

// Asks for the name the account has now. Records use this and not the name stored at registration,
// so a renamed player shows correctly.
QString DevTournaments::name_of(const QString& account) {
  return account.isEmpty() ? QString() : _peers.username_of(account);
}

// ---- phases

void DevTournaments::tick() {
  const qint64 now = _unix_ms();
  for (auto& [id, t] : _tournaments) advance(t, now);
  persist();
}

// The phase tests stand in order and are not exclusive, so one call can carry a tournament from
// registration through check-in into running if both times have passed. Calling it again with the
// same time changes nothing.
void DevTournaments::advance(Tournament& t, qint64 now) {
  const QString before = t.phase;
  if (t.phase == "registration" && now >= t.checkin_ms) t.phase = QStringLiteral("checkin");
  if (t.phase == "checkin" && now >= t.starts_ms) {
    int checked = 0;
    for (const Player& p : t.players) checked += p.checked_in ? 1 : 0;
    // One player cannot make a match, so fewer than two checked in cancels the tournament before
    // draw() is reached.
    if (checked < 2) {
      t.phase = QStringLiteral("cancelled");
    } else {
      t.phase = QStringLiteral("running");
      draw(t);
    }
  }
  if (t.phase == "running") {
    // A player not ready when the time is up loses; with neither ready the first seat goes on.
    for (auto& round : t.bracket)
      for (Match& m : round)
        if (m.status == "open" && m.ready_deadline_ms > 0 && now >= m.ready_deadline_ms) {
          // Only a ready gives a, only b ready gives b, and neither gives a.
          const bool a_wins = m.ready_a || !m.ready_b;
          decide(t, m, a_wins ? m.a : m.b, QStringLiteral("walkover"));
        }
    // Needed on every pass: it opens the first round after draw() and moves the walkovers just
    // decided into the next round.
    settle(t);
  }
  // Players are told only when the phase changed, so ordinary ticks stay silent. The comparison
  // covers the move to finished that settle() may make.
  if (t.phase != before) tell_all(t);
}

// Builds the whole bracket from the checked-in players, in the order they registered. Those who
// did not check in are marked eliminated. advance() calls it only with at least two players.
void DevTournaments::draw(Tournament& t) {
  QStringList field;
  for (const Player& p : t.players)
    if (p.checked_in) field.append(p.account);
  for (Player& p : t.players) p.eliminated = !p.checked_in;
  int size = 2, rounds = 1;
  while (size < field.size()) size *= 2, ++rounds;
  t.bracket.assign(static_cast<size_t>(rounds), {});
  for (int r = 0; r < rounds; ++r) {
    // Each round has half the matches of the one before: size 8 gives 4, 2 and 1. Later rounds
    // start with unknown seats that settle() fills.
    const int count = size >> (r + 1);
    for (int i = 0; i < count; ++i) {
      Match m;
      m.id = QStringLiteral("r%1m%2").arg(r + 1).arg(i + 1);
      m.round = r + 1;
      t.bracket[static_cast<size_t>(r)].push_back(m);
    }
  }
  // Seeds in check-in order; the byes fall to the top seeds.
  std::vector<Match>& first = t.bracket.front();
  const int n = static_cast<int>(first.size());
  for (int i = 0; i < n; ++i) {
    Match& m = first[static_cast<size_t>(i)];
    // Pairs the list from both ends. With 5 players and 4 matches the pairs are 0-7, 1-6, 2-5 and
    // 3-4; value() gives an empty text for the missing 5, 6 and 7, so players 0, 1 and 2 have
    // byes. Seat a is never empty, as the field is larger than n.
    m.a = field.value(i);
    m.b = field.value(2 * n - 1 - i);
    // Both seats count as known even for a bye. That is what tells a seat that stays empty from
    // one still waiting for a winner.
    m.a_known = m.b_known = true;
  }
}

// Walkovers into the next round, and matches whose two seats became known.
void DevTournaments::settle(Tournament& t) {
  const qint64 now = _unix_ms();
  // Rounds are walked from first to last, so a winner placed in round 2 is seen again when the
  // loop gets there. One pass is therefore enough to open the matches that have just become
  // complete.
  for (size_t r = 0; r < t.bracket.size(); ++r) {
    for (size_t i = 0; i < t.bracket[r].size(); ++i) {
      Match& m = t.bracket[r][i];
      if (m.status == "waiting" && m.a_known && m.b_known) {
        // A bye is decided on the spot, and its status is then done, so the code below passes the
        // winner on in the same turn.
        if (m.a.isEmpty() || m.b.isEmpty()) decide(t, m, m.a.isEmpty() ? m.b : m.a, QStringLiteral("walkover"));
        else open_if_ready(t, m, now);
      }
      if (m.status != "done") continue;
      if (r + 1 < t.bracket.size()) {
        // Matches i and i+1 of a pair feed match i / 2: 2 and 3 both lead to match 1, the even one
        // to seat a and the odd one to seat b. The known flags keep repeated passes from filling a
        // seat twice.
        Match& next = t.bracket[r + 1][i / 2];
        if (i % 2 == 0 && !next.a_known) next.a = m.winner, next.a_known = true;
        if (i % 2 == 1 && !next.b_known) next.b = m.winner, next.b_known = true;
      } else if (t.phase == "running") {
        t.winner = m.winner;
        t.phase = QStringLiteral("finished");
      }
    }
  }
}

// Opens the match without testing anything; callers check the seats first. Both ready flags are
// cleared, so players must report ready before each game of a series, within ready_sec from now.
void DevTournaments::open_if_ready(Tournament& t, Match& m, qint64 now) {
  (void)t;
  m.status = QStringLiteral("open");
  m.ready_a = m.ready_b = false;
  m.ready_deadline_ms = now + static_cast<qint64>(t.ready_sec) * 1000;
}

// Closes a match for both played and walkover results. The loser is marked eliminated; the empty
// side of a bye has no player and is passed over. Callers must run settle() afterwards so the
// winner moves on.
void DevTournaments::decide(Tournament& t, Match& m, const QString& winner, const QString& reason) {
  m.status = QStringLiteral("done");
  m.winner = winner;
  m.reason = reason;
  m.ready_deadline_ms = 0;
  for (const QString& side : {m.a, m.b})
    if (Player* p = player(t, side); p && side != winner) p->eliminated = true;
}

// The message holds only the tournament's id, not its state. It goes to all registered players,
// including those eliminated.
void DevTournaments::tell_all(const Tournament& t) {
  for (const Player& p : t.players) _peers.push(p.account, "tournament_update", {{"tournament_id", t.id}});
}

// ---- records

QJsonObject DevTournaments::match_json(const Tournament& t, const Match& m) {
  (void)t;
  QJsonArray games;
  for (int g : m.replays) games.append(g);
  return {{"id", m.id},
          {"a", name_or_null(name_of(m.a))},
          {"b", name_or_null(name_of(m.b))},
          {"status", m.status},
          {"ready_a", m.ready_a},
          {"ready_b", m.ready_b},
          {"best_of", t.best_of},
          {"wins_a", m.wins_a},
          {"wins_b", m.wins_b},
          {"winner", name_or_null(name_of(m.winner))},
          {"reason", m.reason},
          {"replay", !m.replays.empty()},
          {"replays", games}};
}

// The match as seen from one account: seat a or b decides which side is mine and which the
// opponent's. The account must hold one of the seats, since anything other than a is taken for b.
QJsonObject DevTournaments::my_match(const Tournament& t, const Match& m, const QString& account) {
  const bool a = m.a == account;
  // Whole seconds, rounded down and never below zero: 4,500 ms left is 4. Without a deadline, as
  // during a game, it is 0.
  const qint64 left = m.ready_deadline_ms > 0 ? std::max<qint64>(0, (m.ready_deadline_ms - _unix_ms()) / 1000) : 0;
  return {{"id", m.id},
          {"status", m.status},
          {"round", m.round},
          {"opponent", name_of(a ? m.b : m.a)},
          {"seconds_left", static_cast<int>(left)},
          {"best_of", t.best_of},
          {"my_wins", a ? m.wins_a : m.wins_b},
          {"opponent_wins", a ? m.wins_b : m.wins_a},
          {"me_ready", a ? m.ready_a : m.ready_b},
          {"opponent_ready", a ? m.ready_b : m.ready_a}};
}

// Builds the public record, the same for everybody except for the me part. That part is left out
// without an account, short for one that is not registered, and holds the current match for a
// player who has one.
QJsonObject DevTournaments::record_of(const Tournament& t, const QString& account) {
  int checked = 0;
  QJsonArray participants;
  for (const Player& p : t.players) {
    checked += p.checked_in ? 1 : 0;
    participants.append(QJsonObject{{"username", name_of(p.account)}, {"checked_in", p.checked_in}});
  }
  QJsonArray bracket;
  for (const auto& round : t.bracket) {
    QJsonArray matches;
    for (const Match& m : round) matches.append(match_json(t, m));
    bracket.append(matches);
  }
  QJsonObject out{{"id", t.id},
                  {"number", t.number},
                  {"name", t.name},
                  {"prize", t.prize},
                  {"description", t.description},
                  {"translations", t.translations},
                  {"status", t.phase},
                  {"phase", t.phase},
                  {"starts_at", iso(t.starts_ms)},
                  {"checkin_opens_at", iso(t.checkin_ms)},
                  {"server_time", iso(_unix_ms())},
                  {"max_players", t.max_players},
                  {"registered", static_cast<int>(t.players.size())},
                  {"checked_in", checked},
                  {"checkin_minutes", t.checkin_minutes},
                  {"rounds", static_cast<int>(std::max<size_t>(1, t.bracket.size()))},
                  {"winner", name_or_null(name_of(t.winner))},
                  {"spectator_delay_sec", t.delay_sec},
                  {"participants", participants},
                  {"bracket", bracket}};
  const Player* me = nullptr;
  for (const Player& p : t.players)
    if (!account.isEmpty() && p.account == account) me = &p;
  if (me) {
    QJsonObject mine{{"registered", true}, {"checked_in", me->checked_in}, {"eliminated", me->eliminated},
                     {"faction", me->faction}, {"hero", me->hero}};
    for (const auto& round : t.bracket)
      for (const Match& m : round)
        if ((m.a == account || m.b == account) && (m.status == "open" || m.status == "playing"))
          mine["match"] = my_match(t, m, account);
    out["me"] = mine;
  } else if (!account.isEmpty()) {
    out["me"] = QJsonObject{{"registered", false}, {"checked_in", false}, {"eliminated", false}};
  }
  return out;
}

// Lets a caller outside the routes read a record. It advances this one tournament first, so the
// phase is current, but leaves the storing to the next tick().
QJsonObject DevTournaments::record(const QString& id, const QString& account) {
  Tournament* t = find(id);
  if (!t) return {};
  advance(*t, _unix_ms());
  return record_of(*t, account);
}

// ---- REST

bool DevTournaments::handles(const QString& method, const QString& path) {
  (void)method;
  return parts_of(path).value(0) == "tournaments";
}

// Reading a record, the list or a replay needs no account; mine and the player actions do.
DevReply DevTournaments::route(const DevRoute& r) {
  tick();
  const QStringList p = parts_of(r.path);
  if (r.method == "GET" && p.size() == 1) return list();
  // Must stand before the lookup, or mine would be taken for a tournament id.
  if (r.method == "GET" && p.size() == 2 && p[1] == "mine") {
    if (r.account.isEmpty()) return fail(401, "unauthorized");
    return mine(r.account);
  }
  Tournament* t = p.size() >= 2 ? find(p[1]) : nullptr;
  if (!t) return fail(404, "not_found");
  if (r.method == "GET" && p.size() == 2) return ok(record_of(*t, r.account));
  if (r.method == "GET" && p.size() == 5 && p[2] == "matches" && p[4] == "replay") return replay(*t, p[3], r.query);
  if (r.method == "POST" && p.size() == 3) {
    QJsonParseError err{};
    // A blank body stands for an empty object, since unregistering, for example, needs no fields.
    const QJsonDocument doc = r.body.trimmed().isEmpty() ? QJsonDocument(QJsonObject{}) : QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return fail(400, "bad_json");
    if (r.account.isEmpty()) return fail(401, "unauthorized");
    return action(*t, p[2], r.account, doc.object());
  }
  return fail(404, "not_found");
}

DevReply DevTournaments::list() {
  QJsonArray upcoming, finished;
  for (const QString& id : _order) {
    const Tournament& t = _tournaments.at(id);
    // Built without an account, so the rows hold no me part. Bracket and participants are taken
    // out again to keep the list small; the counts stay.
    QJsonObject row = record_of(t, {});
    row.remove("bracket");
    row.remove("participants");
    (t.phase == "finished" || t.phase == "cancelled" ? finished : upcoming).append(row);
  }
  return ok({{"upcoming", upcoming}, {"finished", finished}});
}

DevReply DevTournaments::mine(const QString& account) {
  QJsonArray out;
  for (const QString& id : _order) {
    Tournament& t = _tournaments.at(id);
    if (player(t, account)) out.append(record_of(t, account));
  }
  return ok({{"tournaments", out}});
}

// Changes the caller's own entry and answers with the updated record. It trusts the phase to be
// current, which route() ensures by ticking first.
DevReply DevTournaments::action(Tournament& t, const QString& action, const QString& account, const QJsonObject& in) {
  const bool open = t.phase == "registration" || t.phase == "checkin";
  Player* me = player(t, account);
  if (action == "register") {
    if (!open) return fail(409, "registration_closed");
    if (!me) {
      // A max_players of 0 means no limit of its own; MAX_FIELD still applies. Both are tested
      // only for newcomers, so a registered player can change picks in a full tournament.
      if (t.max_players > 0 && t.players.size() >= t.max_players) return fail(409, "full");
      if (t.players.size() >= MAX_FIELD) return fail(409, "full");
      t.players.append(Player{account, name_of(account)});
      me = &t.players.last();
    }
    // Registering again replaces both picks, and a pick left out becomes random. Check-in differs:
    // it touches only the picks that were sent.
    me->faction = pick_of(in.value("faction"));
    me->hero = pick_of(in.value("hero"));
  } else if (action == "checkin") {
    if (t.phase != "checkin") return fail(409, "checkin_closed");
    if (!me) return fail(409, "not_registered");
    me->checked_in = true;
    if (in.contains("faction")) me->faction = pick_of(in.value("faction"));
    if (in.contains("hero")) me->hero = pick_of(in.value("hero"));
  } else if (action == "unregister") {
    // Allowed only before the draw. Afterwards the bracket names the account, and removing the
    // player would leave a seat without one.
    if (!open) return fail(409, "registration_closed");
    if (!me) return fail(409, "not_registered");
    t.players.erase(std::remove_if(t.players.begin(), t.players.end(),
                                   [&](const Player& p) { return p.account == account; }),
                    t.players.end());
  } else {
    return fail(404, "not_found");
  }
  return ok(record_of(t, account));
}

// Finds the stored game and, on the first request for it, turns the room's record into a replay
// through _builder.
DevReply DevTournaments::replay(Tournament& t, const QString& match_id, const QString& query) {
  Match* m = match_of(t, match_id);
  if (!m || m->replays.empty()) return fail(404, "not_found");
  int game = m->replays.back();  // no number asked: the series' last game
  const QUrlQuery q(query);
  if (q.hasQueryItem("game")) {
    bool good = false;
    game = q.queryItemValue("game").toInt(&good);
    if (!good || game <= 0) return fail(400, "bad_game");
  }
  // Must be put together exactly as in game_ended(), where the row is written; match r1m2 of
  // tournament cup, game 3, is cup/r1m2/3.
  const QString key = t.id + u'/' + m->id + u'/' + QString::number(game);
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery row(db);
  row.prepare("SELECT replay, record, match FROM tournament_replays WHERE key = ?");
  row.addBindValue(key);
  if (!row.exec() || !row.next()) return fail(404, "not_found");
  if (!row.value(0).isNull()) return {200, row.value(0).toByteArray()};
  if (row.value(1).isNull() || !_builder) return fail(404, "not_found");
  // Built once, when first asked for; kept from then on in place of the record.
  const QByteArray built = _builder(QJsonDocument::fromJson(row.value(2).toByteArray()).object(), row.value(1).toByteArray());
  // A failed or oversized build leaves the row as it was, so a later request can try again.
  if (built.isEmpty() || built.size() > MAX_REPLAY_BYTES) return fail(404, "not_found");
  QSqlQuery keep(db);
  // Replay and record change in one statement, so the row never loses the record without having
  // the replay.
  keep.prepare("UPDATE tournament_replays SET replay = ?, record = NULL WHERE key = ?");
  keep.addBindValue(built);
  keep.addBindValue(key);
  keep.exec();
  return {200, built};
}

DevTournaments::Match* DevTournaments::match_of(Tournament& t, const QString& match_id) {
  for (auto& round : t.bracket)
    for (Match& m : round)
      if (m.id == match_id) return &m;
  return nullptr;
}

// Gives the match the account has to play or is playing. Both states are returned so that ready()
// can answer match_playing instead of no_match.
DevTournaments::Match* DevTournaments::open_match_of(Tournament& t, const QString& account) {
  for (auto& round : t.bracket)
    for (Match& m : round)
      if (m.status != "done" && m.status != "waiting" && !account.isEmpty() && (m.a == account || m.b == account))
        return &m;
  return nullptr;
}

// ---- socket

bool DevTournaments::handles_ws(const QString& type) {
  return type == "tournament_hello" || type == "tournament_ready" || type == "spectate_tournament";
}

// The tick comes first, so a ready that arrives after the deadline meets a match already decided
// and is answered with no_match.
void DevTournaments::handle_ws(quint64 peer, const QString& type, const QJsonObject& sent, const QString& account) {
  tick();
  const QJsonObject payload = dev_read_client_message(type, sent);
  // The hello only names the account behind the connection, which the server has noted by now.
  if (type == "tournament_hello") return;
  if (type == "tournament_ready") return ready(peer, payload, account);
  if (type == "spectate_tournament") return spectate(peer, payload);
}

void DevTournaments::error_to(quint64 peer, const QString& code, const QString& match_id) {
  _peers.send(peer, "tournament_error", {{"code", code}, {"match_id", match_id}});
}

// Marks the sender's seat as ready and, when both are, has a room hosted for the next game.
void DevTournaments::ready(quint64 peer, const QJsonObject& in, const QString& account) {
  if (account.isEmpty()) return error_to(peer, "unauthorized");
  Tournament* t = find(in.value("tournament_id").toString());
  if (!t) return error_to(peer, "not_found");
  Match* m = open_match_of(*t, account);
  if (!m) return error_to(peer, "no_match");
  if (m->status != "open") return error_to(peer, "match_playing", m->id);
  Player* me = player(*t, account);
  if (me) {
    if (in.contains("faction")) me->faction = pick_of(in.value("faction"));
    if (in.contains("hero")) me->hero = pick_of(in.value("hero"));
  }
  // The connection is noted with the flag, since the game is seated by connection. A repeated
  // ready from another connection replaces the older one.
  if (m->a == account) m->ready_a = true, m->peer_a = peer;
  else m->ready_b = true, m->peer_b = peer;
  _peers.send(peer, "tournament_waiting", {{"tournament_id", t->id}});
  if (m->ready_a && m->ready_b) {
    QList<DevLobbyPlayer> seats;
    // The order gives the seat numbers: a is seat 0 and b seat 1, as game_ended() expects when it
    // credits the win.
    for (const QString& side : {m->a, m->b}) {
      const Player* p = player(*t, side);
      // A random pick is handed on as an empty faction.
      const QString faction = p && p->faction != "random" ? p->faction : QString();
      seats.append(DevLobbyPlayer{side == m->a ? m->peer_a : m->peer_b, name_of(side), faction, side});
    }
    // The tag is what ties the room to this match: game_ended() reads id and match_id back from
    // it. The game number is one more than the games finished.
    const Dict tag{{"tournament",
                    Dict{{"id", t->id.toStdString()}, {"match_id", m->id.toStdString()}, {"game", m->games + 1}}}};
    const QString room = _peers.host_tournament_game(seats, t->delay_sec, tag);
    if (room.isEmpty()) {
      // No room now: both stay ready and the next ready tries again.
      m->ready_a = m->ready_b = false;
      error_to(m->peer_a, "server_busy", m->id);
      error_to(m->peer_b, "server_busy", m->id);
    } else {
      m->status = QStringLiteral("playing");
      m->room_id = room;
      // No deadline applies during a game, so advance() cannot decide a walkover while it is
      // played.
      m->ready_deadline_ms = 0;
    }
  }
  tell_all(*t);
}

// Connects a viewer to the room of a running match. A finished match and one not yet started get
// different error codes, and no account is needed.
void DevTournaments::spectate(quint64 peer, const QJsonObject& in) {
  const QString match_id = in.value("match_id").toString();
  Tournament* t = find(in.value("tournament_id").toString());
  Match* m = t ? match_of(*t, match_id) : nullptr;
  if (!m) return error_to(peer, "not_found", match_id);
  if (m->status == "done") return error_to(peer, "match_played", match_id);
  if (m->status != "playing") return error_to(peer, "not_playing", match_id);
  const Dict view{{"view", "tournament"},
                  {"tournament", Dict{{"id", t->id.toStdString()}, {"match_id", m->id.toStdString()}}}};
  // The room may have closed although the match still says playing; the viewer is then told the
  // same as for a finished match.
  if (!_peers.watch_tournament_game(peer, m->room_id, view)) error_to(peer, "match_played", match_id);
}

// ---- games

void DevTournaments::game_ended(const Dict& tag, int winner_seat, const QString& room_id, const QByteArray& record,
                                const QJsonObject& match) {
  const Dict& info = dict::get(tag, "tournament");
  Tournament* t = find(QString::fromStdString(dict_str(info, "id", "")));
  Match* m = t ? match_of(*t, QString::fromStdString(dict_str(info, "match_id", ""))) : nullptr;
  // A result counts only while the match is playing in that very room. A second report for the
  // same game, or one from an older room, is dropped here, so no win is counted twice.
  if (!m || m->status != "playing" || m->room_id != room_id) return;
  // Raised before the key is made, so the first game is number 1, the same number the tag carried.
  m->games += 1;
  m->room_id.clear();
  // The game's replay, as the room recorded it.
  if (!record.isEmpty() && !_connection.isEmpty()) {
    keep_replay(t->id + u'/' + m->id + u'/' + QString::number(m->games), record, match);
    m->replays.push_back(m->games);
  }
  // Another seat number, as for a game without a winner, credits nobody. The game still counts in
  // games, and the series goes on with one more.
  if (winner_seat == 0) ++m->wins_a;
  if (winner_seat == 1) ++m->wins_b;
  const int need = wins_needed(t->best_of);
  // In a best of 3 the second win decides, so at 2-0 the third game is not played.
  if (m->wins_a >= need || m->wins_b >= need) {
    decide(*t, *m, m->wins_a >= need ? m->a : m->b, QString());
    // Moves the winner on and opens the next match if its other seat is known; after the final it
    // finishes the tournament.
    settle(*t);
  } else {
    open_if_ready(*t, *m, _unix_ms());  // the next game of the series
  }
  tell_all(*t);
}

// Stores a game's record with its match data, leaving the replay empty until replay() builds it.
// Records over MAX_REPLAY_BYTES are not kept.
void DevTournaments::keep_replay(const QString& key, const QByteArray& record, const QJsonObject& match) {
  if (record.size() > MAX_REPLAY_BYTES) return;
  QSqlDatabase db = QSqlDatabase::database(_connection);
  QSqlQuery q(db);
  // kept is a running number that orders the rows by when they were stored: with 41 the highest,
  // the new row gets 42, and the first row in an empty table gets 1.
  q.prepare("INSERT OR REPLACE INTO tournament_replays (key, kept, match, record, replay)"
            " VALUES (?, COALESCE((SELECT MAX(kept) FROM tournament_replays), 0) + 1, ?, ?, NULL)");
  q.addBindValue(key);
  q.addBindValue(QString::fromUtf8(QJsonDocument(match).toJson(QJsonDocument::Compact)));
  q.addBindValue(record);
  if (!q.exec()) {
    qWarning("devserver: the replay of %s was not stored: %s", qPrintable(key), qPrintable(q.lastError().text()));
    return;
  }
  QSqlQuery prune(db);
  // Leaves the MAX_KEPT_GAMES rows with the highest kept numbers, over all tournaments together. A
  // replay that falls out answers 404 from then on.
  prune.prepare("DELETE FROM tournament_replays WHERE key NOT IN (SELECT key FROM tournament_replays ORDER BY kept DESC LIMIT ?)");
  prune.addBindValue(MAX_KEPT_GAMES);
  prune.exec();
}

// Counts the stored rows, whether or not their replay has been built yet. Without a connection, or
// if the query fails, it is 0.
int DevTournaments::replay_count() const {
  if (_connection.isEmpty()) return 0;
  QSqlQuery q(QSqlDatabase::database(_connection));
  return q.exec("SELECT COUNT(*) FROM tournament_replays") && q.next() ? q.value(0).toInt() : 0;
}
