// Replays: loading a 30-round duel replay and building its seat timeline
// (aim: under 150 ms), a jump to a round (under 5 ms), and one live append
// to a 3,000-entry document (under 10 ms).
#include <benchmark/benchmark.h>

#include "core/dict.h"
#include "model/replay/replay_format.h"
#include "model/replay/replay_player.h"

namespace {

// A fight state of a full pair of boards, about the size a real one has.
Dict fight_state(int round) {
  Dict units = Dict::array();
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < 7; ++slot) {
      units.push_back({{"uid", side * 10 + slot}, {"card_id", "card_" + std::to_string(slot)}, {"side", side},
                       {"slot", slot}, {"attack", 3 + round}, {"health", 5 + round}, {"statuses", Dict::array()},
                       {"abilities", Dict::array({{{"trigger", "on_attack"}, {"effect", "damage"}, {"value", 2}}})}});
    }
  }
  return {{"units", units}, {"hero_hp", Dict::array({30, 28})}, {"hero_max_hp", Dict::array({30, 30})},
          {"round", round}};
}

Dict duel(int rounds, int actions_per_fight) {
  Dict tl = Dict::array();
  int64_t t = 0;
  auto add = [&](const std::string& type, Dict payload) {
    tl.push_back({{"t_ms", t}, {"seat", 0}, {"type", type}, {"payload", std::move(payload)}});
    t += 400;
  };
  for (int r = 1; r <= rounds; ++r) {
    add("buy_state", {{"round", r}, {"state", {{"gold", r}, {"board", fight_state(r)["units"]}}}});
    for (int i = 0; i < 6; ++i) add("buy_update", {{"state", {{"gold", i}}}});
    add("combat_start", {{"round", r}, {"initial_state", fight_state(r)}, {"state", fight_state(r)},
                         {"events", Dict::array({{{"type", "combat_started"}}})}});
    for (int a = 0; a < actions_per_fight; ++a)
      add("combat_events", {{"seq", a}, {"events", Dict::array({{{"type", "damage"}, {"dealt", 3}}})},
                            {"state", fight_state(r)}});
  }
  add("match_over", {{"you_won", true}});
  return {{"format", "quorval-replay"}, {"version", 1}, {"match", {{"id", "bench"}}},
          {"players", Dict::array({{{"seat", 0}, {"name", "A"}}, {{"seat", 1}, {"name", "B"}}})}, {"timeline", tl}};
}

void BM_LoadThirtyRoundDuel(benchmark::State& state) {
  const std::string bytes = ReplayFormat::write(duel(30, 12));
  for (auto _ : state) {
    ReplayPlayer p;
    benchmark::DoNotOptimize(p.load_bytes(bytes));
    benchmark::DoNotOptimize(p.size());
  }
  state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_LoadThirtyRoundDuel)->Unit(benchmark::kMillisecond);

void BM_SeekRound(benchmark::State& state) {
  ReplayPlayer p;
  p.load_bytes(ReplayFormat::write(duel(30, 12)));
  int r = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.seek_round(r, ReplayPlayer::PHASE_COMBAT));
    r = r % 30 + 1;
  }
}
BENCHMARK(BM_SeekRound)->Unit(benchmark::kMicrosecond);

void BM_LiveAppendTo3000Entries(benchmark::State& state) {
  const Dict doc = duel(150, 12);  // about 3,000 entries
  const Dict entries = doc["timeline"];
  const Dict one = Dict::array({entries.back()});
  ReplayPlayer p;
  p.begin_live(doc["match"], doc["players"]);
  p.append_entries(entries);
  for (auto _ : state) {
    p.append_entries(one);
    benchmark::DoNotOptimize(p.size());
  }
  state.SetLabel(std::to_string(entries.size()) + " entries");
}
BENCHMARK(BM_LiveAppendTo3000Entries)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
