// What a seat's questions cost as the match grows: a port's dry run of a
// purchase (check) and the seat's view, in matches of 2, 10 and 100 seats
// brought to their third buy phase by bots. A check is a dry run on the seat
// and the pool alone, so its cost should not grow with the seats. A view
// lists every rival's public row: the model builds that table once per
// record of its log and the views taken until the next record share it, so
// a view taken again costs the seat alone, and a round's views of every seat
// (what a server room sends as a round opens) cost one table between them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_content.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/match_fights.h"
#include "model/match/match_host.h"

namespace {

const MatchCatalogs& catalogs() { return bench::packaged_catalogs(); }

// A match of `seats` seats whose fights the model resolves itself, at its third buy phase.
std::unique_ptr<MatchHost> match_of(int seats) {
  MatchSetup setup;
  setup.seed = 4242;
  setup.seats.clear();
  for (int s = 0; s < seats; ++s) setup.seats.push_back(SeatSetup{"Seat " + std::to_string(s), "", ""});
  std::vector<std::string> difficulties(static_cast<size_t>(seats), "normal");
  auto host = std::make_unique<MatchHost>(setup, catalogs(), MatchFights::resolver(difficulties));
  std::vector<BotSeatPlayer> bots;
  for (int s = 0; s < seats; ++s) bots.emplace_back(host->bot_port(s), "normal");
  while (!host->model().game_over() && host->model().state().round < 3)
    for (BotSeatPlayer& b : bots) b.play_turn();
  return host;
}

// The first offer seat 0 may buy, as a buy command (a reroll when there is none).
Command a_purchase(MatchHost& host) {
  SeatPort port = host.port(0);
  const SeatState& s = port.state();
  for (int i = 0; i < static_cast<int>(s.rows.racial.size()); ++i)
    if (port.buy_error(ShopRowId::RACIAL, i) == MatchError::OK) return Command::buy(0, ShopRowId::RACIAL, i);
  return Command::reroll(0);
}

void BM_PortCheck(benchmark::State& state) {
  const std::unique_ptr<MatchHost> host = match_of(static_cast<int>(state.range(0)));
  SeatPort port = host->port(0);
  const Command c = a_purchase(*host);
  for (auto _ : state) benchmark::DoNotOptimize(port.check(c));
  state.counters["seats"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PortCheck)->Arg(2)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PortView(benchmark::State& state) {
  const std::unique_ptr<MatchHost> host = match_of(static_cast<int>(state.range(0)));
  SeatPort port = host->port(0);
  for (auto _ : state) benchmark::DoNotOptimize(port.view());
  state.counters["seats"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PortView)->Arg(2)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Every seat's view after one record of seat 0 (freezing or thawing its
// tavern, which costs nothing and can be repeated forever): the record moves
// the log on, so the first view builds the table anew and the others share
// it. Reported per record and, as items, per seat's view.
void BM_EverySeatsViewAfterARecord(benchmark::State& state) {
  const int seats = static_cast<int>(state.range(0));
  const std::unique_ptr<MatchHost> host = match_of(seats);
  SeatPort port = host->port(0);
  bool frozen = host->model().seat(0).economy.frozen;
  for (auto _ : state) {
    frozen = !frozen;
    benchmark::DoNotOptimize(port.apply(Command::freeze(0, frozen)));
    for (int s = 0; s < seats; ++s) benchmark::DoNotOptimize(host->view_for(s));
  }
  state.SetItemsProcessed(state.iterations() * seats);
  state.counters["seats"] = static_cast<double>(seats);
}
BENCHMARK(BM_EverySeatsViewAfterARecord)->Arg(2)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
