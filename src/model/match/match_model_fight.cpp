// The match model's hosted fight: the owner starts it and keeps its clock,
// the seat to move gives its moves as commands, and the fight's own result
// settles the two seats.
#include <algorithm>
#include <utility>

#include "core/hashing.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/match/match_model.h"
#include "model/match/match_streams.h"

namespace {

void emit(Outcome& out, MatchEventKind kind, int seat, int value = 0) {
  out.events.push_back(MatchEvent{kind, seat, value, ""});
}

Outcome refused(MatchError error, std::string detail = "") {
  Outcome out;
  out.error = error;
  out.detail = std::move(detail);
  return out;
}

}  // namespace

bool MatchModel::is_fight_command(CommandKind kind) {
  switch (kind) {
    case CommandKind::FIGHT_ATTACK:
    case CommandKind::FIGHT_SKILL:
    case CommandKind::FIGHT_END_TURN:
    case CommandKind::FIGHT_START:
    case CommandKind::FIGHT_CLOCK:
    case CommandKind::FIGHT_TIMEOUT: return true;
    default: return false;
  }
}

void MatchModel::log_owner(Command record) {
  record.seat = -1;
  _log.push_back(std::move(record));
}

std::string MatchModel::state_fingerprint() const {
  Dict d = _state.to_dict();
  if (_fight) d["fight"] = _fight->to_dict();
  return Hashing::sha256_hex(d.dump());
}

CombatState MatchModel::fight_opening(int seat_a, int seat_b, int64_t seed) const {
  CombatState opening(CombatState::DEFAULT_SLOTS);
  opening.catalog = _catalogs.combat;
  opening.set_seed(seed);
  const int seats[2] = {seat_a, seat_b};
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    const SeatState& st = seat(seats[side]);
    const size_t s = static_cast<size_t>(side);
    opening.hero_present[s] = true;
    opening.hero_hp[s] = st.hero.hp;
    opening.hero_max_hp[s] = st.hero.max_hp();
    opening.hero_ids[s] = st.hero.hero_id;
    opening.gold[s] = st.economy.gold;
    opening.set_hero_passives(side, passives(st));
    opening.used_skills[s] = st.hero.used_skills;
    opening.set_tally(side, st.economy.tally.to_dict());
    for (CombatUnit u : st.board) {
      const int slot = u.slot;
      u.uid = -1;
      u.is_dead = false;
      opening.add_unit(std::move(u), side, slot);
    }
  }
  return opening;
}

Outcome MatchModel::start_fight(int seat_a, int seat_b, int64_t seed) {
  if (!_setup.external_fights || _state.phase != MatchPhase::COMBAT) return refused(MatchError::WRONG_PHASE);
  if (_fight) return refused(MatchError::FIGHT_RUNNING);
  for (int s : {seat_a, seat_b}) {
    if (s < 0 || s >= seat_count()) return refused(MatchError::UNKNOWN_SEAT);
    if (!seat(s).alive) return refused(MatchError::SEAT_ELIMINATED);
  }
  if (seat_a == seat_b) return refused(MatchError::BAD_COMMAND);
  if (seed < 0)
    seed = static_cast<int64_t>(
        MatchStreams::derive(_state.seed, StreamKind::FIGHT, static_cast<uint64_t>(_state.round) << 1 | 1) & 0x7FFFFFFFull);

  CombatState opening = fight_opening(seat_a, seat_b, seed);
  _fight.emplace(seat_a, seat_b, seed, std::move(opening),
                 _setup.fight_clock ? *_setup.fight_clock : CombatTimers::from_rules(_setup.rules),
                 std::array<int, 2>{seat(seat_a).economy.upgrade_cost, seat(seat_b).economy.upgrade_cost});
  Outcome out;
  emit(out, MatchEventKind::FIGHT_STARTED, seat_a, seat_b);
  report_fight_move(_fight->begin(), true, out);
  note_revisions(out);
  Command record;
  record.kind = CommandKind::FIGHT_START;
  record.slot = seat_a;
  record.target = seat_b;
  record.data = Dict{{"seed", seed}};
  log_owner(std::move(record));
  return out;
}

MatchError MatchModel::fight_owner_check() const {
  if (!_fight) return MatchError::NO_FIGHT;
  if (_state.phase != MatchPhase::COMBAT) return MatchError::WRONG_PHASE;
  if (_fight->over()) return MatchError::FIGHT_OVER;
  return MatchError::OK;
}

Outcome MatchModel::fight_clock(int ms) {
  if (const MatchError e = fight_owner_check(); e != MatchError::OK) return refused(e);
  if (ms < 0) return refused(MatchError::BAD_COMMAND);
  Outcome out;
  if (_fight->use_time(ms)) emit(out, MatchEventKind::FIGHT_TIME_UP, _fight->seat_on(_fight->side_to_move()));
  note_revisions(out);
  Command record;
  record.kind = CommandKind::FIGHT_CLOCK;
  record.index = ms;
  log_owner(std::move(record));
  return out;
}

Outcome MatchModel::fight_timeout() {
  if (const MatchError e = fight_owner_check(); e != MatchError::OK) return refused(e);
  ApplyResult applied = _fight->act(CombatAction::timeout(_fight->side_to_move()));
  if (!applied.ok) return refused(MatchError::FIGHT_REFUSED, applied.error);
  Outcome out;
  report_fight_move(std::move(applied.events), true, out);
  note_revisions(out);
  Command record;
  record.kind = CommandKind::FIGHT_TIMEOUT;
  log_owner(std::move(record));
  return out;
}

Outcome MatchModel::apply_fight_move(const Command& c) {
  // Only the owner keeps the fight's time: a seat asking is answered as the server answers a client.
  if (c.by_owner()) return refused(MatchError::SERVER_ONLY);
  if (c.seat < 0 || c.seat >= seat_count()) return refused(MatchError::UNKNOWN_SEAT);
  if (const MatchError e = fight_owner_check(); e != MatchError::OK) return refused(e);
  const int side = _fight->side_of(c.seat);
  if (side < 0 || side != _fight->side_to_move()) return refused(MatchError::NOT_YOUR_TURN);
  CombatAction action;
  switch (c.kind) {
    case CommandKind::FIGHT_ATTACK: action = CombatAction::attack(side, c.index, TargetRef::from_dict(c.data)); break;
    case CommandKind::FIGHT_SKILL: {
      // The skill is the seat's own combat active, never one the command brings.
      const std::vector<Dict> actives = seat(c.seat).actives(CombatRules::PHASE_COMBAT);
      const auto entry = std::find_if(actives.begin(), actives.end(),
                                      [&c](const Dict& s) { return dict_str(s, "id", "") == c.id; });
      if (c.id.empty() || entry == actives.end()) return refused(MatchError::UNKNOWN_SKILL);
      action = CombatAction::hero_skill(side, CompiledSkill::compile(*entry), TargetRef::from_dict(c.data));
      break;
    }
    default: action = CombatAction::end_turn(side); break;
  }
  ApplyResult applied = _fight->act(action);
  if (!applied.ok) return refused(MatchError::FIGHT_REFUSED, applied.error);
  Outcome out;
  report_fight_move(std::move(applied.events), action.type != CombatAction::Type::HERO_SKILL, out);
  note_revisions(out);
  _log.push_back(c);
  return out;
}

void MatchModel::report_fight_move(std::vector<Dict> events, bool new_turn, Outcome& out) {
  out.combat_event_seats.insert(out.combat_event_seats.end(), events.size(), -1);
  out.combat_events.insert(out.combat_events.end(), std::make_move_iterator(events.begin()),
                           std::make_move_iterator(events.end()));
  if (_fight->over()) {
    emit(out, MatchEventKind::FIGHT_ENDED, -1, _fight->loser_seat());
  } else if (new_turn) {
    emit(out, MatchEventKind::FIGHT_TURN, _fight->seat_on(_fight->side_to_move()), _fight->turn_limit_ms());
  }
}

void MatchModel::apply_hosted_results(Outcome& out) {
  if (!_fight) return;
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    const int index = _fight->seat_on(side);
    apply_fight_result(_fight->result_of(side, seat(index)), out);
  }
}

// ------------------------------------------------------------------ fights fought by the owner

Dict FoughtSide::to_dict() const {
  Dict d = Dict::object();
  d["seat"] = seat;
  d["side"] = side;
  d["loser_side"] = loser_side;
  d["hero_hp"] = hero_hp;
  d["xp"] = xp;
  d["tally"] = tally.to_dict();
  Dict units = Dict::array();
  for (const auto& [slot, card_id] : survivors) units.push_back(Dict{{"slot", slot}, {"card_id", card_id}});
  d["survivors"] = std::move(units);
  return d;
}

FoughtSide FoughtSide::from_dict(const Dict& d) {
  FoughtSide f;
  f.seat = dict_int(d, "seat", -1);
  f.side = dict_int(d, "side", 0);
  f.loser_side = dict_int(d, "loser_side", -1);
  f.hero_hp = dict_int(d, "hero_hp", 0);
  f.xp = dict_int(d, "xp", 0);
  f.tally = SeatTally::from_dict(dict::get(d, "tally"));
  for (const Dict& u : dict_arr(d, "survivors"))
    if (u.is_object()) f.survivors.emplace_back(dict_int(u, "slot", -1), dict_str(u, "card_id", ""));
  return f;
}

SeatFightResult MatchModel::fought_result(const FoughtSide& f) const {
  SeatFightResult r;
  r.seat = f.seat;
  if (f.seat < 0 || f.seat >= seat_count()) return r;
  const SeatState& st = seat(f.seat);
  r.hero_hp = std::max(0, f.hero_hp);
  r.xp = std::max(0, f.xp);
  r.tally = f.tally;
  r.outcome = !CombatState::is_side(f.loser_side) ? 0 : (f.loser_side == f.side ? -1 : 1);
  r.replace_board = true;
  for (const auto& [slot, card_id] : f.survivors)
    for (const CombatUnit& u : st.board)
      if (u.slot == slot && u.card_id == card_id) r.survivors.push_back(u);
  return r;
}

MatchError MatchModel::settlement_check(const RoundSettlement& settlement) const {
  std::vector<int> fought;
  for (const FoughtSide& f : settlement.fought) {
    if (f.seat < 0 || f.seat >= seat_count()) return MatchError::UNKNOWN_SEAT;
    // The hosted fight's seats are settled from that fight alone.
    if (_fight && _fight->side_of(f.seat) >= 0) return MatchError::BAD_COMMAND;
    fought.push_back(f.seat);
  }
  std::sort(fought.begin(), fought.end());
  if (std::adjacent_find(fought.begin(), fought.end()) != fought.end()) return MatchError::BAD_COMMAND;
  for (const SeatFightResult& r : settlement.results)
    if (std::binary_search(fought.begin(), fought.end(), r.seat)) return MatchError::BAD_COMMAND;
  return MatchError::OK;
}
