// Effect family: stats, healing, statuses, damage and extra attacks. Every
// change goes through an engine operation, which emits its event; these
// rules decide who is affected, in which order, and where the "ability_fx"
// events stand between the changes.
#include "model/combat/combat_effects_damage.h"

#include <algorithm>
#include <optional>

#include "core/text.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"

namespace {

using Units = std::vector<CombatUnit*>;

// False outside a fight, that is in the buy phase. Effects that must not reach across the board or
// must not outlast a fight test this before they draw a pick or emit an event.
bool fighting(const CombatEngine& engine) { return engine.state.started; }

// Exact, case-sensitive comparison, so the target must already be the normalised key. KILLER,
// ALL_UNITS and ALL count as enemy targets too.
bool is_enemy_target(const std::string& target) {
  for (const char* key : CombatEffects::ENEMY_TARGETS)
    if (target == key) return true;
  return false;
}

// An unknown uid and a dead unit both give nullptr, so callers need a single check before using a
// remembered uid.
CombatUnit* alive_at(CombatState& state, int uid) {
  CombatUnit* u = state.get_unit(uid);
  return u && u->is_alive() ? u : nullptr;
}

// The event carries the ability's own record, so a caller that overrides target or value still
// shows the ability as it was written.
void fx(CombatEngine& engine, const EffectRecord& effect, int from_uid, int to_uid) {
  engine.emit_fx(effect.record, from_uid, to_uid);
}

// ------------------------------------------------------------------ healing

void effect_heal(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  // One event from the source to itself stands before all the healing, however many units are
  // healed. A hero key ends the effect early; every other key gathers units first and heals them
  // in list order.
  CombatState& state = engine.state;
  const std::string& target = effect.target;
  fx(engine, effect, source.uid, source.uid);
  if (target == "HERO" || target == "PLAYER") {
    engine.heal_hero(source.side, effect.value);
    return;
  }
  // The rule narrows the ally groups and is handed to the general resolver, but a unit healing
  // itself is never filtered out.
  Units healed;
  if (target == "ALL_ALLIES")
    healed = CombatEffects::filter_units(CombatEffects::living_allies(state, source, true), &source, effect.rule);
  else if (target == "OTHER_ALLIES")
    healed = CombatEffects::filter_units(CombatEffects::living_allies(state, source, false), &source, effect.rule);
  else if (target.empty() || target == "SELF")
    healed.push_back(&source);
  else
    healed = CombatEffects::_stat_recipients(engine, source, target, effect.rule);
  for (CombatUnit* u : healed) engine.heal_unit(u, effect.value, source.uid);
}

// ----------------------------------------------------------------- statuses

Units status_recipients(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  // The two random keys return early because their pool is narrowed before the draw; filtering
  // after it could throw away the one pick. Every other key gathers its units first and is
  // narrowed by the rule at the end.
  CombatState& state = engine.state;
  const std::string& target = effect.target;
  const std::string& rule = effect.rule;
  Units out;
  if (target == "RANDOM_ALLY") {
    // The fallback to the source is never narrowed away.
    const Units pool = CombatEffects::filter_units(CombatEffects::living_allies(state, source, false), &source, rule);
    // _pick needs a non-empty list, so with no matching ally the source takes the status itself
    // and the generator is not advanced.
    out.push_back(pool.empty() ? &source : CombatEffects::_pick(state, pool));
    return out;
  }
  if (target == "RANDOM_ENEMY") {
    const Units pool = CombatEffects::filter_units(CombatEffects::living_enemies(state, source), &source, rule);
    // There is no fallback on the enemy side: with no matching enemy the list stays empty, no draw
    // is made and the effect does nothing.
    if (!pool.empty()) out.push_back(CombatEffects::_pick(state, pool));
    return out;
  }
  if (target == "ALL_ALLIES") {
    out = CombatEffects::living_allies(state, source, true);
  } else if (target == "CHOSEN_ALLY") {
    // The chosen uid may name a unit that has died, stands on the other side or is the source
    // itself; each of these leaves the list empty.
    CombatUnit* u = alive_at(state, engine.chosen_ally_uid);
    if (u && u->side == source.side && u->uid != source.uid) out.push_back(u);
  } else if (target == "OTHER_ALLIES") {
    out = CombatEffects::living_allies(state, source, false);
  } else if (target == "ADJACENT") {
    out = engine.adjacent_units(&source);
  } else if (target == "RIGHT_ALLY") {
    if (CombatUnit* u = CombatEffects::right_ally(state, source, false)) out.push_back(u);
  } else if (target == "ADJACENT_ONE") {
    // The rule is tested inside the loop so that the first matching neighbour is taken. If the
    // first neighbour fails and the second passes, the second gets the status; stopping at the
    // first and filtering later would give nobody.
    for (CombatUnit* u : engine.adjacent_units(&source)) {
      if (!CombatEffects::unit_matches(u, &source, rule)) continue;
      out.push_back(u);
      break;
    }
  } else if (target == "SUMMONED") {
    if (CombatUnit* u = alive_at(state, engine.entered_uid)) out.push_back(u);
  } else if (target == "KILLER") {
    // The last attacker counts only while it lives and is not the source; its side is not checked.
    CombatUnit* u = alive_at(state, state.last_attacker_uid);
    if (u && u->uid != source.uid) out.push_back(u);
  } else if (target == "ALL_ENEMIES") {
    out = CombatEffects::living_enemies(state, source);
  } else if (target == "ENEMY") {
    // This is the unit last attacked, not a random enemy, so no draw is made.
    if (CombatUnit* u = alive_at(state, state.last_defender_uid)) out.push_back(u);
  } else {
    // An empty target and SELF end up here, and the rule below can still turn the source away.
    out.push_back(&source);
  }
  return CombatEffects::filter_units(out, &source, rule);
}

// Shared by the lasting and the fight-only status handlers; combat_only tells them apart. The
// status name comes from the record's text, while the number matters only for poison. Each
// recipient's event precedes its status.
void effect_apply_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect, bool combat_only) {
  const std::string& name = effect.string_value;
  if (name.empty()) return;
  // In the buy phase a fight-only status does nothing at all, and a lasting one does nothing when
  // its target key is listed in ENEMY_TARGETS. Leaving before the recipients are resolved also
  // spares the random draw.
  if (!fighting(engine) && (combat_only || is_enemy_target(effect.target))) return;
  const bool poison = text::lower(name) == "poisoned";
  for (CombatUnit* u : status_recipients(engine, source, effect)) {
    fx(engine, effect, source.uid, u->uid);
    // Poison is tested first, so it takes this path even when combat_only is set and gets no
    // fight-only marker here. Its strength is at least 1: a value of 0 applies 1, a value of 3
    // applies 3.
    if (poison)
      engine.apply_poison(u, std::max(1, effect.value), CombatRules::POISON_DURATION);
    else if (combat_only)
      CombatEffects::grant_combat_status(engine, u, name);
    else
      engine.add_status(u, name);
  }
}

// Strips a status from enemies during a fight and remembers whether the unit owned it. The name is
// trimmed and lower-cased because it also becomes part of the marker names; any target but the
// three enemy keys does nothing.
void effect_lose_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  const std::string key = text::lower(text::trim(effect.string_value));
  const std::string& target = effect.target;
  if (key.empty() || !fighting(engine)) return;
  if (target != "RANDOM_ENEMY" && target != "RANDOM_ENEMIES" && target != "ALL_ENEMIES") return;

  // Only enemies that carry the status enter the pool, so a random pick is never spent on a unit
  // with nothing to lose.
  Units carriers;
  for (CombatUnit* u : CombatEffects::filter_units(CombatEffects::living_enemies(state, source), &source, effect.rule))
    if (u->has_status(key)) carriers.push_back(u);
  Units chosen;
  if (target == "RANDOM_ENEMY")
    chosen = CombatEffects::pick_up_to(state, carriers, 1);
  else if (target == "RANDOM_ENEMIES")
    chosen = CombatEffects::pick_up_to(state, carriers, CombatEffects::lose_status_count(effect.value));
  else
    chosen = carriers;

  // The marker tells a granted status from an owned one. With "combat_only_defender" present, the
  // status is simply gone; without it, "combat_lost_defender" is set so that the clean-up can give
  // the status back.
  const std::string only_marker = std::string(CombatEffects::COMBAT_ONLY_PREFIX) + key;
  for (CombatUnit* u : chosen) {
    fx(engine, effect, source.uid, u->uid);
    // Erasing the marker also answers whether it was there. It has to go along with the status, or
    // it would stay behind for a status the unit no longer has.
    const bool fight_only = u->erase_status(only_marker);
    u->remove_tag(key);
    // A status of the unit's own comes back when the fight ends.
    if (!fight_only) u->set_status(std::string(CombatEffects::COMBAT_LOST_PREFIX) + key, true);
    if (key == CombatUnit::CARAPACE_TAG) u->break_carapace();
    // The tag is removed on the unit directly, so the event is emitted here by hand. It is built
    // only while events are recorded; the state changes are the same either way.
    if (engine.recording()) {
      engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "status_lost"}, {"status", key}});
    }
  }
}

// ------------------------------------------------------------------- damage

// The hero keys end the effect here; answers whether one did.
bool hero_damage(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  // Answers true once a hero key has been dealt with, so that the caller stops; false sends the
  // caller on to look for units.
  CombatState& state = engine.state;
  const std::string& target = effect.target;
  const int enemy = CombatState::opponent(source.side);
  if (target == "ENEMY_HERO") {
    fx(engine, effect, source.uid, source.uid);
    engine.damage_hero(enemy, effect.value, source.uid);
    return true;
  }
  if (target == "HERO" || target == "PLAYER") {
    fx(engine, effect, source.uid, source.uid);
    // In the buy phase the amount is capped at one less than the hero's health: at 3 health a
    // value of 5 becomes min(5, 2) = 2 and leaves 1. During a fight the full value is dealt.
    int amount = effect.value;
    // The buy phase never brings the own hero down.
    if (!fighting(engine) && CombatState::is_side(source.side))
      amount = std::min(amount, state.hero_hp[static_cast<size_t>(source.side)] - 1);
    engine.damage_hero(source.side, amount, source.uid);
    return true;
  }
  // The hero is hit only when no enemy lives. The record's filter plays no part in this choice, so
  // living enemies that all fail it still keep the hero from being the target.
  if (target == "RANDOM_ENEMY_OR_HERO" && CombatEffects::living_enemies(state, source).empty()) {
    fx(engine, effect, source.uid, source.uid);
    engine.damage_hero(enemy, effect.value, source.uid);
    return true;
  }
  return false;
}

Units damage_recipients(CombatEngine& engine, CombatUnit& source, const std::string& target,
                        const EffectRecord& effect) {
  // Damage narrows by the record's filter, where statuses and stats use its rule. The random keys
  // filter their pool before drawing; the other groups are narrowed by the last line.
  CombatState& state = engine.state;
  const std::string& filter = effect.filter;
  Units out;
  if (target == "SELF") {
    out.push_back(&source);
  } else if (target == "KILLER") {
    // A killer that has died meanwhile may be returned here, because the caller skips dead victims
    // just before each hit.
    CombatUnit* u = state.get_unit(state.last_attacker_uid);
    if (u && u->uid != source.uid) out.push_back(u);
  } else if (target == "ALL_ENEMIES") {
    out = CombatEffects::living_enemies(state, source);
  } else if (target == "ALL_ALLIES") {
    out = CombatEffects::living_allies(state, source, true);
  } else if (target == "OTHER_ALLIES") {
    out = CombatEffects::living_allies(state, source, false);
  } else if (target == "ALL_UNITS" || target == "ALL") {
    out = state.all_living_units();
  } else if (target == "RANDOM_ENEMIES") {
    // Filtering comes before the picks, so units that do not match take up none of them.
    const Units pool = CombatEffects::filter_units(CombatEffects::living_enemies(state, source), &source, filter);
    out = CombatEffects::pick_up_to(state, pool, CombatEffects::random_targets_count(effect));
  } else {
    // "RANDOM_ENEMY_OR_HERO" with enemies on the board, "RANDOM_ENEMY", "ENEMY", ...
    const Units pool = CombatEffects::filter_units(CombatEffects::living_enemies(state, source), &source, filter);
    if (!pool.empty()) out.push_back(CombatEffects::_pick(state, pool));
  }
  return CombatEffects::filter_units(out, &source, filter);
}

// The keys that stay on the source's own side. Damage aimed anywhere else is dropped in the buy
// phase.
bool acts_in_buy_phase(const std::string& target) {
  return target == "SELF" || target == "ALL_ALLIES" || target == "OTHER_ALLIES" || target == "HERO" ||
         target == "PLAYER";
}

// target and value override what the record says, which lets the kill handler reuse this path.
// Heroes are tried first, then units; all random picks are made before the first hit lands, so
// deaths on the way do not change who was chosen.
void effect_deal_damage(CombatEngine& engine, CombatUnit& source, const std::string& target, int value,
                        const EffectRecord& effect) {
  if (!fighting(engine) && !acts_in_buy_phase(target)) return;
  // Most calls aim where the record does: a copy is made only for one that
  // aims elsewhere (its texts would be copied at every firing).
  std::optional<EffectRecord> retargeted;
  if (target != effect.target || value != effect.value) {
    // hero_damage reads target and value from the record it is given, so the copy must carry the
    // overrides. The unit events below still use the original record.
    retargeted.emplace(effect);
    retargeted->target = target;
    retargeted->value = value;
  }
  const EffectRecord& aimed = retargeted ? *retargeted : effect;
  if (hero_damage(engine, source, aimed)) return;
  const Units victims = damage_recipients(engine, source, target, aimed);
  // An effect that finds nobody still shows once, from the source to itself.
  if (victims.empty()) {
    fx(engine, effect, source.uid, source.uid);
    return;
  }
  // Unit addresses stay valid for the state's life; an earlier hit (and the
  // deaths it set off) may have taken a later victim away.
  for (CombatUnit* u : victims) {
    if (!u->is_alive()) continue;
    fx(engine, effect, source.uid, u->uid);
    // Each hit is resolved together with the deaths it causes before the next victim's turn, which
    // is why life is checked again in every round of the loop.
    engine.damage_unit_and_resolve(u, value, source.uid);
  }
}

// Strikes one random enemy other than the unit last attacked. A positive value sets the damage;
// otherwise the source's attack does: value 0 with attack 4 hits for 4, and a negative attack
// counts as 0.
void effect_echo_strike(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  if (!fighting(engine)) return;
  Units pool;
  for (CombatUnit* u : CombatEffects::filter_units(CombatEffects::living_enemies(state, source), &source, effect.filter))
    if (u->uid != state.last_defender_uid) pool.push_back(u);
  const int amount = effect.value > 0 ? effect.value : std::max(0, source.attack);
  // Leaving before the pick means that a strike without a victim or without damage costs no draw
  // and emits no event.
  if (pool.empty() || amount == 0) return;
  CombatUnit* victim = CombatEffects::_pick(state, pool);
  fx(engine, effect, source.uid, victim->uid);
  engine.damage_unit_and_resolve(victim, amount, source.uid);
}

}  // namespace

// ============================================= combat-only changes (shared)

void CombatEffects::combat_buff(CombatEngine& engine, CombatUnit* unit, int attack_bonus, int health_bonus) {
  // Changes the stats and adds the same amounts to two running sums on the unit, so the net change
  // of the fight stays known. A buff of +2/+1 followed by -3/0 leaves -1 and 1. Any fight-only
  // stat change has to come through here, or the sums miss it.
  if (!unit || !unit->is_alive()) return;
  engine.buff_unit(unit, attack_bonus, health_bonus, true);
  unit->set_status_int("combat_buff_attack", unit->status_int("combat_buff_attack", 0) + attack_bonus);
  unit->set_status_int("combat_buff_health", unit->status_int("combat_buff_health", 0) + health_bonus);
}

// A unit that already has the status is left alone and gets no marker. Marking it would make a
// status of its own look granted for the fight, and effect_lose_status would then not note it as
// lost.
void CombatEffects::grant_combat_status(CombatEngine& engine, CombatUnit* unit, const std::string& name) {
  const std::string key = text::lower(text::trim(name));
  if (!unit || !unit->is_alive() || key.empty() || unit->has_status(key)) return;
  engine.add_status(unit, key);
  unit->set_status(std::string(COMBAT_ONLY_PREFIX) + key, true);
}

// ================================================================ handlers

namespace effect_handlers {

// A text such as "2/3" gives +2 attack and +3 health; without such a pair both take the plain
// value. RANDOM_ALLIES can pick the source too. No fight-only sums are kept, unlike in
// combat_buff.
void buff_stats(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  const auto [attack, health] = CombatEffects::stat_pair(effect.string_value, effect.value);
  Units recipients;
  if (effect.target == "RANDOM_ALLIES") {
    const Units pool = CombatEffects::filter_units(CombatEffects::living_allies(state, source, true), &source, effect.rule);
    recipients = CombatEffects::pick_up_to(state, pool, effect.pick_count);
    for (const CombatUnit* u : recipients) fx(engine, effect, source.uid, u->uid);
  } else {
    recipients = CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule);
    CombatEffects::_emit_stat_fx(engine, effect, source, recipients);
  }
  // All events go out before the first stat changes, in both branches.
  for (CombatUnit* u : recipients) engine.buff_unit(u, attack, health, true);
}

// Raises health only: a value of 3 is a buff of 0/+3. A single event from the source to itself
// covers all recipients.
void add_max_hp(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  fx(engine, effect, source.uid, source.uid);
  for (CombatUnit* u : CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule))
    engine.buff_unit(u, 0, effect.value, true);
}

// The fight-only counterpart of buff_stats. The shared helper skips dead recipients and keeps the
// sums.
void combat_buff(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  if (!fighting(engine)) return;
  const auto [attack, health] = CombatEffects::stat_pair(effect.string_value, effect.value);
  const Units recipients = CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule);
  CombatEffects::_emit_stat_fx(engine, effect, source, recipients);
  for (CombatUnit* u : recipients) CombatEffects::combat_buff(engine, u, attack, health);
}

// Lowers attack for this fight only: a value of 2 is a combat buff of -2/0. The three enemy keys
// are filtered before any pick; other keys go to the general resolver.
void chill(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  if (!fighting(engine)) return;
  const std::string& target = effect.target;
  Units victims;
  if (target == "ALL_ENEMIES" || target == "RANDOM_ENEMY" || target == "RANDOM_ENEMIES") {
    const Units pool = CombatEffects::filter_units(CombatEffects::living_enemies(state, source), &source, effect.rule);
    if (target == "ALL_ENEMIES")
      victims = pool;
    else
      victims = CombatEffects::pick_up_to(state, pool,
                                          target == "RANDOM_ENEMY" ? 1 : CombatEffects::random_targets_count(effect));
  } else {
    victims = CombatEffects::_stat_recipients(engine, source, target, effect.rule);
  }
  for (CombatUnit* u : victims) {
    // Negating the smallest int would overflow, hence sat::neg instead of a minus sign. Here the
    // event follows the change, while the buff handlers emit theirs first.
    CombatEffects::combat_buff(engine, u, sat::neg(effect.value), 0);
    fx(engine, effect, source.uid, u->uid);
  }
}

void heal(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) { effect_heal(engine, source, effect); }

// Heals by the source's maximum health, not its current health or the record's value: a unit at 2
// of 9 heals the hero for 9. A negative maximum counts as 0.
void heal_hero_max_hp(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  fx(engine, effect, source.uid, source.uid);
  engine.heal_hero(source.side, std::max(0, source.max_health));
}

void apply_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  effect_apply_status(engine, source, effect, false);
}

void combat_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  effect_apply_status(engine, source, effect, true);
}

void combat_lose_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  effect_lose_status(engine, source, effect);
}

void deal_damage(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  effect_deal_damage(engine, source, effect.target, effect.value, effect);
}

// A kill is a hit of 9999 on one random enemy that passes the record's filter, whatever target the
// record names. It runs through the ordinary damage path, so the engine resolves the death as it
// does after any other hit.
void kill(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  if (!fighting(engine)) return;
  effect_deal_damage(engine, source, "RANDOM_ENEMY", 9999, effect);
}

void echo_strike(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  effect_echo_strike(engine, source, effect);
}

// The source's own extra attacks come without an event and without the rule being tested; other
// recipients are resolved by the rule and get one event each.
void grant_attack(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  if (effect.target.empty() || effect.target == "SELF") {
    engine.grant_attacks(&source, effect.value);
    return;
  }
  for (CombatUnit* u : CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule)) {
    fx(engine, effect, source.uid, u->uid);
    engine.grant_attacks(u, effect.value);
  }
}

// Depends on the engine's dying_uid naming the unit whose death is being handled. The source's own
// death and deaths on the other side do not count, and neither does a value of 0 or less.
void ally_death_hits_hero(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  if (!fighting(engine) || effect.value <= 0) return;
  const CombatUnit* dying = engine.state.get_unit(engine.dying_uid);
  if (!dying || dying->uid == source.uid || dying->side != source.side) return;
  fx(engine, effect, source.uid, source.uid);
  engine.damage_hero(CombatState::opponent(source.side), effect.value, source.uid);
}

}  // namespace effect_handlers
