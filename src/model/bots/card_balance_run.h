#pragma once
// Seeded bot duels played headless for the balance report: for every card,
// how often a seat's tavern showed it, how often a seat bought it and how
// many of those buys were made by the seat that went on to win the match.
// Each match is played on its own (any thread) and the tallies are merged
// in seed order, so any number of threads gives the same report.
#include <cstdint>
#include <map>
#include <string>

#include "core/dict_fwd.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"

struct CardBalanceCounts {
  int64_t offered = 0;
  int64_t bought = 0;
  int64_t won = 0;  // buys by the seat that won the match
  bool operator==(const CardBalanceCounts&) const = default;
};

// Card id -> counts, ordered by id.
using CardBalanceTally = std::map<std::string, CardBalanceCounts>;

class CardBalanceRun {
 public:
  static constexpr int SEATS = 2;
  static constexpr const char* REPORT_PATH = "docs/balance_report.json";

  // One duel of two normal bots from this seed.
  static CardBalanceTally play_match(uint64_t seed, const MatchCatalogs& catalogs, const GameRules& rules);
  // The seeds first .. first + matches - 1, one match per task on `threads`
  // threads (at least one), added up in seed order.
  static CardBalanceTally play(uint64_t first_seed, int matches, int threads, const MatchCatalogs& catalogs,
                               const GameRules& rules);
  static void add(CardBalanceTally& into, const CardBalanceTally& more);

  // The 95 % Wilson score interval of successes out of n; [0, 1] for n = 0.
  struct Interval {
    double low = 0.0;
    double high = 1.0;
  };
  static Interval wilson(int64_t successes, int64_t n);

  struct Facts {
    std::string date;
    int matches = 0;
    std::string balance_label;
    std::string content_version;
  };
  // The report object: the facts and one row per card that was offered, by id.
  static Dict report(const CardBalanceTally& tally, const Facts& facts);
};
