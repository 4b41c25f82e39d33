// The primitives that change a unit without a strike: creatures added to a
// squad, splash and ability damage, healing, buffs, statuses, attacks and
// poison. A hit itself is DamageResolver's (damage_resolver.h).
#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/data/card_data.h"

// ================================================================== creatures

void CombatEngine::add_creatures(CombatUnit* unit, int count) {
  if (!unit || unit->is_dead) return;
  // The squad's size (and the member list sized by it) stays bounded.
  count = std::min(count, CombatUnit::MAX_STACK_COUNT - unit->stack_count);
  if (count <= 0) return;
  // The card's base stats are used when there is a card, so buffs on the squad are not copied to
  // newcomers: a 5/5 unit of a 2/2 card that gains 3 creatures gets +6/+6.
  const int base_attack = unit->card_data ? unit->card_data->base_attack : unit->base_attack;
  const int base_health = unit->card_data ? unit->card_data->base_health : unit->base_health;
  // The list is read before stack_count grows and then extended by one empty entry per newcomer,
  // so the existing members keep their places at the front.
  std::vector<std::vector<std::string>> members = unit->squad_members();
  unit->stack_count += count;
  members.resize(members.size() + static_cast<size_t>(count));
  unit->set_squad_members(members);
  unit->attack = sat::add(unit->attack, sat::mul(base_attack, count));
  // Despite its name this is the total for all newcomers. Each brings at least 1 health, so a base
  // of 0 with count 3 still adds 3. Maximum and current health rise alike, which keeps earlier
  // damage: 3 of 10 plus 4 becomes 7 of 14.
  const int per = sat::mul(std::max(1, base_health), count);
  unit->max_health = sat::add(unit->max_health, per);
  unit->health = sat::add(unit->health, per);
  if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "creatures_added"}, {"count", count}});
  }
}

// When the uid finds no unit, the damage is put down to skill_side, so that field must be right
// while such damage is dealt.
int CombatEngine::damage_source_side(int source_uid) const {
  if (const CombatUnit* source = state.get_unit(source_uid)) return source->side;
  return skill_side;
}

// ===================================================== splash and ability

void CombatEngine::damage_unit_splash(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive()) return;
  damage_unit(unit, amount, source_uid, CombatEvent::KIND_SPLASH);
  if (unit->health > 0 || unit->is_dead) return;
  // During a strike the death is only queued by uid. Until then the unit has no health left but
  // is_dead is still false.
  if (_strikes.striking()) {
    _strikes.defer_death(unit->uid);
    return;
  }
  // Without credit no ON_KILL or ON_ALLY_KILL fires, but source_uid still decides which side gains
  // rage.
  kill_unit(unit, source_uid, false);
}

void CombatEngine::damage_unit_and_resolve(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive()) return;
  damage_unit(unit, amount, source_uid, CombatEvent::KIND_ABILITY);
  // Unlike splash, this kills at once even inside a strike. kill_unit ignores a unit already dead,
  // so no second test is needed.
  if (unit->health <= 0) kill_unit(unit, source_uid, false);
}

// =================================================================== healing

int CombatEngine::heal_unit(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive() || amount <= 0) return 0;
  const int cap = std::max(unit->max_health, 1);
  // Health can stand above the maximum after a buff that did not raise it. The outer max keeps a
  // heal from lowering it: at 12 of 10, a heal of 3 restores 0, not -2.
  const int restored = std::max(0, std::min(amount, cap - unit->health));
  if (restored > 0) {
    unit->health += restored;
    if (recording()) {
      emit_unit_event(CombatEvent::Type::HEAL, *unit, {{"amount", restored}, {"source_uid", source_uid}});
    }
    _heal_temper(unit);
  }
  // At 7 of 10 a heal of 5 restores 3 and hands 2 on as overflow. Only the 3 is returned.
  _overheal_growth(unit, amount - restored);
  return restored;
}

void CombatEngine::_heal_temper(CombatUnit* unit) {
  if (!state.started || !state.has_modifier(unit->side, "HEAL_TEMPER")) return;
  // The marker status limits the attack bonus to once per unit, however often it is healed.
  if (unit->has_status(HEAL_TEMPER_MARKER)) return;
  unit->set_status(HEAL_TEMPER_MARKER, true);
  const Dict skill = state.modifier_skill(unit->side, "HEAL_TEMPER");
  buff_unit(unit, std::max<int>(1, static_cast<int>(dict_int64(skill, "value", 1))), 0, true);
}

void CombatEngine::_overheal_growth(CombatUnit* unit, int overflow) {
  if (!state.started || overflow <= 0 || !state.has_modifier(unit->side, "OVERHEAL_MAX_HP")) return;
  const int64_t limit = dict_int64(state.modifier_skill(unit->side, "OVERHEAL_MAX_HP"), "value", 0);
  // A limit of 0 or below, or none, means uncapped. The cap holds for each heal, not in total:
  // overflow 8 with limit 3 grows 3, every time.
  const int growth = limit > 0 ? static_cast<int>(std::min<int64_t>(overflow, limit)) : overflow;
  buff_unit(unit, 0, growth, true);
}

void CombatEngine::healer_mend(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive()) return;
  heal_unit(unit, amount, source_uid);
  // Poison goes even if the heal restored nothing, as on a unit at full health.
  cleanse_poison(unit);
}

// ================================================== buffs, statuses, attacks

void CombatEngine::buff_unit(CombatUnit* unit, int attack_bonus, int health_bonus, bool raise_max) {
  if (!unit || unit->is_dead) return;
  unit->attack = sat::add(unit->attack, attack_bonus);
  // The maximum never drops below 1, but health has no such floor. A negative bonus can bring it
  // to 0 or less, and no death is resolved here.
  if (raise_max && health_bonus != 0) unit->max_health = std::max(1, sat::add(unit->max_health, health_bonus));
  unit->health = sat::add(unit->health, health_bonus);
  if (recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "stats"}});
}

void CombatEngine::add_status(CombatUnit* unit, const std::string& status_name) {
  if (!unit || unit->is_dead) return;
  // Status and tag share this trimmed lower-case key, so " Invisible " and "invisible" are the
  // same status.
  const std::string key = text::lower(text::trim(status_name));
  if (key.empty()) return;
  unit->set_status(key, true);
  unit->add_tag(key);
  if (!state.started && key == "invisible") unit->add_tag(CombatUnit::INVISIBLE_KEEP);
  if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "status"}, {"status", key}});
  }
}

void CombatEngine::grant_attacks(CombatUnit* unit, int amount) {
  if (!unit || unit->is_dead) return;
  // An amount of 0 or less still grants one attack.
  unit->attacks_left = sat::add(unit->attacks_left, std::max(1, amount));
  if (recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "attacks"}});
}

// ==================================================================== poison

void CombatEngine::apply_poison(CombatUnit* unit, int amount, int duration) {
  if (!unit || !unit->is_alive() || amount <= 0 || duration <= 0) return;
  // Stacks are not merged: 2 for 3 turns and 2 for 1 turn stay two entries, each with its own
  // duration.
  unit->poison_stacks.push_back(PoisonStack{amount, duration});
  unit->add_tag("poisoned");
  if (recording()) {
    emit_unit_event(CombatEvent::Type::POISON_APPLIED, *unit, {{"amount", amount}, {"turns", duration}});
  }
}

void CombatEngine::cleanse_poison(CombatUnit* unit) {
  if (!unit || unit->is_dead || unit->poison_stacks.empty()) return;
  unit->poison_stacks.clear();
  // The tag goes together with the stacks, so it never outlasts the list it stands for.
  unit->remove_tag("poisoned");
  if (recording()) emit_unit_event(CombatEvent::Type::POISON_CLEANSED, *unit);
}

