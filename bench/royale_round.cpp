// One round of royale side fights for 100 seats (50 pairs of bought boards)
// on 1 and on 4 worker threads, and a whole 100-seat offline royale played
// headless to the end (wall time, peak resident memory).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "bench_content.h"
#include "model/match/match_fight.h"
#include "model/royale/headless_royale.h"
#include "services/match/task_pool.h"

namespace {

const MatchCatalogs& catalogs() { return bench::packaged_catalogs(); }

RoyaleConfig hundred(uint64_t seed) {
  RoyaleConfig c = RoyaleConfig::from_dict(Dict{{"player_count", 100}, {"match_seed", seed}});
  c.log_path.clear();
  return c;
}

// 50 pairs of full boards: the twenty fullest living seats of a 100-seat
// royale after up to sixteen rounds of buying, each meeting several of the others.
struct RoundSeats {
  std::unique_ptr<HeadlessRoyale> royale;
  std::vector<std::pair<int, int>> pairs;
  std::vector<int64_t> seeds;
  double units = 0.0;
};

const RoundSeats& round_seats() {
  static RoundSeats seats = [] {
    RoundSeats s;
    s.royale = std::make_unique<HeadlessRoyale>(hundred(2024), catalogs(), RoyaleEnv{});
    HeadlessRoyale& h = *s.royale;
    for (int i = 0; i < 16 && h.royale().is_active(); ++i) h.play_round();
    const MatchModel& m = h.royale().model();
    std::vector<int> living;
    for (int i = 1; i < m.seat_count(); ++i)
      if (m.seat(i).alive) living.push_back(i);
    std::stable_sort(living.begin(), living.end(),
                     [&m](int a, int b) { return m.seat(a).board.size() > m.seat(b).board.size(); });
    living.resize(std::min<size_t>(living.size(), 20));
    const size_t n = living.size();
    for (size_t k = 0; k < 50; ++k) {
      const size_t a = k % n;
      const size_t b = (k * 7 + 3) % n == a ? (k + 1) % n : (k * 7 + 3) % n;
      s.pairs.emplace_back(living[a], living[b]);
      s.seeds.push_back(static_cast<int64_t>(1000 + k));
      s.units += static_cast<double>(m.seat(living[a]).board.size() + m.seat(living[b]).board.size());
    }
    s.units /= 100.0;
    return s;
  }();
  return seats;
}

// The round's side fights, issued by the royale's match model (not timed:
// the royale issues each as its pair's seats are done buying).
std::vector<std::shared_ptr<SideFight>> issue(benchmark::State& state) {
  const RoundSeats& seats = round_seats();
  MatchHost& host = seats.royale->royale().host();
  std::vector<std::shared_ptr<SideFight>> fights;
  for (size_t k = 0; k < seats.pairs.size(); ++k) {
    fights.push_back(host.side_fight(seats.pairs[k].first, seats.pairs[k].second, seats.seeds[k]));
    if (!fights.back()) {
      state.SkipWithError("the model issued no side fight");
      fights.clear();
      break;
    }
  }
  return fights;
}

void BM_RoyaleRound(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const RoundSeats& seats = round_seats();
  ThreadTaskPool pool(threads + 1, false);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<SideFight>> issued = issue(state);
    state.ResumeTiming();
    SideFights fights(pool, threads, false, nullptr);
    for (size_t k = 0; k < issued.size(); ++k) {
      SideRun run;
      run.pair.seed = seats.seeds[k];
      run.fight = std::move(issued[k]);
      for (SideSeat& side : run.sides) side.difficulty = "normal";
      fights.add(std::move(run));
    }
    // The main thread polls once per "frame"; between frames it sleeps on the
    // first running task instead of spinning, as the frame clock would idle.
    while (!fights.poll()) fights.wait_for_one();
    benchmark::DoNotOptimize(fights.done_count());
  }
  state.counters["pairs"] = static_cast<double>(seats.pairs.size());
  state.counters["units/seat"] = seats.units;
}
BENCHMARK(BM_RoyaleRound)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeHundredSeatRoyale(benchmark::State& state) {
  ThreadTaskPool pool(5, false);
  int64_t rounds = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    RoyaleEnv env;
    env.pool = &pool;
    env.cores = 5;
    HeadlessRoyale h(hundred(seed++), catalogs(), env);
    h.play_to_end();
    rounds += h.royale().model().state().round;
    benchmark::DoNotOptimize(h.royale().fight_log().size());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["rounds"] = static_cast<double>(rounds) / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_WholeHundredSeatRoyale)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

namespace {

// What opening the round's side fights costs (each task opens its own).
void BM_RoyaleRoundSetup(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<SideFight>> issued = issue(state);
    state.ResumeTiming();
    for (const std::shared_ptr<SideFight>& f : issued) f->begin();
    benchmark::DoNotOptimize(issued.size());
  }
}
BENCHMARK(BM_RoyaleRoundSetup)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One 100-seat round as the royale plays it after four rounds of buying:
// the fights start from the model's seats, the live fight's end is taken,
// and the round end waits for the side fights and applies them. What the
// main thread does for the round is timed with the fights, so the figure
// shows how far the round gains from more threads, not only the fights.
void BM_RoyaleRoundInMatch(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  ThreadTaskPool pool(threads + 1, false);
  int64_t side = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RoyaleEnv env;
    env.pool = &pool;
    env.cores = threads + 1;
    auto h = std::make_unique<HeadlessRoyale>(hundred(77), catalogs(), env);
    OfflineRoyale& r = h->royale();
    // Four rounds (the player still plays), then a round whose buying is over (no early buy pending).
    while (r.is_active() && (r.model().state().round < 4 || r.awaiting_round_end())) h->play_round();
    BotSeatPlayer(r.host().bot_port(OfflineRoyale::PLAYER_SEAT)).play_turn();
    r.ensure_all_buys_complete();
    if (!r.is_active()) state.SkipWithError("the player fell before the timed round");
    state.ResumeTiming();
    r.start_combat();
    side += static_cast<int64_t>(r.current_pairs().size());
    // The live fight is the screen's, fought over many frames: not timed.
    state.PauseTiming();
    const FocusFight& f = r.focus_fight();
    FightRun live(f.seat_a, f.seat_b, f.seed, catalogs().combat);
    live.advance(-1);
    state.ResumeTiming();
    r.end_focus_fight(LiveFightEnd::from_run(live));
    h->tick_until_round_end();
    state.PauseTiming();
    h.reset();
    state.ResumeTiming();
  }
  state.counters["pairs"] = static_cast<double>(side) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RoyaleRoundInMatch)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

