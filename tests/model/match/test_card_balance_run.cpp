// The balance duels: counts that add up the way the report reads them, the
// same tally on any number of threads, the Wilson interval and the report rows.
#include <gtest/gtest.h>

#include "match_model_support.h"
#include "model/bots/card_balance_run.h"

using match_test::catalogs;

TEST(CardBalanceRun, CountsHoldTogetherAndTheWinnerIsCounted) {
  const GameRules rules;
  const CardBalanceTally tally = CardBalanceRun::play_match(3, catalogs(), rules);
  ASSERT_FALSE(tally.empty());
  int64_t bought = 0;
  int64_t won = 0;
  for (const auto& [id, c] : tally) {
    // Every buy takes a card the tavern showed; a winner's buy is a buy.
    EXPECT_LE(c.bought, c.offered) << id;
    EXPECT_LE(c.won, c.bought) << id;
    EXPECT_GE(c.offered, 0) << id;
    bought += c.bought;
    won += c.won;
  }
  EXPECT_GT(bought, 4);
  // A duel has a winner, and the winner bought cards on the way.
  EXPECT_GT(won, 0);
  EXPECT_LT(won, bought);
}

TEST(CardBalanceRun, AnyThreadCountGivesTheTallyOfTheSeedsInOrder) {
  const GameRules rules;
  CardBalanceTally one_by_one;
  for (uint64_t seed = 11; seed < 17; ++seed) CardBalanceRun::add(one_by_one, CardBalanceRun::play_match(seed, catalogs(), rules));
  EXPECT_EQ(CardBalanceRun::play(11, 6, 1, catalogs(), rules), one_by_one);
  EXPECT_EQ(CardBalanceRun::play(11, 6, 3, catalogs(), rules), one_by_one);
  // More threads than matches.
  EXPECT_EQ(CardBalanceRun::play(11, 2, 8, catalogs(), rules),
            [&] {
              CardBalanceTally t = CardBalanceRun::play_match(11, catalogs(), rules);
              CardBalanceRun::add(t, CardBalanceRun::play_match(12, catalogs(), rules));
              return t;
            }());
  EXPECT_NE(CardBalanceRun::play(12, 6, 2, catalogs(), rules), one_by_one);
}

TEST(CardBalanceRun, WilsonIntervals) {
  struct Case {
    int64_t k, n;
    double low, high;
  };
  // Known values of the 95 % score interval.
  const Case cases[] = {{0, 0, 0.0, 1.0},       {5, 10, 0.2366, 0.7634}, {0, 10, 0.0, 0.2775},
                        {10, 10, 0.7225, 1.0},  {50, 100, 0.4038, 0.5962}, {456, 1000, 0.4253, 0.4870}};
  for (const Case& c : cases) {
    const auto ci = CardBalanceRun::wilson(c.k, c.n);
    EXPECT_NEAR(ci.low, c.low, 0.0005) << c.k << "/" << c.n;
    EXPECT_NEAR(ci.high, c.high, 0.0005) << c.k << "/" << c.n;
  }
}

TEST(CardBalanceRun, ReportRowsByIdWithRatesAndTheFacts) {
  CardBalanceTally tally;
  tally["card_b"] = {40, 10, 5};
  tally["card_a"] = {8, 2, 0};
  tally["card_never"] = {0, 0, 0};
  CardBalanceRun::Facts facts{"2026-01-01", 500, "2026-09-29a", "abcdef012345"};
  const Dict report = CardBalanceRun::report(tally, facts);
  EXPECT_EQ(report["date"], "2026-01-01");
  EXPECT_EQ(report["matches"], 500);
  EXPECT_EQ(report["balance_label"], "2026-09-29a");
  EXPECT_EQ(report["content_version"], "abcdef012345");
  ASSERT_EQ(report["cards"].size(), 2u);  // a card never offered has no row
  const Dict& a = report["cards"][0];
  const Dict& b = report["cards"][1];
  EXPECT_EQ(a["card_id"], "card_a");
  EXPECT_DOUBLE_EQ(a["pick_rate"].get<double>(), 0.25);
  EXPECT_DOUBLE_EQ(a["win_rate_when_bought"].get<double>(), 0.0);
  EXPECT_EQ(b["card_id"], "card_b");
  EXPECT_EQ(b["bought"], 10);
  EXPECT_EQ(b["offered"], 40);
  EXPECT_EQ(b["won"], 5);
  EXPECT_DOUBLE_EQ(b["win_rate_when_bought"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(b["ci_low"].get<double>(), 0.2366);
  EXPECT_DOUBLE_EQ(b["ci_high"].get<double>(), 0.7634);
}
