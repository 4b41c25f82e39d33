/*
 * Runs one fight between two seats on the combat engine and reads its end into figures a seat can
 * be settled from. A move goes through act, which charges the turn's time, applies the action to
 * the shared CombatState and passes the events to count, where kills, income, upgrade cost and the
 * fingerprint build up. begin comes before the first move, because it fills the time banks and
 * counts the opening. SideFight builds such a fight from its seat copies, drives it with move and
 * timeout, and swaps it for a small End once it is over.
 */
#include "model/match/match_fight.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/dict.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_event_record.h"
#include "model/match/match_fight_rows.h"
#include "model/match/match_model.h"
#include "model/match/tavern/economy_rules.h"

namespace {

constexpr int SIDES[] = {CombatState::SIDE_A, CombatState::SIDE_B};

int to_ms(double seconds) { return static_cast<int>(std::lround(std::clamp(seconds, 0.0, CombatTimers::MAX_TIMER_SEC) * 1000.0)); }

}  // namespace

MatchFight::MatchFight(int a, int b, int64_t seed_value, CombatState opening, CombatTimers rules,
                       std::array<int, 2> upgrade_costs, FightSides fight_sides)
    : seat_a(a),
      seat_b(b),
      seed(seed_value),
      clock(rules),
      sides(fight_sides),
      state(std::move(opening)),
      engine(std::make_unique<CombatEngine>(state)),
      _start_upgrade_cost(upgrade_costs),
      _upgrade_cost(upgrade_costs) {
  // Read from the member, since `opening` has already been moved from. The engine is bound to the
  // member for the same reason, which needs `state` declared before `engine`.
  _start_hp = {state.hero_hp[0], state.hero_hp[1]};
}

// Defined here because destroying the unique_ptr needs the complete CombatEngine, which the header
// only declares.
MatchFight::~MatchFight() = default;

// The engine is made anew on this copy's state; one taken from `o` would go on changing the state
// of `o`. The list is written by hand, so a new field has to be added here or the copy starts with
// its default.
MatchFight::MatchFight(const MatchFight& o)
    : seat_a(o.seat_a),
      seat_b(o.seat_b),
      seed(o.seed),
      clock(o.clock),
      sides(o.sides),
      state(o.state),
      engine(std::make_unique<CombatEngine>(state)),
      _used_ms(o._used_ms),
      _moves(o._moves),
      _fingerprint(o._fingerprint),
      _fingerprinted(o._fingerprinted),
      _kills(o._kills),
      _start_hp(o._start_hp),
      _income(o._income),
      _start_upgrade_cost(o._start_upgrade_cost),
      _upgrade_cost(o._upgrade_cost) {}

std::vector<Dict> MatchFight::begin() {
  std::vector<Dict> events = engine->begin(CombatRules::FIRST_BY_BOARDS);
  // The banks come from this match's clock rules: the strikes each side
  // opens with, counted as the engine counts them.
  for (int side : SIDES) {
    // Counted after the engine's opening, so the strikes are those the units hold now: two units
    // able to strike with 1 and 2 attacks left give 3.
    int strikes = 0;
    std::as_const(state).for_each_living(side, [&](const CombatUnit& u) {
      if (u.can_strike()) strikes += u.attacks_left;
    });
    state.time_bank[static_cast<size_t>(side)] = clock.time_bank(strikes);
  }
  _used_ms = 0;
  // The opening can already hold kills or grants, so its events go into the totals and the
  // fingerprint like those of a move.
  count(events);
  return events;
}

ApplyResult MatchFight::act(const CombatAction& action) {
  // Kept because the time is spent before the engine has accepted the action; a refusal puts both
  // banks back.
  const std::array<double, 2> banks = state.time_bank;
  const bool skill = action.type == CombatAction::Type::HERO_SKILL;
  // Charged before apply, while current_side is still the side that used the time: 2500 ms are
  // spent as 2.5 seconds.
  if (!skill && !over()) engine->spend_time(state.current_side, _used_ms / 1000.0);
  ApplyResult result = engine->apply(action);
  if (!result.ok) {
    state.time_bank = banks;
    return result;
  }
  // A hero skill leaves the turn (and its clock) running.
  if (!skill) _used_ms = 0;
  // Only accepted moves are listed, hero skills included, so skills count towards the move cap as
  // well.
  _moves.push_back(action.to_dict());
  // A cap of 0 or less means no cap. With a cap of 3, the third accepted move also plays the
  // closing turns, and their events join this move's result.
  if (sides.move_cap > 0 && static_cast<int>(_moves.size()) >= sides.move_cap) {
    result.events.append(close_turns());
  }
  // Counts the move and any closing turns in one go. That is why close_turns leaves its events
  // uncounted: close() in its place above would count them twice.
  count(result.events);
  return result;
}

CombatEventList MatchFight::close_turns() {
  CombatEventList events;
  // current_side is read afresh on each pass, since an end of turn can hand the move to the other
  // side. The loop stops early once the fight is over.
  for (int i = 0; i < sides.closing_end_turns && !over(); ++i)
    events.append(engine->apply(CombatAction::end_turn(state.current_side)).events);
  return events;
}

// For closing from outside a move: here nobody else counts the events, so this does.
CombatEventList MatchFight::close() {
  CombatEventList events = close_turns();
  count(events);
  return events;
}

bool MatchFight::use_time(int ms) {
  if (over() || ms <= 0) return false;
  const int limit = turn_limit_ms();
  // Remembered so that only the call that crosses the limit answers true. With a limit of 30000
  // and 29000 used, adding 2000 stops at 30000 and returns true; the next call returns false.
  const bool was_up = _used_ms >= limit;
  _used_ms = std::min(limit, _used_ms + ms);
  return !was_up && _used_ms >= limit;
}

int MatchFight::side_of(int seat) const {
  if (seat == seat_a) return CombatState::SIDE_A;
  if (seat == seat_b) return CombatState::SIDE_B;
  return -1;
}

// Worked out from the state on every call and never cached, so it follows whichever side is to
// move.
int MatchFight::turn_limit_ms() const {
  if (over()) return 0;
  return to_ms(CombatRules::turn_time_limit_for(state, state.current_side));
}

int MatchFight::loser_seat() const {
  if (!over() || !CombatState::is_side(state.loser_side)) return -1;
  return seat_on(state.loser_side);
}

// Each batch of events has to pass through here exactly once and in the order it happened: the
// totals add up and the fingerprint depends on the order.
void MatchFight::count(const std::vector<Dict>& events) {
  for (const Dict& e : events) {
    _kills.take(e);
    FightRows::add_fingerprint(_fingerprint, _fingerprinted, e);
  }
  // Most moves grant nothing: the economy's reading is skipped for them.
  const bool grants = std::any_of(events.begin(), events.end(), [](const Dict& e) {
    const Dict& type = dict::get(e, "type");
    if (!type.is_string()) return false;
    const std::string& t = type.get_ref<const std::string&>();
    return t == CombatEvent::INCOME_GRANTED || t == CombatEvent::UPGRADE_DISCOUNTED;
  });
  if (!grants) return;
  for (int side : SIDES) {
    const size_t s = static_cast<size_t>(side);
    // The running cost goes in and the new one comes out, so discounts carry over between batches:
    // if one batch lowers 5 to 4, the next starts from 4. Income is only the batch's own share and
    // is added.
    const EconomyRules::Granted g = EconomyRules::granted(events, side, _upgrade_cost[s]);
    _income[s] += g.income;
    _upgrade_cost[s] = g.upgrade_cost;
  }
}

SeatFightResult MatchFight::result_of(int side, const SeatState& seat) const {
  const size_t s = static_cast<size_t>(side);
  FightTotals t;
  t.xp = _kills.xp[s];
  t.income = _income[s];
  t.start_upgrade_cost = _start_upgrade_cost[s];
  t.upgrade_cost = _upgrade_cost[s];
  t.opponent_start_hp = _start_hp[static_cast<size_t>(CombatState::opponent(side))];
  return read_result(state, side, seat_on(side), seat, t);
}

SeatFightResult MatchFight::read_result(const CombatState& end, int side, int seat_index, const SeatState& seat,
                                        const FightTotals& t) {
  SeatFightResult r;
  const size_t s = static_cast<size_t>(side);
  const size_t o = static_cast<size_t>(CombatState::opponent(side));
  r.seat = seat_index;
  r.hero_hp = end.hero_hp[s];
  if (end.hero_max_hp[s] != seat.hero.max_hp()) r.hero_max_hp = end.hero_max_hp[s];
  // The kills are summed in 64 bits; the cap of 1073741824 keeps the narrowing to int from
  // wrapping.
  r.xp = static_cast<int>(std::clamp<int64_t>(t.xp, 0, 1 << 30));
  // A net figure: an opponent going from 30 to 12 gives 18, and one who ends above the starting
  // hit points gives 0.
  r.damage_dealt = std::max(0, t.opponent_start_hp - end.hero_hp[o]);
  // -1 for a loss, 1 when the other side lost, and 0 when loser_side names no side.
  r.outcome = end.loser_side == side ? -1 : (CombatState::is_side(end.loser_side) ? 1 : 0);
  SeatTally tally = SeatTally::from_dict(end.get_tally(side));
  if (tally != seat.economy.tally) r.tally = std::move(tally);
  const int gold = std::max(0, end.gold[s]);
  if (gold != seat.economy.gold) r.gold = gold;
  r.income_bonus = t.income;
  if (t.upgrade_cost != t.start_upgrade_cost) r.upgrade_cost = t.upgrade_cost;
  // The survivors as a board card keeps them between fights.
  r.replace_board = true;
  const CombatCatalog* catalog = end.catalog.get();
  for (const CombatUnit* u : end.living_units(side)) {
    // The trip through a dictionary gives the seat a unit of its own, apart from the fight's
    // state. Key and slot are then set from the living unit directly.
    CombatUnit unit = CombatUnit::from_dict(u->to_dict(), catalog);
    if (!unit.card_data && catalog) unit.card_data = catalog->get_card(unit.card_id);
    // A survivor whose card cannot be found is left off the board.
    if (!unit.card_data) continue;
    unit.uid = -1;
    unit.is_dead = false;
    unit.instance_key = u->instance_key;
    unit.slot = u->slot;
    if (catalog) unit.faction_key = catalog->get_faction_key(unit.card_id);
    r.survivors.push_back(std::move(unit));
  }
  return r;
}

FoughtSide MatchFight::fought_side(int side) const {
  FoughtSide f;
  f.seat = seat_on(side);
  f.side = side;
  f.loser_side = state.loser_side;
  f.hero_hp = state.hero_hp[static_cast<size_t>(side)];
  f.xp = static_cast<int>(xp_of(side));
  f.tally = SeatTally::from_dict(state.get_tally(side));
  // In the order the fight's records list them.
  for (const CombatUnit* u : state.living_units(side)) f.survivors.emplace_back(u->slot, u->card_id);
  return f;
}

Dict MatchFight::to_dict() const {
  Dict d = Dict::object();
  d["seat_a"] = seat_a;
  d["seat_b"] = seat_b;
  d["seed"] = seed;
  d["turn_used_ms"] = _used_ms;
  d["xp"] = Dict::array({_kills.xp[0], _kills.xp[1]});
  d["income"] = Dict::array({_income[0], _income[1]});
  d["upgrade_cost"] = Dict::array({_upgrade_cost[0], _upgrade_cost[1]});
  // These keys appear only when a side setting is in use. The dictionary feeds state fingerprints,
  // so writing them for a plain fight would change its fingerprint.
  if (sides.any()) {
    d["ghost_b"] = sides.ghost_b;
    d["host_plays"] = Dict::array({sides.host_plays[0], sides.host_plays[1]});
    d["move_cap"] = sides.move_cap;
    d["moves"] = _moves.size();
  }
  d["state"] = state.to_dict();
  return d;
}

// ------------------------------------------------------------------ side fights

SideFight::SideFight(const MatchModel& issuer, uint64_t ticket, int round,
                     std::array<std::shared_ptr<const SeatState>, 2> copies, int64_t seed, bool ghost_b,
                     CombatTimers clock, int move_cap, int closing_end_turns)
    : _issuer(&issuer),
      _ticket(ticket),
      _round(round),
      _copies(std::move(copies)),
      _seats{_copies[0]->index, _copies[1]->index},
      _seed(seed),
      _ghost_b(ghost_b),
      _clock(clock),
      _move_cap(move_cap),
      _closing_end_turns(closing_end_turns),
      _revision{_copies[0]->revision, _copies[1]->revision} {}

void SideFight::begin() {
  // A finished fight counts as begun too, so it is not opened a second time.
  if (begun()) return;
  std::array<Dict, 2> records;
  CombatState opening = HostedFights::opening(*_issuer, *_copies[0], *_copies[1], _seed, _ghost_b, &records);
  for (size_t i = 0; i < records.size(); ++i) _records[i] = std::move(records[i]);
  FightSides sides;
  sides.ghost_b = _ghost_b;
  sides.host_plays = {true, true};
  sides.move_cap = _move_cap;
  sides.closing_end_turns = _closing_end_turns;
  _fight.emplace(_seats[0], _seats[1], _seed, std::move(opening), _clock,
                 std::array<int, 2>{_copies[0]->economy.upgrade_cost, _copies[1]->economy.upgrade_cost}, sides);
  _fight->begin();
  // The opening alone may decide the fight; then it is over before any move was made.
  close_if_over();
}

bool SideFight::move(const CombatAction& action) {
  if (!_fight || action.side != _fight->side_to_move()) return false;
  // The owner strikes and ends turns; a skill is a seat's, a time-out the clock's.
  if (action.type != CombatAction::Type::ATTACK && action.type != CombatAction::Type::END_TURN) return false;
  // The answer is taken out first, because close_if_over may destroy the fight.
  const bool ok = _fight->act(action).ok;
  close_if_over();
  return ok;
}

bool SideFight::timeout() {
  if (!_fight || _fight->over()) return false;
  const bool ok = _fight->act(CombatAction::timeout(_fight->side_to_move())).ok;
  close_if_over();
  return ok;
}

// Does nothing while the fight runs, so every step that could end it can call this afterwards.
void SideFight::close_if_over() {
  if (!_fight || !_fight->over()) return;
  End end;
  const MatchFight& f = *_fight;
  for (int side : SIDES) {
    const size_t s = static_cast<size_t>(side);
    end.sides[s] = f.fought_side(side);
    end.hero_hp[s] = f.state.hero_hp[s];
    // A ghost's experience is zeroed here only; the FoughtSide above keeps the counted figure.
    end.xp[s] = f.is_ghost(side) ? 0 : f.xp_of(side);
  }
  end.loser_side = f.state.loser_side;
  end.end_reason = f.state.end_reason;
  end.fingerprint = std::move(_fight->_fingerprint);
  end.moves = std::move(_fight->_moves);
  _end = std::move(end);
  // Comes last, since `f` refers into the fight and is read until just before.
  _fight.reset();
}

std::vector<CombatActionRecord> SideFight::take_moves() {
  if (!_end) return {};
  // Leaves an empty list behind, so a second call returns nothing while the rest of the end stays
  // readable.
  return std::exchange(_end->moves, {});
}

std::array<Dict, 2> SideFight::take_records() {
  std::array<Dict, 2> out;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = std::move(_records[i].edit());
    _records[i] = DictBox();
  }
  return out;
}

// ------------------------------------------------------------------ a fought side, as a settlement keeps it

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

// Reads what to_dict writes. A missing seat or loser becomes -1, and survivors that are not
// objects are skipped.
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
