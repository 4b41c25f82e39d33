/*
 * Turns the calls made to a live room into a compact byte log, and that log back into the messages
 * the room sent. DevRecordedRoom notes a call through input() and then passes it to the room
 * inside, while sent() adds the owner's own messages to the same log. run() is the single reader:
 * it builds a new room from the setup, feeds it the log in order and gathers what it says, and
 * timeline(), replayed(), entries() and the stored replay all rest on it. The log holds neither
 * rules nor catalogs, so a rebuild matches the live match only when given the same ones.
 */
#include "dev_match_record.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "core/gzip.h"
#include "dev_duel_room.h"
#include "dev_royale_room.h"
#include "model/match/match_model.h"
#include "model/replay/replay_format.h"

namespace {

// Leads the uncompressed record. from_bytes() compares and skips exactly four bytes, so a mark of
// another length needs both numbers there changed.
constexpr char MAGIC[] = "QRL1";

// Writes seven bits a byte, lowest first, with the high bit set on every byte but the last. 300
// becomes AC 02: the low seven bits 2C with the high bit added, then the remaining 2.
void put_varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Written plainly as unsigned, -1 would take ten bytes.
void put_signed(std::string& out, int64_t v) {
  put_varint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// Reads what put_varint() wrote and moves at past it. It gives false when the text ends inside a
// number or when ten bytes pass without a closing one; at has then already moved, so the callers
// give up instead of reading on.
bool get_varint(const std::string& in, size_t& at, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= in.size()) return false;
    const auto byte = static_cast<uint8_t>(in[at++]);
    v |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

bool get_signed(const std::string& in, size_t& at, int64_t& v) {
  uint64_t u = 0;
  if (!get_varint(in, at, u)) return false;
  // Undoes the folding of put_signed(): for u = 3 the half is 1 and the low bit gives a mask of
  // all ones, so the result is -2.
  v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
  return true;
}

// payload_json goes in as it is and must already be valid JSON, while the type is dumped so that
// it gets its quotes and escapes. A time before the room's start is written as 0.
std::string entry_json(int seat, int64_t t_ms, const std::string& type, const std::string& payload_json) {
  // Written around the payload's text, in the keys' order, so the payload is never copied.
  return "{\"t_ms\":" + std::to_string(std::max<int64_t>(0, t_ms)) + ",\"seat\":" + std::to_string(seat) +
         ",\"type\":" + Dict(type).dump() + ",\"payload\":" + payload_json + "}";
}

// The keys here are the ones setup_of() looks up. One renamed on this side alone would make stored
// records unreadable or quietly fall back to a default.
Dict setup_dict(const DevMatchRecord::Setup& s) {
  Dict seats = Dict::array();
  for (const DevRoomSeat& seat : s.seats)
    seats.push_back(Dict{{"name", seat.name}, {"faction", seat.faction}, {"bot", seat.bot}, {"difficulty", seat.difficulty}});
  const DevRoomTimes& t = s.times;
  return Dict{{"mode", s.mode},
              {"room_id", s.room_id},
              {"seed", s.seed},
              {"started_ms", s.started_ms},
              {"seats", seats},
              {"times", Dict{{"pick_ms", t.pick_ms},
                             {"buy_ms", t.buy_ms},
                             {"bot_think_ms", t.bot_think_ms},
                             {"fight_answer_ms", t.fight_answer_ms},
                             {"bot_jobs_per_client", t.bot_jobs_per_client}}}};
}

// Seed, seats and times must be there, since no rebuild could be right without them. Other missing
// keys get defaults.
std::optional<DevMatchRecord::Setup> setup_of(const Dict& d) {
  if (!d.is_object() || !d.contains("seed") || !d["seed"].is_number_unsigned() || !d.contains("seats") ||
      !d["seats"].is_array() || !d.contains("times") || !d["times"].is_object())
    return std::nullopt;
  DevMatchRecord::Setup s;
  s.mode = dict_str(d, "mode", "");
  s.room_id = dict_str(d, "room_id", "");
  s.seed = d["seed"].get<uint64_t>();
  s.started_ms = d.value("started_ms", int64_t{0});
  for (const Dict& seat : d["seats"]) {
    if (!seat.is_object()) return std::nullopt;
    s.seats.push_back(DevRoomSeat{dict_str(seat, "name", ""), dict_str(seat, "faction", ""), seat.value("bot", false),
                                  dict_str(seat, "difficulty", "normal")});
  }
  const Dict& t = d["times"];
  // A time missing from the record keeps the value DevRoomTimes starts with.
  s.times.pick_ms = t.value("pick_ms", s.times.pick_ms);
  s.times.buy_ms = t.value("buy_ms", s.times.buy_ms);
  s.times.bot_think_ms = t.value("bot_think_ms", s.times.bot_think_ms);
  s.times.fight_answer_ms = t.value("fight_answer_ms", s.times.fight_answer_ms);
  s.times.bot_jobs_per_client = t.value("bot_jobs_per_client", s.times.bot_jobs_per_client);
  // make_room() builds a duel for any mode other than the royale, so an unknown mode has to be
  // turned away here.
  if (s.mode != "online_1v1" && s.mode != "online_royale") return std::nullopt;
  if (s.seats.size() < 2 || s.seats.size() > static_cast<size_t>(DevRoyaleRoom::MAX_SEATS)) return std::nullopt;
  return s;
}

}  // namespace

// ---- the inputs

// Each input is packed as: kind, room time since the previous input, seat,
// the clock handed to the room less the room's own time (0 nearly always),
// and a text (a payload, a reason, a message) with its length.
void DevMatchRecord::input(Kind kind, int64_t t_ms, int seat, int64_t now_ms, const std::string& text) {
  // Once the log has overflowed it stays empty for good. Inputs taken up again later would lack
  // everything before them.
  if (_overflowed) return;
  _log.push_back(static_cast<char>(kind));
  // Storing the step since the last input keeps the number short. A tick 50 ms after the previous
  // input, for seat 0 with no offset and no text, takes five bytes: the kind, 100 for the folded
  // step, and three zeros.
  put_signed(_log, t_ms - _last_t);
  _last_t = t_ms;
  put_signed(_log, seat);
  put_signed(_log, now_ms - (_setup.started_ms + t_ms));
  put_varint(_log, text.size());
  _log += text;
  // Checked after the append, so the log may pass the cap by one input before it is dropped.
  // Swapping with an empty string gives the memory back, which clear() need not do.
  if (_log.size() > MAX_LOG_BYTES) {
    _overflowed = true;
    std::string().swap(_log);
  }
}

void DevMatchRecord::sent(int seat, int64_t t_ms, const std::string& type, const Dict& payload) {
  if (!ReplayFormat::is_recorded(type)) return;
  // The clock passed is the room's own time, so the stored offset is 0. The payload is sanitized
  // before it enters the log, because run() later splices this text into the entry unchanged. The
  // first line break ends the type.
  input(Kind::SENT, t_ms, seat, _setup.started_ms + t_ms, type + '\n' + ReplayFormat::sanitize(payload).dump());
}

std::unique_ptr<DevHostedRoom> DevMatchRecord::make_room(const Setup& setup, const GameRules& rules,
                                                         const MatchCatalogs& catalogs, DevHostedRoom::Send send) {
  if (setup.mode == "online_royale")
    return std::make_unique<DevRoyaleRoom>(setup.room_id, setup.seed, setup.seats, rules, catalogs, setup.times,
                                           std::move(send));
  return std::make_unique<DevDuelRoom>(setup.seed, setup.seats, rules, catalogs, setup.times, std::move(send));
}

std::optional<std::vector<DevMatchRecord::Entry>> DevMatchRecord::timeline(const GameRules& rules,
                                                                           const MatchCatalogs& catalogs,
                                                                           std::string* error) const {
  std::vector<Entry> out;
  // A log that fails halfway has already filled part of out; that part is dropped, not returned as
  // a shorter match.
  if (!run(rules, catalogs, &out, error)) return std::nullopt;
  return out;
}

std::unique_ptr<DevHostedRoom> DevMatchRecord::replayed(const GameRules& rules, const MatchCatalogs& catalogs) const {
  // Without an entries list run() still feeds the room every input but collects no messages.
  return run(rules, catalogs, nullptr, nullptr);
}

std::unique_ptr<DevHostedRoom> DevMatchRecord::run(const GameRules& rules, const MatchCatalogs& catalogs,
                                                   std::vector<Entry>* entries, std::string* error) const {
  const auto fail = [&](const std::string& why) -> std::unique_ptr<DevHostedRoom> {
    if (error) *error = why;
    return nullptr;
  };
  // An overflowed log is empty and would otherwise replay as a room that was told nothing.
  if (_overflowed) return fail("the room's log outgrew its cap");
  std::vector<Entry> sink;
  std::vector<Entry>& out = entries ? *entries : sink;
  // The room time of the input being fed. The send callback below reads it by reference, so a
  // message gets the time of the input that caused it.
  int64_t t = 0;
  // True for a seat in the setup that a player holds. Negative and too large numbers give false
  // before the seat list is indexed.
  const auto recorded = [&](int seat) {
    return seat >= 0 && seat < static_cast<int>(_setup.seats.size()) && !_setup.seats[static_cast<size_t>(seat)].bot;
  };
  std::unique_ptr<DevHostedRoom> room =
      make_room(_setup, rules, catalogs, [&](int seat, const std::string& type, const Dict& payload) {
        if (!entries || !recorded(seat) || !ReplayFormat::is_recorded(type)) return;
        out.push_back(Entry{seat, t, type, entry_json(seat, t, type, ReplayFormat::sanitize(payload).dump())});
      });
  size_t at = 0;
  while (at < _log.size()) {
    const auto kind = static_cast<Kind>(_log[at++]);
    int64_t dt = 0, seat = 0, offset = 0;
    uint64_t length = 0;
    // The reads stand in the order input() wrote them, and each moves at. The length is compared
    // with what is left, as adding it to at could wrap around for a huge value.
    if (!get_signed(_log, at, dt) || !get_signed(_log, at, seat) || !get_signed(_log, at, offset) ||
        !get_varint(_log, at, length) || length > _log.size() - at)
      return fail("the room's log is cut short");
    const std::string text = _log.substr(at, length);
    at += length;
    t += dt;
    const int s = static_cast<int>(seat);
    // Gives back the clock the room was handed. With a start of 1000, a room time of 250 and a
    // handed clock of 1260, input() stored 10, and 1000 + 250 + 10 is 1260 again.
    const int64_t now = _setup.started_ms + t + offset;
    // Seats are checked before they reach the room, with -1 let through. BEGIN and TICK concern no
    // seat, and theirs is not looked at.
    if (kind != Kind::BEGIN && kind != Kind::TICK && (s < -1 || s >= room->seat_count()))
      return fail("the room's log names a seat it does not have");
    const auto payload = [&] { return dict_from_text(text, Dict::object()); };
    switch (kind) {
      case Kind::BEGIN: room->begin(now); break;
      case Kind::PICK_HERO: room->pick_hero(s, payload(), now); break;
      case Kind::BUY_INTENT: room->buy_intent(s, payload(), now); break;
      case Kind::COMBAT_ACTION: room->combat_action(s, payload(), now); break;
      case Kind::MODE_MESSAGE: {
        // Only the first line break separates type and payload, so a type must not contain one.
        const size_t cut = text.find('\n');
        if (cut == std::string::npos) return fail("the room's log holds a message without a type");
        room->mode_message(s, text.substr(0, cut), dict_from_text(text.substr(cut + 1), Dict::object()), now);
        break;
      }
      case Kind::CONNECTED: room->set_connected(s, text == "1"); break;
      case Kind::FORFEIT: room->forfeit(s, text); break;
      case Kind::TICK: room->tick(now); break;
      case Kind::RESEND_VIEW: room->resend_view(s, now); break;
      // The room is not told of these. They join the timeline at their place in the log, between
      // the messages the room says before and after.
      case Kind::SENT: {
        const size_t cut = text.find('\n');
        if (cut == std::string::npos || !recorded(s)) return fail("the room's log holds a message without a seat");
        const std::string type = text.substr(0, cut);
        if (entries) out.push_back(Entry{s, t, type, entry_json(s, t, type, text.substr(cut + 1))});
        break;
      }
      // An unknown input ends the rebuild instead of being skipped, since the inputs after it
      // would meet a room in a different state.
      default: return fail("the room's log holds an unknown input");
    }
  }
  return room;
}

// Each call rebuilds the whole match from its start, whatever seat is asked for. An unreadable log
// gives an empty list, the same as a seat without messages.
std::vector<Dict> DevMatchRecord::entries(const GameRules& rules, const MatchCatalogs& catalogs, int seat,
                                          bool since_buy_state) const {
  const std::optional<std::vector<Entry>> all = timeline(rules, catalogs);
  if (!all) return {};
  size_t from = 0;
  // Keeps the last match it finds. Without any "buy_state" for the seat, from stays 0 and the
  // seat's whole history is returned.
  for (size_t i = 0; since_buy_state && i < all->size(); ++i)
    if ((*all)[i].seat == seat && (*all)[i].type == "buy_state") from = i;
  std::vector<Dict> out;
  for (size_t i = from; i < all->size(); ++i)
    if ((*all)[i].seat == seat) out.push_back(dict_from_text((*all)[i].json, Dict::object()));
  return out;
}

// ---- stored

QByteArray DevMatchRecord::to_bytes() const {
  if (_overflowed) return {};
  const std::string head = setup_dict(_setup).dump();
  // The layout is the mark, the length of the setup, the setup as JSON, then the log. The log
  // needs no length because it runs to the end.
  std::string raw(MAGIC);
  put_varint(raw, head.size());
  raw += head;
  raw += _log;
  std::string gz;
  if (!Gzip::compress(raw, gz, 1)) return {};
  return QByteArray(gz.data(), static_cast<qsizetype>(gz.size()));
}

std::optional<DevMatchRecord> DevMatchRecord::from_bytes(const QByteArray& bytes) {
  std::string raw;
  // The bound passed is 3 MiB: the log's cap of 2 MiB and 1 MiB more for what stands before it.
  if (bytes.isEmpty() || !Gzip::decompress(bytes.toStdString(), raw, MAX_LOG_BYTES + (size_t{1} << 20))) return std::nullopt;
  // Text shorter than four bytes compares as different, so reading from position 4 below stays
  // inside it.
  if (raw.compare(0, 4, MAGIC) != 0) return std::nullopt;
  size_t at = 4;
  uint64_t head = 0;
  if (!get_varint(raw, at, head) || head > raw.size() - at) return std::nullopt;
  const std::optional<Setup> setup = setup_of(dict_from_text(raw.substr(at, head), Dict()));
  if (!setup) return std::nullopt;
  DevMatchRecord r(*setup);
  // The inputs are taken over unread. A damaged log passes here and shows only when run() reads
  // it.
  r._log = raw.substr(at + head);
  return r;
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
    // A seat beyond the end of names falls back to the name the room has for it.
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
    // The key is left out for a seat with no rating change, whether its object is empty or the
    // list is too short.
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

QByteArray DevMatchRecord::replay(const QJsonObject& match, const std::vector<Entry>& timeline) {
  if (timeline.empty()) return {};
  QJsonArray players;
  for (const QJsonValue& v : match.value("players").toArray()) {
    const QJsonObject p = v.toObject();
    players.append(QJsonObject{{"seat", p.value("seat")},
                               {"name", p.value("name")},
                               {"is_bot", p.value("is_bot")},
                               {"faction", p.value("faction")},
                               {"hero_id", p.value("hero_id")}});
  }
  // A player without "is_bot" counts as human. With two players and one human, 1 < 2 makes
  // "vs_bot" true.
  int humans = 0;
  for (const QJsonValue& p : players) humans += p.toObject().value("is_bot").toBool() ? 0 : 1;
  // match() does not write "ended_at", "content_version" or "balance_label", so they come from its
  // caller. A key missing from the match is missing here too, as Qt drops undefined values on
  // insertion.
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
  // The head always has keys, so what follows can start with a comma and the document stays valid
  // JSON.
  doc.pop_back();  // the closing brace
  // The opening text of the timeline takes 13 bytes and the closing one 2, which fit in 16. The
  // extra byte per entry is for its comma.
  size_t bytes = 16;
  for (const Entry& e : timeline) bytes += e.json.size() + 1;
  doc.reserve(doc.size() + bytes);
  doc += ",\"timeline\":[";
  for (size_t i = 0; i < timeline.size(); ++i) {
    if (i > 0) doc += ',';
    doc += timeline[i].json;
  }
  doc += "]}";
  std::string gz;
  if (!Gzip::compress(doc, gz)) return {};
  return QByteArray(gz.data(), static_cast<qsizetype>(gz.size()));
}

QByteArray DevMatchRecord::replay(const QJsonObject& match, const QByteArray& record, const GameRules& rules,
                                  const MatchCatalogs& catalogs) {
  const std::optional<DevMatchRecord> r = from_bytes(record);
  if (!r) return {};
  // This plays the whole match again, so it costs far more than packing a timeline already at
  // hand.
  const std::optional<std::vector<Entry>> timeline = r->timeline(rules, catalogs);
  return timeline ? replay(match, *timeline) : QByteArray();
}

// ---- the recording room

void DevRecordedRoom::note(DevMatchRecord::Kind kind, int seat, int64_t now_ms, const std::string& text) {
  const int64_t t = _clock();
  _record.input(kind, t, seat, now_ms < 0 ? _record.setup().started_ms + t : now_ms, text);
}

void DevRecordedRoom::begin(int64_t now_ms) {
  // Noted before the room acts, as in the methods below, so anything logged while the room handles
  // the call comes after its cause. The seat 0 is a filler that run() ignores.
  note(DevMatchRecord::Kind::BEGIN, 0, now_ms);
  _inner->begin(now_ms);
}

void DevRecordedRoom::pick_hero(int seat, const Dict& payload, int64_t now_ms) {
  note(DevMatchRecord::Kind::PICK_HERO, seat, now_ms, payload.dump());
  _inner->pick_hero(seat, payload, now_ms);
}

void DevRecordedRoom::buy_intent(int seat, const Dict& payload, int64_t now_ms) {
  note(DevMatchRecord::Kind::BUY_INTENT, seat, now_ms, payload.dump());
  _inner->buy_intent(seat, payload, now_ms);
}

void DevRecordedRoom::combat_action(int seat, const Dict& payload, int64_t now_ms) {
  note(DevMatchRecord::Kind::COMBAT_ACTION, seat, now_ms, payload.dump());
  _inner->combat_action(seat, payload, now_ms);
}

bool DevRecordedRoom::mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) {
  // Noted whatever the room answers. A message it turns down is offered again in the rebuild and
  // meets the same room state.
  note(DevMatchRecord::Kind::MODE_MESSAGE, seat, now_ms, type + '\n' + payload.dump());
  return _inner->mode_message(seat, type, payload, now_ms);
}

void DevRecordedRoom::set_connected(int seat, bool connected) {
  // run() takes "1" as connected and any other text as gone.
  note(DevMatchRecord::Kind::CONNECTED, seat, -1, connected ? "1" : "0");
  _inner->set_connected(seat, connected);
}

void DevRecordedRoom::forfeit(int seat, const std::string& reason) {
  note(DevMatchRecord::Kind::FORFEIT, seat, -1, reason);
  _inner->forfeit(seat, reason);
}

void DevRecordedRoom::tick(int64_t now_ms) {
  // A tick of a finished room changes nothing: the log stays short.
  if (_inner->result().over) return;
  // Only ticks stop once the match is over; the other calls are still logged and passed on.
  note(DevMatchRecord::Kind::TICK, 0, now_ms);
  _inner->tick(now_ms);
}

void DevRecordedRoom::resend_view(int seat, int64_t now_ms) {
  // The request is an input like the others: what the room sends in answer appears again in the
  // rebuilt timeline.
  note(DevMatchRecord::Kind::RESEND_VIEW, seat, now_ms);
  _inner->resend_view(seat, now_ms);
}
