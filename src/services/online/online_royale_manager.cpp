/*
 * Server messages are copied into shared tables keyed by side or fight id, then signals go out and
 * listeners read the new state back through the queries. A royale start or resume, or a fitting
 * buy state, switches the picture on; the round handlers ignore messages until then, while fight
 * logs and bot jobs are taken at any time. Within a handler the order counts: the local side is
 * settled before the pairs are read, and an explicitly named opponent comes after the pairs
 * because the last focus set wins. Watching runs from watch_fight, through a wait if the record is
 * not here yet, to play; a generation number tells each late callback whether its watch still
 * counts.
 */
#include "services/online/online_royale_manager.h"

#include <QPointer>
#include <algorithm>

#include "core/log.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/i18n_manager.h"
#include "model/net/match_messages.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_client.h"
#include "services/online/royale_outbox.h"

namespace {

constexpr const char* GHOST_OF = "ui.royale.ghost_of";
constexpr const char* GHOST_OF_FALLBACK = "Copy: {name}";

// A whole number under the key, or def (whole-valued floats count).
int whole(const Dict& d, const char* key, int def) {
  if (!d.is_object()) return def;
  const auto it = d.find(key);
  if (it == d.end()) return def;
  if (it->is_number_integer()) return static_cast<int>(dict::whole_in(*it, -sat::LIMIT, sat::LIMIT).value_or(def));
  if (it->is_number_float()) {
    const double v = it->get<double>();
    // Infinity equals its own trunc, so the finite test has to come before the conversion. 3.0 is
    // read as 3, while 3.5 gives def.
    if (std::isfinite(v) && v == std::trunc(v)) return static_cast<int>(dict::whole_in(*it, -sat::LIMIT, sat::LIMIT).value_or(def));
  }
  return def;
}

// Lets a caller tell an absent field from one that holds a number. A fraction such as 2.5 passes
// here, yet whole() still returns its default for it.
bool has_number(const Dict& d, const char* key) {
  const auto it = d.find(key);
  return it != d.end() && it->is_number();
}

// Only a real boolean counts: 1 or "true" under the key gives def.
bool flag(const Dict& d, const char* key, bool def = false) {
  if (!d.is_object()) return def;
  const auto it = d.find(key);
  return it != d.end() && it->is_boolean() ? it->get<bool>() : def;
}

// A missing key and a value of another type both come back as an empty string, so callers treat
// empty as absent.
std::string str(const Dict& d, const char* key) {
  if (!d.is_object()) return {};
  const auto it = d.find(key);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointer borrows from d and is good only while d lives unchanged. An empty list is not null,
// and callers rely on that: empty standings clear the old ones, absent standings keep them.
const Dict* list_of(const Dict& d, const char* key) {
  if (!d.is_object()) return nullptr;
  const auto it = d.find(key);
  return it != d.end() && it->is_array() ? &*it : nullptr;
}

const Dict* record_of(const Dict& d, const char* key) {
  if (!d.is_object()) return nullptr;
  const auto it = d.find(key);
  return it != d.end() && it->is_object() ? &*it : nullptr;
}

// A royale mode test shared by the match start and resume: not a duel, and
// the royale's mode or a seat table.
bool mode_is(const Dict& payload, const std::string& mode) { return str(payload, "mode") == mode; }

// The record's own field wins; the copy nested under "result" is read only when the outer one is
// empty. An empty answer means there is nothing to compare a replay with.
std::string expected_fingerprint(const Dict& record) {
  std::string fp = str(record, "event_fingerprint");
  if (fp.empty())
    if (const Dict* result = record_of(record, "result")) fp = str(*result, "event_fingerprint");
  return fp;
}

}  // namespace

OnlineRoyaleManager::OnlineRoyaleManager(FrameClock& frames, RoyaleOutbox& outbox, OnlineRoyaleMatch& match,
                                         const I18nManager* i18n, std::unique_ptr<BotFightWorker> worker,
                                         QObject* parent)
    : QObject(parent), _frames(frames), _outbox(outbox), _match(match), _i18n(i18n), _worker(worker.release()) {
  setObjectName("OnlineRoyaleManager");
  // The unique_ptr was released into a plain pointer, so from here the QObject parent link is what
  // deletes the worker. The worker must not be null, as it is used without a check here and later.
  _worker->setParent(this);
}

OnlineRoyaleManager::~OnlineRoyaleManager() = default;

void OnlineRoyaleManager::attach(OnlineClient& client) {
  // A second attach of the same client would connect each slot again, and every message would then
  // be handled twice.
  if (_client == &client) return;
  _client = &client;
  connect(&client, &OnlineClient::bot_fight_job, this, &OnlineRoyaleManager::on_bot_fight_job);
  connect(&client, &OnlineClient::buy_state_received, this, &OnlineRoyaleManager::on_buy_state);
  connect(&client, &OnlineClient::match_found, this, &OnlineRoyaleManager::on_match_started);
  connect(&client, &OnlineClient::match_resumed, this, &OnlineRoyaleManager::on_match_resumed);
  connect(&client, &OnlineClient::match_over, this, &OnlineRoyaleManager::on_match_over);
  connect(&client, &OnlineClient::royale_round_combat, this, &OnlineRoyaleManager::on_round_combat);
  connect(&client, &OnlineClient::royale_round_results, this, &OnlineRoyaleManager::on_round_results);
  connect(&client, &OnlineClient::royale_eliminations, this, &OnlineRoyaleManager::on_eliminations);
  connect(&client, &OnlineClient::royale_seat_update, this, &OnlineRoyaleManager::on_seat_update);
  connect(&client, &OnlineClient::fight_log_received, this, &OnlineRoyaleManager::on_fight_log);
  connect(&client, &OnlineClient::combat_started, this, &OnlineRoyaleManager::on_combat_start);
}

// ---- texts and seats

std::string OnlineRoyaleManager::text(const std::string& key, const Dict& params, const std::string& fallback) const {
  return _i18n ? _i18n->t(key, params, fallback) : I18nManager::format(fallback, params);
}

// Returns null for an unknown side, including -1 for "no side". The pointer leads into the seat
// table and dies when that table is replaced or cleared.
const Dict* OnlineRoyaleManager::seat(int side) const {
  const auto it = _seats.find(side);
  return it == _seats.end() ? nullptr : &it->second;
}

std::string OnlineRoyaleManager::seat_name(int side, const std::string& fallback) const {
  const Dict* s = seat(side);
  const std::string name = s ? str(*s, "name") : std::string();
  return name.empty() ? fallback : name;
}

// A ghost is named after the seat it copies. If seat 3 has no name, its number stands in, and the
// fallback text gives "Copy: 3".
std::string OnlineRoyaleManager::ghost_label(int source) const {
  return text(GHOST_OF, Dict{{"name", seat_name(source, std::to_string(source))}}, GHOST_OF_FALLBACK);
}

// ---- the match's course

bool OnlineRoyaleManager::is_royale_start(const Dict& payload) const {
  // The duel is ruled out first, because a duel payload that carries a seat table would otherwise
  // pass the second test.
  if (!payload.is_object() || mode_is(payload, "online_1v1")) return false;
  return mode_is(payload, MODE) || list_of(payload, "seats") != nullptr;
}

// Resets the final result but leaves place, focus and stored fights alone; clear() resets those. A
// payload without a side keeps the side known so far.
void OnlineRoyaleManager::begin(const Dict& payload) {
  _active = true;
  _match_over_payload = Dict::object();
  _my_side = whole(payload, "side", _my_side);
  take_round(payload);
  if (const Dict* seats = list_of(payload, "seats")) {
    replace_seats(*seats);
    rebuild_standings();
  }
  Q_EMIT standings_changed();
}

void OnlineRoyaleManager::take_round(const Dict& payload) {
  // The message counts rounds from 1 and the index from 0, so round 3 becomes 2. Round 0 stays at
  // 0 instead of going negative, and a payload without a number keeps the current round.
  if (payload.is_object() && has_number(payload, "round")) _round_index = std::max(0, whole(payload, "round", 0) - 1);
}

// A standings row replaces the whole seat record, so fields the row lacks are gone from that seat
// afterwards. Seats the list does not mention stay as they were, and a row without a valid side is
// kept in the list but not in the seat table.
void OnlineRoyaleManager::take_standings(const Dict& payload) {
  const Dict* list = list_of(payload, "standings");
  if (!list) return;
  _standings.clear();
  _standings_are_table = false;
  for (const Dict& rec : *list) {
    if (!rec.is_object()) continue;
    _standings.push_back(rec);
    const int side = whole(rec, "side", -1);
    if (side >= 0) _seats[side] = rec;
  }
}

// Unlike take_standings, this drops every seat that the new list does not name.
void OnlineRoyaleManager::replace_seats(const Dict& seats) {
  _seats.clear();
  for (const Dict& rec : seats) {
    if (!rec.is_object()) continue;
    const int side = whole(rec, "side", -1);
    if (side >= 0) _seats[side] = rec;
  }
}

// Nothing is copied: the flag makes get_standings read the seat table directly, so the old list is
// only emptied.
void OnlineRoyaleManager::rebuild_standings() {
  _standings.clear();
  _standings_are_table = true;
}

void OnlineRoyaleManager::take_pairs(const Dict& pairs) {
  _current_pairs.clear();
  for (const Dict& p : pairs)
    if (p.is_object()) _current_pairs.push_back(p);
  // New pairs start out unfinished; round results and fight logs add their ids again as they
  // arrive.
  _finished_ids.clear();
  if (_my_side < 0) return;
  // Seat b of a ghost pair is only a copy of that seat. With local side 2, the pair 5 against
  // ghost 2 is seat 5's fight and must not take the focus, while 5 against a real 2 does. If no
  // pair matches, the earlier focus stays.
  for (const Dict& p : _current_pairs)
    if (whole(p, "seat_a", -1) == _my_side || (!flag(p, "is_ghost") && whole(p, "seat_b", -1) == _my_side))
      return focus_from_pair(p);
}

void OnlineRoyaleManager::focus_from_pair(const Dict& pair) {
  _focus_is_ghost = flag(pair, "is_ghost");
  if (_focus_is_ghost) {
    // A pair may leave out the ghost's source; seat b then names the copied seat.
    _focus_ghost_source = whole(pair, "ghost_source", whole(pair, "seat_b", -1));
    _current_opponent_side = _focus_ghost_source;
    return;
  }
  _focus_ghost_source = -1;
  const int a = whole(pair, "seat_a", -1);
  // Takes the other end of the pair: for local side 4 in the pair 1 against 4, seat a is not the
  // local side, so the opponent is 1.
  _current_opponent_side = a == _my_side ? whole(pair, "seat_b", -1) : a;
}

void OnlineRoyaleManager::focus_from_opponent(const Dict& opponent) {
  // An empty opponent says nothing new, so the focus taken from the pairs is kept.
  if (!opponent.is_object() || opponent.empty()) return;
  const OpponentSummary summary = OpponentSummary::from_dict(opponent);
  _focus_is_ghost = summary.is_ghost.value_or(false);
  if (_focus_is_ghost) {
    _focus_ghost_source = summary.ghost_source.value_or(summary.side.value_or(-1));
    _current_opponent_side = _focus_ghost_source;
    return;
  }
  _focus_ghost_source = -1;
  _current_opponent_side = summary.side.value_or(-1);
}

// Must run after standings and focus are updated, since it reads the name and health from the seat
// table. An unknown seat is announced with 0 health.
void OnlineRoyaleManager::emit_opponent() {
  const Dict* s = seat(_current_opponent_side);
  Q_EMIT opponent_changed(QString::fromStdString(get_opponent_display_name()), s ? whole(*s, "hero_hp", 0) : 0);
}

void OnlineRoyaleManager::on_match_started(const Dict& payload) {
  if (is_royale_start(payload)) begin(payload);
}

void OnlineRoyaleManager::on_match_resumed(const Dict& payload) {
  if (!is_royale_start(payload)) return;
  begin(payload);
  // Pairs come after begin(), which sets the local side that take_pairs needs to find the player's
  // own fight.
  if (const Dict* pairs = list_of(payload, "pairs")) take_pairs(*pairs);
  const auto it = payload.find("placement");
  if (it != payload.end() && it->is_number()) {
    _placement = whole(payload, "placement", _placement);
    if (_placement > 0) {
      // The place is captured by value, so the delayed signal reports this place even if
      // _placement changes before the frame ends.
      const int place = _placement;
      _frames.call_at_frame_end(this, [this, place] { Q_EMIT eliminated(place); });
    }
  }
  Q_EMIT standings_changed();
  Q_EMIT pairs_changed();
}

void OnlineRoyaleManager::on_buy_state(const Dict& payload) {
  if (!payload.is_object()) return;
  // A buy state can itself switch the royale on when no start was seen, but only if the configured
  // mode is the royale and the payload carries pairs or standings.
  if (!_active &&
      !(_match.configured_mode() == MODE && (list_of(payload, "pairs") || list_of(payload, "standings"))))
    return;
  _active = true;
  take_round(payload);
  const BuyStatePayload buy = BuyStatePayload::from_dict(payload);
  const bool waiting = buy.waiting_fights.value_or(false);
  // While fights are still awaited, the jobs of earlier rounds are left with the worker. The
  // worker gets the round as the message counts it, not the index that starts from 0.
  if (buy.round && !waiting) _worker->drop_before(*buy.round);
  _waiting_for_fights = waiting;
  take_standings(payload);
  if (const Dict* pairs = list_of(payload, "pairs")) take_pairs(*pairs);
  // Read after the pairs so that the opponent named by the server overrides the one derived from
  // them.
  if (const Dict* opponent = record_of(payload, "opponent")) focus_from_opponent(*opponent);
  Q_EMIT standings_changed();
  Q_EMIT pairs_changed();
  emit_opponent();
}

void OnlineRoyaleManager::on_round_combat(const Dict& payload) {
  if (!_active || !payload.is_object()) return;
  _waiting_for_fights = false;
  take_round(payload);
  take_standings(payload);
  if (const Dict* pairs = list_of(payload, "pairs")) take_pairs(*pairs);
  // The player's own fight, when given, has the last word over the focus found in the pair list.
  if (const Dict* mine = record_of(payload, "your_fight"); mine && !mine->empty()) focus_from_pair(*mine);
  Q_EMIT standings_changed();
  Q_EMIT pairs_changed();
  emit_opponent();
}

void OnlineRoyaleManager::on_round_results(const Dict& payload) {
  if (!_active || !payload.is_object()) return;
  // Unlike the other messages, the round of the results is already counted from 0.
  const int round = has_number(payload, "round") ? std::max(0, whole(payload, "round", 0)) : _round_index;
  std::vector<Dict>& summaries = _fight_summaries[round];
  // Results sent again for a round replace the earlier ones instead of listing each fight twice.
  summaries.clear();
  if (const Dict* fights = list_of(payload, "fights"))
    for (const Dict& f : *fights) {
      if (!f.is_object()) continue;
      summaries.push_back(f);
      const std::string id = str(f, "fight_id");
      if (!id.empty()) _finished_ids.insert(id);
    }
  take_standings(payload);
  Q_EMIT standings_changed();
  Q_EMIT pairs_changed();
}

void OnlineRoyaleManager::on_eliminations(const Dict& payload) {
  if (!_active || !payload.is_object()) return;
  // Standings go first because they replace seat records; taken later, they could overwrite the
  // marks set below.
  take_standings(payload);
  if (const Dict* out = list_of(payload, "eliminated"))
    for (const Dict& rec : *out) {
      if (!rec.is_object() || !has_number(rec, "side")) continue;
      const int side = whole(rec, "side", -1);
      const int place = whole(rec, "placement", -1);
      if (auto it = _seats.find(side); it != _seats.end()) {
        it->second["alive"] = false;
        it->second["placement"] = place;
      }
      // A side such as 1.5 is read as -1, which would equal an unset local side; the first test
      // prevents that false match. A missing place, read as -1, is never taken as the player's
      // own.
      if (_my_side >= 0 && side == _my_side && place > 0) {
        _placement = place;
        Q_EMIT eliminated(place);
        _match.alert("ui.royale.eliminated",
                     text("ui.royale.eliminated", Dict{{"place", place}}, "Eliminated — place #{place}"),
                     ELIMINATED_ALERT_SEC);
      }
    }
  Q_EMIT standings_changed();
}

void OnlineRoyaleManager::on_seat_update(const Dict& payload) {
  if (!_active || !payload.is_object()) return;
  const int side = whole(payload, "side", -1);
  if (side < 0) return;
  Dict& rec = _seats[side];
  if (!rec.is_object()) rec = Dict::object();
  // Fields are merged one by one, so an update with only "hero_hp" keeps the seat's name and hero.
  // A side not seen before gets a new record.
  for (auto it = payload.begin(); it != payload.end(); ++it) rec[it.key()] = it.value();
  // Switches the standings to the seat table; a copied list would not show the change just merged.
  rebuild_standings();
  Q_EMIT standings_changed();
}

void OnlineRoyaleManager::on_combat_start(const Dict& payload) {
  if (!_active || !payload.is_object()) return;
  const std::string id = str(payload, "fight_id");
  if (id.empty()) return;
  // Set before the pair is looked up, as focus_from_pair compares seat a with the local side to
  // pick the opponent.
  if (has_number(payload, "match_side")) _my_side = whole(payload, "match_side", _my_side);
  for (const Dict& p : _current_pairs)
    if (str(p, "fight_id") == id) {
      focus_from_pair(p);
      break;
    }
}

// Takes a single "fight", a "fights" list or both in one payload. Records are stored even while no
// royale is active, and a later one with the same id replaces the earlier. Those without an id are
// skipped, since nothing could look them up.
void OnlineRoyaleManager::on_fight_log(const Dict& payload) {
  std::vector<const Dict*> records;
  if (const Dict* one = record_of(payload, "fight"); one && !one->empty()) records.push_back(one);
  if (const Dict* many = list_of(payload, "fights"))
    for (const Dict& r : *many)
      if (r.is_object()) records.push_back(&r);
  for (const Dict* r : records) {
    const std::string id = str(*r, "fight_id");
    if (id.empty()) continue;
    _fight_records[id] = *r;
    _finished_ids.insert(id);
    Q_EMIT fight_log_ready(QString::fromStdString(id), _fight_records[id]);
  }
  Q_EMIT pairs_changed();
}

void OnlineRoyaleManager::on_bot_fight_job(const Dict& payload) { _worker->add_job(payload); }

void OnlineRoyaleManager::on_match_over(const Dict& payload) {
  if (!payload.is_object() || mode_is(payload, "online_1v1")) return;
  const bool has_places = payload.contains("placements") || payload.contains("placement");
  // The royale's own mode is enough; without it, the message counts only during an active royale
  // and if it carries places.
  if (!mode_is(payload, MODE) && !(_active && has_places)) return;
  // From here the payload is not empty, which ends is_eliminated() and makes has_won() answer from
  // the final result.
  _match_over_payload = payload;
  _worker->clear();
  if (const auto it = payload.find("placement"); it != payload.end() && it->is_number())
    _placement = whole(payload, "placement", _placement);
  // Full standings are preferred; the bare places are used only when no standings list came.
  if (list_of(payload, "standings")) {
    take_standings(payload);
  } else if (const Dict* places = record_of(payload, "placements")) {
    for (auto it = places->begin(); it != places->end(); ++it) {
      if (!it.value().is_number()) continue;
      int side = -1;
      try {
        size_t used = 0;
        side = std::stoi(it.key(), &used);
        // stoi stops at the first character that is no digit, so "2x" would be read as seat 2.
        // Comparing the length used, 1, with the key's length, 2, rejects it; keys with no number
        // or one too large throw and are skipped too.
        if (used != it.key().size()) side = -1;
      } catch (...) {
        side = -1;
      }
      auto s = _seats.find(side);
      if (side < 0 || s == _seats.end()) continue;
      const int place = static_cast<int>(dict::whole_in(it.value(), 0, sat::LIMIT).value_or(0));
      s->second["placement"] = place;
      // Only first place is left alive, so the living count agrees with the final places.
      s->second["alive"] = place == 1;
    }
    rebuild_standings();
  }
  Q_EMIT standings_changed();
  Q_EMIT match_finished(payload);
}

void OnlineRoyaleManager::take_result(const Dict& payload) {
  _placement = whole(payload, "placement", 0);
  _match_over_payload = payload.is_object() ? payload : Dict::object();
}

// ---- queries

bool OnlineRoyaleManager::has_won() const {
  if (!_match_over_payload.empty()) return flag(_match_over_payload, "you_won", _placement == 1);
  if (_placement > 0) return _placement == 1;
  if (!_active || _my_side < 0) return false;
  const Dict* mine = seat(_my_side);
  // A seat record without "alive" counts as alive, as in the living count.
  return mine && flag(*mine, "alive", true) && get_living_count() == 1;
}

// Counts the seat table and not the standings list, so eliminations and seat updates show at once.
int OnlineRoyaleManager::get_living_count() const {
  int n = 0;
  for (const auto& [side, rec] : _seats) n += flag(rec, "alive", true) ? 1 : 0;
  return n;
}

std::vector<Dict> OnlineRoyaleManager::get_standings() const {
  std::map<int, std::string> fight_of;
  for (const Dict& p : _current_pairs) {
    const std::string id = str(p, "fight_id");
    // emplace keeps the first fight found for a seat. A ghost's seat b is left out below, because
    // the real seat of that number has its own fight and must not show the ghost's as its own.
    fight_of.emplace(whole(p, "seat_a", -1), id);
    if (!flag(p, "is_ghost")) fight_of.emplace(whole(p, "seat_b", -1), id);
  }
  std::vector<const Dict*> list;
  if (_standings_are_table)
    for (const auto& [side, rec] : _seats) list.push_back(&rec);
  else
    for (const Dict& rec : _standings) list.push_back(&rec);

  std::vector<Dict> rows;
  for (const Dict* rec : list) {
    const int side = whole(*rec, "side", -1);
    const bool self = side == _my_side;
    const bool ghost_seat = _focus_is_ghost && side == _focus_ghost_source;
    // The player's own row is never the focus, not even when the ghost being fought is a copy of
    // that same seat.
    const bool focus = !self && (_focus_is_ghost ? ghost_seat : side == _current_opponent_side);
    const int hp = whole(*rec, "hero_hp", 0);
    const auto fight = fight_of.find(side);
    Dict row{{"id", "seat_" + std::to_string(side)},
             {"side", side},
             {"name", str(*rec, "name").empty() ? "Seat " + std::to_string(side) : str(*rec, "name")},
             {"hp", hp},
             {"max_hp", whole(*rec, "hero_max_hp", rec->contains("hero_hp") ? hp : 1)},
             {"tavern_tier", whole(*rec, "tavern_tier", 1)},
             {"hero_level", whole(*rec, "hero_level", 1)},
             {"hero_id", str(*rec, "hero_id")},
             {"is_alive", flag(*rec, "alive", true)},
             {"is_self", self},
             {"is_focus", focus},
             {"is_ghost", ghost_seat},
             {"ghost_label", ghost_seat ? ghost_label(side) : std::string()},
             {"pair_finished", fight != fight_of.end() && _finished_ids.count(fight->second) > 0},
             {"placement", rec->contains("placement") ? (*rec)["placement"] : Dict()},
             {"is_bot", flag(*rec, "is_bot", false)},
             {"creatures", whole(*rec, "creatures", -1)},
             {"gold_edge", whole(*rec, "gold_edge", 0)},
             {"tavern_early", flag(*rec, "tavern_early", false)}};
    rows.push_back(std::move(row));
  }
  // Living seats come first, then higher health. Alive 12, dead 30 and alive 20 become 20, 12,
  // dead 30. Equal rows keep their order, which for the seat table is by side.
  std::stable_sort(rows.begin(), rows.end(), [](const Dict& x, const Dict& y) {
    const bool ax = x["is_alive"].get<bool>(), ay = y["is_alive"].get<bool>();
    if (ax != ay) return ax;
    return x["hp"].get<int>() > y["hp"].get<int>();
  });
  return rows;
}

std::vector<Dict> OnlineRoyaleManager::get_opponent_roster() const {
  std::vector<Dict> rows = get_standings();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Dict& r) { return r["is_self"].get<bool>(); }),
             rows.end());
  return rows;
}

std::string OnlineRoyaleManager::get_opponent_display_name() const {
  if (_focus_is_ghost) return ghost_label(_focus_ghost_source);
  return seat_name(_current_opponent_side, "Opponent");
}

void OnlineRoyaleManager::add_names(Dict& row) const {
  // Rows come from summaries, full records and pairs, which may name a seat by either key. The
  // index key wins, and both are written back below so that every row has the same shape.
  const auto side_of = [&row](const char* index_key, const char* plain_key) {
    if (has_number(row, index_key)) return whole(row, index_key, -1);
    if (has_number(row, plain_key)) return whole(row, plain_key, -1);
    return -1;
  };
  const int a = side_of("seat_a_index", "seat_a");
  const int b = side_of("seat_b_index", "seat_b");
  row["seat_a_index"] = a;
  row["seat_b_index"] = b;
  // Sides count from 0 and the shown number from 1, so an unnamed side 3 appears as "#4".
  const auto name = [this](int side) { return seat_name(side, "#" + std::to_string(side + 1)); };
  const bool ghost = flag(row, "is_ghost");
  row["a_name"] = name(a);
  if (ghost) {
    const int source = has_number(row, "ghost_source") ? whole(row, "ghost_source", b) : b;
    row["b_name"] = text(GHOST_OF, Dict{{"name", name(source)}}, GHOST_OF_FALLBACK);
  } else {
    row["b_name"] = name(b);
  }
  // Applies the same rule as take_pairs: a ghost copy of the local seat does not make the fight
  // the player's own.
  row["is_focus"] = _my_side >= 0 && (a == _my_side || (b == _my_side && !ghost));
}

std::vector<Dict> OnlineRoyaleManager::get_fights_for_round(int round_i) const {
  // Any negative round, such as the default -1, means the current one.
  const int target = round_i < 0 ? _round_index : round_i;
  std::vector<Dict> rows;
  std::set<std::string> seen;
  if (const auto it = _fight_summaries.find(target); it != _fight_summaries.end())
    for (const Dict& summary : it->second) {
      const std::string id = str(summary, "fight_id");
      const auto full = _fight_records.find(id);
      // The full record is preferred to the summary once its log has arrived.
      Dict row = !id.empty() && full != _fight_records.end() ? full->second : summary;
      row["pending"] = false;
      add_names(row);
      rows.push_back(std::move(row));
      seen.insert(id);
    }
  // The pairs belong to the current round alone, so an earlier round has nothing beyond its
  // summaries.
  if (target != _round_index) return rows;
  for (const Dict& p : _current_pairs) {
    const std::string id = str(p, "fight_id");
    // Skips a pair already listed from the results, which would otherwise appear as both finished
    // and pending.
    if (seen.count(id)) continue;
    Dict row;
    // A fight log can arrive before the round's results, so a current pair may already have its
    // full record.
    if (const auto full = _fight_records.find(id); !id.empty() && full != _fight_records.end()) {
      row = full->second;
    } else {
      row = Dict{{"fight_id", id},
                 {"round", _round_index},
                 {"seat_a_index", p.contains("seat_a") ? p["seat_a"] : Dict()},
                 {"seat_b_index", p.contains("seat_b") ? p["seat_b"] : Dict()},
                 {"is_ghost", flag(p, "is_ghost")},
                 {"ghost_source", p.contains("ghost_source") ? p["ghost_source"] : Dict()},
                 {"pending", true}};
    }
    add_names(row);
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- watching

const Dict* OnlineRoyaleManager::playable_record(const std::string& fight_id) const {
  const auto it = _fight_records.find(fight_id);
  // A record counts as playable only with a seed that is not null. The contains test must come
  // first, since indexing a const object by a missing key is not allowed.
  if (it == _fight_records.end() || !it->second.contains("seed") || it->second["seed"].is_null()) return nullptr;
  return &it->second;
}

void OnlineRoyaleManager::watch_fight(const std::string& fight_id, int view_side, std::function<void(bool)> done) {
  const auto answer = [&done](bool ok) {
    if (done) done(ok);
  };
  // _watching is set only once play begins. A new call during a wait therefore gets through,
  // raises the generation, and makes the earlier wait answer false on its next tick.
  if (!_active || _watching) return answer(false);
  // Watching is held to the buy phase, except for an eliminated player.
  if (!_match.buy_phase() && !is_eliminated()) {
    _match.alert("ui.royale.watch_buy_only", text("ui.royale.watch_buy_only", {}, "Watch fights between rounds"),
                 BUY_ONLY_ALERT_SEC);
    return answer(false);
  }
  if (_match.combat_running()) return answer(false);
  const int generation = ++_watch_generation;
  if (playable_record(fight_id)) return play(fight_id, view_side, generation, std::move(done));
  request_fight_log(fight_id);
  const double until = _frames.wall_clock().now_seconds() + WATCH_WAIT_SEC;
  wait_for_record(fight_id, view_side, generation, until, std::move(done));
}

void OnlineRoyaleManager::wait_for_record(const std::string& fight_id, int view_side, int generation, double until,
                                          std::function<void(bool)> done) {
  // One check every WATCH_POLL_SEC of the wall clock, looked at once a frame.
  const double next = std::min(until, _frames.wall_clock().now_seconds() + WATCH_POLL_SEC);
  // The slot has to disconnect itself, but the connection is known only after connect returns; the
  // shared pointer lets the lambda reach it later.
  auto conn = std::make_shared<QMetaObject::Connection>();
  *conn = connect(&_frames, &FrameClock::ticked, this,
                  [this, conn, fight_id, view_side, generation, until, next, done = std::move(done)](double) {
                    if (generation != _watch_generation) {
                      disconnect(*conn);
                      if (done) done(false);
                      return;
                    }
                    const double now = _frames.wall_clock().now_seconds();
                    if (now < next) return;
                    // Each check uses up its connection, and a further wait makes a new one. Left
                    // connected, the old slot would fire again on every tick.
                    disconnect(*conn);
                    // At the deadline play is called even without a record, as it shows the "not
                    // recorded yet" alert and answers false. With 0.02 s left, the next check is
                    // at the deadline and not 0.05 s away.
                    if (playable_record(fight_id) || now >= until)
                      return play(fight_id, view_side, generation, done);
                    wait_for_record(fight_id, view_side, generation, until, done);
                  });
}

void OnlineRoyaleManager::play(const std::string& fight_id, int view_side, int generation,
                               std::function<void(bool)> done) {
  const auto answer = [&done](bool ok) {
    if (done) done(ok);
  };
  // Looked up again here because the wait may have run out without a record. A missing record, a
  // pending one and a missing viewer all end in the same alert.
  const Dict* record = playable_record(fight_id);
  if (!record || flag(*record, "pending") || !_viewer) {
    _match.alert("ui.royale.fight_not_ready", text("ui.royale.fight_not_ready", {}, "Fight not recorded yet"),
                 NOT_READY_ALERT_SEC);
    return answer(false);
  }
  _watching = true;
  Q_EMIT fight_watch_started();
  // The viewer and its callback work on a copy, because a newer log or clear() may replace or
  // remove the stored record during playback.
  const Dict copy = *record;
  QPointer<OnlineRoyaleManager> self(this);
  _viewer->watch_record(copy, view_side, [self, copy, fight_id, generation, done](OnlineFightViewer::Outcome out) {
    // The manager may be gone, or a stop or clear may have ended this watch. In both cases the
    // shared state is left alone and the caller hears false.
    if (!self || generation != self->_watch_generation) {
      if (done) done(false);
      return;
    }
    const std::string expected = expected_fingerprint(copy);
    // Compared only when both sides have a fingerprint. A difference is logged and shown, but the
    // answer still reports whether the fight was played.
    if (!expected.empty() && !out.fingerprint.empty() && expected != out.fingerprint) {
      // Shown all the same, but not passed off as the fight the server recorded.
      Log::error("OnlineRoyaleManager: fight " + fight_id + " re-simulated to another fingerprint than its record");
      self->_match.alert("ui.royale.fight_differs",
                         self->text("ui.royale.fight_differs", {}, "This replay differs from the recorded fight"),
                         DIFFERS_ALERT_SEC);
    }
    // Reset before the signals and the callback, so that either of them can start another watch
    // without being refused.
    self->_watching = false;
    Q_EMIT self->fight_watch_ended();
    Q_EMIT self->standings_changed();
    if (done) done(out.played);
  });
}

void OnlineRoyaleManager::stop_watching() {
  // Raised before the viewer is stopped: if the viewer calls back during the stop, that callback
  // is already stale and cannot announce the end a second time.
  ++_watch_generation;
  if (_viewer && _viewer->is_watching()) _viewer->stop_watching();
  _watching = false;
  Q_EMIT fight_watch_ended();
}

void OnlineRoyaleManager::request_fight_log(const std::string& fight_id) { _outbox.get_fight_log(fight_id); }

void OnlineRoyaleManager::clear() {
  _worker->clear();
  // The counter is raised and never set back to 0, since a late callback from an earlier match
  // could then find its own number current again.
  ++_watch_generation;
  _waiting_for_fights = false;
  _active = false;
  _round_index = 0;
  _my_side = -1;
  _placement = -1;
  _watching = false;
  _current_opponent_side = -1;
  _focus_is_ghost = false;
  _focus_ghost_source = -1;
  // An empty object, not null, is the mark of "no result yet" that is_eliminated() and has_won()
  // test for. No signal goes out from clear(), so listeners are not told of the reset here.
  _match_over_payload = Dict::object();
  _seats.clear();
  _current_pairs.clear();
  _standings.clear();
  _standings_are_table = false;
  _fight_summaries.clear();
  _fight_records.clear();
  _finished_ids.clear();
}
