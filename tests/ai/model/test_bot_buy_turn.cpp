/*
 * Checks the seat a bot buys with, away from any screen: how events change its economy, how its
 * general row takes copies from the shared pool and gives them back, and what a whole off-screen
 * turn leaves behind. The economy tests feed hand-written events to a bare seat, while the fixture
 * tests use seats with a fixed seed that draw from the fixture's pool. Expected values are worked
 * out from the pool counts, the events or the finished board.
 */
#include <gtest/gtest.h>

#include "../bot_buy_cards.h"
#include "ai/model/bot_buy_turn_economy.h"
#include "ai/model/bot_buy_turn_seat.h"
#include "ai/model/offscreen_buy_model.h"
#include "combat/combat_catalog.h"
#include "data/content.h"
#include "match/rules/game_rules.h"

namespace {

class BotBuyTurnTest : public bot_test::EconomyCardsTest {
 protected:
  BotBuyTurnTest() : EconomyCardsTest("model") {}

  // The seat is returned by value but points at the fixture's pool, so a test can refill the pool
  // afterwards and read each draw from its counts.
  BotBuySeat make_seat(const std::string& difficulty = "normal") {
    BotBuySeat s;
    s.rng.set_seed(11);
    s.initialize("", "humans", difficulty);
    s.env.shared_pool = &pool;
    s.participant_id = "ai_1";
    s.is_combat_focus = false;
    return s;
  }
};

TEST(BotBuyEconomy, GrantedIncomeAndDiscountsOfTheSeatSideOnly) {
  struct Case {
    const char* type;
    int side;
    int amount;
    int income;
    int cost;
  };
  // The seat is on side 0 and starts at 5 and 5. A grant of 2 makes the income 7, a discount of 2
  // makes the cost 3, and a discount of 9 stops at 0 instead of -4. Events of side 1 and granted
  // gold change neither value.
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
// negative cost) stays closed and a negative amount raises nothing. The bot's
// own arithmetic once opened a closed tier at 0 gold.
TEST(BotBuyEconomy, ADiscountNeverOpensAClosedTierNorRaisesTheCost) {
  struct Case {
    int cost;
    int amount;
    int after;
  };
  // Only the last row moves, from 4 to 3. A cost of 0 must stay at 0, because a negative one would
  // mean a closed tier.
  const Case cases[] = {{-1, 2, -1}, {5, -3, 5}, {0, 2, 0}, {4, 1, 3}};
  for (const Case& c : cases) {
    BotBuySeat seat;
    seat.current_upgrade_cost = c.cost;
    BotBuyEconomy::apply_granted(seat, {Dict{{"side", 0}, {"amount", c.amount}, {"type", "upgrade_discounted"}}}, 0);
    EXPECT_EQ(seat.current_upgrade_cost, c.after) << "cost " << c.cost << " discount " << c.amount;
  }
  BotBuySeat closed;
  // The -1 stands at index 2, the price of leaving tier 2. The table has to be set before
  // initialize, which takes the prices over.
  closed.rules.tavern_upgrade_costs = {0, 5, -1, 9, 12, 15};
  closed.initialize("", "humans", "normal");
  closed.tavern_tier = 2;
  // The tier was set by hand, so the cost still has to be brought in line with it.
  closed.sync_upgrade_cost();
  ASSERT_FALSE(closed.may_upgrade());
  BotBuyEconomy::apply_granted(closed, {Dict{{"side", 0}, {"amount", 3}, {"type", "upgrade_discounted"}}}, 0);
  EXPECT_FALSE(closed.may_upgrade()) << "a discount does not open a tier the rules closed";
}

// A short cost table keeps the default price of the tiers it leaves out, as
// the rules file reads it; the bot's own copy threw the whole table away.
TEST(BotBuyEconomy, AShortCostTableKeepsItsPricesAsTheRulesReadIt) {
  BotBuySeat seat;
  seat.rules.tavern_upgrade_costs = {0, 4, 6};
  seat.initialize("", "humans", "normal");
  // Parsing the same short table through GameRules ties the seat to the rules, and the literal
  // below pins the result: 0, 4, 6 are kept and 9, 12, 15 fill the rest.
  const GameRules rules = GameRules::from_dict(Dict{{"tavern_upgrade_costs", Dict::array({0, 4, 6})}});
  EXPECT_EQ(seat.tavern_upgrade_costs, rules.tavern_upgrade_costs());
  EXPECT_EQ(seat.tavern_upgrade_costs, (std::vector<int>{0, 4, 6, 9, 12, 15}));
  EXPECT_EQ(seat.current_upgrade_cost, 4);
}

TEST(BotBuyEconomy, BoardOpEventsMoveGoldHitPointsTallyAndSkills) {
  BotBuySeat seat;
  seat.gold = 3;
  int enemy_health = 30;
  // The seat is side 1 here. The damage row agrees with itself, as 30 - 5 is the 25 in its hp, and
  // that value must reach both the caller's enemy_health and the seat's own hero_hp.
  BotBuyEconomy::apply_board_op(seat,
                                {Dict{{"side", 1}, {"amount", 4}, {"type", "gold_granted"}},
                                 Dict{{"side", 1}, {"amount", 9}, {"type", "gold_spent"}},
                                 Dict{{"side", 1}, {"amount", 5}, {"hp", 25}, {"source_uid", -1}, {"type", "hero_damaged"}},
                                 Dict{{"side", 1}, {"key", "blood"}, {"amount", 5}, {"total", 5}, {"type", "tally_changed"}},
                                 Dict{{"side", 1}, {"skill_id", "s1"}, {"hero_id", ""}, {"type", "skill_used"}},
                                 Dict{{"side", 0}, {"amount", 50}, {"type", "gold_granted"}}},
                                1, enemy_health);
  EXPECT_EQ(seat.gold, 0);  // 3 + 4 - 9, not below 0; the other side's gold is ignored
  EXPECT_EQ(enemy_health, 25);
  EXPECT_EQ(seat.hero_hp, 25);
  EXPECT_EQ(dict_int(seat.tally, "blood", 0), 5);
  EXPECT_EQ(seat.used_skills, std::vector<std::string>{"s1"});
}

TEST_F(BotBuyTurnTest, GeneralDrawsWalkOnlyCardsWithCopiesAndAllowedTier) {
  BotBuySeat seat = make_seat();
  // A draw that ignored the copies would offer the first card, and one that ignored the tier would
  // offer the second; both must be passed over.
  pool = {{"card_t_neutral", 0}, {"card_t_neutral_high", 4}};
  EXPECT_FALSE(seat.draw_general_card()) << "tier 1 allows only the tier-1 card, which has no copies";
  EXPECT_TRUE(seat.general_offers.empty());

  pool["card_t_neutral"] = 2;
  ASSERT_TRUE(seat.draw_general_card());
  EXPECT_EQ(seat.general_offers, std::vector<std::string>{"card_t_neutral"});
  // The draw takes its copy out of the pool at once, and releasing the offers below puts it back,
  // from 1 to 2.
  EXPECT_EQ(pool["card_t_neutral"], 1);
  EXPECT_EQ(pool["card_t_neutral_high"], 4);

  seat.release_general_offers();
  EXPECT_EQ(pool["card_t_neutral"], 2);
  EXPECT_TRUE(seat.general_offers.empty());
}

TEST_F(BotBuyTurnTest, FrozenGeneralRowSurvivesOneRollOnly) {
  BotBuySeat seat = make_seat();
  pool = {{"card_t_neutral", 5}};
  auto draw = [&seat] { return seat.draw_general_card(); };
  seat.roll_rows(false, draw);
  ASSERT_EQ(seat.general_offers.size(), 3u);
  // The first roll took 3 of 5 copies. A frozen row is kept by the next roll, which leaves 2 in
  // the pool and clears the flag, so the freeze has to be set again for another round.
  seat.shop_frozen = true;
  seat.roll_rows(false, draw);
  EXPECT_FALSE(seat.shop_frozen);
  EXPECT_EQ(pool["card_t_neutral"], 2) << "the kept row was not released";
  // Removing the offer by hand does not return its copy, as if it had been bought. The next roll
  // gives back 2, making 4, and draws 3, leaving 1.
  seat.general_offers.pop_back();
  seat.roll_rows(false, draw);
  EXPECT_EQ(seat.general_offers.size(), 3u);
  EXPECT_EQ(pool["card_t_neutral"], 1) << "two offers went back, three were drawn";
}

// A discount granted by a bought unit's entry lowers the off-screen seat's
// upgrade cost, as the combat driver's events do on screen.
TEST_F(BotBuyTurnTest, OffScreenPurchaseDiscountsReachTheSeat) {
  BotBuySeat seat = make_seat();
  const int cost_before = seat.current_upgrade_cost;
  seat.gold = 9;  // three cards and nothing left for an upgrade
  BotBuyModel::play(seat, catalog);

  int discounted = 0;
  for (const BoardRow& row : seat.unit_board)
    if (dict_str(row, "card_id", "") == "card_t_discount") discounted += dict_int(row, "stack_count", 1);
  ASSERT_GT(discounted, 0) << "the fixture expects the bot to buy the discount card; board: "
                           << Dict(seat.unit_board).dump() << " racial " << Dict(seat.racial_offers).dump() << " gold " << seat.gold;
  // An upgrade would replace the cost with that of the next tier, so the comparison below holds
  // only while the seat is still at tier 1.
  ASSERT_EQ(seat.tavern_tier, 1);
  // Each copy takes off 2, and a merged stack counts by its stack_count; the result stops at 0.
  EXPECT_EQ(seat.current_upgrade_cost, std::max(0, cost_before - 2 * discounted));
}

TEST_F(BotBuyTurnTest, OffScreenTurnWritesFullRowsAndCount) {
  BotBuySeat seat = make_seat();
  seat.gold = 9;
  BotBuyModel::play(seat, catalog);
  ASSERT_FALSE(seat.unit_board.empty());
  EXPECT_EQ(seat._board_unit_count, static_cast<int>(seat.unit_board.size()));
  std::vector<int> slots;
  for (const BoardRow& row : seat.unit_board) {
    // The check is for the key and not its value, so an empty status list passes but a row that
    // leaves it out does not.
    for (const char* key : {"card_id", "attack", "health", "statuses", "stack_count", "tags", "poison_stacks", "slot",
                            "faction_key"})
      EXPECT_TRUE(row.contains(key)) << key;
    slots.push_back(dict_int(row, "slot", -1));
  }
  // A row without a slot would read as -1. Rows must come in slot order, whatever order the cards
  // were bought in.
  EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  EXPECT_GE(seat.gold, 0);
  EXPECT_GE(seat.hero_hp, 1);
}

}  // namespace
