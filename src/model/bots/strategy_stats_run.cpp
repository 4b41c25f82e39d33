/*
 * Plays seeded bot duels, judges from each seat's buys which strategy it followed, and turns the
 * counts into a ranked table. play() runs play_match() on worker threads, where each match fills a
 * tally of its own, and add() merges the tallies once all matches are done. stats() is a separate
 * step that takes a finished tally and the list of builds. Catalogues and rules are shared by
 * reference between the threads, so they must not change while play() runs.
 */
#include "model/bots/strategy_stats_run.h"
#include "model/bots/seeded_matches.h"

#include <algorithm>
#include <cmath>

#include "model/bots/bot_tuning.h"
#include "model/bots/headless_match.h"

namespace {

// Anything but an array under the key counts as an empty list. The string test has to come first,
// because get<std::string>() throws on other types.
bool lists(const Dict& build, const char* key, const std::string& id) {
  const Dict& list = dict::get(build, key);
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Dict& v) { return v.is_string() && v.get<std::string>() == id; });
}

// Four decimals keep the file the same on every machine.
double rounded(double x) { return std::round(x * 10000.0) / 10000.0; }

}  // namespace

// Each buy scores on its own, so repeats add up: two buys of a core card and one of a support card
// give 2 + 2 + 1 = 5. A card in both lists counts as core only. The best score starts at 0 and
// must be exceeded, so a seat that bought no listed card gets "".
std::string StrategyStatsRun::strategy_of(const std::vector<std::string>& bought, const std::string& faction,
                                          const std::vector<Dict>& builds) {
  std::string best;
  int best_score = 0;
  for (const Dict& build : builds) {
    // A strategy without a faction is open to every seat.
    const std::string of = dict_str(build, "faction", "");
    if (!of.empty() && of != faction) continue;
    int score = 0;
    for (const std::string& id : bought) score += lists(build, "core", id) ? 2 : lists(build, "support", id) ? 1 : 0;
    // Ties keep the earlier strategy of the list.
    if (score > best_score) {
      best_score = score;
      best = dict_str(build, "id", "");
    }
  }
  return best;
}

StrategyTally StrategyStatsRun::play_match(uint64_t seed, const MatchCatalogs& catalogs, const GameRules& rules) {
  HeadlessMatch::Options options;
  options.seed = seed;
  options.seats = SEATS;
  options.rules = rules;
  HeadlessMatch match(options, catalogs);
  std::vector<std::vector<std::string>> buys(SEATS);
  // Has to come before run(), as buys made without the observer are not recorded.
  match.record_buys(buys);
  match.run();
  // A named empty list lets the reference below bind to either side without copying the builds or
  // pointing at a temporary.
  static const std::vector<Dict> NO_BUILDS;
  const std::vector<Dict>& builds = catalogs.bot_tuning ? catalogs.bot_tuning->builds() : NO_BUILDS;
  StrategyTally tally;
  const int winner = match.model().state().winner;
  for (int s = 0; s < SEATS; ++s) {
    const std::vector<std::string>& bought = buys[static_cast<size_t>(s)];
    const std::string id = strategy_of(bought, match.model().seat(s).faction, builds);
    // A seat without a strategy enters no count at all, so the games of a tally can add up to less
    // than two per match.
    if (id.empty()) continue;
    // Counts are per seat, not per match: if both seats followed the same strategy, one duel adds
    // 2 games and at most 1 win to it.
    StrategyCounts& c = tally[id];
    ++c.games;
    if (s == winner) ++c.wins;
    // Finds the chosen build again to count its cards. Only the first build with this id is used,
    // and a card bought twice adds 2 to its picks.
    for (const Dict& build : builds) {
      if (dict_str(build, "id", "") != id) continue;
      for (const std::string& card : bought)
        if (lists(build, "core", card) || lists(build, "support", card)) ++c.picks[card];
      break;
    }
  }
  return tally;
}

// Indexing creates missing entries with zero counts, so into may start empty. The counts are whole
// numbers, so the merge order cannot change the totals.
void StrategyStatsRun::add(StrategyTally& into, const StrategyTally& more) {
  for (const auto& [id, c] : more) {
    StrategyCounts& to = into[id];
    to.games += c.games;
    to.wins += c.wins;
    for (const auto& [card, n] : c.picks) to.picks[card] += n;
  }
}

StrategyTally StrategyStatsRun::play(uint64_t first_seed, int matches, int threads, const MatchCatalogs& catalogs,
                                     const GameRules& rules) {
  // Returns only after every worker has finished, so the merge below needs no lock. First seed 100
  // with 3 matches plays seeds 100, 101 and 102.
  const std::vector<StrategyTally> results = play_seeded_matches<StrategyTally>(
      first_seed, matches, threads, [&](uint64_t seed) { return play_match(seed, catalogs, rules); });
  StrategyTally total;
  for (const StrategyTally& r : results) add(total, r);
  return total;
}

// With 10 ranked strategies, ranks 0 and 1 are S, 2 to 4 A, 5 to 7 B, and 8 and 9 C. A share
// exactly on a limit falls to the lower tier, and a single ranked strategy is S.
std::string StrategyStatsRun::tier_at(size_t rank, size_t ranked) {
  if (ranked == 0 || rank >= ranked) return "";
  // The best fifth S, the next three tenths A, the next three tenths B, the rest C.
  const double at = static_cast<double>(rank) / static_cast<double>(ranked);
  if (at < 0.2) return "S";
  if (at < 0.5) return "A";
  if (at < 0.8) return "B";
  return "C";
}

Dict StrategyStatsRun::stats(const StrategyTally& tally, const std::vector<Dict>& builds) {
  struct Measured {
    std::string id;
    double rate;
  };
  // Ranks everything in the tally with enough games, even ids that are not in builds; those get no
  // entry in the output but still take up a rank.
  std::vector<Measured> ranked;
  for (const auto& [id, c] : tally)
    if (c.games >= MIN_GAMES) ranked.push_back({id, static_cast<double>(c.wins) / static_cast<double>(c.games)});
  // The tally is walked in id order and the sort is stable, so equal rates stay in id order and
  // the tiers come out the same on each run.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Measured& a, const Measured& b) { return a.rate > b.rate; });
  Dict out = Dict::object();
  for (const Dict& build : builds) {
    const std::string id = dict_str(build, "id", "");
    if (id.empty()) continue;
    const auto found = tally.find(id);
    // Stands in for a build that was not played: its entry then has an empty tier, 0 games, no
    // win_rate and no cards. It must live as long as c, which may refer to it.
    const StrategyCounts none;
    const StrategyCounts& c = found == tally.end() ? none : found->second;
    Dict entry = Dict::object();
    std::string tier;
    for (size_t i = 0; i < ranked.size(); ++i)
      if (ranked[i].id == id) tier = tier_at(i, ranked.size());
    entry["tier"] = tier;
    // The key is left out at 0 games, which also avoids dividing by zero. With 1 to 9 games there
    // is a rate but the tier stays empty.
    if (c.games > 0) entry["win_rate"] = rounded(static_cast<double>(c.wins) / static_cast<double>(c.games));
    entry["games"] = c.games;
    entry["source"] = "bots";
    // Holds the average buys per game rather than a share, so a value can exceed 1: 15 buys over
    // 10 games give 1.5.
    Dict cards = Dict::object();
    for (const auto& [card, n] : c.picks)
      cards[card] = rounded(static_cast<double>(n) / static_cast<double>(std::max<int64_t>(1, c.games)));
    entry["cards"] = cards;
    out[id] = entry;
  }
  return Dict{{"builds", out}};
}
