// Whole fights of two 8-unit boards played with the "first" policy (the first
// legal action in the model's order) or the seeded "random" one, from a fresh
// copy of the same start. Hashed fights also hash the whole event log as the
// simulator does (its canonical JSON, streamed one call's events at a time).
// Loud fights record every event as the match does; quiet fights are what
// the bots and background fights run. The ability benchmarks fight boards of
// ability cards drawn from the packaged card file (found from the working
// folder upwards, or at $QUORVAL_CONTENT).
#include <benchmark/benchmark.h>

#include "bench_cards.h"

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"
#include "model/combat/event_hash.h"
#include "model/data/card_data.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"

namespace {

CombatState start_state(const std::shared_ptr<const CombatCatalog>& catalog) {
  CombatState s;
  s.catalog = catalog;
  s.set_seed(42);
  const std::vector<std::string> a = {"grunt", "guard", "archer", "viper", "brute", "shell", "twin", "bat"};
  const std::vector<std::string> b = {"bat", "twin", "shell", "brute", "viper", "archer", "guard", "grunt"};
  for (int side = 0; side < 2; ++side) {
    s.hero_present[static_cast<size_t>(side)] = true;
    s.hero_hp[static_cast<size_t>(side)] = 30;
    s.hero_max_hp[static_cast<size_t>(side)] = 30;
    const std::vector<std::string>& ids = side == 0 ? a : b;
    for (int slot = 0; slot < 8; ++slot)
      s.add_unit(CombatUnit::from_card_data(catalog->get_card(ids[static_cast<size_t>(slot)]), "humans"), side, slot);
  }
  return s;
}

// How a benchmark fight is played and what it keeps of its events.
enum class Mode { QUIET, RECORDED, HASHED };

// What a run keeps from one fight to the next: the state is copied over
// the previous fight's (its units' strings and lists keep their storage) and
// the hash starts over after each digest, as a repeated simulation does.
struct Scratch {
  CombatState state;
  EventHash hash;
};

int fight_once(const CombatState& start, Mode mode, Scratch& scratch, bool random = false) {
  CombatState& state = scratch.state;
  state = start;
  CombatEngine engine(state);
  engine.quiet = mode == Mode::QUIET;
  DetRng policy(7);
  // Hashed fights write each event straight into the digest as it happens,
  // as the simulator's repeated runs do; nothing keeps the log.
  EventHash& hash = scratch.hash;
  if (mode == Mode::HASHED) engine.stream_events_to(&hash);
  CombatEventList opening = engine.begin(CombatRules::FIRST_BY_BOARDS);
  size_t events = opening.size();
  int actions = 0;
  while (!state.is_over) {
    std::optional<CombatAction> action =
        random ? CombatPolicy::random_legal_action(state, policy) : CombatPolicy::first_legal_action(state);
    if (!action) break;
    ApplyResult result = engine.apply(*action);
    events += result.events.size();
    ++actions;
  }
  if (mode == Mode::HASHED) benchmark::DoNotOptimize(hash.finish());
  benchmark::DoNotOptimize(events);
  return actions;
}

void run(benchmark::State& bench, Mode mode, bool random = false) {
  const auto catalog = bench::keyword_mix_catalog();
  const CombatState start = start_state(catalog);
  int64_t actions = 0;
  Scratch scratch;
  for (auto _ : bench) actions += fight_once(start, mode, scratch, random);
  bench.SetItemsProcessed(bench.iterations());
  bench.counters["fights_per_sec"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["actions_per_fight"] =
      static_cast<double>(actions) / static_cast<double>(std::max<int64_t>(1, bench.iterations()));
}

void BM_FightFirstPolicy(benchmark::State& bench) { run(bench, Mode::RECORDED); }
void BM_FightFirstPolicyQuiet(benchmark::State& bench) { run(bench, Mode::QUIET); }
// Every event recorded and the log hashed, as the simulator's --events does.
void BM_FightFirstPolicyHashed(benchmark::State& bench) { run(bench, Mode::HASHED); }
// A seeded draw among all legal actions at every step.
void BM_FightRandomPolicyQuiet(benchmark::State& bench) { run(bench, Mode::QUIET, true); }
void BM_FightRandomPolicyHashed(benchmark::State& bench) { run(bench, Mode::HASHED, true); }

// ------------------------------------------------------------ ability boards

// The packaged pack, loaded once for the whole run.
struct Pack {
  FactionDatabase factions;
  CardDatabase cards;
  std::shared_ptr<const CombatCatalog> catalog;
  std::vector<CardPtr> ability_units;  // unit cards with at least one ability
};

const Pack& pack() {
  static const Pack* loaded = [] {
    auto* p = new Pack();
    LogCapture quiet;
    p->factions.load_from_json(Paths::content_path("data/factions.json"));
    p->cards.load_database_from_json(Paths::content_path("data/cards.json"));
    p->catalog = CombatCatalog::from_database(p->cards);
    for (const CardPtr& c : p->cards.all_cards())
      if (!CardDatabase::is_consumable(c.get()) && !c->abilities.empty()) p->ability_units.push_back(c);
    return p;
  }();
  return *loaded;
}

// BOARD_COUNT fixed starts of two full boards of ability cards, drawn with a
// seeded generator so every run fights the same boards.
constexpr int BOARD_COUNT = 64;

std::vector<CombatState> ability_starts() {
  const Pack& p = pack();
  std::vector<CombatState> starts;
  if (p.ability_units.empty()) return starts;
  DetRng draw(2024);
  for (int i = 0; i < BOARD_COUNT; ++i) {
    CombatState s;
    s.catalog = p.catalog;
    s.set_seed(1000 + i);
    for (int side = 0; side < 2; ++side) {
      s.hero_present[static_cast<size_t>(side)] = true;
      s.hero_hp[static_cast<size_t>(side)] = 40;
      s.hero_max_hp[static_cast<size_t>(side)] = 40;
      for (int slot = 0; slot < 8; ++slot) {
        const CardPtr& c = p.ability_units[static_cast<size_t>(
            draw.randi_range(0, static_cast<int64_t>(p.ability_units.size()) - 1))];
        s.add_unit(CombatUnit::from_card_data(c, p.catalog->get_faction_key(c->id)), side, slot);
      }
    }
    starts.push_back(std::move(s));
  }
  return starts;
}

void run_abilities(benchmark::State& bench, Mode mode) {
  const std::vector<CombatState> starts = ability_starts();
  if (starts.empty()) {
    bench.SkipWithError("no ability cards: run from the repository or set QUORVAL_CONTENT");
    return;
  }
  // The interpreter's warnings (a trigger nesting limit, say) must not time the terminal.
  LogCapture silence;
  int64_t actions = 0;
  size_t next = 0;
  Scratch scratch;
  for (auto _ : bench) {
    actions += fight_once(starts[next], mode, scratch);
    next = (next + 1) % starts.size();
    silence.clear();
  }
  bench.SetItemsProcessed(bench.iterations());
  bench.counters["fights_per_sec"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["actions_per_fight"] =
      static_cast<double>(actions) / static_cast<double>(std::max<int64_t>(1, bench.iterations()));
}

void BM_FightAbilityBoards(benchmark::State& bench) { run_abilities(bench, Mode::RECORDED); }
void BM_FightAbilityBoardsQuiet(benchmark::State& bench) { run_abilities(bench, Mode::QUIET); }
void BM_FightAbilityBoardsHashed(benchmark::State& bench) { run_abilities(bench, Mode::HASHED); }

}  // namespace

BENCHMARK(BM_FightFirstPolicy);
BENCHMARK(BM_FightFirstPolicyQuiet);
BENCHMARK(BM_FightFirstPolicyHashed);
BENCHMARK(BM_FightRandomPolicyQuiet);
BENCHMARK(BM_FightRandomPolicyHashed);
BENCHMARK(BM_FightAbilityBoards);
BENCHMARK(BM_FightAbilityBoardsQuiet);
BENCHMARK(BM_FightAbilityBoardsHashed);
