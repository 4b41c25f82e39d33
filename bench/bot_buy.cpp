// One bot seat's buy turn on the match model with the packaged cards: a
// "hard" seat of a ten-seat match at its fifth buy phase, every purchase,
// reroll and upgrade a command on its seat.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_content.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/headless_match.h"

namespace {

void BM_SeatBuyTurn(benchmark::State& state) {
  HeadlessMatch::Options o;
  o.seed = 42;
  o.seats = 10;
  o.difficulties.assign(10, "hard");
  HeadlessMatch prepared(o, bench::packaged_catalogs());
  while (!prepared.model().game_over() &&
         (prepared.model().state().phase != MatchPhase::BUY || prepared.model().state().round < 5))
    prepared.step();
  int seat = 0;
  while (seat + 1 < prepared.model().seat_count() && !prepared.model().seat(seat).alive) ++seat;
  int64_t commands = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<MatchModel>(prepared.model());
    BotSeatPlayer bot(SeatPort(*model, seat, SeatSight::BOT), "hard");
    const size_t before = model->log().size();
    state.ResumeTiming();
    bot.play_turn(false);
    commands += static_cast<int64_t>(model->log().size() - before);
    benchmark::DoNotOptimize(model->seat(seat).board.data());
  }
  state.counters["commands"] = benchmark::Counter(static_cast<double>(commands) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SeatBuyTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
