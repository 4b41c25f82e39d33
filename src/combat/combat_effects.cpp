/*
 * Finds a side's legion unit by scanning its living units and returning the first with a true
 * status, or null.
 */
#include "combat/combat_effects.h"

const CombatUnit* CombatEffects::legion_of(const CombatState& state, int side) {
  for (const CombatUnit* unit : state.living_units(side)) {
    const StatusValue* v = unit->status(LEGION);
    if (v && v->truthy()) return unit;
  }
  return nullptr;
}

CombatUnit* CombatEffects::legion_of(CombatState& state, int side) {
  return const_cast<CombatUnit*>(legion_of(static_cast<const CombatState&>(state), side));
}
