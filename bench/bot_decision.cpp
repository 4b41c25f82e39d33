// One bot combat decision at the opening of a fight of two full 8-unit boards,
// at each difficulty. "guarded" boards hold a defender each, as most boards
// do; "open" boards hold none, so every unit may strike every unit and both
// heroes: the widest choice a decision meets.
#include <benchmark/benchmark.h>

#include "bench_cards.h"

#include <memory>
#include <string>
#include <vector>

#include "model/bots/ai_policy.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"
#include "model/data/card_data.h"

namespace {

// The opening of the fight, side A to move.
CombatState opening(bool guarded) {
  static const std::shared_ptr<const CombatCatalog> catalog = bench::keyword_mix_catalog();
  CombatState s;
  s.catalog = catalog;
  s.set_seed(42);
  const std::string second = guarded ? "guard" : "grunt";
  const std::vector<std::string> a = {"grunt", second, "archer", "viper", "brute", "shell", "twin", "bat"};
  const std::vector<std::string> b = {"bat", "twin", "shell", "brute", "viper", "archer", second, "grunt"};
  for (int side = 0; side < 2; ++side) {
    s.hero_present[static_cast<size_t>(side)] = true;
    s.hero_hp[static_cast<size_t>(side)] = 30;
    s.hero_max_hp[static_cast<size_t>(side)] = 30;
    const std::vector<std::string>& ids = side == 0 ? a : b;
    for (int slot = 0; slot < 8; ++slot)
      s.add_unit(CombatUnit::from_card_data(catalog->get_card(ids[static_cast<size_t>(slot)]), "humans"), side, slot);
  }
  CombatEngine engine(s);
  engine.quiet = true;
  engine.begin(CombatState::SIDE_A);
  return s;
}

void decide(benchmark::State& bench, const char* difficulty, bool guarded) {
  const CombatState state = opening(guarded);
  const size_t legal = AIPolicy::legal_actions(state, CombatState::SIDE_A).size();
  // A generator whose first draw sends the easy bot through the scoring, not
  // its cheap random strike.
  int64_t seed = 1;
  while (DetRng(seed).randf() < AIPolicy::EASY_RANDOM_STRIKE) ++seed;
  for (auto _ : bench) {
    DetRng rng(seed);
    benchmark::DoNotOptimize(AIPolicy::choose_combat_action(state, CombatState::SIDE_A, difficulty, rng));
  }
  bench.counters["legal_actions"] = static_cast<double>(legal);
}

void BM_Decision_Easy_Guarded(benchmark::State& s) { decide(s, "easy", true); }
void BM_Decision_Normal_Guarded(benchmark::State& s) { decide(s, "normal", true); }
void BM_Decision_Hard_Guarded(benchmark::State& s) { decide(s, "hard", true); }
void BM_Decision_Easy_Open(benchmark::State& s) { decide(s, "easy", false); }
void BM_Decision_Normal_Open(benchmark::State& s) { decide(s, "normal", false); }
void BM_Decision_Hard_Open(benchmark::State& s) { decide(s, "hard", false); }

}  // namespace

BENCHMARK(BM_Decision_Easy_Guarded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decision_Normal_Guarded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decision_Hard_Guarded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decision_Easy_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decision_Normal_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decision_Hard_Open)->Unit(benchmark::kMillisecond);
