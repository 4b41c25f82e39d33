// Mutations: the table, the random draw over a unit's pool and the two unit
// effects (tests/fixtures/combat/effects/mutations.json for the fixtures).
#include <gtest/gtest.h>

#include "combat_test_support.h"
#include "effect_case_runner.h"
#include "model/combat/combat_effects.h"

namespace {

// Runs the mutations.json cases through the shared runner, then checks the mutation pool and its
// random draws in code. The draw tests copy the state's generator before the engine acts, make the
// expected draws on the copy and compare both the outcome and the generator state afterwards. That
// pins the number, order and ranges of the draws as well as their result. An extra draw would fail
// these tests even if the same mutation came out.
class MutationFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(MutationFixture, EventsDrawsWarningsAndState) { effect_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(Mutations, MutationFixture, testing::ValuesIn(effect_cases::load("mutations.json")),
                         effect_cases::case_name);

// A unit with all five has only "hp" and "atk" left in its pool, the smallest pool tested here.
const std::vector<std::string> kAllKeywords = {"defender", "poison", "vampirism", "regeneration", "inspiration"};

// The id of the one mutation status a unit holds.
std::string mutation_of(const CombatUnit& u) {
  // Ids are appended and not overwritten, so a unit with two mutations gives a joined text that
  // equals no single id and fails the comparison. A unit without one gives an empty text.
  std::string found;
  for (const auto& entry : u.statuses())
    if (entry.first.view().rfind(Mutations::STATUS_PREFIX, 0) == 0)
      found += entry.first.view().substr(std::string_view(Mutations::STATUS_PREFIX).size());
  return found;
}

TEST(MutationPool, KeepsHpAndAtkAndDropsOwnedKeywordsInTableOrder) {
  // With no unit there are no owned keywords to drop, so the whole table of seven comes back.
  EXPECT_EQ(Mutations::pool_for(nullptr).size(), 7u);
  CombatUnit bare = combat_test::make_unit("pawn", 1, 1);
  EXPECT_EQ(Mutations::pool_for(&bare),
            std::vector<std::string>({"hp", "atk", "defender", "poison", "vampirism", "regeneration", "inspiration"}));
  // Dropping "poison" and "inspiration" must not reorder the rest, because a draw is an index into
  // this list: index 3 is "poison" for the bare unit but "vampirism" here.
  CombatUnit some = combat_test::make_unit("pawn", 1, 1, {"poison", "inspiration"});
  EXPECT_EQ(Mutations::pool_for(&some),
            std::vector<std::string>({"hp", "atk", "defender", "vampirism", "regeneration"}));
  CombatUnit full = combat_test::make_unit("pawn", 1, 1, kAllKeywords);
  EXPECT_EQ(Mutations::pool_for(&full), std::vector<std::string>({"hp", "atk"}));
}

TEST(RandomMutation, OneDrawIndexesTheUnitsPoolInTableOrder) {
  // Over many seeds every index of both pools is reached, and each lands on
  // the entry of that index.
  struct Pool {
    std::vector<std::string> tags;
    std::vector<std::string> ids;
  };
  const std::vector<Pool> pools = {
      {{}, {"hp", "atk", "defender", "poison", "vampirism", "regeneration", "inspiration"}},
      {kAllKeywords, {"hp", "atk"}},
  };
  for (const Pool& pool : pools) {
    std::vector<bool> seen(pool.ids.size(), false);
    for (int64_t seed = 1; seed <= 60; ++seed) {
      CombatState state = combat_test::started_state();
      state.set_seed(seed);
      CombatUnit* u = combat_test::place(state, combat_test::make_unit("pawn", 1, 1, pool.tags), 0, 0);
      // The copy is taken after seeding and before the engine runs, so it makes the same draw
      // without moving the state's generator.
      DetRng expected = state.rng;
      // randi_range includes both ends, hence the size minus 1: 0 to 6 for the bare unit, 0 to 1
      // for the full one.
      const auto index = static_cast<size_t>(expected.randi_range(0, static_cast<int64_t>(pool.ids.size()) - 1));
      CombatEngine engine(state);
      Mutations::apply_random(engine, u);
      EXPECT_EQ(mutation_of(*u), pool.ids[index]) << "seed " << seed;
      // Equal generator states show that exactly one draw was made, with no rerolls when a keyword
      // is already owned.
      EXPECT_EQ(state.rng.state(), expected.state()) << "one draw, seed " << seed;
      seen[index] = true;
    }
    // The 60 seeds must reach each index, so that no entry of the expected list goes unchecked.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "every index reached";
  }
}

TEST(MutateAllies, PicksAreDrawnFirstThenOneMutationEachInPickOrder) {
  for (int64_t seed = 1; seed <= 20; ++seed) {
    CombatState state = combat_test::started_state();
    state.set_seed(seed);
    CombatUnit* shaman = combat_test::place(state, combat_test::make_unit("shaman", 1, 3), 0, 0);
    std::vector<CombatUnit*> others;
    for (int slot = 1; slot <= 3; ++slot)
      others.push_back(combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, slot));
    DetRng expected = state.rng;
    // The shaman is left out, so the first pick is drawn from the three pawns.
    std::vector<CombatUnit*> pool = others;
    std::vector<CombatUnit*> picked;
    // Picks are made without putting back: the ranges are 0 to 2, then 0 to 1. Erasing keeps the
    // order of the rest, which the second index depends on.
    for (int k = 0; k < 2; ++k) {
      const auto i = static_cast<size_t>(expected.randi_range(0, static_cast<int64_t>(pool.size()) - 1));
      picked.push_back(pool[i]);
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::vector<std::string> table(Mutations::POOL.begin(), Mutations::POOL.end());
    std::vector<std::string> ids;
    // Both mutation draws come after both picks. The pawns own no keywords, so each draws from the
    // full table, 0 to 6.
    for (int k = 0; k < 2; ++k) ids.push_back(table[static_cast<size_t>(expected.randi_range(0, 6))]);

    CombatEngine engine(state);
    CombatEffects::execute(engine, shaman, Dict{{"effect", "MUTATE_ALLIES"}, {"value", 2}});
    std::vector<int> mutated_order;
    for (const Dict& e : engine.take_events())
      if (dict_str(e, "type", "") == CombatEvent::MUTATED) mutated_order.push_back(dict_int(e, "uid", -1));
    ASSERT_EQ(mutated_order, std::vector<int>({picked[0]->uid, picked[1]->uid})) << "seed " << seed;
    // A unit picked twice is impossible, so each holds exactly its own mutation.
    EXPECT_EQ(mutation_of(*picked[0]), ids[0]) << "seed " << seed;
    EXPECT_EQ(mutation_of(*picked[1]), ids[1]) << "seed " << seed;
    // Two of the three pawns were erased from the pool, so its one remaining entry is the pawn
    // that must stay unchanged.
    EXPECT_EQ(mutation_of(*pool[0]), "") << "seed " << seed;
    EXPECT_EQ(state.rng.state(), expected.state()) << "seed " << seed;
  }
}

TEST(MutationEffects, SameSeedSameMutations) {
  // Each run builds its own state and returns only the events, so nothing carries over between the
  // two runs with seed 42.
  auto run = [](int64_t seed) {
    CombatState state = combat_test::started_state();
    state.set_seed(seed);
    CombatUnit* shaman = combat_test::place(state, combat_test::make_unit("shaman", 1, 3), 0, 0);
    for (int slot = 1; slot <= 4; ++slot) combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, slot);
    CombatEngine engine(state);
    CombatEffects::execute(engine, shaman, Dict{{"effect", "MUTATE_ALLIES"}});
    CombatEffects::execute(engine, shaman, Dict{{"effect", "MUTATE_SELF"}});
    return engine.take_events();
  };
  EXPECT_EQ(run(42), run(42));
  // Both seeds are fixed, so this gives the same answer on every run; it shows that the events do
  // depend on the seed.
  EXPECT_NE(run(42), run(43));
}

}  // namespace
