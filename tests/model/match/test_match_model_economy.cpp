// A seat's economy over the rounds on the match model: income, the upgrade
// and its costs and discounts, the per-phase counters, the rules in force.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../services/match/model_seat_access.h"
#include "match_model_support.h"
#include "model/combat/combat_engine.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"

using match_test::catalogs;
using match_test::duel;
using match_test::scripted;

namespace {

// Both seats end their turns: the fight nobody loses, then the next round opens.
void next_round(MatchModel& m) {
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
}

Dict tavern_discount(const std::string& id, int value) {
  return Dict{{"id", id}, {"type", "passive"}, {"trigger", "MODIFIER"}, {"effect", "TAVERN_DISCOUNT"}, {"value", value}};
}

// Round by round with the default rules: income grows by one from the second
// buy phase, and the upgrade cost falls by one while above 0.
TEST(MatchModelEconomy, IncomePerRound) {
  MatchModel m(duel(51), catalogs(), scripted());
  struct Row {
    int round, gold, income, cost;
  };
  const Row rows[] = {{1, 5, 5, 4}, {2, 11, 6, 3}, {3, 18, 7, 2}, {4, 26, 8, 1}, {5, 35, 9, 0}, {6, 45, 10, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.round);
    if (row.round > 1) next_round(m);
    const SeatEconomy& e = m.seat(0).economy;
    EXPECT_EQ(m.state().round, row.round);
    EXPECT_EQ(e.gold, row.gold);
    EXPECT_EQ(e.income, row.income);
    EXPECT_EQ(e.upgrade_cost, row.cost);
    EXPECT_EQ(e.buy_phases_started, row.round);
    EXPECT_EQ(e.income_growth, row.round - 1);
  }
}

TEST(MatchModelEconomy, TheRoundsOpeningResetsThePerPhaseCounters) {
  MatchModel m(duel(52), catalogs(), scripted());
  SeatEconomy& e = MatchModelTestAccess::seat(m, 0).economy;
  e.free_rerolls_used = 2;
  e.blood_price_used = 1;
  e.buy_discount_used = true;
  next_round(m);
  EXPECT_EQ(m.seat(0).economy.free_rerolls_used, 0);
  EXPECT_EQ(m.seat(0).economy.blood_price_used, 0);
  EXPECT_FALSE(m.seat(0).economy.buy_discount_used);
}

// Full list prices after each upgrade, whatever discount the previous cost
// had; the income keeps its sum of start, tiers, bonus and growth.
TEST(MatchModelEconomy, UpgradeCostsPerTier) {
  MatchModel m(duel(53), catalogs(), scripted());
  MatchModelTestAccess::seat(m, 0).economy.gold = 1000;
  const int next_costs[] = {7, 9, 12, 15, 15};
  for (int tier = 2; tier <= 6; ++tier) {
    SCOPED_TRACE(tier);
    int& cost = MatchModelTestAccess::seat(m, 0).economy.upgrade_cost;
    cost = std::max(0, cost - 2);
    ASSERT_TRUE(m.apply(Command::upgrade(0)).ok());
    EXPECT_EQ(m.seat(0).economy.tavern_tier, tier);
    EXPECT_EQ(m.seat(0).economy.upgrade_cost, next_costs[tier - 2]);
    EXPECT_EQ(m.seat(0).economy.income, 5 + tier - 1);
  }
  const int gold = m.seat(0).economy.gold;
  EXPECT_EQ(m.apply(Command::upgrade(0)).error, MatchError::MAX_TIER);
  EXPECT_EQ(m.seat(0).economy.tavern_tier, 6) << "the highest tier stays";
  EXPECT_EQ(m.seat(0).economy.gold, gold) << "nothing is spent at the highest tier";
}

TEST(MatchModelEconomy, UpgradeNeedsTheGold) {
  MatchModel m(duel(54), catalogs(), scripted());
  SeatEconomy& e = MatchModelTestAccess::seat(m, 0).economy;
  e.gold = e.upgrade_cost - 1;
  const int gold = e.gold;
  EXPECT_EQ(m.apply(Command::upgrade(0)).error, MatchError::NOT_ENOUGH_GOLD);
  EXPECT_EQ(m.seat(0).economy.tavern_tier, 1);
  EXPECT_EQ(m.seat(0).economy.gold, gold);
}

TEST(MatchModelEconomy, ADiscountToZeroStaysAtZeroNextRound) {
  MatchModel m(duel(55), catalogs(), scripted());
  MatchModelTestAccess::seat(m, 0).economy.upgrade_cost = 0;
  next_round(m);
  EXPECT_EQ(m.seat(0).economy.upgrade_cost, 0);
}

TEST(MatchModelEconomy, TavernDiscountModifierLowersTheEffectiveCost) {
  MatchModel m(duel(56), catalogs(), scripted());
  SeatState& s = MatchModelTestAccess::seat(m, 0);
  s.hero.skills.push_back(CompiledSkill::compile(tavern_discount("d1", 2)));
  s.economy.upgrade_cost = 5;
  s.economy.gold = 3;
  EXPECT_EQ(m.seat(0).effective_upgrade_cost(), 3);
  ASSERT_TRUE(m.apply(Command::upgrade(0)).ok());
  EXPECT_EQ(m.seat(0).economy.tavern_tier, 2);
  EXPECT_EQ(m.seat(0).economy.gold, 0);
  MatchModelTestAccess::seat(m, 0).hero.skills.push_back(CompiledSkill::compile(tavern_discount("d2", 20)));
  EXPECT_EQ(m.seat(0).effective_upgrade_cost(), 0);
}

TEST(MatchModelEconomy, ANegativeCostBlocksTheUpgrade) {
  MatchSetup setup = duel(57);
  setup.rules = GameRules::from_dict(Dict{{"tavern_upgrade_costs", {0, -1, 7}}});
  MatchModel m(std::move(setup), catalogs(), scripted());
  MatchModelTestAccess::seat(m, 0).economy.gold = 100;
  EXPECT_NE(m.apply(Command::upgrade(0)).error, MatchError::OK);
  EXPECT_EQ(m.seat(0).economy.tavern_tier, 1);
  EXPECT_EQ(m.seat(0).economy.gold, 100);
}

TEST(MatchModelEconomy, IncomeKeepsItsInvariantThroughBonusAndTiers) {
  MatchModel m(duel(58), catalogs(), scripted());
  next_round(m);
  next_round(m);
  SeatEconomy& e = MatchModelTestAccess::seat(m, 0).economy;
  e.gold = 100;
  e.income_bonus += 2;
  e.income += 2;
  ASSERT_TRUE(m.apply(Command::upgrade(0)).ok());
  ASSERT_TRUE(m.apply(Command::upgrade(0)).ok());
  const SeatEconomy& after = m.seat(0).economy;
  EXPECT_EQ(after.income, 5 + (after.tavern_tier - 1) + after.income_bonus + after.income_growth);
  EXPECT_EQ(after.income, 5 + 2 + 2 + 2);
}

// The first round of a rules file's economy: its starting gold and income,
// its first upgrade cost less the round's step.
TEST(MatchModelEconomy, TheFirstRoundFollowsTheRules) {
  MatchSetup setup = duel(59);
  setup.rules = GameRules::from_dict(Dict{{"starting_gold", 3}, {"starting_income", 4}, {"tavern_upgrade_costs", {0, 2}}});
  MatchModel m(std::move(setup), catalogs(), scripted());
  EXPECT_EQ(m.seat(0).economy.gold, 7);
  EXPECT_EQ(m.seat(0).economy.upgrade_cost, 1);
}

}  // namespace

// What a buy-phase effect does to its seat is the seat's ledger: gold granted
// and taken (never below 0, what was really taken counted as spent), income,
// the hero's hit points and maximum, tallies; a summoned unit takes a key and
// a removed one leaves the board. The other seat is untouched.
TEST(MatchModelEconomy, ABoardStepsEffectsAreTheSeatsLedger) {
  MatchModel m(duel(53), catalogs(), scripted());
  SeatState& seat = MatchModelTestAccess::seat(m, 0);
  seat.economy.gold = 4;
  const int hp = seat.hero.hp;
  const int spent = seat.stats.gold_spent;
  const int income = seat.economy.income;
  const int other_gold = m.seat(1).economy.gold;
  MatchModelTestAccess::board_step(m, 0, [](CombatEngine& e, int side) {
    e.grant_gold(side, 3);
    e.spend_gold(side, 20);  // only 7 to take
    e.grant_gold(side, 2);
    e.grant_income(side, 1);
    e.damage_hero(side, 6);
    e.heal_hero(side, 2);
    e.raise_hero_max_hp(side, 4);
    e.add_tally(side, "fallen", 3);
  });
  EXPECT_EQ(m.seat(0).economy.gold, 2);
  EXPECT_EQ(m.seat(0).stats.gold_spent - spent, 7);
  EXPECT_EQ(m.seat(0).economy.income, income + 1);
  EXPECT_EQ(m.seat(0).hero.max_hp_bonus, 4);
  EXPECT_EQ(m.seat(0).hero.hp, hp - 6 + 2 + 4);  // a higher maximum lifts the hit points too
  EXPECT_EQ(m.seat(0).economy.tally.get("fallen"), 3);
  EXPECT_EQ(m.seat(1).economy.gold, other_gold);

  const std::string summoned = catalogs().cards->all_cards().front()->id;
  MatchModelTestAccess::board_step(m, 0, [&summoned](CombatEngine& e, int side) { e.summon(side, summoned, 4); });
  ASSERT_EQ(m.seat(0).board.size(), 1u);
  const CombatUnit kept = m.seat(0).board.front();
  EXPECT_EQ(kept.slot, 4);
  EXPECT_FALSE(kept.instance_key.empty());
  MatchModelTestAccess::board_step(m, 0, [&kept](CombatEngine& e, int side) {
    for (CombatUnit* u : e.state.living_units(side))
      if (u->instance_key == kept.instance_key) e.remove_unit(u, "sold");
  });
  EXPECT_TRUE(m.seat(0).board.empty());
}
