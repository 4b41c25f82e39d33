// Gold promised in one state and paid in a later one (the side's tallies
// "debt", "pending_gold", "comeback", "interest", settled when a buy phase
// starts).
#include <string>

#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"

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
