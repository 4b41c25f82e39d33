// Gold promised in one state and paid in a later one (the side's tallies
// "debt", "pending_gold", "comeback", "interest", settled when a buy phase
// starts), and the elemental ascension of a minor elemental unit.
#include <algorithm>
#include <cstdint>
#include <string>

#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/data/elemental_fusion.h"

namespace {

int clamp_stat(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

}  // namespace

void CombatEffects::settle_debt(CombatEngine& engine, int side) {
  const int owed = engine.spend_tally(side, "debt");
  if (owed > 0) engine.spend_gold(side, owed);
}

void CombatEffects::settle_pending_gold(CombatEngine& engine, int side) {
  const int due = engine.spend_tally(side, "pending_gold");
  if (due > 0) engine.grant_gold(side, due);
}

void CombatEffects::settle_comeback(CombatEngine& engine, int side) {
  const int due = engine.spend_tally(side, "comeback");
  if (due > 0) engine.grant_gold(side, due);
}

void CombatEffects::settle_interest(CombatEngine& engine, int side) {
  const int due = engine.spend_tally(side, "interest");
  if (due > 0) engine.grant_gold(side, due);
}

void CombatEffects::upgrade_elemental(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->card_data) return;
  const std::string normal = ElementalFusion::normal_form_id(unit->card_id);
  if (normal.empty() || normal == unit->card_id) return;
  const CardPtr fresh = engine.state.catalog ? engine.state.catalog->get_card(normal) : nullptr;
  if (!fresh) return;
  const CardPtr old = unit->card_data;
  // A squad grows by the difference once per creature.
  const int64_t n = std::max(1, unit->stack_count);
  unit->attack = std::max(0, clamp_stat(unit->attack + int64_t{fresh->base_attack - old->base_attack} * n));
  unit->max_health = std::max(clamp_stat(n), clamp_stat(unit->max_health + int64_t{fresh->max_health - old->max_health} * n));
  unit->health = std::clamp(clamp_stat(unit->health + int64_t{fresh->base_health - old->base_health} * n), 1,
                            unit->max_health);
  unit->base_attack = fresh->base_attack;
  unit->base_health = fresh->base_health;
  unit->card_id = normal;
  unit->card_data = fresh;
  engine.state.note_capabilities(*unit);
  unit->xp_bounty = fresh->xp_bounty;
  for (const std::string& tag : CombatUnit::card_tags(fresh.get())) unit->add_tag(tag);
  if (engine.recording())
    engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "elemental_ascension"}});
}
