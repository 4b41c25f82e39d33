#include "model/bots/card_balance_run.h"
#include "model/bots/seeded_matches.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/bots/headless_match.h"

namespace {

// The 97.5th percentile of the standard normal distribution.
constexpr double Z95 = 1.959963984540054;

// A seat's tavern as last counted: an id counts as offered once when it
// comes into a slot, so a card that stays in its slot over a turn counts once.
struct SeatShop {
  std::vector<std::string> racial;
  std::vector<std::string> general;
};

void count_row(const std::vector<std::string>& now, std::vector<std::string>& seen, CardBalanceTally& tally) {
  for (size_t i = 0; i < now.size(); ++i) {
    const bool same = i < seen.size() && seen[i] == now[i];
    if (!now[i].empty() && !same) ++tally[now[i]].offered;
  }
  seen = now;
}

void count_offers(const SeatState& seat, SeatShop& shop, CardBalanceTally& tally) {
  count_row(seat.rows.racial, shop.racial, tally);
  count_row(seat.rows.general, shop.general, tally);
}

}  // namespace

CardBalanceTally CardBalanceRun::play_match(uint64_t seed, const MatchCatalogs& catalogs, const GameRules& rules) {
  HeadlessMatch::Options options;
  options.seed = seed;
  options.seats = SEATS;
  options.rules = rules;
  HeadlessMatch match(options, catalogs);
  CardBalanceTally tally;
  std::vector<SeatShop> shops(SEATS);
  // Per seat, the ids it bought, one entry per buy.
  std::vector<std::vector<std::string>> buys(SEATS);
  match.record_buys(buys, [&](int s, const Command& command, const Outcome&) {
    // Ending the last turn runs the fights and fills the next round's
    // tavern; that tavern is counted when the next buy phase starts.
    // A reroll shows a fresh tavern, even where a slot drew the same card.
    if (command.kind == CommandKind::REROLL) shops[static_cast<size_t>(s)] = SeatShop{};
    if (command.kind != CommandKind::END_TURN) count_offers(match.model().seat(s), shops[static_cast<size_t>(s)], tally);
  });
  int counted_round = -1;
  for (int i = 0; i <= 1000 && !match.model().game_over(); ++i) {
    // Each buy phase's fresh tavern counts once, however many steps it takes.
    if (match.model().state().phase == MatchPhase::BUY && match.model().state().round != counted_round) {
      counted_round = match.model().state().round;
      for (int s = 0; s < SEATS; ++s) {
        shops[static_cast<size_t>(s)] = SeatShop{};
        if (match.model().seat(s).alive) count_offers(match.model().seat(s), shops[static_cast<size_t>(s)], tally);
      }
    }
    match.step();
  }
  const int winner = match.model().state().winner;
  for (int s = 0; s < SEATS; ++s)
    for (const std::string& id : buys[static_cast<size_t>(s)]) {
      CardBalanceCounts& c = tally[id];
      ++c.bought;
      if (s == winner) ++c.won;
    }
  return tally;
}

void CardBalanceRun::add(CardBalanceTally& into, const CardBalanceTally& more) {
  for (const auto& [id, c] : more) {
    CardBalanceCounts& to = into[id];
    to.offered += c.offered;
    to.bought += c.bought;
    to.won += c.won;
  }
}

CardBalanceTally CardBalanceRun::play(uint64_t first_seed, int matches, int threads, const MatchCatalogs& catalogs,
                                      const GameRules& rules) {
  const std::vector<CardBalanceTally> results = play_seeded_matches<CardBalanceTally>(
      first_seed, matches, threads, [&](uint64_t seed) { return play_match(seed, catalogs, rules); });
  CardBalanceTally total;
  for (const CardBalanceTally& r : results) add(total, r);
  return total;
}

CardBalanceRun::Interval CardBalanceRun::wilson(int64_t successes, int64_t n) {
  if (n <= 0) return {};
  const double nn = static_cast<double>(n);
  const double p = static_cast<double>(std::clamp<int64_t>(successes, 0, n)) / nn;
  const double z2 = Z95 * Z95;
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  const double half = Z95 * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / (1 + z2 / nn);
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

namespace {

// Four decimals are plenty for a rate and keep the file the same on every machine.
double rounded(double x) { return std::round(x * 10000.0) / 10000.0; }

}  // namespace

Dict CardBalanceRun::report(const CardBalanceTally& tally, const Facts& facts) {
  Dict cards = Dict::array();
  for (const auto& [id, c] : tally) {
    if (c.offered <= 0 && c.bought <= 0) continue;
    const Interval ci = wilson(c.won, c.bought);
    Dict row = Dict::object();
    row["bought"] = c.bought;
    row["card_id"] = id;
    row["ci_high"] = rounded(ci.high);
    row["ci_low"] = rounded(ci.low);
    row["offered"] = c.offered;
    row["pick_rate"] = c.offered > 0 ? rounded(static_cast<double>(c.bought) / static_cast<double>(c.offered)) : 0.0;
    row["win_rate_when_bought"] = c.bought > 0 ? rounded(static_cast<double>(c.won) / static_cast<double>(c.bought)) : 0.0;
    row["won"] = c.won;
    cards.push_back(std::move(row));
  }
  Dict out = Dict::object();
  out["balance_label"] = facts.balance_label;
  out["cards"] = std::move(cards);
  out["content_version"] = facts.content_version;
  out["date"] = facts.date;
  out["matches"] = facts.matches;
  out["seats"] = SEATS;
  return out;
}
