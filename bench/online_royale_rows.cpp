// The online royale's rows for the match screen with 100 seats: the standings
// and the current round's fights (summaries, full records and pending pairs),
// as every roster and panel refresh asks for them. Aim: under 1 ms each.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/task_pool.h"
#include "services/app/frame_clock.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_royale_manager.h"
#include "services/online/royale_outbox.h"

namespace {

class NoOutbox : public RoyaleOutbox {
 public:
  void get_fight_log(const std::string&) override {}
  void send_bot_fight_result(const Dict&) override {}
};

class IdleMatch : public OnlineRoyaleMatch {
 public:
  bool buy_phase() const override { return true; }
  bool combat_running() const override { return false; }
  std::string configured_mode() const override { return OnlineRoyaleManager::MODE; }
  void alert(const std::string&, const std::string&, double) override {}
};

constexpr int SEATS = 100;

// Brings a manager into round 3 by handing it the messages in order: seats, pairs, summaries, then
// records. Of the 50 fights 13 end up with a full record, 12 with a summary alone and 25 as bare
// pairs, so the rows being timed cover all three cases.
struct Royale {
  Royale()
      : manager(frames, outbox, match, nullptr,
                std::make_unique<BotFightWorker>(pool, frames, outbox, [] { return nullptr; },
                                                 BotFightWorker::Machine{})) {
    Dict seats = Dict::array(), pairs = Dict::array(), summaries = Dict::array();
    // 40 - s % 37 keeps the health between 4 and 40: seat 36 has 4 and seat 37 is back at 40. Seat
    // 0 is the one seat that is not a bot, and it is the side given to on_match_started.
    for (int s = 0; s < SEATS; ++s)
      seats.push_back(Dict{{"side", s}, {"name", "Seat name " + std::to_string(s)}, {"hero_hp", 40 - s % 37},
                           {"hero_max_hp", 40}, {"tavern_tier", 1 + s % 6}, {"is_bot", s > 0}});
    for (int s = 0; s < SEATS; s += 2) {
      // Pair, summary and record of one fight carry the same id, such as r3_seat_8_vs_seat_9. The
      // records below build the text again, so the two places must keep one format.
      const std::string id = "r3_seat_" + std::to_string(s) + "_vs_seat_" + std::to_string(s + 1);
      pairs.push_back(Dict{{"fight_id", id}, {"seat_a", s}, {"seat_b", s + 1}, {"is_ghost", false}});
      if (s % 4 == 0)
        summaries.push_back(Dict{{"fight_id", id}, {"seat_a_index", s}, {"seat_b_index", s + 1},
                                 {"result", Dict{{"loser_side", 1}, {"hero_hp_a", 30}, {"hero_hp_b", 20}}}});
    }
    manager.on_match_started(Dict{{"mode", OnlineRoyaleManager::MODE}, {"side", 0}, {"round", 3}, {"seats", seats}});
    manager.on_buy_state(Dict{{"round", 3}, {"pairs", pairs}, {"opponent", Dict{{"side", 1}}}});
    manager.on_round_results(Dict{{"round", 3}, {"fights", summaries}});
    Dict records = Dict::array();
    // A step of 8 gives seats 0 to 96, which is 13 records; each has a summary too, as a multiple
    // of 8 is also one of 4.
    for (int s = 0; s < SEATS; s += 8)
      records.push_back(Dict{{"fight_id", "r3_seat_" + std::to_string(s) + "_vs_seat_" + std::to_string(s + 1)},
                             {"seed", "77"}, {"seat_a_index", s}, {"seat_b_index", s + 1}, {"pending", false}});
    manager.on_fight_log(Dict{{"fights", records}});
  }
  // Members are built in the order they stand here, and the manager is given references to those
  // above it, so it must stay last. It is also destroyed first, while they still exist.
  FrameClock frames;
  NoOutbox outbox;
  IdleMatch match;
  SyncTaskPool pool;
  OnlineRoyaleManager manager;
};

void BM_Standings(benchmark::State& state) {
  Royale r;
  for (auto _ : state) benchmark::DoNotOptimize(r.manager.get_standings());
}
BENCHMARK(BM_Standings)->Unit(benchmark::kMicrosecond);

void BM_FightsOfTheRound(benchmark::State& state) {
  Royale r;
  for (auto _ : state) benchmark::DoNotOptimize(r.manager.get_fights_for_round());
}
BENCHMARK(BM_FightsOfTheRound)->Unit(benchmark::kMicrosecond);

}  // namespace
