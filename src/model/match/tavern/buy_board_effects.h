#pragma once
// The effect-side helpers that the buy-board operations call: the stat pair
// of an ability payload, narrowing a unit list by a filter rule, the fed
// return of a consumed unit and one random mutation; each forwards to
// CombatEffects.
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"

class CombatEngine;
class CombatUnit;

class BuyBoardEffects {
 public:
  // "A/H" (plus signs and blanks ignored, a leading minus allowed) gives
  // (A, H); anything else gives (value, value).
  static std::pair<int, int> stat_pair(const std::string& payload, int value);
  // The units that match the rule with source as reference, in their order.
  static std::vector<CombatUnit*> filter_units(const std::vector<CombatUnit*>& units, const CombatUnit* source,
                                               const std::string& rule);

  // The ticket of a unit about to be consumed (an empty object: it does not
  // come back) and its redemption after the consumption.
  static Dict fed_ticket(CombatEngine& engine, const CombatUnit* unit);
  static void fed_return(CombatEngine& engine, const Dict& ticket);
  // One random mutation of the unit, drawn from the state's generator.
  static void apply_random_mutation(CombatEngine& engine, CombatUnit* unit);
};
