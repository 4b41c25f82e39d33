/*
 * Computes a seat's income and upgrade cost as pure functions that store nothing, so the caller
 * must keep each returned figure.
 */
#include "model/match/tavern/economy_rules.h"

#include <algorithm>

#include "model/combat/combat_event.h"

int EconomyRules::round_growth(int phases_started, int income_per_round) {
  return phases_started > 0 ? income_per_round : 0;
}

int EconomyRules::round_upgrade_cost(int cost) { return cost > 0 ? cost - 1 : cost; }

int EconomyRules::discounted_upgrade_cost(int cost, int amount) {
  // Leaving early keeps a closed tier's negative cost from being raised to 0 by the clamp below.
  if (amount <= 0 || cost <= 0) return cost;
  return std::max(0, cost - amount);
}

EconomyRules::Granted EconomyRules::granted(const std::vector<Dict>& events, int side, int upgrade_cost) {
  Granted g;
  g.upgrade_cost = upgrade_cost;
  for (const Dict& e : events) {
    if (!e.is_object() || dict_int(e, "side", -1) != side) continue;
    const std::string type = dict_str(e, "type", "");
    const int amount = dict_int(e, "amount", 0);
    if (type == CombatEvent::INCOME_GRANTED) {
      g.income += amount;
    } else if (type == CombatEvent::UPGRADE_DISCOUNTED) {
      // Discounts compound in event order: from 5, amounts 2 and 4 give 3, then 0.
      g.upgrade_cost = discounted_upgrade_cost(g.upgrade_cost, amount);
    }
  }
  return g;
}
