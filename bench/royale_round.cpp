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
#include "model/bots/match_fights.h"
#include "model/royale/headless_royale.h"
#include "services/match/task_pool.h"

namespace {

const MatchCatalogs& catalogs() { return bench::packaged_catalogs(); }

RoyaleConfig hundred(uint64_t seed) {
  RoyaleConfig c = RoyaleConfig::from_dict(Dict{{"player_count", 100}, {"match_seed", seed}});
  c.log_path.clear();
  return c;
}

// 50 pairs of full boards: the twenty fullest seats of a 100-seat royale after
// up to sixteen rounds of buying, each meeting several of the others.
struct RoundSeats {
  std::vector<std::pair<SideRun::Seat, SideRun::Seat>> pairs;
  std::vector<int64_t> seeds;
  double units = 0.0;
};

const RoundSeats& round_seats() {
  static RoundSeats seats = [] {
    RoundSeats s;
    HeadlessRoyale h(hundred(2024), catalogs(), RoyaleEnv{});
    for (int i = 0; i < 16 && h.royale().is_active(); ++i) h.play_round();
    const MatchModel& m = h.royale().model();
    std::vector<RoyaleSeat> all;
    for (int i = 0; i < m.seat_count(); ++i) all.push_back(MatchFights::fight_seat(m, m.seat(i), "normal"));
    std::stable_sort(all.begin(), all.end(),
                     [](const RoyaleSeat& a, const RoyaleSeat& b) { return a["units"].size() > b["units"].size(); });
    all.resize(20);
    std::vector<SideRun::Seat> shared;
    for (RoyaleSeat& seat : all) shared.push_back(std::make_shared<const RoyaleSeat>(std::move(seat)));
    for (size_t k = 0; k < 50; ++k) {
      s.pairs.emplace_back(shared[k % 20], shared[(k * 7 + 3) % 20 == k % 20 ? (k + 1) % 20 : (k * 7 + 3) % 20]);
      s.seeds.push_back(static_cast<int64_t>(1000 + k));
      s.units += static_cast<double>((*s.pairs.back().first)["units"].size() + (*s.pairs.back().second)["units"].size());
    }
    s.units /= 100.0;
    return s;
  }();
  return seats;
}

void BM_RoyaleRound(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const RoundSeats& seats = round_seats();
  ThreadTaskPool pool(threads + 1, false);
  for (auto _ : state) {
    SideFights fights(pool, threads, false, nullptr);
    for (size_t k = 0; k < seats.pairs.size(); ++k) {
      SideRun run;
      run.seat_a = seats.pairs[k].first;
      run.seat_b = seats.pairs[k].second;
      run.seed = seats.seeds[k];
      run.catalog = catalogs().combat;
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

// What setting up the round's runs costs (each task now makes its own).
void BM_RoyaleRoundSetup(benchmark::State& state) {
  const RoundSeats& seats = round_seats();
  for (auto _ : state) {
    std::vector<std::shared_ptr<FightRun>> runs;
    for (size_t k = 0; k < seats.pairs.size(); ++k)
      runs.push_back(std::make_shared<FightRun>(*seats.pairs[k].first, *seats.pairs[k].second, seats.seeds[k],
                                                catalogs().combat));
    benchmark::DoNotOptimize(runs.size());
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
    BotSeatPlayer(r.model(), OfflineRoyale::PLAYER_SEAT).play_turn();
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
