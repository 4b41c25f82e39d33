// A hit on a unit (carapaces, piercing, drowning, squads, damage triggers,
// tempering, the hurt-this-turn marker), the deaths of a squad's creatures,
// and the poison that hurts a side's units at its turn's start.
#include "model/combat/damage_resolver.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_data.h"

namespace {

// Written as a literal where asked at every hit, so its bit is found when compiling.
static_assert(std::string_view(CombatEffects::DROWNED) == "drowned");

// Kinds are compared as views: the lengths first, so a hit's several kind
// questions rarely reach a byte comparison.
bool is_kind(std::string_view kind, std::string_view k) { return kind == k; }

// Decides two things: whether a hit can temper its target, and whether the source of a creature's
// death is treated as its killer.
bool is_credited_kind(std::string_view kind) {
  for (const char* k : CombatEngine::CREDITED_KINDS)
    if (is_kind(kind, k)) return true;
  return false;
}

bool passive(const CombatUnit* unit, const char* effect) { return CombatEngine::has_passive(unit, effect); }

}  // namespace

DamageResolver::DamageResolver(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

// =================================================================== damage

std::string_view DamageResolver::_hurt_marker() {
  // The key is rebuilt only when the turn number changes, so turn 7 gives "combat_only_hurt_t7"
  // for every hit of that turn. The returned view points into the member buffer and changes
  // content at the next rebuild.
  if (_hurt_turn != _state.turn_number || _hurt_size == 0) {
    static constexpr std::string_view STEM = "combat_only_hurt_t";
    static_assert(STEM.substr(0, 12) == std::string_view(CombatEffects::COMBAT_ONLY_PREFIX), "the marker's prefix");
    char* out = _hurt_key.data();
    std::memcpy(out, STEM.data(), STEM.size());
    const auto written = std::to_chars(out + STEM.size(), out + _hurt_key.size(), _state.turn_number);
    _hurt_size = static_cast<size_t>(written.ptr - out);
    _hurt_turn = _state.turn_number;
  }
  return {_hurt_key.data(), _hurt_size};
}

// Half as much again, with halves rounded up: 4 becomes 6, 5 becomes 8 and 1 becomes 2. The
// product is taken in 64 bits so a large hit cannot overflow before the clamp.
int DamageResolver::drowned_landed(int incoming) { return sat::clamp((int64_t{incoming} * 3 + 1) / 2); }

bool DamageResolver::_pierces(int source_uid, const std::string& kind) const {
  if (!is_kind(kind, CombatEvent::KIND_ATTACK) && !is_kind(kind, CombatEvent::KIND_CLEAVE) &&
      !is_kind(kind, CombatEvent::KIND_OVERFLOW))
    return false;
  const CombatUnit* source = _state.get_unit(source_uid);
  return source && source->has_tag("pierce");
}

// Answers the health actually removed, which is 0 for a hit that a carapace absorbs. It does not
// call kill_unit itself, so a caller must deal with a unit left at 0 health, as _tick_poison does.
int DamageResolver::damage(CombatUnit* unit, int amount, int source_uid, const std::string& kind) {
  if (!unit || unit->is_dead || amount <= 0) return 0;

  // One raised carapace swallows the whole hit whatever its size. The early return also skips the
  // hurt marker, tempering and poison on hit.
  if (unit->has_carapace_up() && !_pierces(source_uid, kind)) {
    unit->break_carapace();
    if (_engine.recording()) {
      _engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit,
                      {{"reason", "carapace_broken"}, {"amount", amount}, {"kind", kind}, {"source_uid", source_uid}});
    }
    _engine.resolve_trigger(unit, "ON_CARAPACE_BROKEN");
    CombatEffects::react_to_ally(_engine, unit, "ON_ALLY_CARAPACE_BROKEN");
    return 0;
  }

  if (_state.started && unit->has_tag("drowned")) amount = drowned_landed(amount);
  const int before = std::max(0, unit->health);
  // A hit of 10 on a unit with 4 health has amount 10 and dealt 4. Both are passed on, because the
  // later steps ask whether health was really lost, not how hard the blow was.
  const int dealt = std::min(amount, before);
  unit->health = std::max(0, sat::sub(unit->health, amount));
  if (_engine.recording()) {
    _engine.emit_unit_event(CombatEvent::Type::DAMAGE, *unit,
                    {{"amount", amount}, {"dealt", dealt}, {"kind", kind}, {"source_uid", source_uid}});
  }

  // Only a squad that survives the hit loses creatures here; one brought to 0 health is left whole
  // for the death handling.
  if (dealt > 0 && unit->health > 0 && unit->stack_count >= 2) {
    const int alive = CombatUnit::creatures_alive(unit->health, unit->max_health, unit->stack_count);
    lose_creatures(unit, unit->stack_count - alive, source_uid, kind);
  }

  // Triggers may heal, hurt or kill the unit, so each later step asks again whether it is alive
  // instead of relying on the earlier health.
  _engine.resolve_trigger(unit, "ON_TAKE_DAMAGE");

  if (dealt > 0 && is_credited_kind(kind) && unit->is_alive() && _tempers(unit, source_uid)) temper(unit, source_uid);

  if (dealt > 0 && _state.started && unit->is_alive()) {
    const std::string_view hurt = _hurt_marker();
    // has_status for a key already in normal form: the exact tag or a true status.
    const StatusValue* marked = unit->status(hurt);
    bool hurt_before = marked && marked->truthy();
    for (const std::string_view tag : unit->tags()) hurt_before = hurt_before || tag == hurt;
    if (!hurt_before) {
      // Set before the triggers run, so that further damage they cause to this unit in the same
      // turn finds the marker and does not fire them again.
      unit->set_status(hurt, true);
      _engine.resolve_trigger(unit, "ON_SURVIVE_DAMAGE");
      if (unit->is_alive()) CombatEffects::react_to_ally(_engine, unit, "ON_ALLY_DAMAGED");
    }
  }

  CombatEffects::on_unit_damaged(_engine, unit, amount, dealt, source_uid, kind);
  _poison_any_hit(unit, dealt, source_uid, kind);
  return dealt;
}

// Overflow hits do not poison, although they can pierce. The stack's strength is the source's
// current attack, not the damage dealt, so an attacker with 6 attack that removes 2 health still
// applies 6.
void DamageResolver::_poison_any_hit(CombatUnit* unit, int dealt, int source_uid, const std::string& kind) {
  if (dealt <= 0 || !unit->is_alive()) return;
  if (!is_kind(kind, CombatEvent::KIND_ATTACK) && !is_kind(kind, CombatEvent::KIND_CLEAVE) &&
      !is_kind(kind, CombatEvent::KIND_RETALIATION))
    return;
  const CombatUnit* source = _state.get_unit(source_uid);
  if (!source || source == unit || !passive(source, "POISON_ANY_HIT")) return;
  _engine.apply_poison(unit, std::max(0, source->attack), CombatRules::POISON_DURATION);
}

void DamageResolver::lose_creatures(CombatUnit* unit, int lost, int source_uid, const std::string& kind) {
  if (!unit || lost <= 0) return;
  const int count = std::max(1, unit->stack_count);
  const int left = std::max(0, count - lost);
  // Read while stack_count still has its old value, and written back once the new count is in
  // place.
  std::vector<std::vector<std::string>> members = unit->squad_members();
  // Attack and maximum health shrink in proportion, rounded down: a squad of 4 with 12 attack and
  // 20 maximum health that loses 1 creature keeps 9 and 15. Maximum health never falls below one
  // point per creature left.
  unit->attack = static_cast<int>(static_cast<int64_t>(unit->attack) * left / count);
  unit->max_health = std::max(left, static_cast<int>(static_cast<int64_t>(unit->max_health) * left / count));
  unit->health = std::min(unit->health, unit->max_health);
  unit->stack_count = left;
  unit->set_squad_members(members);

  if (_engine.recording()) {
    _engine.emit_unit_event(CombatEvent::Type::CREATURES_LOST, *unit,
                    {{"side", unit->side},
                     {"count", lost},
                     {"killer_uid", source_uid},
                     {"xp_bounty", static_cast<int64_t>(unit->xp_bounty) * lost},
                     {"card_id", unit->card_id}});
  }

  CombatUnit* killer = nullptr;
  if (is_credited_kind(kind) && source_uid != unit->uid) killer = _state.get_unit(source_uid);
  // Rage depends on the source's side and not on the kind of damage, so a hit that names no killer
  // can still earn it. It is added once per call, however many creatures fell.
  const int credited = source_uid == unit->uid ? unit->side : _engine.damage_source_side(source_uid);
  if (CombatState::is_side(credited) && credited != unit->side) _engine.add_rage(credited);
  if (_state.started) _engine.add_tally(unit->side, "fallen", lost);
  fire_creature_deaths(unit, killer, lost);
}

// Runs the full round of triggers once per fallen creature: the unit's own, the global one, then
// the killer's. The engine's uid fields tell the triggers who died, and are put back afterwards
// because a trigger can cause further deaths that set them too.
void DamageResolver::fire_creature_deaths(CombatUnit* unit, CombatUnit* killer, int count, bool suppress_own) {
  for (int i = 0; i < count; ++i) {
    if (!suppress_own) _engine.resolve_trigger(unit, "ON_DEATH_CREATURE");
    const int saved_dying = _engine.dying_uid;
    _engine.dying_uid = unit->uid;
    _engine.resolve_global_trigger("ON_ANY_DEATH_CREATURE", unit->uid);
    _engine.dying_uid = saved_dying;
    if (killer) {
      const int saved_victim = _engine.kill_victim_uid;
      _engine.kill_victim_uid = unit->uid;
      _engine.resolve_trigger(killer, "ON_KILL_CREATURE");
      _engine.kill_victim_uid = saved_victim;
    }
  }
}

// Both triggers can read who struck from hit_source_uid, which is restored at the end so that
// nested hits do not disturb an outer one.
void DamageResolver::temper(CombatUnit* unit, int source_uid) {
  const int saved = _engine.hit_source_uid;
  _engine.hit_source_uid = source_uid;
  _engine.resolve_trigger(unit, "ON_FRIENDLY_HIT");
  if (unit->is_alive()) CombatEffects::react_to_ally(_engine, unit, "ON_ALLY_FRIENDLY_HIT");
  _engine.hit_source_uid = saved;
}

// A hit from the unit's own side always tempers. An enemy hit does so only through a rule of the
// unit's side or a passive of the unit itself.
bool DamageResolver::_tempers(const CombatUnit* unit, int source_uid) const {
  const int source_side = _engine.damage_source_side(source_uid);
  if (source_side == unit->side) return true;
  if (source_side != CombatState::opponent(unit->side) || !CombatState::is_side(source_side)) return false;
  return _engine.side_has_rule(unit->side, "TEMPER_FROM_ENEMIES") || passive(unit, "TEMPER_SELF_FROM_ENEMIES");
}

void DamageResolver::tick_poison(int side) {
  // Most turns nobody anywhere is poisoned.
  if (!_state.any_stored([](const CombatUnit& u) { return !u.poison_stacks.empty(); })) return;
  // Uids are gathered first because a tick can kill units and fire triggers that change the board
  // during the walk. Each unit is then looked up and checked again before its own tick.
  std::vector<int> poisoned;
  _state.for_each_living(side, [&](const CombatUnit& u) {
    if (!u.poison_stacks.empty()) poisoned.push_back(u.uid);
  });
  for (int uid : poisoned) {
    CombatUnit* u = _state.get_unit(uid);
    if (u && u->is_alive() && !u->poison_stacks.empty()) _tick_poison(u);
  }
}

void DamageResolver::_tick_poison(CombatUnit* unit) {
  int total = 0;
  std::vector<PoisonStack> kept;
  // Stacks add up and then weaken by one: amounts 3 and 1 with 2 and 1 turns left tick for 4,
  // leaving a single stack of 2 with 1 turn. A stack never weakens below 1 while turns remain.
  for (const PoisonStack& stack : unit->poison_stacks) {
    if (stack.amount <= 0 || stack.turns_left <= 0) continue;
    total += stack.amount;
    const int turns = stack.turns_left - 1;
    if (turns > 0) kept.push_back(PoisonStack{std::max(1, stack.amount - 1), turns});
  }
  // Stored before any damage is dealt, so poison added by a trigger during the tick joins the new
  // list instead of being overwritten.
  unit->poison_stacks = std::move(kept);
  if (unit->poison_stacks.empty()) unit->remove_tag("poisoned");

  if (total > 0) {
    // When any side heals from poison, the unit takes no damage from this tick, and each such
    // side's hero is healed by the full total, not a share.
    const std::vector<int> healers = CombatEffects::poison_healer_sides(_engine);
    if (_engine.recording()) {
      _engine.emit_unit_event(CombatEvent::Type::POISON_TICK, *unit, {{"amount", total}, {"converted", !healers.empty()}});
    }
    if (healers.empty()) {
      // Poison is not a piercing kind, so a raised carapace absorbs the tick. The opponent's
      // trigger below fires even then.
      damage(unit, total, -1, CombatEvent::KIND_POISON);
      _engine.resolve_side_trigger(CombatState::opponent(unit->side), "ON_ENEMY_POISON_DAMAGE");
    }
    for (int side : healers) _engine.heal_hero(side, total);
  } else if (_engine.recording()) {
    _engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "poison"}});
  }
  if (unit->health <= 0) _engine.kill_unit(unit, -1, false);
}
