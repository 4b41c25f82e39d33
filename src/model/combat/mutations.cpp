// Effect family: mutations, the permanent one-step upgrades of a unit that
// mutation drafts, unit effects, hero skills and grafting hand out.
#include "model/combat/mutations.h"

#include "model/combat/combat_effects_mutations.h"

#include <algorithm>
#include <limits>

#include "core/text.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

constexpr int HP_GAIN = 4;
constexpr int ATK_GAIN = 3;

int plus(int stat, int gain) {
  return static_cast<int>(std::min<int64_t>(int64_t{stat} + gain, std::numeric_limits<int>::max()));
}

bool always_eligible(std::string_view id) { return id == "hp" || id == "atk"; }

}  // namespace

void Mutations::apply(CombatEngine& engine, CombatUnit* unit, const std::string& mutation_id) {
  // A unit at 0 health that is not yet marked dead is still mutated.
  if (!unit || unit->is_dead) return;
  const std::string key = text::lower(text::trim(mutation_id));
  if (key.empty()) return;
  if (key == "hp") {
    unit->health = plus(unit->health, HP_GAIN);
    unit->max_health = plus(unit->max_health, HP_GAIN);
    unit->base_health = plus(unit->base_health, HP_GAIN);
  } else if (key == "atk") {
    unit->attack = plus(unit->attack, ATK_GAIN);
    unit->base_attack = plus(unit->base_attack, ATK_GAIN);
  } else {
    // An id outside the table is still given as a keyword.
    unit->add_tag(key);
  }
  const std::string counter = STATUS_PREFIX + key;
  unit->set_status_int(counter, unit->status_int(counter, 0) + 1);
  if (engine.recording()) engine.emit_unit_event(CombatEvent::Type::MUTATED, *unit, {{"mutation_id", key}});
  CombatEffects::react_to_ally(engine, unit, "ON_ALLY_MUTATED");
}

std::vector<std::string> Mutations::pool_for(const CombatUnit* unit) {
  std::vector<std::string> pool;
  for (const char* id : POOL)
    if (!unit || always_eligible(id) || !unit->has_tag(id)) pool.emplace_back(id);
  return pool;
}

void Mutations::apply_random(CombatEngine& engine, CombatUnit* unit) {
  if (!unit) return;
  const std::vector<std::string> pool = pool_for(unit);
  // Drawn for a dead unit too, so the sequence of draws does not depend on it.
  const int64_t i = engine.state.rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1);
  apply(engine, unit, pool[static_cast<size_t>(i)]);
}

namespace effect_handlers {

void mutate_self(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  engine.emit_fx(effect.record, source.uid, source.uid);
  if (effect.target.empty() || effect.target == "SELF") {
    Mutations::apply_random(engine, &source);
    return;
  }
  for (CombatUnit* u : CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule))
    Mutations::apply_random(engine, u);
}

void mutate_allies(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  engine.emit_fx(effect.record, source.uid, source.uid);
  std::vector<CombatUnit*> others = CombatEffects::living_allies(engine.state, source, false);
  // Every pick is drawn before the first mutation changes the board.
  if (effect.value > 0) others = CombatEffects::pick_up_to(engine.state, std::move(others), effect.value);
  for (CombatUnit* u : others) Mutations::apply_random(engine, u);
}

}  // namespace effect_handlers
