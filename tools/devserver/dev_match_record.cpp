#include "dev_match_record.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/gzip.h"
#include "dev_hosted_room.h"
#include "model/match/match_model.h"
#include "model/replay/replay_format.h"

void DevMatchRecord::add(int seat, int64_t t_ms, const std::string& type, const Dict& payload) {
  if (_overflowed || !ReplayFormat::is_recorded(type)) return;
  // Written around the payload's text, in the keys' order, so the payload is copied once (by sanitize) and no more.
  Entry e{seat, type == "buy_state",
          "{\"t_ms\":" + std::to_string(std::max<int64_t>(0, t_ms)) + ",\"seat\":" + std::to_string(seat) +
              ",\"type\":" + Dict(type).dump() + ",\"payload\":" + ReplayFormat::sanitize(payload).dump() + "}"};
  if (_bytes + e.json.size() + 1 > MAX_TIMELINE_BYTES) {
    // A cut timeline would replay a different match: none is kept.
    _overflowed = true;
    std::vector<Entry>().swap(_entries);
    return;
  }
  _bytes += e.json.size() + 1;
  _entries.push_back(std::move(e));
}

std::vector<Dict> DevMatchRecord::entries(int seat, bool since_buy_state) const {
  size_t from = 0;
  for (size_t i = 0; since_buy_state && i < _entries.size(); ++i)
    if (_entries[i].seat == seat && _entries[i].buy_state) from = i;
  std::vector<Dict> out;
  for (size_t i = from; i < _entries.size(); ++i)
    if (_entries[i].seat == seat) out.push_back(dict_from_text(_entries[i].json, Dict::object()));
  return out;
}

QJsonObject DevMatchRecord::match(const QString& id, const DevHostedRoom& room, const QString& queue,
                                  const std::vector<QString>& names, const std::vector<QJsonObject>& ratings,
                                  double duration_sec) {
  const MatchModel& model = room.model();
  QJsonArray players;
  for (int s = 0; s < room.seat_count(); ++s) {
    const SeatState& seat = model.seat(s);
    QJsonArray board;
    for (const CombatUnit& u : seat.board)
      board.append(QJsonObject{{"card_id", QString::fromStdString(u.card_id)}, {"attack", u.attack}, {"health", u.health}});
    QJsonObject p{{"name", s < static_cast<int>(names.size()) ? names[static_cast<size_t>(s)]
                                                            : QString::fromStdString(room.seat(s).name)},
                  {"is_bot", room.seat(s).bot},
                  {"seat", s},
                  {"placement", room.placement(s)},
                  {"won", room.won(s)},
                  {"faction", QString::fromStdString(room.faction_of(s))},
                  {"hero_id", QString::fromStdString(room.hero_of(s))},
                  {"final_hero_hp", std::max(0, seat.hero.hp)},
                  {"hero_max_hp", seat.hero.max_hp()},
                  {"tavern_tier", seat.economy.tavern_tier},
                  {"final_board", board},
                  {"bought", QJsonArray{}}};
    if (s < static_cast<int>(ratings.size()) && !ratings[static_cast<size_t>(s)].isEmpty())
      p["rating"] = ratings[static_cast<size_t>(s)];
    players.append(p);
  }
  const DevRoomResult& r = room.result();
  return QJsonObject{{"id", id},
                     {"queue", queue},
                     {"mode", QString::fromStdString(room.mode())},
                     {"duration_sec", duration_sec},
                     {"rounds", r.rounds},
                     {"winner_seat", r.winner},
                     {"end_reason", QString::fromStdString(r.reason)},
                     {"players", players}};
}

QByteArray DevMatchRecord::replay(const QJsonObject& match) const {
  if (_overflowed || _entries.empty()) return {};
  QJsonArray players;
  for (const QJsonValue& v : match.value("players").toArray()) {
    const QJsonObject p = v.toObject();
    players.append(QJsonObject{{"seat", p.value("seat")},
                               {"name", p.value("name")},
                               {"is_bot", p.value("is_bot")},
                               {"faction", p.value("faction")},
                               {"hero_id", p.value("hero_id")}});
  }
  int humans = 0;
  for (const QJsonValue& p : players) humans += p.toObject().value("is_bot").toBool() ? 0 : 1;
  const QJsonObject meta{{"id", match.value("id")},
                         {"mode", match.value("mode")},
                         {"queue", match.value("queue")},
                         {"vs_bot", humans < players.size()},
                         {"ended_at", match.value("ended_at")},
                         {"rounds", match.value("rounds")},
                         {"winner_seat", match.value("winner_seat")},
                         {"end_reason", match.value("end_reason")},
                         {"content_version", match.value("content_version")},
                         {"balance_label", match.value("balance_label")},
                         {"offline", false}};
  const QJsonObject head{{"format", ReplayFormat::FORMAT_ID},
                         {"version", ReplayFormat::VERSION},
                         {"match", meta},
                         {"players", players}};
  // The timeline is already text: it is spliced in instead of parsed back.
  std::string doc = QJsonDocument(head).toJson(QJsonDocument::Compact).toStdString();
  doc.pop_back();  // the closing brace
  doc.reserve(doc.size() + _bytes + 16);
  doc += ",\"timeline\":[";
  for (size_t i = 0; i < _entries.size(); ++i) {
    if (i > 0) doc += ',';
    doc += _entries[i].json;
  }
  doc += "]}";
  std::string gz;
  if (!Gzip::compress(doc, gz)) return {};
  return QByteArray(gz.data(), static_cast<qsizetype>(gz.size()));
}
