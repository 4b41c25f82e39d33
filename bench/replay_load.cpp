// Replays: loading a 30-round duel replay and building its seat timeline
// (aim: under 150 ms), a jump to a round (under 5 ms), and one live append
// to a 3,000-entry document (under 10 ms).
#include <benchmark/benchmark.h>

#include "core/dict.h"
#include "model/replay/replay_format.h"
#include "model/replay/replay_player.h"

namespace {

// One unit as the fight and buy snapshots carry it, with every key they write.
Dict unit(int uid, int side, int slot, int round) {
  // Attack and health grow with round while the base values stay at 3 and 5: round 4 gives 7 and
  // 9. Health equals max_health, so the unit is unhurt.
  return {{"uid", uid},
          {"side", side},
          {"slot", slot},
          {"card_id", "card_" + std::to_string(slot)},
          {"faction_key", "humans"},
          {"attack", 3 + round},
          {"health", 5 + round},
          {"max_health", 5 + round},
          {"base_attack", 3},
          {"base_health", 5},
          {"max_attacks", 1},
          {"attacks_left", 1},
          {"stack_count", 1},
          {"xp_bounty", 2},
          {"tags", Dict::array({"swift"})},
          {"statuses", {{"swift", true}}},
          {"poison_stacks", Dict::array()},
          {"is_dead", false},
          {"instance_key", "s" + std::to_string(side) + "_" + std::to_string(slot)}};
}

// A fight state of a full pair of boards, with the keys a real snapshot has;
// step makes each action's state differ, as real ones do.
Dict fight_state(int round, int step = 0) {
  Dict units = Dict::array();
  Dict slots = Dict::array({Dict::array(), Dict::array()});
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < 7; ++slot) {
      // The uid is side * 10 + slot, so side 1, slot 3 is 13. The slots lists and strike_events()
      // rely on the same formula. Adding step to the round changes the numbers of all 14 units
      // with each action.
      units.push_back(unit(side * 10 + slot, side, slot, round + step));
      slots[static_cast<size_t>(side)].push_back(side * 10 + slot);
    }
    // Each side's list ends in an eighth entry of -1, which cannot be mistaken for a unit, as the
    // uids run from 0 to 6 and from 10 to 16.
    slots[static_cast<size_t>(side)].push_back(-1);
  }
  const Dict pair_of_lists = Dict::array({Dict::array(), Dict::array()});
  const Dict counters = {{"fallen", step}, {"blood", 0}, {"heart", 0}, {"debt", 0}, {"pending_gold", 0},
                         {"comeback", 0}, {"interest", 0}};
  // hero_hp falls by one with each step; with the 12 actions used below it ends at 18, so neither
  // hero dies in a fight that is_over calls unfinished. next_uid lies above all uids in use.
  return {{"units", units},
          {"slots", slots},
          {"hero_hp", Dict::array({30 - step, 28})},
          {"hero_max_hp", Dict::array({30, 30})},
          {"hero_present", Dict::array({true, true})},
          {"hero_ids", Dict::array({"hero_a", "hero_b"})},
          {"used_skills", pair_of_lists},
          {"turn_skills", pair_of_lists},
          {"fired_once", pair_of_lists},
          {"hero_passives", pair_of_lists},
          {"gold", Dict::array({2, 0})},
          {"counters", Dict::array({counters, counters})},
          {"current_side", step % 2},
          {"turn_number", step},
          {"next_uid", 30},
          {"started", true},
          {"is_over", false},
          {"time_bank", Dict::array({0.0, 0.0})},
          {"rng_seed", "4151464508"},
          {"rng_state", std::to_string(4151464508u + static_cast<unsigned>(step))},
          {"round", round}};
}

// An action's events: a strike on a unit, with the unit as it stands after it.
Dict strike_events(int round, int step) {
  // The target stands on side 1 in the attacker's own slot: at step 9 unit 2 strikes unit 12. The
  // closing turn_started agrees with the state stored beside it, which duel() makes with step + 1:
  // action 4 announces side 1 and turn 5, and that state has current_side 1 and turn_number 5.
  Dict target = {{"kind", "unit"}, {"uid", 10 + step % 7}};
  return Dict::array({{{"type", "strike_started"}, {"attacker_uid", step % 7}, {"target", target}},
                      {{"type", "damage"}, {"amount", 3}, {"dealt", 3}, {"uid", 10 + step % 7},
                       {"unit", unit(10 + step % 7, 1, step % 7, round)}},
                      {{"type", "attack_resolved"}, {"attacker_uid", step % 7}, {"target", target}, {"damage", 3}},
                      {{"type", "strike_ended"}, {"uid", step % 7}, {"unit", unit(step % 7, 0, step % 7, round)}},
                      {{"type", "turn_started"}, {"side", 1 - step % 2}, {"turn", step + 1}}});
}

// Builds a whole replay document of rounds * (8 + actions_per_fight) + 1 timeline entries: 30
// rounds of 12 actions make 601. The content depends on the arguments alone, so two calls with the
// same ones give equal documents.
Dict duel(int rounds, int actions_per_fight) {
  Dict tl = Dict::array();
  int64_t t = 0;
  // Stamps the entry with the current time and then moves on by 400 ms, so times start at 0 and
  // rise strictly in the order of the calls. The 601st entry is at 240,000 ms.
  auto add = [&](const std::string& type, Dict payload) {
    tl.push_back({{"t_ms", t}, {"seat", 0}, {"type", type}, {"payload", std::move(payload)}});
    t += 400;
  };
  for (int r = 1; r <= rounds; ++r) {
    Dict board = Dict::array();
    for (int slot = 0; slot < 7; ++slot) board.push_back(unit(slot, 0, slot, r));
    add("buy_state", {{"round", r}, {"state", {{"gold", r}, {"board", board}}}});
    for (int i = 0; i < 6; ++i) add("buy_update", {{"state", {{"gold", i}}}});
    add("combat_start", {{"round", r}, {"initial_state", fight_state(r)}, {"state", fight_state(r)},
                         {"events", Dict::array({{{"type", "combat_started"}}})}});
    // combat_start holds the state of step 0, so action a stores step a + 1, the state after it.
    for (int a = 0; a < actions_per_fight; ++a)
      add("combat_events", {{"seq", a}, {"events", strike_events(r, a)}, {"state", fight_state(r, a + 1)}});
  }
  add("match_over", {{"you_won", true}});
  return {{"format", "quorval-replay"}, {"version", 1}, {"match", {{"id", "bench"}}},
          {"players", Dict::array({{{"seat", 0}, {"name", "A"}}, {{"seat", 1}, {"name", "B"}}})}, {"timeline", tl}};
}

void BM_LoadThirtyRoundDuel(benchmark::State& state) {
  const std::string bytes = ReplayFormat::write(duel(30, 12));
  for (auto _ : state) {
    // A new player for each pass makes every load start from nothing; building and destroying it
    // is timed too, but writing the bytes is not.
    ReplayPlayer p;
    benchmark::DoNotOptimize(p.load_bytes(bytes));
    benchmark::DoNotOptimize(p.size());
  }
  state.SetLabel(std::to_string(bytes.size()) + " bytes, " + std::to_string(duel(30, 12).dump().size()) + " of JSON");
}
BENCHMARK(BM_LoadThirtyRoundDuel)->Unit(benchmark::kMillisecond);

void BM_SeekRound(benchmark::State& state) {
  ReplayPlayer p;
  p.load_bytes(ReplayFormat::write(duel(30, 12)));
  int r = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.seek_round(r, ReplayPlayer::PHASE_COMBAT));
    // Walks through rounds 1 to 30 and then back to 1, so most jumps go one round forward and one
    // in thirty goes all the way back.
    r = r % 30 + 1;
  }
}
BENCHMARK(BM_SeekRound)->Unit(benchmark::kMicrosecond);

void BM_LiveAppendTo3000Entries(benchmark::State& state) {
  const Dict doc = duel(150, 12);  // about 3,000 entries
  const Dict entries = doc["timeline"];
  // append_entries() is given a list, so the single entry is wrapped in one. It is the closing
  // match_over, and the same entry with the same time is added in each pass.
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
// Each pass leaves the document one entry longer, so the count is fixed: 200 passes take it from
// 3,001 entries to 3,201. Left to the library, the number of passes would decide the size being
// measured.
BENCHMARK(BM_LiveAppendTo3000Entries)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
