// Unit damage (carapaces, piercing, drowning, squads, damage triggers,
// tempering) and the primitives that change a unit without a strike:
// splash and ability damage, healing, buffs, statuses, attacks and poison.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/text.h"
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

bool is_credited_kind(std::string_view kind) {
  for (const char* k : CombatEngine::CREDITED_KINDS)
    if (is_kind(kind, k)) return true;
  return false;
}

bool passive(const CombatUnit* unit, const char* effect) { return CombatEngine::has_passive(unit, effect); }

}  // namespace

// =================================================================== damage

std::string_view CombatEngine::_hurt_marker() {
  if (_hurt_turn != state.turn_number || _hurt_size == 0) {
    static constexpr std::string_view STEM = "combat_only_hurt_t";
    static_assert(STEM.substr(0, 12) == std::string_view(CombatEffects::COMBAT_ONLY_PREFIX), "the marker's prefix");
    char* out = _hurt_key.data();
    std::memcpy(out, STEM.data(), STEM.size());
    const auto written = std::to_chars(out + STEM.size(), out + _hurt_key.size(), state.turn_number);
    _hurt_size = static_cast<size_t>(written.ptr - out);
    _hurt_turn = state.turn_number;
  }
  return {_hurt_key.data(), _hurt_size};
}

int CombatEngine::_drowned_landed(int incoming) { return sat::clamp((int64_t{incoming} * 3 + 1) / 2); }

bool CombatEngine::_pierces(int source_uid, const std::string& kind) const {
  if (!is_kind(kind, CombatEvent::KIND_ATTACK) && !is_kind(kind, CombatEvent::KIND_CLEAVE) &&
      !is_kind(kind, CombatEvent::KIND_OVERFLOW))
    return false;
  const CombatUnit* source = state.get_unit(source_uid);
  return source && source->has_tag("pierce");
}

int CombatEngine::damage_unit(CombatUnit* unit, int amount, int source_uid, const std::string& kind) {
  if (!unit || unit->is_dead || amount <= 0) return 0;

  if (unit->has_carapace_up() && !_pierces(source_uid, kind)) {
    unit->break_carapace();
    if (recording()) {
      emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit,
                      {{"reason", "carapace_broken"}, {"amount", amount}, {"kind", kind}, {"source_uid", source_uid}});
    }
    resolve_trigger(unit, "ON_CARAPACE_BROKEN");
    CombatEffects::react_to_ally(*this, unit, "ON_ALLY_CARAPACE_BROKEN");
    return 0;
  }

  if (state.started && unit->has_tag("drowned")) amount = _drowned_landed(amount);
  const int before = std::max(0, unit->health);
  const int dealt = std::min(amount, before);
  unit->health = std::max(0, sat::sub(unit->health, amount));
  if (recording()) {
    emit_unit_event(CombatEvent::Type::DAMAGE, *unit,
                    {{"amount", amount}, {"dealt", dealt}, {"kind", kind}, {"source_uid", source_uid}});
  }

  if (dealt > 0 && unit->health > 0 && unit->stack_count >= 2) {
    const int alive = CombatUnit::creatures_alive(unit->health, unit->max_health, unit->stack_count);
    _lose_creatures(unit, unit->stack_count - alive, source_uid, kind);
  }

  resolve_trigger(unit, "ON_TAKE_DAMAGE");

  if (dealt > 0 && is_credited_kind(kind) && unit->is_alive() && _tempers(unit, source_uid)) temper(unit, source_uid);

  if (dealt > 0 && state.started && unit->is_alive()) {
    const std::string_view hurt = _hurt_marker();
    // has_status for a key already in normal form: the exact tag or a true status.
    const StatusValue* marked = unit->status(hurt);
    bool hurt_before = marked && marked->truthy();
    for (const std::string_view tag : unit->tags()) hurt_before = hurt_before || tag == hurt;
    if (!hurt_before) {
      unit->set_status(hurt, true);
      resolve_trigger(unit, "ON_SURVIVE_DAMAGE");
      if (unit->is_alive()) CombatEffects::react_to_ally(*this, unit, "ON_ALLY_DAMAGED");
    }
  }

  CombatEffects::on_unit_damaged(*this, unit, amount, dealt, source_uid, kind);
  _poison_any_hit(unit, dealt, source_uid, kind);
  return dealt;
}

void CombatEngine::_poison_any_hit(CombatUnit* unit, int dealt, int source_uid, const std::string& kind) {
  if (dealt <= 0 || !unit->is_alive()) return;
  if (!is_kind(kind, CombatEvent::KIND_ATTACK) && !is_kind(kind, CombatEvent::KIND_CLEAVE) &&
      !is_kind(kind, CombatEvent::KIND_RETALIATION))
    return;
  const CombatUnit* source = state.get_unit(source_uid);
  if (!source || source == unit || !passive(source, "POISON_ANY_HIT")) return;
  apply_poison(unit, std::max(0, source->attack), CombatRules::POISON_DURATION);
}

void CombatEngine::_lose_creatures(CombatUnit* unit, int lost, int source_uid, const std::string& kind) {
  if (!unit || lost <= 0) return;
  const int count = std::max(1, unit->stack_count);
  const int left = std::max(0, count - lost);
  std::vector<std::vector<std::string>> members = unit->squad_members();
  unit->attack = static_cast<int>(static_cast<int64_t>(unit->attack) * left / count);
  unit->max_health = std::max(left, static_cast<int>(static_cast<int64_t>(unit->max_health) * left / count));
  unit->health = std::min(unit->health, unit->max_health);
  unit->stack_count = left;
  unit->set_squad_members(members);

  if (recording()) {
    emit_unit_event(CombatEvent::Type::CREATURES_LOST, *unit,
                    {{"side", unit->side},
                     {"count", lost},
                     {"killer_uid", source_uid},
                     {"xp_bounty", static_cast<int64_t>(unit->xp_bounty) * lost},
                     {"card_id", unit->card_id}});
  }

  CombatUnit* killer = nullptr;
  if (is_credited_kind(kind) && source_uid != unit->uid) killer = state.get_unit(source_uid);
  const int credited = source_uid == unit->uid ? unit->side : damage_source_side(source_uid);
  if (CombatState::is_side(credited) && credited != unit->side) add_rage(credited);
  if (state.started) add_tally(unit->side, "fallen", lost);
  _fire_creature_deaths(unit, killer, lost);
}

void CombatEngine::add_creatures(CombatUnit* unit, int count) {
  if (!unit || unit->is_dead) return;
  // The squad's size (and the member list sized by it) stays bounded.
  count = std::min(count, CombatUnit::MAX_STACK_COUNT - unit->stack_count);
  if (count <= 0) return;
  const int base_attack = unit->card_data ? unit->card_data->base_attack : unit->base_attack;
  const int base_health = unit->card_data ? unit->card_data->base_health : unit->base_health;
  std::vector<std::vector<std::string>> members = unit->squad_members();
  unit->stack_count += count;
  members.resize(members.size() + static_cast<size_t>(count));
  unit->set_squad_members(members);
  unit->attack = sat::add(unit->attack, sat::mul(base_attack, count));
  const int per = sat::mul(std::max(1, base_health), count);
  unit->max_health = sat::add(unit->max_health, per);
  unit->health = sat::add(unit->health, per);
  if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "creatures_added"}, {"count", count}});
  }
}

void CombatEngine::_fire_creature_deaths(CombatUnit* unit, CombatUnit* killer, int count, bool suppress_own) {
  for (int i = 0; i < count; ++i) {
    if (!suppress_own) resolve_trigger(unit, "ON_DEATH_CREATURE");
    const int saved_dying = dying_uid;
    dying_uid = unit->uid;
    resolve_global_trigger("ON_ANY_DEATH_CREATURE", unit->uid);
    dying_uid = saved_dying;
    if (killer) {
      const int saved_victim = kill_victim_uid;
      kill_victim_uid = unit->uid;
      resolve_trigger(killer, "ON_KILL_CREATURE");
      kill_victim_uid = saved_victim;
    }
  }
}

int CombatEngine::damage_source_side(int source_uid) const {
  if (const CombatUnit* source = state.get_unit(source_uid)) return source->side;
  return skill_side;
}

void CombatEngine::temper(CombatUnit* unit, int source_uid) {
  const int saved = hit_source_uid;
  hit_source_uid = source_uid;
  resolve_trigger(unit, "ON_FRIENDLY_HIT");
  if (unit->is_alive()) CombatEffects::react_to_ally(*this, unit, "ON_ALLY_FRIENDLY_HIT");
  hit_source_uid = saved;
}

bool CombatEngine::_tempers(const CombatUnit* unit, int source_uid) const {
  const int source_side = damage_source_side(source_uid);
  if (source_side == unit->side) return true;
  if (source_side != CombatState::opponent(unit->side) || !CombatState::is_side(source_side)) return false;
  return side_has_rule(unit->side, "TEMPER_FROM_ENEMIES") || passive(unit, "TEMPER_SELF_FROM_ENEMIES");
}

// ===================================================== splash and ability

void CombatEngine::damage_unit_splash(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive()) return;
  damage_unit(unit, amount, source_uid, CombatEvent::KIND_SPLASH);
  if (unit->health > 0 || unit->is_dead) return;
  if (_strike_depth > 0) {
    if (std::find(_pending_deaths.begin(), _pending_deaths.end(), unit->uid) == _pending_deaths.end())
      _pending_deaths.push_back(unit->uid);
    return;
  }
  kill_unit(unit, source_uid, false);
}

void CombatEngine::damage_unit_and_resolve(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive()) return;
  damage_unit(unit, amount, source_uid, CombatEvent::KIND_ABILITY);
  if (unit->health <= 0) kill_unit(unit, source_uid, false);
}

// =================================================================== healing

int CombatEngine::heal_unit(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive() || amount <= 0) return 0;
  const int cap = std::max(unit->max_health, 1);
  const int restored = std::max(0, std::min(amount, cap - unit->health));
  if (restored > 0) {
    unit->health += restored;
    if (recording()) {
      emit_unit_event(CombatEvent::Type::HEAL, *unit, {{"amount", restored}, {"source_uid", source_uid}});
    }
    _heal_temper(unit);
  }
  _overheal_growth(unit, amount - restored);
  return restored;
}

void CombatEngine::_heal_temper(CombatUnit* unit) {
  if (!state.started || !state.has_modifier(unit->side, "HEAL_TEMPER")) return;
  if (unit->has_status(HEAL_TEMPER_MARKER)) return;
  unit->set_status(HEAL_TEMPER_MARKER, true);
  const Dict skill = state.modifier_skill(unit->side, "HEAL_TEMPER");
  buff_unit(unit, std::max<int>(1, static_cast<int>(dict_int64(skill, "value", 1))), 0, true);
}

void CombatEngine::_overheal_growth(CombatUnit* unit, int overflow) {
  if (!state.started || overflow <= 0 || !state.has_modifier(unit->side, "OVERHEAL_MAX_HP")) return;
  const int64_t limit = dict_int64(state.modifier_skill(unit->side, "OVERHEAL_MAX_HP"), "value", 0);
  const int growth = limit > 0 ? static_cast<int>(std::min<int64_t>(overflow, limit)) : overflow;
  buff_unit(unit, 0, growth, true);
}

void CombatEngine::healer_mend(CombatUnit* unit, int amount, int source_uid) {
  if (!unit || !unit->is_alive()) return;
  heal_unit(unit, amount, source_uid);
  cleanse_poison(unit);
}

// ================================================== buffs, statuses, attacks

void CombatEngine::buff_unit(CombatUnit* unit, int attack_bonus, int health_bonus, bool raise_max) {
  if (!unit || unit->is_dead) return;
  unit->attack = sat::add(unit->attack, attack_bonus);
  if (raise_max && health_bonus != 0) unit->max_health = std::max(1, sat::add(unit->max_health, health_bonus));
  unit->health = sat::add(unit->health, health_bonus);
  if (recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "stats"}});
}

void CombatEngine::add_status(CombatUnit* unit, const std::string& status_name) {
  if (!unit || unit->is_dead) return;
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
  unit->attacks_left = sat::add(unit->attacks_left, std::max(1, amount));
  if (recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "attacks"}});
}

// ==================================================================== poison

void CombatEngine::apply_poison(CombatUnit* unit, int amount, int duration) {
  if (!unit || !unit->is_alive() || amount <= 0 || duration <= 0) return;
  unit->poison_stacks.push_back(PoisonStack{amount, duration});
  unit->add_tag("poisoned");
  if (recording()) {
    emit_unit_event(CombatEvent::Type::POISON_APPLIED, *unit, {{"amount", amount}, {"turns", duration}});
  }
}

void CombatEngine::cleanse_poison(CombatUnit* unit) {
  if (!unit || unit->is_dead || unit->poison_stacks.empty()) return;
  unit->poison_stacks.clear();
  unit->remove_tag("poisoned");
  if (recording()) emit_unit_event(CombatEvent::Type::POISON_CLEANSED, *unit);
}

void CombatEngine::_tick_side_poison(int side) {
  // Most turns nobody anywhere is poisoned.
  if (!state.any_stored([](const CombatUnit& u) { return !u.poison_stacks.empty(); })) return;
  std::vector<int> poisoned;
  state.for_each_living(side, [&](const CombatUnit& u) {
    if (!u.poison_stacks.empty()) poisoned.push_back(u.uid);
  });
  for (int uid : poisoned) {
    CombatUnit* u = state.get_unit(uid);
    if (u && u->is_alive() && !u->poison_stacks.empty()) _tick_poison(u);
  }
}

void CombatEngine::_tick_poison(CombatUnit* unit) {
  int total = 0;
  std::vector<PoisonStack> kept;
  for (const PoisonStack& stack : unit->poison_stacks) {
    if (stack.amount <= 0 || stack.turns_left <= 0) continue;
    total += stack.amount;
    const int turns = stack.turns_left - 1;
    if (turns > 0) kept.push_back(PoisonStack{std::max(1, stack.amount - 1), turns});
  }
  unit->poison_stacks = std::move(kept);
  if (unit->poison_stacks.empty()) unit->remove_tag("poisoned");

  if (total > 0) {
    const std::vector<int> healers = CombatEffects::poison_healer_sides(*this);
    if (recording()) {
      emit_unit_event(CombatEvent::Type::POISON_TICK, *unit, {{"amount", total}, {"converted", !healers.empty()}});
    }
    if (healers.empty()) {
      damage_unit(unit, total, -1, CombatEvent::KIND_POISON);
      _resolve_side_trigger(CombatState::opponent(unit->side), "ON_ENEMY_POISON_DAMAGE");
    }
    for (int side : healers) heal_hero(side, total);
  } else if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "poison"}});
  }
  if (unit->health <= 0) kill_unit(unit, -1, false);
}
