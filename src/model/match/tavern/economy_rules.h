#pragma once
// The steps of a seat's economy that every keeper of a seat takes the same
// way: the start of a buy phase (income growth, the gold paid, the upgrade
// cost falling by one), a tavern upgrade's income, and what the economy events
// of a buy-phase board step grant. The match model and the bots' seat both
// call these, so a bot's purse follows the rules a player's does.
#include <vector>

#include "core/dict_fwd.h"

class EconomyRules {
 public:
  // Income each tavern tier above the first adds.
  static constexpr int INCOME_PER_TIER = 1;

  // The income growth paid at the start of a buy phase: none for the first.
  static int round_growth(int phases_started, int income_per_round);
  // The upgrade cost once a buy phase starts: one less, never below 0; a
  // closed tier (a negative cost) stays closed.
  static int round_upgrade_cost(int cost);
  // The upgrade cost after a discount effect of the given amount: lowered by
  // a positive amount, never below 0; a closed tier stays closed.
  static int discounted_upgrade_cost(int cost, int amount);

  // What a board step's "income_granted" and "upgrade_discounted" events of
  // one side grant: the income gained and the upgrade cost after them.
  struct Granted {
    int income = 0;
    int upgrade_cost = 0;
  };
  static Granted granted(const std::vector<Dict>& events, int side, int upgrade_cost);
};
