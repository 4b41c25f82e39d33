// What a seat takes from the granted economy of its side's board-step events:
// income raised, the upgrade cost lowered; a board state itself has neither.
#include <gtest/gtest.h>

#include "core/dict.h"
#include "model/match/tavern/economy_rules.h"

namespace {

TEST(EconomyRulesGranted, IncomeAndDiscountsOfTheSeatsSideOnly) {
  struct Case {
    const char* type;
    int side;
    int amount;
    int income;
    int cost;
  };
  const Case cases[] = {
      {"income_granted", 0, 2, 2, 5},      {"upgrade_discounted", 0, 2, 0, 3}, {"upgrade_discounted", 0, 9, 0, 0},
      {"income_granted", 1, 2, 0, 5},      {"upgrade_discounted", 1, 2, 0, 5}, {"gold_granted", 0, 4, 0, 5},
  };
  for (const Case& c : cases) {
    const EconomyRules::Granted g =
        EconomyRules::granted({Dict{{"side", c.side}, {"amount", c.amount}, {"type", c.type}}}, 0, 5);
    EXPECT_EQ(g.income, c.income) << c.type << " side " << c.side;
    EXPECT_EQ(g.upgrade_cost, c.cost) << c.type << " side " << c.side;
  }
}

// The upgrade discount follows the rules' one definition: a closed tier (a
// negative cost) stays closed and a negative amount raises nothing.
TEST(EconomyRulesGranted, ADiscountNeverOpensAClosedTierNorRaisesTheCost) {
  struct Case {
    int cost;
    int amount;
    int after;
  };
  const Case cases[] = {{-1, 2, -1}, {5, -3, 5}, {0, 2, 0}, {4, 1, 3}};
  for (const Case& c : cases) {
    const EconomyRules::Granted g =
        EconomyRules::granted({Dict{{"side", 0}, {"amount", c.amount}, {"type", "upgrade_discounted"}}}, 0, c.cost);
    EXPECT_EQ(g.upgrade_cost, c.after) << "cost " << c.cost << " discount " << c.amount;
  }
}

}  // namespace
