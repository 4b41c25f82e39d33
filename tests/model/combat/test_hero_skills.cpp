// Hero active skills: fixture cases of single uses and echoes, plus the
// engine's path from a HERO_SKILL action and the unit across a slot.
#include <gtest/gtest.h>

#include "combat_test_support.h"
#include "hero_case_runner.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"

namespace {

// Checks hero active skills at two levels. Each case in the two JSON fixture files becomes one
// parameterized test, whose spec goes to the shared case runner. The hand-written tests cover
// which unit faces a given slot, and a skill action applied through the engine, where the state
// and the returned events must agree and the recorded use blocks a repeat.
class HeroSkillFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(HeroSkillFixture, EventsDrawsWarningsAndState) { hero_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(HeroSkills, HeroSkillFixture, testing::ValuesIn(hero_cases::load("skills.json")),
                         effect_cases::case_name);
// Both files run through the same fixture, so the prefix keeps the full test names apart; within
// one file case_name must give each case its own name.
INSTANTIATE_TEST_SUITE_P(HeroSummons, HeroSkillFixture, testing::ValuesIn(hero_cases::load("summons.json")),
                         effect_cases::case_name);

TEST(HeroSkills, UnitAcrossPrefersTheNearestThenTheLowerSlot) {
  using combat_test::make_unit;
  using combat_test::place;
  CombatState state = combat_test::started_state();
  const int at2 = place(state, make_unit("x", 1, 1), 1, 2)->uid;
  const int at4 = place(state, make_unit("y", 1, 1), 1, 4)->uid;
  struct Row {
    int slot;
    int want;
  };
  // From slot 3 both units are one step away, so the lower slot 2 wins; from slot 7 the distances
  // are 5 and 3, so slot 4 wins.
  for (const Row& row : {Row{3, at2}, Row{4, at4}, Row{0, at2}, Row{7, at4}, Row{2, at2}})
    EXPECT_EQ(HeroSkills::unit_across(state, 1, row.slot)->uid, row.want) << "from slot " << row.slot;
  // Side 0 has no units here, so callers must be ready for a null result.
  EXPECT_EQ(HeroSkills::unit_across(state, 0, 3), nullptr);
}

TEST(HeroSkills, AFightActionRunsTheSkillOnceAndRecordsItsUse) {
  using combat_test::make_unit;
  using combat_test::place;
  CombatState state = combat_test::started_state();
  state.hero_ids = {"mage", "foe"};
  CombatUnit* foe = place(state, make_unit("foe", 1, 6), 1, 0);
  place(state, make_unit("own", 1, 3), 0, 0);
  const Dict skill = {{"id", "bolt"},
                      {"type", "active"},
                      {"effect", "DEAL_DAMAGE"},
                      {"value", 2},
                      {"target", "ENEMY_UNIT"},
                      {"usable_phase", "COMBAT_PHASE"},
                      {"cooldown_type", "ONCE_PER_COMBAT"}};
  CombatEngine engine(state);
  const ApplyResult first = engine.apply(CombatAction::hero_skill(0, skill, CombatAction::target_unit(foe->uid)));
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(state.get_unit(foe->uid)->health, 4);
  EXPECT_EQ(state.used_skills[0], std::vector<std::string>{"bolt"});
  // Without this flag the loop would also pass when no SKILL_USED event was sent.
  bool used = false;
  for (const Dict& e : first.events)
    if (dict_str(e, "type", "") == CombatEvent::SKILL_USED) {
      used = true;
      EXPECT_EQ(dict_str(e, "hero_id", ""), "mage");
    }
  EXPECT_TRUE(used);
  // A second use in the same fight is refused by validation and changes nothing.
  const ApplyResult second = engine.apply(CombatAction::hero_skill(0, skill, CombatAction::target_unit(foe->uid)));
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(state.get_unit(foe->uid)->health, 4);
}

}  // namespace
