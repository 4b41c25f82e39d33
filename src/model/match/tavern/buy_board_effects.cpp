/*
 * Hands each call on unchanged to CombatEffects, so that the buy board and combat share one rule
 * for stat pairs, filters, fed units and mutations; a change made here instead of there would let
 * the two drift apart.
 */
#include "model/match/tavern/buy_board_effects.h"

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_unit.h"

std::pair<int, int> BuyBoardEffects::stat_pair(const std::string& payload, int value) {
  return CombatEffects::stat_pair(payload, value);
}

std::vector<CombatUnit*> BuyBoardEffects::filter_units(const std::vector<CombatUnit*>& units, const CombatUnit* source,
                                                       const std::string& rule) {
  return CombatEffects::filter_units(units, source, rule);
}

// Has to be called while the unit is still there, because fed_return gets nothing but the ticket.
Dict BuyBoardEffects::fed_ticket(CombatEngine& engine, const CombatUnit* unit) {
  return CombatEffects::fed_ticket(engine, unit);
}

void BuyBoardEffects::fed_return(CombatEngine& engine, const Dict& ticket) { CombatEffects::fed_return(engine, ticket); }

void BuyBoardEffects::apply_random_mutation(CombatEngine& engine, CombatUnit* unit) {
  CombatEffects::apply_random_mutation(engine, unit);
}
