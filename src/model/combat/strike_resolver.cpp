// The stealth reveal, the special friendly strikes, the normal exchange with
// cleave, scorch, retaliation, poison and vampirism, overflow, the hero
// strike, madness, deferred deaths and the finish of a strike.
#include "model/combat/strike_resolver.h"

#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/damage_resolver.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_data.h"
#include "model/data/compiled_skill.h"

namespace {

// Written as a literal where asked at every hit, so its bit is found when compiling.
static_assert(std::string_view(CombatEffects::DROWNED) == "drowned");

bool is_hero_target(const TargetRef& target) { return target.is_hero(); }

bool passive(const CombatUnit* unit, const char* effect) { return CombatEngine::has_passive(unit, effect); }

// Labels are trimmed and upper-cased here, so the comparisons below with upper-case literals
// ignore case and outer spaces.
std::string effect_key(const AbilityData& a) { return text::upper(text::trim(a.get_effect_label())); }

}  // namespace

StrikeResolver::StrikeResolver(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

// Keeps the uid rather than the pointer, so _flush_pending_deaths looks the unit up afresh. A uid
// already waiting is not added again, and the order of first arrival is the order of dying.
void StrikeResolver::defer_death(int uid) {
  if (std::find(_pending_deaths.begin(), _pending_deaths.end(), uid) == _pending_deaths.end())
    _pending_deaths.push_back(uid);
}

// ================================================================== the strike

void StrikeResolver::resolve(CombatUnit* attacker, const TargetRef& target) {
  // Settles the facts of the strike first (side, target, friendliness, swiftness), then reveals
  // stealth, fires ON_STRIKE, takes exactly one branch of the chain below and finishes. The paths
  // that return early are those where a hero has fallen or the fight is over, and they skip
  // _finish_strike.
  if (!attacker) return;
  const int side = attacker->side;
  const bool madness = attacker->has_tag("madness");
  const bool hero_target = is_hero_target(target);
  const int hero_side = hero_target ? static_cast<int>(TargetRef::value_or(target.side, -1)) : -1;
  CombatUnit* target_unit = nullptr;
  if (!hero_target && target.is_unit()) {
    const int64_t uid = TargetRef::value_or(target.uid, -1);
    // The target carries a 64-bit uid. The range check comes before the narrowing to int, and a
    // uid outside it leaves target_unit null.
    if (uid >= 0 && uid <= CombatUnit::SNAPSHOT_INT_LIMIT) target_unit = _state.get_unit(static_cast<int>(uid));
  }
  // A unit target that was not found counts as not friendly.
  const bool friendly = hero_target ? hero_side == side : (target_unit && target_unit->side == side);
  const bool healer = attacker->has_tag("healer");

  // Read before any trigger can change the attacker. The order of the two tests matters:
  // _first_strike_swift marks the unit as having struck, and a unit with the swift tag never
  // reaches it.
  const bool swift = attacker->has_tag("swift") || _first_strike_swift(attacker);

  if (_engine.recording()) {
    // The madness flag is sent as false for a hero target and for a healer striking an ally,
    // because the branches below treat those as a hero strike and a mend, not as random hits.
    _engine.emit_event(CombatEvent::Type::STRIKE_STARTED, {{"attacker_uid", attacker->uid},
                                                   {"target", target},
                                                   {"madness", madness && !hero_target && !(friendly && healer)}});
  }
  // Cleared before the reveal, which may set them again for this attacker; a leftover ambush uid
  // would double damage in strike_damage.
  _engine.ambush_uid = -1;
  _engine.stealth_uid = -1;
  _reveal_stealth(attacker);

  // ON_STRIKE abilities can bring a hero down. The strike then stops before any blow, with no
  // attack spent and no STRIKE_ENDED event.
  _engine.resolve_trigger(attacker, "ON_STRIKE");
  if (_hero_fell()) {
    _engine._check_end();
    return;
  }

  bool cleaved = false;
  // The order of the branches is the priority of the rules. A hero target comes before everything,
  // the struck-ally passives come before mending, mending before reforging, and madness applies
  // only when none of those did.
  if (hero_target) {
    // False means the hero died and the combat has already been ended, so nothing may follow.
    if (!_resolve_hero_strike(attacker, hero_side, friendly)) return;
  } else if (friendly && passive(attacker, "DEVOUR_STRUCK")) {
    Devouring::devour_struck(_engine, attacker, target_unit);
  } else if (friendly && passive(attacker, "SACRIFICE_STRUCK")) {
    Devouring::sacrifice_struck(_engine, attacker, target_unit);
  } else if (friendly && passive(attacker, "GRAFT_STRUCK")) {
    Devouring::graft_struck(_engine, attacker, target_unit);
  } else if (healer && friendly) {
    // The index is searched only for a friendly strike; -1 lets the chain go on to madness or the
    // normal exchange.
    _engine.healer_mend(target_unit, std::max(0, attacker->attack), attacker->uid);
  } else if (const int index = friendly ? _reforge_index(attacker) : -1; index >= 0) {
    const AbilityData& ability = attacker->get_abilities()[static_cast<size_t>(index)];
    // The use is spent before the effect runs, so whatever the reforging sets off already sees the
    // limit reduced.
    _engine.limit_spend(attacker, index, ability.condition);
    CombatEffects::reforge_ally(_engine, attacker, target_unit, ability.to_effect_dictionary());
    if (target_unit && target_unit->is_alive()) _engine.temper(target_unit, attacker->uid);
  } else if (madness) {
    // The chosen target is dropped here: madness picks its own victims among the enemies.
    _resolve_madness(attacker);
  } else {
    cleaved = _resolve_unit_strike(attacker, target_unit, friendly);
    if (_state.is_over) return;
  }

  // Both run even when the attacker died in the strike.
  if (friendly) _engine.resolve_trigger(attacker, "ON_FRIENDLY_STRIKE");
  // A friendly strike fires this trigger as well as the one above, and that includes a strike on
  // the unit's own hero. A hostile strike fires it only when cleave found a neighbour.
  if (friendly || cleaved) _engine.resolve_trigger(attacker, "ON_CLEAVE_OR_FRIENDLY_STRIKE");
  // Uses the side read at the start, so the turn advances for the side that began the strike.
  _finish_strike(attacker, side, swift);
}

// Does nothing unless the attacker is invisible. Otherwise it removes the invisibility, records
// the attacker as the stealth striker, and only then fires the stealth reactions, so they run with
// the uids already set.
void StrikeResolver::_reveal_stealth(CombatUnit* attacker) {
  // Most attackers hold neither the keyword nor its status: the masks answer
  // that without the normalising removal.
  static constexpr int INVISIBLE = UnitKeywords::key_bit("invisible");
  static_assert(INVISIBLE >= 0, "interned keyword");
  if (!(((attacker->tag_mask() | attacker->status_mask()) >> INVISIBLE) & 1u)) return;
  if (!attacker->remove_tag("invisible")) return;
  attacker->erase_status(std::string(CombatEffects::COMBAT_ONLY_PREFIX) + "invisible");
  _engine.stealth_uid = attacker->uid;
  // Ambush comes from the unit's own passive or from a modifier of its side. The uid makes
  // strike_damage double this attacker's blows until _finish_strike clears it.
  if (passive(attacker, "AMBUSH") || _state.has_modifier(attacker->side, "STEALTH_AMBUSH")) _engine.ambush_uid = attacker->uid;
  if (_engine.recording()) _engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *attacker, {{"reason", "stealth_revealed"}});
  CombatEffects::stealth_growth(_engine, attacker);
  _engine.resolve_trigger(attacker, "ON_STEALTH_ATTACK");
  CombatEffects::react_to_ally(_engine, attacker, "ON_ALLY_STEALTH_ATTACK");
}

// Asks for the heroes' state too, since a hero can be dead before the fight has been marked as
// over.
bool StrikeResolver::_hero_fell() const {
  if (_state.is_over) return true;
  return _state.is_hero_dead(CombatState::SIDE_A) || _state.is_hero_dead(CombatState::SIDE_B);
}

// Closes the strike and hands the turn on. A dead attacker spends no attack and fires no
// ON_STRIKE_END, yet STRIKE_ENDED is still emitted for it and the turn still advances.
void StrikeResolver::_finish_strike(CombatUnit* attacker, int side, bool swift) {
  _engine.ambush_uid = -1;
  _engine.stealth_uid = -1;
  if (_state.is_over) return;
  const bool alive = attacker->is_alive();
  if (alive) attacker->attacks_left = std::max(0, attacker->attacks_left - 1);
  if (_engine.recording()) _engine.emit_unit_event(CombatEvent::Type::STRIKE_ENDED, *attacker, {{"attacker_uid", attacker->uid}});
  if (alive) _engine.resolve_trigger(attacker, "ON_STRIKE_END");
  // Life is asked again because ON_STRIKE_END may have killed the attacker; _advance then gets
  // null instead of a dead unit.
  _engine._advance(side, attacker->is_alive() ? attacker : nullptr, swift);
}

// Not a pure query: the first call for a unit under the rule sets a counter keyed by its uid and
// answers true, and later calls find the counter and answer false. Calling it twice in one strike
// would lose the swiftness.
bool StrikeResolver::_first_strike_swift(const CombatUnit* attacker) {
  if (!_state.started || !attacker || !_engine.side_has_rule(attacker->side, "FIRST_STRIKE_SWIFT")) return false;
  const std::string key = std::string(CombatEngine::STRUCK_PREFIX) + std::to_string(attacker->uid);
  if (_state.counter(attacker->side, key) > 0) return false;
  _state.counters[static_cast<size_t>(attacker->side)].set(key, 1);
  return true;
}

// ============================================================ the exchange

int StrikeResolver::strike_damage(const CombatUnit* attacker, const CombatUnit* victim) const {
  // Negative attack counts as 0. The two doublings stack: attack 3 with the defender passive gives
  // 6 against a defender, and 12 if the attacker is also in ambush.
  if (!attacker) return 0;
  int damage = std::max(0, attacker->attack);
  if (victim && victim->is_defender() && passive(attacker, "DOUBLE_DAMAGE_VS_DEFENDERS")) damage = sat::mul(damage, 2);
  if (_engine.ambush_uid >= 0 && _engine.ambush_uid == attacker->uid) damage = sat::mul(damage, 2);
  return damage;
}

// Picks extra defenders around a defender target, as many as the attacker's SCORCH_DEFENDERS
// values add up to. It searches outwards, the higher slot before the lower at equal distance, and
// passes over units already taken. With 2 wanted, the target in slot 2 and defenders in slots 1, 3
// and 4, it takes 3, then 1, and stops.
std::vector<CombatUnit*> StrikeResolver::scorch_victims(const CombatUnit* attacker, const CombatUnit* target,
                                                      const std::vector<CombatUnit*>& taken) {
  std::vector<CombatUnit*> out;
  if (!attacker || !target || !target->is_defender() || !attacker->card_data) return out;
  int wanted = 0;
  for (const AbilityData& a : attacker->get_abilities())
    if (a.trigger_label_is("PASSIVE") && effect_key(a) == "SCORCH_DEFENDERS")
      wanted += std::max(0, a.effect_value);
  const int side = target->side;
  const int count = _state.slot_count(side);
  for (int distance = 1; distance <= count && static_cast<int>(out.size()) < wanted; ++distance) {
    for (const int slot : {target->slot + distance, target->slot - distance}) {
      if (static_cast<int>(out.size()) >= wanted) break;
      if (slot < 0 || slot >= count) continue;
      CombatUnit* u = _state.unit_at(side, slot);
      if (!u || !u->is_alive() || !u->is_defender()) continue;
      if (std::find(taken.begin(), taken.end(), u) != taken.end()) continue;
      out.push_back(u);
    }
  }
  return out;
}

// Flagged dead with health left is the state in which a transformation leaves the old unit; a unit
// killed by damage has no health left. Only the former is replaced by its successor, and the unit
// itself is returned if none was recorded.
CombatUnit* StrikeResolver::_transformed_successor(CombatUnit* unit) {
  if (!unit || !unit->is_dead || unit->health <= 0) return unit;
  const int successor = _engine._summons.transformed_into(unit->uid);
  return successor >= 0 ? _state.get_unit(successor) : unit;
}

// Runs in fixed stages: choose victims and damage, land the blows, let the target answer, heal the
// vampire, fire ON_ATTACK, and only then settle deaths and overflow. Thus units brought to 0
// health stay in place until both sides have struck. Answers whether a hostile strike cleaved.
bool StrikeResolver::_resolve_unit_strike(CombatUnit* attacker, CombatUnit* target, bool friendly) {
  if (!target) return false;
  // Raised so that striking() holds throughout the exchange. It must be lowered on every way out,
  // or the deferred deaths would never be flushed.
  _depth += 1;

  std::vector<CombatUnit*> victims;
  if (attacker->has_tag("cleave")) {
    // Striking an ally next to itself, a cleaver does not hit itself.
    for (CombatUnit* u : _engine.adjacent_units(target))
      if (u != attacker) victims.push_back(u);
  }
  const bool cleaved = !victims.empty();
  // Cleave victims come first in the list and scorch victims after them, so this count tells them
  // apart later. The cleaved flag is read before scorch adds its own, so scorch alone is no
  // cleave.
  const size_t cleave_count = victims.size();
  if (!friendly)
    for (CombatUnit* u : scorch_victims(attacker, target, victims)) victims.push_back(u);

  // All damage is worked out before the first blow lands, so nothing that blow sets off can change
  // what the neighbours take.
  const int incoming = strike_damage(attacker, target);
  std::vector<int> victim_damage;
  victim_damage.reserve(victims.size());
  for (const CombatUnit* v : victims) victim_damage.push_back(strike_damage(attacker, v));
  // Read before the blow, as the tag may be gone afterwards; the overflow below needs the amount
  // that could land.
  const bool drowned = _state.started && target->has_tag("drowned");
  const int landed = drowned ? DamageResolver::drowned_landed(incoming) : incoming;

  const int dealt = _engine.damage_unit(target, incoming, attacker->uid, CombatEvent::KIND_ATTACK);
  // What is left when the target falls: if 9 could land and the target lost 4, then 5 flow on.
  // Friendly strikes and survivors give 0.
  const int overflow =
      (!friendly && dealt > 0 && target->health <= 0 && passive(attacker, "OVERFLOW_STRIKE")) ? landed - dealt : 0;
  // Kept now because the overflow starts from this place after the target has been killed.
  const int target_side = target->side;
  const int target_slot = target->slot;

  for (size_t i = 0; i < victims.size(); ++i) {
    if (i >= cleave_count) _engine.emit_fx(_passive_ability(attacker, "SCORCH_DEFENDERS"), attacker->uid, victims[i]->uid);
    _engine.damage_unit(victims[i], victim_damage[i], attacker->uid, CombatEvent::KIND_CLEAVE);
  }
  // On-hit keywords, and the vampire's healing below, count the main target only; cleave and
  // scorch victims do not take part.
  _apply_on_hit_keywords(attacker, target, dealt);

  // If the blow made the target transform, the unit that took its place answers. A target at 0
  // health that is not yet flagged dead still answers, since kills come later.
  CombatUnit* answerer = _transformed_successor(target);
  if (answerer && !answerer->is_dead && !_skips_retaliation(attacker, target)) {
    // A healer struck by its own ally mends the striker instead of hitting back.
    if (friendly && answerer->has_tag("healer")) {
      _engine.healer_mend(attacker, std::max(0, answerer->attack), answerer->uid);
    } else {
      const int back = _engine.damage_unit(attacker, _retaliation_damage(answerer, attacker), answerer->uid,
                                   CombatEvent::KIND_RETALIATION);
      _retaliation_poison(answerer, attacker, back);
    }
  }
  // After the retaliation on purpose: an attacker brought to 0 by the answer cannot heal itself
  // back.
  _vampire_heal(attacker, target, dealt);

  if (_engine.recording()) {
    _engine.emit_event(
        CombatEvent::Type::ATTACK_RESOLVED,
        {{"attacker_uid", attacker->uid}, {"target", CombatAction::target_unit(target->uid)}, {"damage", dealt}});
  }
  _notify_card_attacked(attacker, target);

  // Remembered before the kills below, whose triggers might heal the attacker; one that was
  // already at 0 dies all the same. The second health test catches an attacker brought down by
  // those kills.
  const bool doomed = attacker->health <= 0;
  if (target->health <= 0) _engine.kill_unit(target, attacker->uid, true);
  for (CombatUnit* v : victims)
    if (v->health <= 0) _engine.kill_unit(v, attacker->uid, true);
  if (doomed || attacker->health <= 0) _engine.kill_unit(attacker, target->uid, false);

  // Lowered before the flush, which does nothing while a strike is running. Overflow comes last,
  // so it skips the units that have just died.
  _depth -= 1;
  _flush_pending_deaths();
  if (overflow > 0 && !_state.is_over) _overflow_strike(attacker, target_side, target_slot, overflow);
  return !friendly && cleaved;
}

// Carries the surplus from unit to unit, each time to the nearest living one from the last place
// hit. With 10 left and neighbours that lose 4 and then survive, the first dies and passes on 6,
// and the second ends it.
void StrikeResolver::_overflow_strike(CombatUnit* attacker, int side, int slot, int amount) {
  int left = amount;
  int search = slot;
  while (left > 0 && !_state.is_over) {
    CombatUnit* unit = _nearest_unit(side, search);
    if (!unit) return;
    const int landed = (_state.started && unit->has_tag("drowned")) ? DamageResolver::drowned_landed(left) : left;
    search = unit->slot;
    const int lost = _engine.damage_unit(unit, left, attacker->uid, CombatEvent::KIND_OVERFLOW);
    // Stops at a survivor, and also when nothing was lost: without progress the loop could go on
    // forever.
    if (unit->health > 0 || lost <= 0) return;
    left = landed - lost;
    _engine.kill_unit(unit, attacker->uid, true);
  }
}

// Starts at distance 1, so the slot itself is never the answer, even if a new unit stands there.
// At equal distance the higher slot wins.
CombatUnit* StrikeResolver::_nearest_unit(int side, int slot) {
  const int count = _state.slot_count(side);
  for (int distance = 1; distance <= count; ++distance) {
    for (const int s : {slot + distance, slot - distance}) {
      if (s < 0 || s >= count) continue;
      CombatUnit* u = _state.unit_at(side, s);
      if (u && u->is_alive()) return u;
    }
  }
  return nullptr;
}

// With DROWN_NO_RETALIATION on the attacker's side, a drowned unit's answer is halved and rounded
// up: 5 becomes 3, and 1 stays 1.
int StrikeResolver::_retaliation_damage(const CombatUnit* answerer, const CombatUnit* attacker) const {
  int damage = std::max(0, answerer->attack);
  if (answerer->has_tag("drowned") && _state.has_modifier(attacker->side, "DROWN_NO_RETALIATION"))
    damage = (damage + 1) / 2;
  return damage;
}

// Only the attacker's range decides; the target has no say.
bool StrikeResolver::_skips_retaliation(const CombatUnit* attacker, const CombatUnit* /*target*/) const {
  return attacker->is_ranged();
}

// Finds the first passive REFORGE_ALLY whose condition holds and whose limit has room. It spends
// nothing: the caller spends the limit by the returned index.
int StrikeResolver::_reforge_index(const CombatUnit* attacker) const {
  const std::vector<AbilityData>& abilities = attacker->get_abilities();
  for (size_t i = 0; i < abilities.size(); ++i) {
    const AbilityData& a = abilities[i];
    if (!a.effect_label_is("REFORGE_ALLY") || !a.trigger_label_is("PASSIVE")) continue;
    if (!_engine.condition_met(attacker, a.condition)) continue;
    if (!_engine.limit_room(attacker, static_cast<int>(i), a.condition)) continue;
    return static_cast<int>(i);
  }
  return -1;
}

// Supplies the ability shown by the scorch effect event; an empty object stands for no match.
Dict StrikeResolver::_passive_ability(const CombatUnit* unit, const std::string& effect) const {
  if (!unit) return Dict::object();
  for (const AbilityData& a : unit->get_abilities())
    if (a.trigger_label_is("PASSIVE") && effect_key(a) == effect) return a.to_effect_dictionary();
  return Dict::object();
}

// Only a blow that cost an enemy health passes anything on. Vampirism spreads to a surviving
// victim, with an event only if it is new there, and poison takes its strength from the attacker's
// present attack.
void StrikeResolver::_apply_on_hit_keywords(CombatUnit* attacker, CombatUnit* victim, int dealt) {
  if (!victim || victim->side == attacker->side || dealt <= 0) return;
  if (attacker->has_tag("vampirism") && victim->is_alive()) {
    const bool had = victim->has_tag("vampirism");
    victim->add_tag("vampirism");
    if (!had && _engine.recording()) _engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *victim, {{"reason", "infected"}});
  }
  if (attacker->has_tag("poison") && victim->is_alive() && !passive(attacker, "POISON_ANY_HIT"))
    _engine.apply_poison(victim, attacker->attack, CombatRules::POISON_DURATION);
}

void StrikeResolver::_vampire_heal(CombatUnit* attacker, const CombatUnit* victim, int dealt) {
  if (!victim || victim->side == attacker->side || dealt <= 0) return;
  if (attacker->health > 0 && attacker->has_tag("vampirism")) _engine.heal_unit(attacker, dealt, attacker->uid);
}

// The mirror of the on-hit poison, from the answering unit to the attacker; vampirism does not
// spread this way.
void StrikeResolver::_retaliation_poison(const CombatUnit* defender, CombatUnit* attacker, int dealt) {
  if (dealt <= 0 || !defender || !attacker || defender->side == attacker->side || !attacker->is_alive()) return;
  if (defender->has_tag("poison") && !passive(defender, "POISON_ANY_HIT"))
    _engine.apply_poison(attacker, defender->attack, CombatRules::POISON_DURATION);
}

// The uids are stored before the trigger so that ON_ATTACK abilities can read who fought whom.
void StrikeResolver::_notify_card_attacked(CombatUnit* attacker, CombatUnit* defender) {
  _state.last_attacker_uid = attacker->uid;
  _state.last_defender_uid = defender ? defender->uid : -1;
  _engine.resolve_trigger(attacker, "ON_ATTACK");
}

// ========================================================= hero and madness

bool StrikeResolver::_resolve_hero_strike(CombatUnit* attacker, int hero_side, bool friendly) {
  // A healer mends its own hero; other friendly strikers hurt it like an enemy one.
  if (friendly && attacker->has_tag("healer")) {
    _engine.heal_hero(hero_side, std::max(0, attacker->attack));
    return true;
  }
  // The bare attack, without the doublings of strike_damage.
  const int damage = std::max(0, attacker->attack);
  _engine.damage_hero(hero_side, damage, attacker->uid);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::ATTACK_RESOLVED,
               {{"attacker_uid", attacker->uid}, {"target", CombatAction::target_hero(hero_side)}, {"damage", damage}});
  }
  if (_state.is_hero_dead(hero_side)) {
    _engine._end_combat("hero_killed", hero_side);
    return false;
  }
  return true;
}

// A series of hits on random enemies, each a small exchange with its own retaliation and deaths,
// without cleave, scorch or overflow. It ends early when the attacker falls or no target remains.
void StrikeResolver::_resolve_madness(CombatUnit* attacker) {
  _depth += 1;
  const int enemy = CombatState::opponent(attacker->side);
  for (int hit = 0; hit < CombatRules::MADNESS_HITS; ++hit) {
    if (!attacker->is_alive()) break;
    // Asked anew for each hit, because the one before may have killed or uncovered units.
    const CombatRules::Units targets = CombatRules::guarded_targets(_state, enemy);
    if (targets.empty()) break;
    // Both bounds are inclusive, hence the minus one. There is one draw per hit and none without
    // targets, which keeps the sequence of the state's generator repeatable.
    const auto pick = static_cast<size_t>(_state.rng.randi_range(0, static_cast<int64_t>(targets.size()) - 1));
    CombatUnit* victim = _state.get_unit(targets[pick]->uid);

    const int dealt = _engine.damage_unit(victim, strike_damage(attacker, victim), attacker->uid, CombatEvent::KIND_ATTACK);
    _apply_on_hit_keywords(attacker, victim, dealt);
    _notify_card_attacked(attacker, victim);
    if (!attacker->is_ranged() && !victim->is_dead && attacker->health > 0) {
      const int back =
          _engine.damage_unit(attacker, _retaliation_damage(victim, attacker), victim->uid, CombatEvent::KIND_RETALIATION);
      _retaliation_poison(victim, attacker, back);
    }
    _vampire_heal(attacker, victim, dealt);
    const bool doomed = attacker->health <= 0;
    if (victim->health <= 0) _engine.kill_unit(victim, attacker->uid, true);
    if (doomed || attacker->health <= 0) {
      _engine.kill_unit(attacker, victim->uid, false);
      break;
    }
  }
  _depth -= 1;
  _flush_pending_deaths();
}

// Runs only once the outermost strike has ended. The list is swapped out first, so a death
// deferred while these are handled cannot disturb the loop.
void StrikeResolver::_flush_pending_deaths() {
  if (_depth > 0) return;
  std::vector<int> pending;
  pending.swap(_pending_deaths);
  for (int uid : pending) {
    CombatUnit* u = _state.get_unit(uid);
    // A unit that was healed above 0 or has died meanwhile is passed over. The rest die without a
    // killer, as the uid -1 says.
    if (u && !u->is_dead && u->health <= 0) _engine.kill_unit(u, -1, false);
  }
}
