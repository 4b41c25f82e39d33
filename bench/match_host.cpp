// The match model as a host: whole bot-vs-bot duels whose fights are played
// move by move through the seats' fight commands and the owner's clock
// (duels per second on one core, and on several threads at once), and the
// memory one live match takes in a process holding a thousand of them in the
// middle of a fight.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <memory>
#include <vector>

#include "bench_content.h"
#include "model/bots/fight_seat_player.h"
#include "model/bots/hosted_duel.h"
#include "model/match/match_fight.h"

namespace {

const MatchCatalogs& catalogs() { return bench::packaged_catalogs(); }

std::atomic<uint64_t> g_next_seed{1};

void BM_HostedDuel(benchmark::State& state) {
  int64_t rounds = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    HostedDuel::Options o;
    o.seed = g_next_seed++;
    HostedDuel duel(o, catalogs());
    duel.run();
    rounds += duel.model().state().round;
    for (const Command& c : duel.model().log())
      if (c.kind == CommandKind::FIGHT_ATTACK || c.kind == CommandKind::FIGHT_SKILL ||
          c.kind == CommandKind::FIGHT_END_TURN || c.kind == CommandKind::FIGHT_TIMEOUT)
        ++moves;
    benchmark::DoNotOptimize(duel.model().log().size());
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  // Each thread counts its own duels; the figures are their average.
  state.counters["rounds/duel"] = benchmark::Counter(static_cast<double>(rounds) / n, benchmark::Counter::kAvgThreads);
  state.counters["moves/duel"] = benchmark::Counter(static_cast<double>(moves) / n, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_HostedDuel)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4)->UseRealTime();

size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A live match: a duel brought to the fight of its given round, the fight
// started and a few moves in, as a server holds it between two messages.
std::unique_ptr<HostedDuel> live_duel(uint64_t seed, int round) {
  HostedDuel::Options o;
  o.seed = seed;
  auto duel = std::make_unique<HostedDuel>(o, catalogs());
  MatchModel& m = duel->model();
  while (!m.game_over() && !(m.state().phase == MatchPhase::COMBAT && m.state().round >= round)) duel->step();
  if (m.game_over() || !m.start_fight(0, 1).ok()) return duel;
  std::vector<FightSeatPlayer> seats{FightSeatPlayer(SeatPort(m, 0, SeatSight::BOT)), FightSeatPlayer(SeatPort(m, 1, SeatSight::BOT))};
  DetRng rng(seed);
  for (int i = 0; i < 3 && !m.fight()->over(); ++i) {
    const MatchFight& f = *m.fight();
    if (!seats[static_cast<size_t>(f.seat_on(f.side_to_move()))].play_move(rng).ok()) m.fight_timeout();
  }
  return duel;
}

void BM_LiveMatchMemory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int round = static_cast<int>(state.range(1));
  double per_match = 0.0;
  int fighting = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = heap_in_use();
    std::vector<std::unique_ptr<HostedDuel>> live;
    live.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) live.push_back(live_duel(static_cast<uint64_t>(9000 + i), round));
    const size_t after = heap_in_use();
    per_match = static_cast<double>(after - before) / count;
    fighting = 0;
    for (const auto& d : live) fighting += d->model().fight() && !d->model().fight()->over() ? 1 : 0;
    benchmark::DoNotOptimize(live.data());
  }
  state.counters["KB/match"] = per_match / 1024.0;
  state.counters["matches"] = count;
  state.counters["in_a_fight"] = fighting;
}
BENCHMARK(BM_LiveMatchMemory)->Args({1000, 3})->Args({1000, 5})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
