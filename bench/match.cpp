// The match model with bot seats: a whole headless bot-vs-bot duel to game
// over, and one buy phase of 100 bot seats (the fights excluded).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "bench_content.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/headless_match.h"

namespace {

const MatchCatalogs& catalogs() { return bench::packaged_catalogs(); }

void BM_HeadlessDuel(benchmark::State& state) {
  uint64_t seed = 1;
  int64_t rounds = 0;
  for (auto _ : state) {
    HeadlessMatch::Options o;
    o.seed = seed++;
    HeadlessMatch match(o, catalogs());
    match.run();
    rounds += match.model().state().round;
    benchmark::DoNotOptimize(match.model().log().size());
  }
  state.counters["rounds/duel"] = benchmark::Counter(static_cast<double>(rounds) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeadlessDuel)->Unit(benchmark::kMillisecond);

// A 100-seat match played to the buy phase of the given round; each iteration
// plays that buy phase of every seat on a fresh copy.
void BM_BuyPhase100Seats(benchmark::State& state) {
  const int round = static_cast<int>(state.range(0));
  HeadlessMatch::Options o;
  o.seed = 4242;
  o.seats = 100;
  HeadlessMatch prepared(o, catalogs());
  while (!prepared.model().game_over() &&
         (prepared.model().state().phase != MatchPhase::BUY || prepared.model().state().round < round))
    prepared.step();
  int alive = 0;
  for (const SeatState& s : prepared.model().state().seats) alive += s.alive ? 1 : 0;
  int64_t commands = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<MatchModel>(prepared.model());
    std::vector<BotSeatPlayer> bots;
    for (int i = 0; i < model->seat_count(); ++i) bots.emplace_back(SeatPort(*model, i, SeatSight::BOT), "normal");
    const size_t before = model->log().size();
    state.ResumeTiming();
    for (BotSeatPlayer& bot : bots) bot.play_turn(false);
    commands += static_cast<int64_t>(model->log().size() - before);
  }
  state.counters["seats"] = alive;
  state.counters["commands"] = benchmark::Counter(static_cast<double>(commands) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuyPhase100Seats)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
