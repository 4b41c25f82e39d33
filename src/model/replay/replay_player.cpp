/*
 * Plays a replay document as the message stream of one seat. Loading or starting live fills the
 * document; rebuild() then filters its entries through add_entry() into the seat's timeline and
 * notes the keyframes, messages that playback can start from. Reading forward moves a cursor over
 * that timeline. Going elsewhere finds the last keyframe at or before the spot and returns made-up
 * messages that restore it, leaving the cursor after what they cover. Keyframe indexes point into
 * the timeline, so the two must be cleared and filled together.
 */
#include "model/replay/replay_player.h"

#include <algorithm>

#include "model/replay/replay_format.h"

namespace {
bool is_combat(const std::string& type) { return type == "combat_start" || type == "combat_events"; }

// Fits keyframe types alone, where whatever is neither buy_state nor match_over belongs to a
// fight.
std::string phase_of(const std::string& type) {
  if (type == "buy_state") return ReplayPlayer::PHASE_BUY;
  if (type == "match_over") return ReplayPlayer::PHASE_OVER;
  return ReplayPlayer::PHASE_COMBAT;
}

// Fight events count when they carry a state; a "state" of {} gives nothing to restore from.
bool is_keyframe(const std::string& type, const Dict& payload) {
  if (type == "buy_state" || type == "combat_start" || type == "match_over") return true;
  if (type != "combat_events") return false;
  const Dict& state = dict::get(payload, "state");
  return state.is_object() && !state.empty();
}

Dict message_dict(int64_t t_ms, const std::string& type, const Dict& payload) {
  Dict m = Dict::object();
  m["t_ms"] = t_ms;
  m["type"] = type;
  m["payload"] = payload;
  return m;
}

Dict short_message(const std::string& type, Dict payload) {
  Dict m = Dict::object();
  m["type"] = type;
  m["payload"] = std::move(payload);
  return m;
}
}  // namespace

ReplayPlayer::ReplayPlayer(std::string content_version, bool web)
    : _content_version(std::move(content_version)), _web(web) {}

// The chosen seat survives, so the next document opens from the same one.
void ReplayPlayer::clear() {
  _last_error.clear();
  _document = Dict::object();
  _timeline.clear();
  _keyframes.clear();
  _rounds.clear();
  _cursor = 0;
  _content_mismatch = false;
}

// Clears first, so a refused load leaves an empty player with its error code and not the replay
// from before.
bool ReplayPlayer::load_bytes(const std::string& bytes) {
  clear();
  ReplayReadResult r = ReplayFormat::read(bytes, _web);
  if (!r.ok) {
    _last_error = r.error;
    return false;
  }
  _document = std::move(r.document);
  _content_mismatch = ReplayFormat::content_mismatch(_document, _content_version);
  rebuild();
  return true;
}

void ReplayPlayer::fail(const std::string& code) {
  clear();
  _last_error = code;
}

void ReplayPlayer::begin_live(const Dict& match_meta, const Dict& players_list) {
  clear();
  _document["format"] = ReplayFormat::FORMAT_ID;
  _document["version"] = ReplayFormat::VERSION;
  _document["match"] = match_meta.is_object() ? match_meta : Dict::object();
  _document["players"] = players_list.is_array() ? players_list : Dict::array();
  _document["timeline"] = Dict::array();
  _content_mismatch = ReplayFormat::content_mismatch(_document, _content_version);
  rebuild();
}

void ReplayPlayer::append_entries(const Dict& entries) {
  if (!entries.is_array() || entries.empty() || !_document.is_object()) return;
  // operator[] adds a null under a missing key, and the next line turns that into a list.
  Dict& timeline = _document["timeline"];
  if (!timeline.is_array()) timeline = Dict::array();
  // The seat timeline is built in document order, so the new entries extend
  // it exactly as a rebuild of the whole document would, at a fraction of
  // the cost for a long live view.
  for (const Dict& e : entries) {
    if (!e.is_object()) continue;
    timeline.push_back(e);
    add_entry(timeline.back());
  }
  _cursor = std::clamp(_cursor, 0, size());
}

// A number in the document's seat_only overrides the asked seat. The rebuild puts the cursor back
// at 0, so a caller that wants to stay at its place must seek again afterwards.
void ReplayPlayer::set_seat(int new_seat) {
  const Dict& only = dict::get(_document, "seat_only");
  _seat = only.is_number() ? ReplayFormat::int_of(only, new_seat) : new_seat;
  rebuild();
}

void ReplayPlayer::rebuild() {
  _timeline.clear();
  _keyframes.clear();
  _rounds.clear();
  _cursor = 0;
  _last_fight_start = -1;
  const Dict& entries = dict::get(_document, "timeline");
  if (!entries.is_array()) return;
  _timeline.reserve(entries.size());
  for (const Dict& e : entries) add_entry(e);
}

void ReplayPlayer::add_entry(const Dict& entry) {
  if (!entry.is_object()) return;
  const Dict& seat = dict::get(entry, "seat");
  // An entry without a seat belongs to every seat. One whose seat is no number reads as -1.
  const bool shared = seat.is_null();
  if (!shared && ReplayFormat::int_of(seat, -1) != _seat) return;
  Message m;
  m.t_ms = ReplayFormat::int_of(dict::get(entry, "t_ms"), 0);
  const Dict& type = dict::get(entry, "type");
  m.type = type.is_string() ? type.get<std::string>() : "";
  const Dict& payload = dict::get(entry, "payload");
  m.payload = payload.is_object() ? payload : Dict::object();
  // A shared fight message is stored once for all seats, so the side is set to the seat being
  // watched: seat 1 gets side 1.
  if (shared && is_combat(m.type)) m.payload["side"] = _seat;
  m.round = ReplayFormat::int_of(dict::get(m.payload, "round"), 0);
  const int index = size();
  if ((m.type == "buy_state" || m.type == "combat_start") && m.round > 0 &&
      std::find(_rounds.begin(), _rounds.end(), m.round) == _rounds.end())
    _rounds.push_back(m.round);
  // Must come before the keyframe below, so that a combat_start's own keyframe points at itself.
  if (m.type == "combat_start") _last_fight_start = index;
  if (is_keyframe(m.type, m.payload)) {
    Keyframe k;
    k.index = index;
    k.type = m.type;
    k.round = m.round;
    k.phase = phase_of(m.type);
    k.fight_start = is_combat(m.type) ? _last_fight_start : -1;
    _keyframes.push_back(k);
  }
  _timeline.push_back(std::move(m));
}

Dict ReplayPlayer::players() const {
  const Dict& p = dict::get(_document, "players");
  return p.is_array() ? p : Dict::array();
}

Dict ReplayPlayer::match_meta() const {
  const Dict& m = dict::get(_document, "match");
  return m.is_object() ? m : Dict::object();
}

Dict ReplayPlayer::player_at(int seat_id) const {
  const Dict& list = dict::get(_document, "players");
  if (!list.is_array()) return Dict::object();
  for (const Dict& p : list) {
    if (p.is_object() && ReplayFormat::int_of(dict::get(p, "seat"), -1) == seat_id) return p;
  }
  return Dict::object();
}

// Returns the first listed player in another seat; a player with no readable seat reads as -1 and
// so counts as one.
Dict ReplayPlayer::opponent_of(int seat_id) const {
  const Dict& list = dict::get(_document, "players");
  if (!list.is_array()) return Dict::object();
  for (const Dict& p : list) {
    if (p.is_object() && ReplayFormat::int_of(dict::get(p, "seat"), -1) != seat_id) return p;
  }
  return Dict::object();
}

std::string ReplayPlayer::balance_label() const { return dict_str(match_meta(), "balance_label", ""); }

Dict ReplayPlayer::peek_message() const {
  const Message* m = peek();
  return m ? message_dict(m->t_ms, m->type, m->payload) : Dict::object();
}

Dict ReplayPlayer::next_message() {
  Dict m = peek_message();
  if (has_next()) ++_cursor;
  return m;
}

Dict ReplayPlayer::keyframe_state(const Keyframe& k) const {
  const Dict& payload = _timeline[static_cast<size_t>(k.index)].payload;
  Dict state;
  if (k.type == "buy_state" || k.type == "combat_events") {
    state = dict::get(payload, "state");
  } else if (k.type == "combat_start") {
    state = dict::get(payload, "state");
    // A combat_start may carry {} as its state; the fight then restores from its opening state.
    if (!state.is_object() || state.empty()) state = dict::get(payload, "initial_state");
  }
  return state.is_object() ? state : Dict::object();
}

// Heroes are read from the combat_start that opened the fight, also for a keyframe later in it; a
// fight_start of -1 means no such message came first.
Dict ReplayPlayer::keyframe_heroes(const Keyframe& k) const {
  if (k.fight_start < 0) return Dict::array();
  const Dict& heroes = dict::get(_timeline[static_cast<size_t>(k.fight_start)].payload, "heroes");
  return heroes.is_array() ? heroes : Dict::array();
}

const ReplayPlayer::Keyframe* ReplayPlayer::keyframe_at_or_before(int position) const {
  const Keyframe* found = nullptr;
  for (const Keyframe& k : _keyframes) {
    // Keyframes are stored in rising index order, so the scan can stop: with 0, 4 and 9, position
    // 6 gives 4.
    if (k.index > position) break;
    found = &k;
  }
  return found;
}

// A fight's side comes from the keyframe, else from the fight's start, else from the seat.
int ReplayPlayer::combat_side(const Keyframe& k) const {
  if (k.phase != PHASE_COMBAT) return _seat;
  const Dict& side = dict::get(_timeline[static_cast<size_t>(k.index)].payload, "side");
  if (side.is_number()) return ReplayFormat::int_of(side, _seat);
  if (k.fight_start >= 0) {
    const Dict& start_side = dict::get(_timeline[static_cast<size_t>(k.fight_start)].payload, "side");
    if (start_side.is_number()) return ReplayFormat::int_of(start_side, _seat);
  }
  return _seat;
}

std::vector<Dict> ReplayPlayer::synthetic(const Keyframe& k) const {
  const Dict me = player_at(_seat);
  const Dict foe = opponent_of(_seat);
  const Dict meta = match_meta();
  const std::string room = dict_str(meta, "id", "replay");
  const int side = combat_side(k);
  const Dict state = keyframe_state(k);

  int hero_hp = 0;
  if (k.phase == PHASE_COMBAT && !state.empty()) {
    // In a fight hero_hp is a list by side; in a buy snapshot it is one number. For a finished
    // match it stays 0.
    const Dict& hp = dict::get(state, "hero_hp");
    if (hp.is_array() && side >= 0 && static_cast<size_t>(side) < hp.size())
      hero_hp = ReplayFormat::int_of(hp[static_cast<size_t>(side)], 0);
  } else if (k.phase == PHASE_BUY && !state.empty()) {
    hero_hp = ReplayFormat::int_of(dict::get(state, "hero_hp"), 0);
  }

  std::vector<Dict> out;
  Dict resumed = Dict::object();
  resumed["room_id"] = room;
  resumed["side"] = _seat;
  resumed["round"] = k.round;
  resumed["phase"] = k.phase;
  resumed["opponent_name"] = dict_str(foe, "name", "");
  resumed["opponent_connected"] = true;
  resumed["faction"] = dict_str(me, "faction", "");
  // Older files name no hero for a seat; its buy state does.
  const std::string listed_hero = dict_str(me, "hero_id", "");
  resumed["hero_id"] = listed_hero.empty() && k.phase == PHASE_BUY ? dict_str(state, "hero_id", "") : listed_hero;
  resumed["hero_hp"] = hero_hp;
  resumed["deadline_sec"] = 0.0;
  out.push_back(short_message("match_resumed", std::move(resumed)));

  const Dict& payload = _timeline[static_cast<size_t>(k.index)].payload;
  if (k.phase == PHASE_BUY) {
    Dict buy = payload;
    // Past events are emptied so that restoring shows the result without playing them again.
    buy["events"] = Dict::array();
    buy["resumed"] = true;
    buy["deadline_sec"] = 0.0;
    out.push_back(short_message("buy_state", std::move(buy)));
  } else if (k.phase == PHASE_COMBAT) {
    Dict fight = Dict::object();
    fight["round"] = k.round;
    fight["side"] = side;
    // Both states are the keyframe's own, so the fight opens at that moment and not at its real
    // start.
    fight["initial_state"] = state;
    fight["state"] = state;
    fight["heroes"] = keyframe_heroes(k);
    fight["events"] = Dict::array();
    fight["resumed"] = true;
    out.push_back(short_message("combat_start", std::move(fight)));
  } else {
    out.push_back(short_message("match_over", payload));
  }
  return out;
}

std::vector<Dict> ReplayPlayer::seek_index(int target) {
  _last_error.clear();
  target = std::clamp(target, 0, size());
  if (target == 0 || _timeline.empty()) {
    _cursor = 0;
    return {};
  }
  // Target may equal size(), the end, where no message sits, so the landing is the last real one.
  const int landing = std::min(target, size() - 1);
  const Keyframe* k = keyframe_at_or_before(landing);
  if (!k) {
    _cursor = 0;
    return {};
  }
  std::vector<Dict> out = synthetic(*k);
  // A buy phase is brought right up to the landing: keyframe 4 and target 7 return the restored
  // state plus the updates among 5 to 7, and the cursor goes to 8. Other types in between are
  // skipped. A fight instead stops at its keyframe: keyframe 10 and target 13 leave the cursor at
  // 11, and the rest plays forward.
  if (k->phase == PHASE_BUY && k->index < landing) {
    for (int i = k->index + 1; i <= landing; ++i) {
      const Message& m = _timeline[static_cast<size_t>(i)];
      if (m.type == "buy_update" || m.type == "opponent_update" || m.type == "hero_accepted")
        out.push_back(short_message(m.type, m.payload));
    }
    _cursor = landing + 1;
  } else {
    _cursor = k->index + 1;
  }
  return out;
}

std::vector<Dict> ReplayPlayer::seek_round(int round_number, const std::string& phase) {
  const std::string wanted = phase == PHASE_COMBAT ? "combat_start" : "buy_state";
  for (const Keyframe& k : _keyframes) {
    if (k.type == wanted && k.round == round_number) return seek_index(k.index);
  }
  // Set on the miss alone, with the cursor unmoved; a hit clears the error through seek_index().
  _last_error = ReplayFormat::ERR_ROUND_NOT_FOUND;
  return {};
}

int ReplayPlayer::fight_after(int position, int round_number) const {
  for (const Keyframe& k : _keyframes) {
    if (k.index > position && k.type == "combat_start" && k.round == round_number) return k.index;
  }
  return -1;
}

std::vector<Dict> ReplayPlayer::step(int delta) {
  // Steps go backward, one keyframe at a time whatever the size of delta.
  if (delta >= 0) return {};
  const Keyframe* k = keyframe_at_or_before(_cursor - 1);
  if (!k || k == &_keyframes.front()) {
    _cursor = 0;
    return {};
  }
  // A cursor right after a keyframe means it was just shown, so go to the one before; otherwise
  // return to that keyframe. With keyframes 0, 4 and 9, cursor 7 goes back to 4, leaving cursor 5,
  // and the next step goes to 0. The front() test above keeps --k inside the list.
  if (_cursor == k->index + 1) --k;
  return seek_index(k->index);
}

int ReplayPlayer::current_round() const {
  // Looks back from the last message passed for a round above 0; failing that, the answer is the
  // first known round, or 1 when there is none.
  for (int i = std::min(_cursor, size()) - 1; i >= 0; --i) {
    const int r = _timeline[static_cast<size_t>(i)].round;
    if (r > 0) return r;
  }
  return _rounds.empty() ? 1 : _rounds.front();
}
