/*
 * Answers what a side may do in a fight, reading the combat state and leaving it as it is. Strike
 * questions rest on two parts: attacker_error decides whether a unit may strike now, and a few
 * shared predicates (living defender, visibility, healer and madness limits, heroes present)
 * decide whom it may hit. Those predicates feed several views of one target set, as full lists, a
 * yes or no, or a count with lookup by index, so a change to a targeting rule has to reach every
 * view. Hero skills pass through phase, turn, reuse, target, space and price checks in that order,
 * and the first failure is the code returned. Steal prices and turn time limits close the file.
 */
#include "model/combat/combat_rules.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/data/card_data.h"
#include "model/data/compiled_skill.h"

namespace {

// ------------------------------------------------------------ strike targets

bool is_healer(const CombatUnit& u) { return u.has_tag("healer"); }

// The floor of 1 on max_health keeps a living ally with max_health 0 from counting as wounded: at
// health 1 the test is 1 < 1, false. Poison alone is enough, so an ally at full health with a
// poison stack is still a healer's target.
bool healer_wants_ally(const CombatUnit& ally) {
  return ally.health < std::max(ally.max_health, 1) || !ally.poison_stacks.empty();
}

// Madness takes away the attacker's own side altogether, allies and own hero alike; enemy targets
// are not affected.
bool friendly_strikes_allowed(const CombatUnit& attacker) { return !attacker.has_tag("madness"); }

// Indexes the per-side arrays with attacker.side unchecked, so callers must have passed
// attacker_usable first. A healer may aim at its own hero only while that hero is below full
// health; other attackers may at any health.
bool own_hero_targetable(const CombatState& state, const CombatUnit& attacker) {
  const size_t own = static_cast<size_t>(attacker.side);
  if (!state.hero_present[own]) return false;
  if (is_healer(attacker)) return state.hero_hp[own] < state.hero_max_hp[own];
  return true;
}

template <typename Test>
bool any_living(const CombatState& state, int side, Test test) {
  return state.any_living(side, test);
}

// One living defender shields the hero, whereas invisible units do not. The side must be 0 or 1,
// since it indexes hero_present.
bool enemy_hero_targetable(const CombatState& state, int enemy) {
  return state.hero_present[static_cast<size_t>(enemy)] && !CombatRules::zone_has_defender(state, enemy);
}

// The attacker's own side, or -1 for a unit that stands on no side.
bool attacker_usable(const CombatUnit* attacker) {
  // The null test has to come first because the other two read the unit. A true answer is what
  // lets callers use attacker->side as an array index and take its opponent.
  return attacker && attacker->is_alive() && CombatState::is_side(attacker->side);
}

// ---------------------------------------------------------- hero-skill input

bool contains_id(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// A slot reference of the side naming one of its empty slots.
bool names_empty_own_slot(const CombatState& state, int side, const TargetRef& target) {
  // Missing keys read as -1, which matches no valid side and no slot, so an incomplete reference
  // is refused. The range test must stay ahead of the lookup in slots.
  if (!target.is_slot()) return false;
  if (TargetRef::value_or(target.side, -1) != side) return false;
  const int64_t slot = TargetRef::value_or(target.slot, -1);
  if (slot < 0 || slot >= state.slot_count(side)) return false;
  return state.slots[static_cast<size_t>(side)][static_cast<size_t>(slot)] == CombatState::EMPTY_SLOT;
}

// The uid arrives as 64 bits and is bounded before the cast to int, so an oversized value is
// refused instead of being cut down to some other unit's uid. The unit returned may be dead;
// callers that care test is_alive themselves.
const CombatUnit* targeted_unit(const CombatState& state, const TargetRef& target) {
  if (!target.is_unit()) return nullptr;
  const int64_t uid = TargetRef::value_or(target.uid, -1);
  if (uid < 0 || uid > CombatUnit::SNAPSHOT_INT_LIMIT) return nullptr;
  return state.get_unit(static_cast<int>(uid));
}

// Checks only whether the price can be paid. It takes nothing, and it expects a side already known
// to be 0 or 1.
std::string price_error(const CombatState& state, int side, const CompiledSkill& skill, const TargetRef& target) {
  using E = CompiledSkill::Effect;
  const size_t s = static_cast<size_t>(side);
  switch (skill.effect) {
    case E::BUY_STATS:
      return state.gold[s] < skill.value2 ? CombatRules::ERR_NOT_ENOUGH_GOLD : CombatRules::OK;
    case E::HEART_RELEASE:
      return state.counter(side, "heart") <= 0 ? CombatRules::ERR_INVALID_SKILL : CombatRules::OK;
    case E::STEAL_UNIT: {
      const CombatUnit* unit = targeted_unit(state, target);
      // The null test is needed because steal_cost answers 0 for a null unit, which would make a
      // missing target look free.
      if (!unit || state.gold[s] < CombatRules::steal_cost(unit)) return CombatRules::ERR_NOT_ENOUGH_GOLD;
      return CombatRules::OK;
    }
    case E::SELF_DAMAGE_AOE:
    case E::HERO_PAY_BUFF:
    case E::HERO_PAY_GOLD:
    case E::HERO_PAY_SUMMON:
      // Paying with health must leave the hero at least 1: with value2 at 3, a hero on 3 is
      // refused and a hero on 4 may pay.
      return state.hero_hp[s] <= skill.value2 ? CombatRules::ERR_NOT_ENOUGH_HP : CombatRules::OK;
    case E::DEAL_DAMAGE:
      // Damage aimed at the caster's own hero is treated as a price, spell power included. With
      // value 2 and SPELL_POWER 1 the damage is 3, so a hero on 3 health is refused. Any other
      // target costs nothing here.
      if (target.is_hero() && TargetRef::value_or(target.side, -1) == side) {
        const int64_t damage = skill.value + state.modifier(side, "SPELL_POWER");
        return state.hero_hp[s] <= damage ? CombatRules::ERR_NOT_ENOUGH_HP : CombatRules::OK;
      }
      return CombatRules::OK;
    default:
      return CombatRules::OK;
  }
}

}  // namespace

// ====================================================== strike order, targets

namespace {

// cannot_attack is tested first, so a unit with both tags weighs 0, not 2.
int unit_strike_weight(const CombatUnit& u) {
  if (u.has_tag("cannot_attack")) return 0;
  return u.has_tag("inspiration") ? 2 : 1;
}

}  // namespace

// Weighs the list exactly as given: null entries are skipped, but dead units still count, unlike
// the overload that walks the state's living units. One inspiration unit and two plain ones give 2
// + 1 + 1 = 4.
int CombatRules::strike_weight(const Units& units) {
  int weight = 0;
  for (const CombatUnit* u : units)
    if (u) weight += unit_strike_weight(*u);
  return weight;
}

int CombatRules::strike_weight(const CombatState& state, int side) {
  int weight = 0;
  state.for_each_living(side, [&](const CombatUnit& u) { weight += unit_strike_weight(u); });
  return weight;
}

// Returns -1 on equal weights, which is no side, so the caller must settle the tie before using
// the result as an index.
int CombatRules::first_striker(int weight_a, int weight_b) {
  if (weight_a == weight_b) return -1;
  return weight_a > weight_b ? CombatState::SIDE_A : CombatState::SIDE_B;
}

bool CombatRules::zone_has_defender(const CombatState& state, int side) {
  return any_living(state, side, [](const CombatUnit& u) { return u.is_defender(); });
}

// The result points at the state's own units, so it holds only while those units stay in place. It
// is empty when the side has no defender and every living unit is invisible.
CombatRules::Units CombatRules::guarded_targets(const CombatState& state, int side) {
  Units out;
  const bool defended = zone_has_defender(state, side);
  state.for_each_living(side, [&](const CombatUnit& u) {
    // While a defender lives only defenders count; otherwise the visible units.
    if (defended ? u.is_defender() : !u.has_tag("invisible")) out.push_back(&u);
  });
  return out;
}

// The order here is allies, enemy units, own hero, enemy hero. ordered_attack_targets yields the
// same targets in another order, so an index into one list means nothing in the other.
std::vector<TargetRef> CombatRules::attack_targets(const CombatState& state, const CombatUnit* attacker) {
  std::vector<TargetRef> out;
  if (!attacker_usable(attacker)) return out;
  const int own = attacker->side;
  const int enemy = CombatState::opponent(own);
  const bool friendly = friendly_strikes_allowed(*attacker);
  if (friendly) {
    for (const CombatUnit* ally : state.living_units(own)) {
      if (ally->uid == attacker->uid) continue;
      if (is_healer(*attacker) && !healer_wants_ally(*ally)) continue;
      out.push_back(CombatAction::target_unit(ally->uid));
    }
  }
  for (const CombatUnit* foe : guarded_targets(state, enemy)) out.push_back(CombatAction::target_unit(foe->uid));
  if (friendly && own_hero_targetable(state, *attacker)) out.push_back(CombatAction::target_hero(own));
  if (enemy_hero_targetable(state, enemy)) out.push_back(CombatAction::target_hero(enemy));
  return out;
}

// Gives the membership answer of attack_targets without building the list, so both must apply the
// same conditions.
bool CombatRules::is_attack_target(const CombatState& state, const CombatUnit* attacker, const TargetRef& target) {
  if (!attacker_usable(attacker)) return false;
  const bool unit_ref = target.is_unit();
  if (!unit_ref && !target.is_hero()) return false;
  // Read as same_target reads a candidate: a missing key matches nothing.
  const int64_t wanted = TargetRef::value_or(unit_ref ? target.uid : target.side, -2);
  const int own = attacker->side;
  const int enemy = CombatState::opponent(own);
  const bool friendly = friendly_strikes_allowed(*attacker);
  if (!unit_ref) {
    if (wanted == own) return friendly && own_hero_targetable(state, *attacker);
    return wanted == enemy && enemy_hero_targetable(state, enemy);
  }
  // This also turns away the -2 that stands for a missing uid.
  if (wanted < 0 || wanted > CombatUnit::SNAPSHOT_INT_LIMIT) return false;
  const CombatUnit* u = state.get_unit(static_cast<int>(wanted));
  // Only a living unit standing in its side's row is listed.
  if (!u || !u->is_alive() || !CombatState::is_side(u->side) || state.unit_at(u->side, u->slot) != u) return false;
  if (u->side == own) return friendly && u->uid != attacker->uid && (!is_healer(*attacker) || healer_wants_ally(*u));
  // A living defender in the row makes the zone defended itself: only for
  // another unit is the row walked.
  if (u->is_defender()) return true;
  // From here the unit is a living, non-defending enemy: any defender in its row protects it, and
  // without one it must be visible.
  if (zone_has_defender(state, enemy)) return false;
  return !u->has_tag("invisible");
}

bool CombatRules::has_attack_target(const CombatState& state, const CombatUnit* attacker) {
  if (!attacker_usable(attacker)) return false;
  const int own = attacker->side;
  const int enemy = CombatState::opponent(own);
  const bool friendly = friendly_strikes_allowed(*attacker);
  if (friendly && any_living(state, own, [&](const CombatUnit& ally) {
        return ally.uid != attacker->uid && (!is_healer(*attacker) || healer_wants_ally(ally));
      }))
    return true;
  // The guarded targets are the defenders while any lives, else the visible units:
  // they exist exactly when some living enemy is a defender or visible.
  if (any_living(state, enemy, [](const CombatUnit& u) { return u.is_defender() || !u.has_tag("invisible"); }))
    return true;
  if (friendly && own_hero_targetable(state, *attacker)) return true;
  // Reached only when no living enemy is a defender or visible, so no defender can be shielding
  // the hero and the answer comes down to whether the hero is present.
  return enemy_hero_targetable(state, enemy);
}

// out is cleared first, so one buffer can serve many attackers, and it stays empty for an unusable
// one. When foes is given it is trusted as is: it must be guarded_targets of the attacker's enemy
// side for this same state. Passing it spares a walk of the enemy row per attacker.
void CombatRules::ordered_attack_targets(const CombatState& state, const CombatUnit* attacker,
                                         std::vector<AttackTarget>& out, const Units* foes) {
  out.clear();
  if (!attacker_usable(attacker)) return;
  const int own = attacker->side;
  const int enemy = CombatState::opponent(own);
  if (foes) {
    for (const CombatUnit* foe : *foes) out.push_back({false, foe->uid});
  } else {
    const bool defended = zone_has_defender(state, enemy);
    state.for_each_living(enemy, [&](const CombatUnit& u) {
      if (defended ? u.is_defender() : !u.has_tag("invisible")) out.push_back({false, u.uid});
    });
  }
  if (enemy_hero_targetable(state, enemy)) out.push_back({true, enemy});
  // Everything below adds friendly targets, so a mad attacker's list ends with the enemy side.
  if (!friendly_strikes_allowed(*attacker)) return;
  const bool healer = is_healer(*attacker);
  state.for_each_living(own, [&](const CombatUnit& ally) {
    if (ally.uid == attacker->uid) return;
    if (healer && !healer_wants_ally(ally)) return;
    out.push_back({false, ally.uid});
  });
  if (own_hero_targetable(state, *attacker)) out.push_back({true, own});
}

namespace {

// The tail of ordered_attack_targets in its order; visit answers true to stop.
template <typename Visit>
void walk_tail_targets(const CombatState& state, const CombatUnit* attacker, bool enemy_hero, Visit visit) {
  // The tail is what follows the enemy units. enemy_hero is the caller's answer from
  // enemy_hero_open and is not checked again, so it must belong to this state.
  if (!attacker_usable(attacker)) return;
  const int own = attacker->side;
  if (enemy_hero && visit(CombatRules::AttackTarget{true, CombatState::opponent(own)})) return;
  if (!friendly_strikes_allowed(*attacker)) return;
  const bool healer = is_healer(*attacker);
  // The walk over living units has no early exit, so this flag makes the remaining units fall
  // through and keeps the own hero from being visited after a stop.
  bool stopped = false;
  state.for_each_living(own, [&](const CombatUnit& ally) {
    if (stopped || ally.uid == attacker->uid) return;
    if (healer && !healer_wants_ally(ally)) return;
    stopped = visit(CombatRules::AttackTarget{false, ally.uid});
  });
  if (!stopped && own_hero_targetable(state, *attacker)) visit(CombatRules::AttackTarget{true, own});
}

}  // namespace

bool CombatRules::enemy_hero_open(const CombatState& state, int enemy) { return enemy_hero_targetable(state, enemy); }

// The visitor never stops the walk, so the count covers the whole tail. Enemy units are left out;
// random_legal_action adds their number itself.
size_t CombatRules::tail_target_count(const CombatState& state, const CombatUnit* attacker, bool enemy_hero) {
  size_t n = 0;
  walk_tail_targets(state, attacker, enemy_hero, [&](const AttackTarget&) {
    ++n;
    return false;
  });
  return n;
}

// k is zero-based and must be below tail_target_count for the same state, attacker and enemy_hero;
// otherwise a default AttackTarget comes back. With k = 2 the first two visits count down to 0 and
// the third is taken.
CombatRules::AttackTarget CombatRules::tail_target_at(const CombatState& state, const CombatUnit* attacker,
                                                      bool enemy_hero, size_t k) {
  AttackTarget found;
  walk_tail_targets(state, attacker, enemy_hero, [&](const AttackTarget& t) {
    if (k-- != 0) return false;
    found = t;
    return true;
  });
  return found;
}

std::vector<TargetRef> CombatRules::hostile_attack_targets(const CombatState& state, const CombatUnit* attacker) {
  std::vector<TargetRef> out;
  if (!attacker) return out;
  for (TargetRef& t : attack_targets(state, attacker))
    if (target_side(state, t) != attacker->side) out.push_back(std::move(t));
  return out;
}

// Looks at neither whose turn it is nor a pending follow-up, so a unit listed here can still be
// refused by attacker_error.
CombatRules::Units CombatRules::ready_attackers(const CombatState& state, int side) {
  Units out;
  for (const CombatUnit* u : state.living_units(side))
    if (u->can_strike() && has_attack_target(state, u)) out.push_back(u);
  return out;
}

// True for an empty list, and null entries count as exhausted.
bool CombatRules::all_exhausted(const Units& units) {
  return std::none_of(units.begin(), units.end(), [](const CombatUnit* u) { return u && u->attacks_left > 0; });
}

// A second strike needs inspiration or at least two attacks per turn, on top of being able to
// strike and having something to hit.
bool CombatRules::can_follow_up(const CombatState& state, const CombatUnit* unit) {
  if (!unit || !unit->can_strike()) return false;
  if (!unit->has_tag("inspiration") && unit->max_attacks < 2) return false;
  return has_attack_target(state, unit);
}

// Returns -1 for anything that cannot be tied to a side: an unknown unit, a missing side key or a
// number outside 0 and 1. The range is tested on the 64-bit value, before the cast.
int CombatRules::target_side(const CombatState& state, const TargetRef& target) {
  if (target.is_unit()) {
    const CombatUnit* u = targeted_unit(state, target);
    return u ? u->side : -1;
  }
  if (target.is_hero() || target.is_slot()) {
    const int64_t side = TargetRef::value_or(target.side, -1);
    return (side >= -1 && side <= 1) ? static_cast<int>(side) : -1;
  }
  return -1;
}

// ================================================================ validation

std::string CombatRules::validate(const CombatState& state, const CombatAction* action) {
  if (!action) return ERR_INVALID_TARGET;
  if (!CombatState::is_side(action->side)) return ERR_NOT_OWNER;
  switch (action->type) {
    case CombatAction::Type::ATTACK:
      return validate_attack(state, action->side, action->attacker_uid, action->target);
    case CombatAction::Type::HERO_SKILL:
      if (!action->skill) return ERR_INVALID_SKILL;
      return validate_hero_skill(state, action->side, *action->skill, action->target, PHASE_COMBAT);
    case CombatAction::Type::TIMEOUT:
    case CombatAction::Type::END_TURN:
      if (!state.started || state.is_over) return ERR_COMBAT_OVER;
      if (action->side != state.current_side) return ERR_NOT_YOUR_TURN;
      return OK;
  }
  // Reached only for a type value that matches none of the cases.
  return ERR_INVALID_TARGET;
}

std::string CombatRules::can_select_attacker(const CombatState& state, int side, int uid) {
  return attacker_error(state, side, uid);
}

// The order of the checks picks the reason reported when several apply; a dead unit with no
// attacks left gives ERR_UNIT_DEAD. The null test must precede every read of the unit. Whether
// there is anything to hit is not asked here.
const char* CombatRules::attacker_error(const CombatState& state, int side, int uid) {
  if (!state.started || state.is_over) return ERR_COMBAT_OVER;
  if (side != state.current_side) return ERR_NOT_YOUR_TURN;
  const CombatUnit* unit = state.get_unit(uid);
  if (!unit) return ERR_UNKNOWN_UNIT;
  if (unit->side != side) return ERR_NOT_OWNER;
  if (!unit->is_alive()) return ERR_UNIT_DEAD;
  if (unit->has_status("cannot_attack")) return ERR_CANNOT_ATTACK;
  if (unit->attacks_left <= 0) return ERR_NO_ATTACKS_LEFT;
  if (state.follow_up_uid >= 0 && state.follow_up_uid != uid) return ERR_MUST_FOLLOW_UP;
  // OK has to be an empty string: validate_attack and the policy recognise success by a zero first
  // character.
  return OK;
}

std::string CombatRules::validate_attack(const CombatState& state, int side, int uid, const TargetRef& target) {
  // Passing this check also proves that the uid names a unit, so the lookup below cannot come back
  // null.
  if (const char* code = attacker_error(state, side, uid); *code) return code;
  const CombatUnit* attacker = state.get_unit(uid);
  if (is_attack_target(state, attacker, target)) return OK;

  // The strike is already refused; what follows only picks the reason. A living enemy unit or a
  // present enemy hero behind a defender is reported as protected, while a dead unit, or an
  // invisible one with no defender about, is simply an invalid target.
  const int enemy = CombatState::opponent(side);
  if (zone_has_defender(state, enemy)) {
    if (target.is_unit()) {
      const CombatUnit* aimed = targeted_unit(state, target);
      if (aimed && aimed->side == enemy && aimed->is_alive()) return ERR_TARGET_PROTECTED;
    } else if (target.is_hero()) {
      if (TargetRef::value_or(target.side, -1) == enemy && state.hero_present[static_cast<size_t>(enemy)])
        return ERR_TARGET_PROTECTED;
    }
  }
  return ERR_INVALID_TARGET;
}

std::vector<TargetRef> CombatRules::hero_skill_targets(const CombatState& state, int side, const CompiledSkill& skill) {
  using T = CompiledSkill::Target;
  std::vector<TargetRef> out;
  if (!CombatState::is_side(side)) return out;
  const int enemy = CombatState::opponent(side);
  const T key = skill.target;

  // A standing legion becomes the only target listed; without one, the code goes on to list the
  // empty slots.
  if (key == T::EMPTY_SLOT && skill.raw_legion_raise) {
    if (const CombatUnit* legion = CombatEffects::legion_of(state, side)) {
      out.push_back(CombatAction::target_unit(legion->uid));
      return out;
    }
  }
  if (key == T::FRIENDLY_UNIT || key == T::ANY_UNIT || key == T::FRIENDLY_UNIT_OR_HERO || key == T::ANY_UNIT_OR_HERO)
    for (const CombatUnit* u : state.living_units(side)) out.push_back(CombatAction::target_unit(u->uid));
  // With a full row no machine is offered at all, however many are standing.
  if (key == T::FRIENDLY_MACHINE && state.first_empty_slot(side) >= 0)
    for (const CombatUnit* u : state.living_units(side))
      if (u->has_status("machine")) out.push_back(CombatAction::target_unit(u->uid));
  // Skills ignore the limits on strikes: defenders shield nobody here, and invisible units are
  // listed too.
  if (key == T::ENEMY_UNIT || key == T::ANY_UNIT || key == T::ANY_UNIT_OR_HERO)
    for (const CombatUnit* u : state.living_units(enemy)) out.push_back(CombatAction::target_unit(u->uid));
  if (key == T::EMPTY_SLOT)
    for (int slot : state.empty_slots(side)) out.push_back(CombatAction::target_slot(side, slot));
  // A skill that needs no choice is aimed at the side's own hero, so with no hero present its list
  // is empty and validation refuses it.
  if ((key == T::NONE || key == T::FRIENDLY_UNIT_OR_HERO) && state.hero_present[static_cast<size_t>(side)])
    out.push_back(CombatAction::target_hero(side));
  if (key == T::ANY_UNIT_OR_HERO) {
    if (state.hero_present[static_cast<size_t>(side)]) out.push_back(CombatAction::target_hero(side));
    if (state.hero_present[static_cast<size_t>(enemy)]) out.push_back(CombatAction::target_hero(enemy));
  }
  return out;
}

std::string CombatRules::validate_hero_skill(const CombatState& state, int side, const CompiledSkill& skill,
                                             const TargetRef& target, const std::string& phase) {
  using E = CompiledSkill::Effect;
  if (!skill.valid) return ERR_INVALID_SKILL;
  if (skill.passive) return ERR_INVALID_SKILL;
  if (skill.usable_phase != phase) return ERR_WRONG_PHASE;
  // Turn order is checked only in combat; in another phase a skill may be used whichever side is
  // current.
  if (phase == PHASE_COMBAT) {
    if (!state.started || state.is_over) return ERR_COMBAT_OVER;
    if (side != state.current_side) return ERR_NOT_YOUR_TURN;
  }
  // A side outside 0 and 1 has no board to use a skill on.
  if (!CombatState::is_side(side)) return ERR_NOT_OWNER;
  const size_t s = static_cast<size_t>(side);

  const std::string& id = skill.id;
  // Use is tracked by id, so a skill without one skips every reuse check.
  if (!id.empty()) {
    const std::vector<std::string>& used =
        skill.cooldown == COOLDOWN_TURN ? state.turn_skills[s] : state.used_skills[s];
    if (contains_id(used, id)) return ERR_SKILL_USED;
    // This cooldown is held back by a per-skill counter as well as by used_skills; the skill is
    // available again once the counter is down to 0.
    if (skill.cooldown == COOLDOWN_EVERY_OTHER_BUY && state.counter(side, SKILL_RECHARGE_PREFIX + id) > 0)
      return ERR_SKILL_USED;
  }

  // A copy needs two things from one target, an empty own slot and a source_uid naming a living
  // friendly machine. The target lists cannot express that pair, so it is checked by hand.
  if (skill.effect == E::SUMMON_COPY) {
    if (!names_empty_own_slot(state, side, target)) return ERR_INVALID_TARGET;
    const int64_t source_uid = TargetRef::value_or(target.source_uid, -1);
    const CombatUnit* source =
        (source_uid >= 0 && source_uid <= CombatUnit::SNAPSHOT_INT_LIMIT) ? state.get_unit(static_cast<int>(source_uid)) : nullptr;
    if (!source || source->side != side || !source->is_alive() || !source->has_status("machine"))
      return ERR_INVALID_TARGET;
  } else {
    const bool listed = CombatAction::contains_target(hero_skill_targets(state, side, skill), target);
    // While a legion stands the list may hold only the legion itself, so an empty own slot is
    // accepted here as a second way to aim the skill.
    const bool legion_slot = skill.effect == E::LEGION_RAISE && CombatEffects::legion_of(state, side) &&
                             names_empty_own_slot(state, side, target);
    if (!listed && !legion_slot) return ERR_INVALID_TARGET;
  }

  if (skill.summons() && state.first_empty_slot(side) < 0) return ERR_NO_SPACE;
  // Price comes last, so a gold or health error means that phase, reuse, target and space were all
  // in order.
  return price_error(state, side, skill, target);
}

std::vector<TargetRef> CombatRules::hero_skill_targets(const CombatState& state, int side, const Dict& skill) {
  return hero_skill_targets(state, side, *CompiledSkill::compile(skill));
}

// Goes through CompiledSkill::compile on every call; code that asks repeatedly about one skill can
// keep the compiled form and use the other overload.
std::string CombatRules::validate_hero_skill(const CombatState& state, int side, const Dict& skill,
                                             const TargetRef& target, const std::string& phase) {
  return validate_hero_skill(state, side, *CompiledSkill::compile(skill), target, phase);
}

// ==================================================================== prices

int CombatRules::unit_cost(const CombatUnit* unit) {
  if (!unit || !unit->card_data) return 0;
  return std::max(0, unit->card_data->cost);
}

int64_t CombatRules::steal_cost(const CombatUnit* unit) {
  const int64_t cost = unit_cost(unit);
  // Also covers a null unit, whose cost is 0, so the reads of unit below are reached only with a
  // real one.
  if (cost <= 0) return 0;
  const int64_t floor_price = cost * std::max<int64_t>(1, unit->stack_count);
  // Base health counts as at least 1, so the divisor below is never 0.
  const int64_t per_creature = std::max<int64_t>(0, unit->base_attack) + std::max<int64_t>(1, unit->base_health);
  const int64_t stats = std::max<int64_t>(0, unit->attack) + std::max<int64_t>(0, unit->max_health);
  // Upward rounding of cost * stats / per_creature; all terms are non-negative.
  const int64_t scaled = (cost * stats + per_creature - 1) / per_creature;
  return std::max(floor_price, scaled);
}

// ==================================================================== timers

double CombatRules::turn_time_limit_for(const CombatState& state, int side) {
  // The side must be checked before it indexes time_bank. A bank that has run below the minimum
  // still grants MIN_TURN_SEC.
  if (!CombatState::is_side(side)) return MIN_TURN_SEC;
  return std::max(MIN_TURN_SEC, state.time_bank[static_cast<size_t>(side)]);
}
