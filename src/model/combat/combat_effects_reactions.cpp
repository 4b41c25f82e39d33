// The moments of the damage, healing and strike flow that hero modifiers and
// drowning change: stealth growth, the drowned unit's reactions to a hit, the
// hero's overheal, and the two guards against lethal hero damage.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

// Gold already made from hero overheal in this state (a counter, not a tally).
constexpr const char* OVERHEAL_GOLD = "overheal_gold";

void announce_modifier(CombatEngine& engine, int side, const Dict& skill) {
  if (!engine.recording()) return;
  engine.emit_event(CombatEvent::Type::PASSIVE_FIRED,
                    {{"side", side}, {"skill_id", dict_str(skill, "id", "")}, {"trigger", "MODIFIER"}});
}

int skill_int(const Dict& skill, const char* key, int fallback) {
  return static_cast<int>(
      std::clamp<int64_t>(dict_int64(skill, key, fallback), -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

bool fired_once(const CombatState& state, int side, const std::string& id) {
  const std::vector<std::string>& fired = state.fired_once[static_cast<size_t>(side)];
  return std::find(fired.begin(), fired.end(), id) != fired.end();
}

// The side's living unit with the most health; the lower slot on a tie.
CombatUnit* healthiest(CombatState& state, int side) {
  CombatUnit* best = nullptr;
  for (CombatUnit* u : state.living_units(side))
    if (!best || u->health > best->health) best = u;
  return best;
}

// A drowned enemy loses attack with every damaging hit, up to what it has.
void decay_attack(CombatEngine& engine, CombatUnit* unit, int owner) {
  if (!engine.state.has_modifier(owner, "DROWN_ATTACK_DECAY") || unit->attack <= 0) return;
  const int step = std::max(1, skill_int(engine.state.modifier_skill(owner, "DROWN_ATTACK_DECAY"), "value", 1));
  const int loss = std::min(unit->attack, step);
  unit->attack -= loss;
  unit->set_status_int(CombatEffects::DROWN_ATTACK_LOSS, unit->status_int(CombatEffects::DROWN_ATTACK_LOSS, 0) + loss);
  if (engine.recording()) engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "stats"}});
}

}  // namespace

void CombatEffects::stealth_growth(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->is_alive() || !engine.state.has_modifier(unit->side, "STEALTH_GROWTH")) return;
  const Dict skill = engine.state.modifier_skill(unit->side, "STEALTH_GROWTH");
  announce_modifier(engine, unit->side, skill);
  engine.buff_unit(unit, skill_int(skill, "value", 0), skill_int(skill, "value2", 0), true);
}

void CombatEffects::drown(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->is_alive() || unit->has_tag(DROWNED)) return;
  engine.add_status(unit, DROWNED);
}

void CombatEffects::on_unit_damaged(CombatEngine& engine, CombatUnit* unit, int amount, int dealt, int source_uid,
                                    const std::string& kind) {
  // The hit may have brought the unit to 0: it is killed only after the damage call returns.
  if (!unit || dealt <= 0 || !engine.state.started || !unit->has_tag(DROWNED)) return;
  const int owner = CombatState::opponent(unit->side);
  decay_attack(engine, unit, owner);
  if (kind == CombatEvent::KIND_SPLASH) return;  // splash never heals nor splashes again
  engine.heal_hero(owner, 1);
  if (!engine.state.has_modifier(owner, "DROWN_SPLASH") || kind == CombatEvent::KIND_POISON ||
      kind == CombatEvent::KIND_RETALIATION || engine.damage_source_side(source_uid) != owner)
    return;
  const int spill = (amount + 1) / 2;
  std::vector<int> neighbours;  // left, then right, taken before any of them is hit
  for (const CombatUnit* u : engine.adjacent_units(unit)) neighbours.push_back(u->uid);
  for (int uid : neighbours) engine.damage_unit_splash(engine.state.get_unit(uid), spill, source_uid);
}

void CombatEffects::on_hero_healed(CombatEngine& engine, int side, int healed, int overflow) {
  if (!CombatState::is_side(side)) return;
  CombatState& state = engine.state;
  if (overflow > 0 && state.has_modifier(side, "OVERHEAL_TO_GOLD")) {
    const int64_t cap = dict_int64(state.modifier_skill(side, "OVERHEAL_TO_GOLD"), "value", 0);
    int64_t gold = overflow;
    if (cap > 0) gold = std::min<int64_t>(overflow, cap - state.counter(side, OVERHEAL_GOLD));
    if (gold > 0) {
      state.add_counter(side, OVERHEAL_GOLD, gold);
      engine.grant_gold(side, static_cast<int>(gold));
    }
  }
  if (healed > 0 && state.started && !state.passives_for(side, "HERO_HEALED").empty())
    HeroPassives::run(engine, side, "HERO_HEALED", Dict{{"amount", healed}});
}

int CombatEffects::redirect_lethal_damage(CombatEngine& engine, int side, int amount) {
  CombatState& state = engine.state;
  if (!CombatState::is_side(side) || !state.has_modifier(side, "LETHAL_REDIRECT")) return amount;
  const Dict skill = state.modifier_skill(side, "LETHAL_REDIRECT");
  const std::string id = dict_str(skill, "id", "");
  if (fired_once(state, side, id)) return amount;
  CombatUnit* victim = healthiest(state, side);
  if (!victim) return amount;  // nobody to stand in: the redirect stays available
  state.fired_once[static_cast<size_t>(side)].push_back(id);
  announce_modifier(engine, side, skill);
  Devouring::sacrifice(engine, victim);
  // Read after the sacrifice, whose death passives may have changed the hero.
  return std::max(0, state.hero_hp[static_cast<size_t>(side)] - 1);
}

int CombatEffects::guard_lethal_damage(CombatEngine& engine, int side, int amount) {
  CombatState& state = engine.state;
  if (!CombatState::is_side(side)) return amount;
  const int hp = state.hero_hp[static_cast<size_t>(side)];
  if (hp <= 0 || amount < hp || state.counter(side, CombatState::LETHAL_GUARD_USED) > 0) return amount;
  if (!state.has_modifier(side, "LETHAL_GUARD")) return amount;
  const Dict skill = state.modifier_skill(side, "LETHAL_GUARD");
  engine.add_tally(side, CombatState::LETHAL_GUARD_USED, 1);
  announce_modifier(engine, side, skill);
  return hp - 1;
}
