// Construction, events, the opening of a fight, the action entry point, the
// turn machine with its time banks, and the end of a fight.
#include "model/combat/combat_engine.h"

#include <algorithm>

#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"

namespace {

// Loops over both sides take A first. This fixes whose triggers and hero passives run first, and
// if both heroes are dead at the same check, A is named the loser.
constexpr std::array<int, 2> kSides = {CombatState::SIDE_A, CombatState::SIDE_B};

// Each living holder adds its stack size, at least 1, to the single normal pass: holders of 3 and
// 1 creatures give 1 + 3 + 1 = 5 passes.
int battle_start_repeats(const CombatState& state, int side) {
  int repeats = 1;
  // Only a unit with abilities can hold the passive.
  if (!state.may_have_abilities(side)) return repeats;
  state.for_each_living(side, [&](const CombatUnit& u) {
    if (CombatEngine::has_passive(&u, "DOUBLE_BATTLE_START")) repeats += std::max(1, u.stack_count);
  });
  return repeats;
}

// Used where triggers run during a walk: a trigger may remove units, so the walker keeps uids and
// looks each unit up again just before using it.
std::vector<int> uids_of(const std::vector<CombatUnit*>& units) {
  std::vector<int> out;
  out.reserve(units.size());
  for (const CombatUnit* u : units) out.push_back(u->uid);
  return out;
}

}  // namespace

CombatEngine::CombatEngine(CombatState& s) : state(s) {}

// One shared empty context, returned by reference, for hero passives that are run without data.
const Dict& CombatEngine::_no_context() {
  static const Dict empty = Dict::object();
  return empty;
}

// ================================================================== events

CombatEventList CombatEngine::take_events() { return _log.take_events(); }

void CombatEngine::emit_event(const std::string& type, Dict data) {
  // The event is dropped here, but its data has been built by then. Callers that ask recording()
  // first avoid that work.
  if (quiet) return;
  _log.emit(type, std::move(data));
}

void CombatEngine::emit_unit_event(const std::string& type, const CombatUnit& unit, Dict extra) {
  if (quiet) return;
  _log.emit_unit(type, unit, std::move(extra));
}

void CombatEngine::emit_fx(const Dict& ability, int source_uid, int target_uid, int caster_side) {
  if (quiet) return;
  _log.emit_fx(ability, source_uid, target_uid, caster_side);
}

// ================================================================= opening

CombatEventList CombatEngine::begin(int first_side) {
  state.refresh_capabilities();
  _log.clear();
  // A second call returns an empty list and leaves the running fight's turn and attacks alone,
  // though events not yet taken are gone.
  if (state.started) return {};
  // Set before any trigger runs, because summons, waiting squads and drowning reactions all behave
  // differently once the fight has started.
  state.started = true;
  state.is_over = false;
  state.opening_turn_pending = true;

  int first = first_side;
  std::string first_by;
  if (first_side == CombatRules::FIRST_BY_BOARDS) {
    const int wa = CombatRules::strike_weight(state, CombatState::SIDE_A);
    const int wb = CombatRules::strike_weight(state, CombatState::SIDE_B);
    // A negative answer means the weights do not decide, and the lot is drawn. first_by stays
    // empty when the caller named the side; a value that is no side falls back to A.
    first = CombatRules::first_striker(wa, wb);
    first_by = "more_actions";
    if (first < 0) {
      // Drawn from the state's own generator, so an added or removed draw here shifts every later
      // random pick made from it.
      first = static_cast<int>(state.rng.randi_range(0, 1));
      first_by = "lots";
    }
  } else if (!CombatState::is_side(first)) {
    first = CombatState::SIDE_A;
  }

  // The only filling of attacks in a fight: nothing refills them later.
  for (int side : kSides)
    state.for_each_living(side, [](CombatUnit& u) {
      // Raises the maximum but never lowers it: 0 becomes 1, or 2 with inspiration, while a unit
      // that already has 3 keeps 3.
      u.max_attacks = std::max(u.max_attacks, u.has_tag("inspiration") ? 2 : 1);
      u.attacks_left = u.max_attacks;
    });

  // Badges settle silently at the opening (they add and remove no unit).
  for (int side : kSides) refresh_counter_badges(side);
  // Throws away what the badges logged. COMBAT_STARTED is then the first event of the list, and
  // its units already show the settled badges.
  _log.clear();

  if (recording()) {
    const std::vector<CombatUnit*> opening_units = state.all_living_units();
    emit_event(CombatEvent::Type::COMBAT_STARTED,
               {{"units", opening_units}, {"hero_hp", state.hero_hp}, {"first_side", first}, {"first_by", first_by}});
  }

  // Runs after the opening snapshot, so aura changes follow it in the event list, and before the
  // start triggers, so those act on a board with its auras in place.
  BoardAuras::refresh(*this);

  // Counted before the first trigger, so a holder that dies or arrives during the opening does not
  // change the number of passes.
  const std::array<int, 2> repeats = {battle_start_repeats(state, 0), battle_start_repeats(state, 1)};
  std::vector<std::pair<int, int>> starters;  // uid and side, as the list stands now
  starters.reserve(state.unit_count());
  for (int side : kSides) state.for_each_living(side, [&](const CombatUnit& u) { starters.emplace_back(u.uid, u.side); });
  // Units summoned by these triggers are not in the list and get no opening triggers of their own.
  for (const auto& [uid, side] : starters) {
    CombatUnit* u = state.get_unit(uid);
    for (int pass = 0; u && pass < repeats[static_cast<size_t>(side)]; ++pass) {
      // Checked once per pass. With two passes a unit resolves battle start, combat start, battle
      // start, combat start, and stops before the second pair if it has died.
      if (!u->is_alive()) break;
      resolve_trigger(u, "ON_BATTLE_START");
      resolve_trigger(u, "ON_COMBAT_START");
    }
  }

  for (int side : kSides) HeroPassives::run(*this, side, "COMBAT_START", _no_context());

  // Filled only now, so that units summoned or lost during the opening count correctly. The first
  // turn may find the fight already decided, in which case the returned events include its end.
  _fill_time_banks();
  _start_turn(first);
  return _log.take_events();
}

void CombatEngine::_fill_time_banks() {
  for (int side : kSides) {
    // The bank is sized by attacks, not by units: two strikers with 1 and 2 attacks left give 3.
    // Units that cannot strike at this moment add nothing.
    int strikes = 0;
    state.for_each_living(side, [&](const CombatUnit& u) {
      if (u.can_strike()) strikes += u.attacks_left;
    });
    state.time_bank[static_cast<size_t>(side)] = timers.time_bank(strikes);
  }
}

void CombatEngine::spend_time(int side, double seconds) {
  if (!CombatState::is_side(side)) return;
  double& bank = state.time_bank[static_cast<size_t>(side)];
  // Negative seconds count as 0 and the bank stops at 0: 7 seconds taken from a bank of 5 leave 0.
  // An empty bank does not end the turn by itself; that takes a TIMEOUT action.
  bank = std::max(0.0, bank - std::max(0.0, seconds));
}

// ================================================================== actions

ApplyResult CombatEngine::apply(const CombatAction& action) {
  _log.clear();
  // Validation comes before any change, so a refused action leaves the board as it was. The
  // branches below look up units and dereference the skill relying on this check.
  const std::string code = CombatRules::validate(state, action);
  if (!code.empty()) return ApplyResult::refused(code);

  switch (action.type) {
    case CombatAction::Type::ATTACK:
      _strikes.resolve(state.get_unit(action.attacker_uid), action.target);
      break;
    case CombatAction::Type::HERO_SKILL:
      HeroSkills::execute(*this, action.side, *action.skill, action.target);
      // A skill does not pass the turn, but it may have ended the fight or taken away the side's
      // last possible attack.
      _revalidate_turn();
      break;
    case CombatAction::Type::TIMEOUT:
      _resolve_timeout(action.side);
      break;
    case CombatAction::Type::END_TURN:
      _resolve_end_turn(action.side);
      break;
  }
  return ApplyResult::accepted(_log.take_events());
}

// ============================================================ turn machine

void CombatEngine::_emit_turn_started(int side, int follow_up_uid) {
  if (!recording()) return;
  emit_event(CombatEvent::Type::TURN_STARTED, {{"side", side},
                                               {"time_limit", CombatRules::turn_time_limit_for(state, side)},
                                               {"follow_up_uid", follow_up_uid},
                                               {"turn", state.turn_number}});
}

bool CombatEngine::_has_ready_attacker(int side) const {
  return state.any_living(side, [&](const CombatUnit& u) { return u.can_strike() && CombatRules::has_attack_target(state, &u); });
}

// Opens a turn for the side, or passes it on if the side has no one able to attack. hops counts
// the sides passed over: A without an attacker calls B with 1, B without one calls A with 2, and
// the fight ends. checked tells that _check_end has just run and need not be repeated.
void CombatEngine::_start_turn(int side, int hops, bool checked) {
  if (!checked && _check_end()) return;
  if (hops >= 2) {
    _end_combat("no_attackers");
    return;
  }
  // Poison ticks before the search for an attacker, because it may kill the last one. A side that
  // is then passed over has still taken its tick.
  _damage.tick_poison(side);
  if (_check_end()) return;
  if (!_has_ready_attacker(side)) {
    _start_turn(CombatState::opponent(side), hops + 1, true);
    return;
  }
  // Set before the turn-start triggers, so they already see their own side as the current one.
  state.current_side = side;
  state.follow_up_uid = -1;

  // A side without abilities and hero passives resolves nothing at its
  // turn's start: the board is as just checked.
  const bool may_change = state.may_have_abilities(side) || !state.hero_passives(side).empty();
  resolve_side_trigger(side, "ON_TURN_START");
  HeroPassives::run(*this, side, "TURN_START", _no_context());

  if (may_change) {
    if (_check_end()) return;
    // The triggers may have removed the attacker found above, so the turn can still be passed on
    // here, counted as a hop like the first case.
    if (!_has_ready_attacker(side)) {
      _start_turn(CombatState::opponent(side), hops + 1, true);
      return;
    }
  }
  // Reached only when the turn really opens: sides passed over do not raise the number, and
  // neither do the continued turns of _advance.
  state.turn_number += 1;
  state.opening_turn_pending = false;
  state.turn_skills[static_cast<size_t>(side)].clear();
  _emit_turn_started(side, -1);
}

// Decides who acts next, in fixed order: the end of the fight, a follow-up by the same attacker,
// another turn for the side if swift, then the opponent. The two continued turns skip poison and
// turn-start triggers, but clear the turn's skill list.
void CombatEngine::_advance(int side, CombatUnit* attacker, bool swift) {
  if (_check_end()) return;
  if (attacker && CombatRules::can_follow_up(state, attacker)) {
    state.current_side = side;
    // Ties the turn to this one unit; -1 leaves it open to any ready attacker of the side.
    state.follow_up_uid = attacker->uid;
    state.turn_skills[static_cast<size_t>(side)].clear();
    _emit_turn_started(side, attacker->uid);
    return;
  }
  if (swift && _has_ready_attacker(side)) {
    state.current_side = side;
    state.follow_up_uid = -1;
    state.turn_skills[static_cast<size_t>(side)].clear();
    _emit_turn_started(side, -1);
    return;
  }
  _start_turn(CombatState::opponent(side), 0, true);
}

void CombatEngine::_revalidate_turn() {
  if (_check_end()) return;
  const int side = state.current_side;
  if (state.follow_up_uid >= 0) {
    // A follow-up turn lasts only as long as its own unit can go on. Other ready units of the side
    // do not keep it alive. If the turn still stands, nothing is emitted.
    if (!CombatRules::can_follow_up(state, state.get_unit(state.follow_up_uid)))
      _start_turn(CombatState::opponent(side), 0, true);
    return;
  }
  if (!_has_ready_attacker(side)) _start_turn(CombatState::opponent(side), 0, true);
}

bool CombatEngine::_check_end() {
  if (state.is_over) return true;
  // While the end is being resolved, its triggers may lead back here; answering false keeps them
  // from starting a second ending.
  if (_ending) return false;
  for (int side : kSides) {
    if (state.is_hero_dead(side)) {
      _end_combat("hero_killed", side);
      return true;
    }
  }
  // One walk over the table answers both questions for both rows: it stops
  // at the first armed unit standing in either.
  bool any_living = false;
  // The walk sets any_living on its way. It may stop early because an armed unit is also a living
  // one, so both answers are then known.
  const bool any_armed = state.any_stored([&](const CombatUnit& u) {
    if (!u.is_alive() || !state.stands_in_row(u)) return false;
    any_living = true;
    // Counts attacks left, not the ability to strike. A unit that has an attack but cannot use it
    // keeps the fight from being exhausted; _start_turn then ends it as "no_attackers" once both
    // sides have been passed over.
    return u.attacks_left > 0;
  });
  if (!any_living) {
    _end_combat("boards_empty");
    return true;
  }
  if (!any_armed) {
    _end_combat("exhausted");
    return true;
  }
  return false;
}

void CombatEngine::_end_combat(const std::string& reason, int loser_side) {
  if (state.is_over || _ending) return;
  _ending = true;
  state.follow_up_uid = -1;
  emit_event(CombatEvent::Type::COMBAT_ENDING);

  // Only units with abilities resolve the trigger.
  if (state.may_have_abilities(CombatState::SIDE_A) || state.may_have_abilities(CombatState::SIDE_B)) {
    for (int uid : uids_of(state.all_living_units())) {
      CombatUnit* u = state.get_unit(uid);
      if (u && u->is_alive()) resolve_trigger(u, "ON_COMBAT_PHASE_END");
    }
  }
  for (int side : kSides) HeroPassives::run(*this, side, "COMBAT_END", _no_context());
  // Asked after both COMBAT_END runs, which may have changed a hero's health; a dead hero gets no
  // comeback.
  for (int side : kSides)
    if (state.hero_hp[static_cast<size_t>(side)] > 0)
      HeroPassives::run(*this, side, "COMEBACK", _no_context());
  // Cleared after the closing triggers and passives, so that these still find the combat statuses
  // in place.
  CombatEffects::clear_combat_statuses(*this);
  // From here until is_over is set, nothing may run that reaches _check_end: with both flags down
  // it would begin another ending.
  _ending = false;

  std::string final_reason = reason;
  // The closing triggers may have killed a hero in a fight that ended for another reason.
  // "exhausted" with B's hero now at 0 becomes "hero_killed" with B as loser. A loser passed in by
  // the caller is kept.
  if (loser_side < 0) {
    for (int side : kSides) {
      if (state.is_hero_dead(side)) {
        loser_side = side;
        final_reason = "hero_killed";
        break;
      }
    }
  }
  state.is_over = true;
  state.end_reason = final_reason;
  state.loser_side = loser_side;
  if (recording()) {
    emit_event(CombatEvent::Type::COMBAT_ENDED, {{"reason", final_reason}, {"loser_side", loser_side}});
  }
}

// Plays a random strike for a side that ran out of time. In a follow-up turn only the tied unit is
// a candidate, otherwise each ready attacker of the side.
void CombatEngine::_resolve_timeout(int side) {
  std::vector<CombatUnit*> candidates;
  if (state.follow_up_uid >= 0) {
    if (CombatUnit* u = state.get_unit(state.follow_up_uid)) candidates.push_back(u);
  } else {
    for (const CombatUnit* u : CombatRules::ready_attackers(state, side)) candidates.push_back(state.get_unit(u->uid));
  }
  std::vector<CombatUnit*> armed;
  for (CombatUnit* u : candidates)
    if (u->can_strike() && !CombatRules::hostile_attack_targets(state, u).empty()) armed.push_back(u);
  // With nobody able to hit a hostile target the timeout becomes an ended turn, which costs the
  // side its remaining attacks.
  if (armed.empty()) {
    _resolve_end_turn(side);
    return;
  }
  // Two draws, first the attacker and then its target. The range includes both ends, hence size
  // minus one: 3 armed units give 0 to 2. Changing the order of the draws changes the outcome for
  // the same generator state.
  const auto pick = static_cast<size_t>(state.rng.randi_range(0, static_cast<int64_t>(armed.size()) - 1));
  CombatUnit* attacker = armed[pick];
  const std::vector<TargetRef> targets = CombatRules::hostile_attack_targets(state, attacker);
  const auto aim = static_cast<size_t>(state.rng.randi_range(0, static_cast<int64_t>(targets.size()) - 1));
  _strikes.resolve(attacker, targets[aim]);
}

void CombatEngine::_resolve_end_turn(int side) {
  state.follow_up_uid = -1;
  // Emitting adds and removes no unit, so the row can be walked in place.
  state.for_each_living(side, [&](CombatUnit& u) {
    if (u.attacks_left <= 0) return;
    // Ending the turn gives up all the side's remaining attacks. As nothing refills them, its
    // units strike again only if an effect grants an attack.
    u.attacks_left = 0;
    if (recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, u, {{"reason", "turn_ended"}});
  });
  if (recording()) emit_event(CombatEvent::Type::TURN_ENDED, {{"side", side}});
  // Called without checked, because emptying the attacks may have just exhausted the fight.
  _start_turn(CombatState::opponent(side));
}

// ============================================================ board rules

bool CombatEngine::has_passive(const CombatUnit* unit, std::string_view effect) {
  // Most units carry no ability at all: they are answered before the texts
  // that the lookup compares are built.
  if (!unit || !unit->card_data || unit->card_data->abilities.empty()) return false;
  return CombatEffects::has_effect(unit, effect, "PASSIVE");
}

bool CombatEngine::side_has_rule(int side, std::string_view effect, int exclude_uid) const {
  // A side that never held a unit with a passive of this rule has none to find.
  if (!state.may_have_abilities(side)) return false;
  const uint64_t rule = passive_rule_bit(effect);
  if (!state.side_may_hold_rule(side, rule)) return false;
  return state.any_living(side, [&](const CombatUnit& u) {
    // The excluded uid lets a unit ask whether another one on its side holds the rule.
    if (u.uid == exclude_uid || !u.card_data || u.card_data->abilities.empty()) return false;
    // The catalogue's compiled labels when the unit holds its record.
    const CompiledCard* compiled = state.catalog ? state.catalog->compiled_card(u) : nullptr;
    if (!compiled) return has_passive(&u, effect);
    // The rule bit only says that the card may hold the rule; the comparison of labels on passive
    // abilities gives the answer.
    return compiled->may_hold_rule(rule) && std::any_of(compiled->abilities.begin(), compiled->abilities.end(),
                                            [&](const CompiledAbility& c) { return c.passive && c.effect_label == effect; });
  });
}

// ========================================================= neighbours, skills

std::vector<CombatUnit*> CombatEngine::adjacent_units(const CombatUnit* unit) {
  std::vector<CombatUnit*> out;
  if (!unit || unit->slot < 0 || !CombatState::is_side(unit->side)) return out;
  // Left before right, an order that splash damage relies on. Slot 0 has only slot 1 beside it,
  // and an empty or dead neighbour is left out without looking further along the row.
  for (const int slot : {unit->slot - 1, unit->slot + 1}) {
    if (slot < 0 || slot >= state.slot_count(unit->side)) continue;
    CombatUnit* u = state.unit_at(unit->side, slot);
    if (u && u->is_alive()) out.push_back(u);
  }
  return out;
}

void CombatEngine::mark_skill_used(int side, const std::string& skill_id, const std::string& hero_id) {
  if (CombatState::is_side(side) && !skill_id.empty()) {
    // Each list holds an id once. The turn list is emptied whenever a turn opens or continues,
    // while the used list is not cleared by the turn machine.
    for (std::vector<std::string>* list :
         {&state.used_skills[static_cast<size_t>(side)], &state.turn_skills[static_cast<size_t>(side)]})
      if (std::find(list->begin(), list->end(), skill_id) == list->end()) list->push_back(skill_id);
  }
  if (recording()) {
    emit_event(CombatEvent::Type::SKILL_USED, {{"side", side}, {"skill_id", skill_id}, {"hero_id", hero_id}});
  }
}
