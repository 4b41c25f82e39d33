// What the duel bot's record takes from the bot side's events of a board step
// fought on screen: the granted economy and the board op's gold, hit points,
// tally and used skills.
#include <gtest/gtest.h>

#include "ai/model/bot_buy_turn_economy.h"
#include "ai/model/bot_buy_turn_seat.h"

namespace {

TEST(BotBuyEconomy, GrantedIncomeAndDiscountsOfTheSeatSideOnly) {
  struct Case {
    const char* type;
    int side;
    int amount;
    int income;
    int cost;
  };
  const Case cases[] = {
      {"income_granted", 0, 2, 7, 5},      {"upgrade_discounted", 0, 2, 5, 3}, {"upgrade_discounted", 0, 9, 5, 0},
      {"income_granted", 1, 2, 5, 5},      {"upgrade_discounted", 1, 2, 5, 5}, {"gold_granted", 0, 4, 5, 5},
  };
  for (const Case& c : cases) {
    BotBuySeat seat;
    seat.income = 5;
    seat.current_upgrade_cost = 5;
    BotBuyEconomy::apply_granted(seat, {Dict{{"side", c.side}, {"amount", c.amount}, {"type", c.type}}}, 0);
    EXPECT_EQ(seat.income, c.income) << c.type << " side " << c.side;
    EXPECT_EQ(seat.current_upgrade_cost, c.cost) << c.type << " side " << c.side;
    EXPECT_EQ(seat.gold, 0) << "gold is the board's business, not the granted economy";
  }
}

// The upgrade discount follows the rules' one definition: a closed tier (a
// negative cost) stays closed and a negative amount raises nothing.
TEST(BotBuyEconomy, ADiscountNeverOpensAClosedTierNorRaisesTheCost) {
  struct Case {
    int cost;
    int amount;
    int after;
  };
  const Case cases[] = {{-1, 2, -1}, {5, -3, 5}, {0, 2, 0}, {4, 1, 3}};
  for (const Case& c : cases) {
    BotBuySeat seat;
    seat.current_upgrade_cost = c.cost;
    BotBuyEconomy::apply_granted(seat, {Dict{{"side", 0}, {"amount", c.amount}, {"type", "upgrade_discounted"}}}, 0);
    EXPECT_EQ(seat.current_upgrade_cost, c.after) << "cost " << c.cost << " discount " << c.amount;
  }
}

}  // namespace
