// The strategy statistics measured from bot duels: which strategy a seat
// played, the tiers by rank, the same table on any number of threads, and
// the statistics object the card hints read.
#include <gtest/gtest.h>

#include "match_model_support.h"
#include "model/bots/bot_tuning.h"
#include "model/bots/strategy_stats_run.h"

using match_test::catalogs;

namespace {

std::vector<Dict> two_builds() {
  return {Dict{{"id", "walls"}, {"faction", "humans"}, {"core", {"a", "b"}}, {"support", {"c"}}},
          Dict{{"id", "any"}, {"faction", ""}, {"core", {"z"}}, {"support", {"a", "c"}}},
          Dict{{"id", "rot"}, {"faction", "undeads"}, {"core", {"c", "d"}}, {"support", Dict::array()}}};
}

}  // namespace

TEST(StrategyStatsRun, ASeatPlaysTheStrategyOfItsFactionWhoseCardsItBoughtMost) {
  struct Case {
    std::vector<std::string> bought;
    const char* faction;
    const char* want;
  } cases[] = {
      {{"a", "c"}, "humans", "walls"},       // core 2 + support 1 against support 2
      {{"c", "c", "c"}, "humans", "walls"},  // a tie keeps the earlier strategy
      {{"z"}, "humans", "any"},              // a strategy without a faction is open to all
      {{"c", "d"}, "humans", "walls"},       // another faction's strategy is never taken
      {{"c", "d"}, "undeads", "rot"},
      {{"q"}, "humans", ""},                 // no strategy's card: none
      {{}, "humans", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrategyStatsRun::strategy_of(c.bought, c.faction, two_builds()), c.want) << c.faction;
}

TEST(StrategyStatsRun, TiersFollowTheRankAmongTheMeasuredStrategies) {
  const std::vector<std::string> of_ten = {"S", "S", "A", "A", "A", "B", "B", "B", "C", "C"};
  for (size_t r = 0; r < of_ten.size(); ++r) EXPECT_EQ(StrategyStatsRun::tier_at(r, 10), of_ten[r]) << r;
  EXPECT_EQ(StrategyStatsRun::tier_at(0, 1), "S");
  EXPECT_EQ(StrategyStatsRun::tier_at(3, 3), "");
  EXPECT_EQ(StrategyStatsRun::tier_at(0, 0), "");
}

TEST(StrategyStatsRun, TheStatisticsRankMeasuredStrategiesAndListTheOthersWithoutATier) {
  StrategyTally tally;
  tally["walls"] = {20, 15, {{"a", 30}, {"c", 5}}};
  tally["rot"] = {10, 2, {{"d", 10}}};
  tally["any"] = {StrategyStatsRun::MIN_GAMES - 1, 9, {}};  // too few games for a tier
  const Dict stats = StrategyStatsRun::stats(tally, two_builds());
  ASSERT_TRUE(stats.contains("builds"));
  const Dict& b = stats["builds"];
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b["walls"]["tier"], "S");
  EXPECT_DOUBLE_EQ(b["walls"]["win_rate"].get<double>(), 0.75);
  EXPECT_DOUBLE_EQ(b["walls"]["cards"]["a"].get<double>(), 1.5);
  EXPECT_EQ(b["walls"]["games"], 20);
  EXPECT_EQ(b["rot"]["tier"], "B");  // the second of two
  EXPECT_EQ(b["any"]["tier"], "");
  EXPECT_DOUBLE_EQ(b["any"]["win_rate"].get<double>(), 1.0);
}

TEST(StrategyStatsRun, DuelsCountBothSeatsAndAnyThreadCountGivesTheSameTable) {
  const GameRules rules;
  ASSERT_TRUE(catalogs().bot_tuning && !catalogs().bot_tuning->builds().empty());
  StrategyTally one_by_one;
  for (uint64_t seed = 5; seed < 11; ++seed) StrategyStatsRun::add(one_by_one, StrategyStatsRun::play_match(seed, catalogs(), rules));
  int64_t games = 0;
  int64_t wins = 0;
  for (const auto& [id, c] : one_by_one) {
    EXPECT_LE(c.wins, c.games) << id;
    games += c.games;
    wins += c.wins;
  }
  // Six duels: at most twelve seats, and a winner in most of them.
  EXPECT_LE(games, 12);
  EXPECT_GE(games, 6);
  EXPECT_GT(wins, 0);
  EXPECT_EQ(StrategyStatsRun::play(5, 6, 1, catalogs(), rules), one_by_one);
  EXPECT_EQ(StrategyStatsRun::play(5, 6, 3, catalogs(), rules), one_by_one);
}
