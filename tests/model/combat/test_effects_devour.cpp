// Devouring, sacrifice, grafting, hunger, growth and volleys: small fixture
// fights (tests/fixtures/combat/effects/devour.json) and the rules that are
// easier to state in code.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat_test_support.h"
#include "effect_case_runner.h"
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"

namespace {

class DevourFixture : public testing::TestWithParam<effect_cases::Case> {};

// Runs once per case of the fixture file; the shared runner makes all the checks.
TEST_P(DevourFixture, EventsDrawsWarningsAndState) { effect_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(Devour, DevourFixture, testing::ValuesIn(effect_cases::load("devour.json")),
                         effect_cases::case_name);

// Builds a 1/1 card holding just the given abilities. The list starts as an array, so a card
// without abilities still has a list there.
CardPtr with_abilities(const std::vector<Dict>& abilities) {
  Dict spec = {{"attack", 1}, {"health", 1}, {"abilities", Dict::array()}};
  for (const Dict& a : abilities) spec["abilities"].push_back(a);
  return engine_test::card_from("seed", spec);
}

// Each row after the first two breaks one condition: the trigger, the target, the card name or the
// effect. The second row shows that the effect may have spaces and lower case, and that a missing
// target counts as SELF.
TEST(GrowthTarget, OnlyAStoreStartSelfTransformationWithACardCounts) {
  struct Row {
    Dict ability;
    // The trimmed card name, or empty text when the unit has nothing to grow into.
    std::string want;
  };
  const std::vector<Row> rows = {
      {{{"trigger", "ON_STORE_START"}, {"effect", "TRANSFORM"}, {"target", "SELF"}, {"string_value", " oak "}}, "oak"},
      {{{"trigger", "ON_STORE_START"}, {"effect", " transform "}, {"string_value", "oak"}}, "oak"},
      {{{"trigger", "ON_BUY_PHASE_START"}, {"effect", "TRANSFORM"}, {"string_value", "oak"}}, ""},
      {{{"trigger", "ON_STORE_START"}, {"effect", "TRANSFORM"}, {"target", "CHOSEN_ALLY"}, {"string_value", "oak"}}, ""},
      {{{"trigger", "ON_STORE_START"}, {"effect", "TRANSFORM"}, {"string_value", ""}}, ""},
      {{{"trigger", "ON_STORE_START"}, {"effect", "SUMMON"}, {"string_value", "oak"}}, ""},
  };
  for (const Row& row : rows) {
    const CombatUnit unit = CombatUnit::from_card_data(with_abilities({row.ability}));
    EXPECT_EQ(Devouring::growth_target(&unit), row.want) << row.ability.dump();
  }
  EXPECT_EQ(Devouring::growth_target(nullptr), "");
  // The first qualifying ability wins.
  const CombatUnit two = CombatUnit::from_card_data(with_abilities(
      {{{"trigger", "ON_STORE_START"}, {"effect", "TRANSFORM"}, {"string_value", "elm"}},
       {{"trigger", "ON_STORE_START"}, {"effect", "TRANSFORM"}, {"string_value", "oak"}}}));
  EXPECT_EQ(Devouring::growth_target(&two), "elm");
}

TEST(Sacrifice, KillsWithoutKillerAndFriendlyFireOnlyWhenAsked) {
  CombatState state = combat_test::started_state();
  CombatUnit* a = combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 0);
  CombatUnit* b = combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 1);
  CombatEngine engine(state);
  // The flag is tried from both starting values. A sacrifice that simply cleared it at the end
  // would pass with false here but fail with true below.
  engine.sacrificing = false;
  Devouring::sacrifice(engine, a);
  EXPECT_TRUE(a->is_dead);
  EXPECT_FALSE(engine.sacrificing) << "the flag is put back";
  engine.sacrificing = true;
  Devouring::sacrifice(engine, b, true);
  EXPECT_TRUE(b->is_dead);
  EXPECT_TRUE(engine.sacrificing);
  for (const Dict& e : engine.take_events())
    if (dict_str(e, "type", "") == CombatEvent::UNIT_DIED) {
      // The fallback is 0, so an event without the key fails too; -1 has to be written in the
      // event.
      EXPECT_EQ(dict_int(e, "killer_uid", 0), -1);
    }
  Devouring::sacrifice(engine, nullptr);  // nothing to do
}

TEST(Hunger, RestoreGivesBackOnlyTheLossOfThatRider) {
  CombatState state = combat_test::started_state();
  CombatUnit* first = combat_test::place(state, combat_test::make_unit("leech", 1, 5), 0, 0);
  CombatUnit* second = combat_test::place(state, combat_test::make_unit("leech", 1, 5), 0, 1);
  CombatUnit* pawn = combat_test::place(state, combat_test::make_unit("pawn", 1, 20), 1, 0);
  CombatEngine engine(state);
  // Both riders run the same effect one after the other, so the second halves what the first has
  // left. The pawn loses 10 to the first and 5 to the second, and the differing amounts show whose
  // loss is given back.
  const Dict halve = {{"effect", "HALVE_OTHERS_HEALTH"}};
  CombatEffects::execute(engine, first, halve);   // pawn 20 -> 10, second 5 -> 3
  CombatEffects::execute(engine, second, halve);  // pawn 10 -> 5, first 5 -> 3
  ASSERT_EQ(pawn->health, 5);
  // Each victim keeps its loss in a status named by the rider's uid. For the first rider that is
  // 10 on the pawn, 5 + 10 = 15, and 2 on the second leech, 3 + 2 = 5.
  Devouring::restore_hunger(engine, first);
  EXPECT_EQ(pawn->health, 15);
  EXPECT_EQ(second->health, 5);
  EXPECT_EQ(first->health, 3) << "the second rider's loss stays";
  // The repaid record has to go, or a later restore could pay the same loss again, while the entry
  // of the other rider keeps its 5.
  EXPECT_FALSE(pawn->status(Devouring::HUNGER_LOSS_PREFIX + std::to_string(first->uid)));
  EXPECT_EQ(pawn->status_int(Devouring::HUNGER_LOSS_PREFIX + std::to_string(second->uid), 0), 5);
}

TEST(Volley, EachShotDrawsAmongTheEnemiesLivingAtThatMoment) {
  // The first shot kills whichever foe it finds at 1 health; the second
  // shot must then draw over the one foe left, so it costs a draw over 1.
  CombatState state = combat_test::started_state();
  state.set_seed(11);
  CombatUnit* archer = combat_test::place(state, combat_test::make_unit("archer", 5, 3, {"ranged"}), 0, 0);
  combat_test::place(state, combat_test::make_unit("archer", 5, 3, {"ranged"}), 0, 1);
  CombatUnit* weak = combat_test::place(state, combat_test::make_unit("foe", 1, 1), 1, 0);
  CombatUnit* strong = combat_test::place(state, combat_test::make_unit("foe", 1, 50), 1, 1);
  // A copy of the generator, so the picks can be foretold without moving the one the fight uses.
  DetRng expected = state.rng;
  // Two foes are alive, so the first shot draws over 0 to 1, and 0 names the weak foe in the first
  // slot.
  const int64_t first_pick = expected.randi_range(0, 1);
  CombatEngine engine(state);
  CombatEffects::execute(engine, archer, Dict{{"effect", "VOLLEY"}});
  if (first_pick == 0) {
    EXPECT_TRUE(weak->is_dead);
    // A draw over a single foe still advances the generator, so the copy has to make it as well to
    // end in the same state.
    expected.randi_range(0, 0);
    EXPECT_EQ(strong->health, 45);
  } else {
    EXPECT_EQ(strong->health, 45);
    const int64_t second_pick = expected.randi_range(0, 1);
    EXPECT_EQ(second_pick == 0 ? weak->is_dead : strong->health == 40, true);
  }
  // Equal states show that the volley made exactly the expected number of draws, none skipped and
  // none extra.
  EXPECT_EQ(state.rng.state(), expected.state());
}

// A whole fight of volleys, halvings and mutations replays to the same events
// from the same seed; the random picks make another seed differ.
std::vector<Dict> fight_log(int64_t seed) {
  auto card = [](const std::string& id, int attack, int health, const std::vector<Dict>& abilities,
                 std::vector<std::string> tags) {
    Dict spec = {{"attack", attack}, {"health", health}, {"abilities", Dict::array()}, {"tags", tags}};
    for (const Dict& a : abilities) spec["abilities"].push_back(a);
    return engine_test::card_from(id, spec);
  };
  const std::vector<CardPtr> cards = {
      card("archer", 2, 6, {{{"trigger", "ON_STRIKE"}, {"effect", "VOLLEY"}, {"value", 2}}}, {"ranged"}),
      card("leech", 1, 9, {{{"trigger", "ON_STRIKE"}, {"effect", "HALVE_OTHERS_HEALTH"}, {"value", 1}}}, {}),
      card("shaman", 1, 7, {{{"trigger", "ON_STRIKE"}, {"effect", "MUTATE_ALLIES"}, {"value", 1}}}, {}),
  };
  CombatState state;
  state.catalog = CombatCatalog::from_cards(cards);
  state.set_seed(seed);
  state.hero_present = {true, true};
  state.hero_hp = {30, 30};
  state.hero_max_hp = {40, 40};
  // The second row is the first shifted by one: archer, leech, shaman against leech, shaman,
  // archer. Both sides thus field one of each card.
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < 3; ++slot)
      state.add_unit(CombatUnit::from_card_data(cards[static_cast<size_t>((slot + side) % 3)]), side, slot);
  CombatEngine engine(state);
  // The opening events begin the log, so they are compared between runs too.
  std::vector<Dict> log = engine.begin(CombatState::SIDE_A);
  // The step cap ends a fight that would not finish; the check after the loop then reports it.
  for (int step = 0; step < 300 && !state.is_over; ++step) {
    const int side = state.current_side;
    // The driver takes the first ready attacker and its first target and draws nothing itself, so
    // logs of different seeds can differ only through the state's own generator.
    const auto ready = CombatRules::ready_attackers(state, side);
    // Stands when no unit is ready or the first ready one has no target, so the fight moves on to
    // the other side.
    CombatAction action = CombatAction::end_turn(side);
    if (!ready.empty()) {
      const std::vector<TargetRef> targets = CombatRules::hostile_attack_targets(state, ready.front());
      if (!targets.empty()) action = CombatAction::attack(side, ready.front()->uid, targets.front());
    }
    const ApplyResult result = engine.apply(action);
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns a
    // vector, hence the EXPECT followed by a break.
    EXPECT_TRUE(result.ok) << result.error;
    if (!result.ok) break;
    log.insert(log.end(), result.events.begin(), result.events.end());
  }
  EXPECT_TRUE(state.is_over);
  return log;
}

TEST(DevourFamilies, AFightReplaysToTheSameEventsFromTheSameSeed) {
  const std::vector<Dict> first = fight_log(21);
  // A null kind matches events of any kind.
  const auto count = [&](const char* type, const char* kind) {
    return std::count_if(first.begin(), first.end(), [&](const Dict& e) {
      return dict_str(e, "type", "") == type && (!kind || dict_str(e, "kind", "") == kind);
    });
  };
  ASSERT_GT(count(CombatEvent::MUTATED, nullptr), 0) << "the fight must exercise the mutations";
  ASSERT_GT(count(CombatEvent::DAMAGE, CombatEvent::KIND_ABILITY), 0) << "and the volleys";
  EXPECT_EQ(first, fight_log(21));
  bool differs = false;
  // Two seeds may lead to the same fight by chance, so up to eight, 22 to 29, are tried, and the
  // first that differs ends the search.
  for (int64_t seed = 22; seed < 30 && !differs; ++seed) differs = fight_log(seed) != first;
  EXPECT_TRUE(differs) << "random picks must depend on the seed";
}

}  // namespace
