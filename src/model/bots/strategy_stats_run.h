#pragma once
// Seeded bot duels measured per strategy, for the packaged strategy
// statistics the card hints fall back to: each seat of a match counts under
// the strategy of its faction (or of none) whose cards it bought most (core cards count
// twice), with its win and its buys of that strategy's cards. The measured
// strategies are then ranked by win rate into the tiers S, A, B and C.
// Matches are played on their own and merged in seed order, so any number of
// threads gives the same table.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"

struct StrategyCounts {
  int64_t games = 0;
  int64_t wins = 0;
  std::map<std::string, int64_t> picks;  // card id -> buys by seats of this strategy
  bool operator==(const StrategyCounts&) const = default;
};

// Strategy id -> counts, ordered by id.
using StrategyTally = std::map<std::string, StrategyCounts>;

class StrategyStatsRun {
 public:
  static constexpr int SEATS = 2;
  static constexpr const char* TIERS_PATH = "data/strategy_tiers.json";
  // Fewer seats than this give a strategy no tier: its rate is mostly noise.
  static constexpr int64_t MIN_GAMES = 10;

  // The strategy a seat of this faction played, judged by what it bought; "" for none.
  static std::string strategy_of(const std::vector<std::string>& bought, const std::string& faction,
                                 const std::vector<Dict>& builds);
  // One duel of two normal bots from this seed.
  static StrategyTally play_match(uint64_t seed, const MatchCatalogs& catalogs, const GameRules& rules);
  // The seeds first .. first + matches - 1 on `threads` threads, added up in seed order.
  static StrategyTally play(uint64_t first_seed, int matches, int threads, const MatchCatalogs& catalogs,
                            const GameRules& rules);
  static void add(StrategyTally& into, const StrategyTally& more);
  // The tier of the strategy at `rank` (0 the best) of `ranked` measured ones.
  static std::string tier_at(size_t rank, size_t ranked);
  // The statistics object: {"builds": {id: {tier, win_rate, games, source, cards}}}
  // for every strategy of the list, measured or not.
  static Dict stats(const StrategyTally& tally, const std::vector<Dict>& builds);
};
