// Copy and snapshot costs of a fight state with two full boards: bots copy a
// state for every action they score, and every server payload, replay and
// resume file goes through a snapshot round trip.
#include <benchmark/benchmark.h>

#include "bench_cards.h"

#include <memory>
#include <string>
#include <vector>

#include "model/combat/combat_catalog.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "core/dict.h"
#include "core/hashing.h"
#include "model/data/card_data.h"

namespace {

std::shared_ptr<const CombatCatalog> bench_catalog() {
  return CombatCatalog::from_cards({
      bench::card("card_7001", 2, 3, {"defender"}),
      bench::card("card_7002", 3, 2, {"ranged", "poison"}),
      bench::card("card_7003", 1, 5, {"carapace", "healer"}),
      bench::card("card_7004", 4, 1, {"invisible", "swift"}),
  });
}

// Two full boards of units as a fight has them: keywords, a few markers and
// counters, a poisoned unit and a squad with per-creature keywords per side.
CombatState full_state(const std::shared_ptr<const CombatCatalog>& catalog) {
  CombatState s;
  s.catalog = catalog;
  const char* ids[] = {"card_7001", "card_7002", "card_7003", "card_7004"};
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < CombatState::DEFAULT_SLOTS; ++slot) {
      CombatUnit u = CombatUnit::from_card_data(catalog->get_card(ids[(slot + side) % 4]), "humans");
      u.attacks_left = u.max_attacks;
      u.instance_key = "card_ui_" + std::to_string(side * 8 + slot);
      u.set_status_int("fused_copies", 1);
      if (slot == 2) {
        u.poison_stacks = {{2, 3}};
        u.add_tag("poisoned");
      }
      if (slot == 5) {
        u.stack_count = 3;
        u.add_tag("cleave");
        u.set_squad_members({{"cleave"}, {}, {}});
        u.set_status("aura_hero_banner", true);
      }
      s.add_unit(u, side, slot);
    }
  }
  s.hero_present = {true, true};
  s.hero_hp = {31, 27};
  s.hero_max_hp = {40, 40};
  s.hero_ids = {"hero_knight", "hero_lich"};
  s.set_hero_passives(0, {Dict{{"id", "hero_knight_tier_2_1"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 1}}});
  s.set_tally(0, {{"blood", 2}});
  s.set_tally(1, {{"fallen", 4}, {"skill_recharge:hero_lich_tier_1_0", 1}});
  s.started = true;
  s.time_bank = {85.0, 85.0};
  s.set_seed(123456789);
  return s;
}

void BM_CopyFullState(benchmark::State& bench) {
  const CombatState state = full_state(bench_catalog());
  for (auto _ : bench) {
    CombatState copy = state;
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFullState);

void BM_SnapshotRoundTrip(benchmark::State& bench) {
  const auto catalog = bench_catalog();
  const CombatState state = full_state(catalog);
  for (auto _ : bench) {
    const Dict snapshot = state.to_dict();
    CombatState restored = CombatState::from_dict(snapshot, catalog);
    benchmark::DoNotOptimize(restored);
  }
}
BENCHMARK(BM_SnapshotRoundTrip);

void BM_ToSnapshot(benchmark::State& bench) {
  const CombatState state = full_state(bench_catalog());
  for (auto _ : bench) {
    Dict snapshot = state.to_dict();
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_ToSnapshot);

void BM_FromSnapshot(benchmark::State& bench) {
  const auto catalog = bench_catalog();
  const Dict snapshot = full_state(catalog).to_dict();
  for (auto _ : bench) {
    CombatState restored = CombatState::from_dict(snapshot, catalog);
    benchmark::DoNotOptimize(restored);
  }
}
BENCHMARK(BM_FromSnapshot);

// The same trip through text as the program's files and payloads carry it,
// by way of the dictionary: its canonical text, then parsed and restored.
void BM_SnapshotTextRoundTripViaDict(benchmark::State& bench) {
  const auto catalog = bench_catalog();
  const CombatState state = full_state(catalog);
  for (auto _ : bench) {
    const std::string text = Hashing::canonical_json(state.to_dict());
    Dict parsed;
    parse_dict(text, parsed);
    CombatState restored = CombatState::from_dict(parsed, catalog);
    benchmark::DoNotOptimize(restored);
  }
}
BENCHMARK(BM_SnapshotTextRoundTripViaDict);

// The same text written from the fields and read straight into a state.
void BM_SnapshotTextRoundTrip(benchmark::State& bench) {
  const auto catalog = bench_catalog();
  const CombatState state = full_state(catalog);
  for (auto _ : bench) {
    const std::string text = state.canonical_text();
    CombatState restored;
    CombatState::from_text(text, restored, catalog);
    benchmark::DoNotOptimize(restored);
  }
}
BENCHMARK(BM_SnapshotTextRoundTrip);

void BM_ToSnapshotText(benchmark::State& bench) {
  const CombatState state = full_state(bench_catalog());
  size_t bytes = 0;
  for (auto _ : bench) {
    std::string text = state.canonical_text();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ToSnapshotText);

void BM_FromSnapshotText(benchmark::State& bench) {
  const auto catalog = bench_catalog();
  const std::string text = full_state(catalog).canonical_text();
  for (auto _ : bench) {
    CombatState restored;
    CombatState::from_text(text, restored, catalog);
    benchmark::DoNotOptimize(restored);
  }
}
BENCHMARK(BM_FromSnapshotText);

}  // namespace
