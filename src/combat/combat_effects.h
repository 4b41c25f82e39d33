#pragma once
// The ability-effect interpreter with hero skills, passives and auras.
//
// Only the queries that validation and targeting need are here so far; the
// interpreter itself (dispatch, recipients, summons, hero skills, passives,
// auras, the end-of-fight clean-up) joins this class as the fight resolution
// is built, and the engine calls it from its strikes and turns.
#include "combat/combat_state.h"
#include "combat/combat_unit.h"

class CombatEffects {
 public:
  // Unit status marking a side's legion squad.
  static constexpr const char* LEGION = "legion";

  // The side's first living unit, in slot order, whose "legion" status is true.
  static const CombatUnit* legion_of(const CombatState& state, int side);
  static CombatUnit* legion_of(CombatState& state, int side);
};
