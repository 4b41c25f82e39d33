// Drowned units' reactions to damage, stealth growth, hero overheal and the
// lethal guards: small fixture fights (tests/fixtures/combat/guards/reactions.json).
#include <gtest/gtest.h>

#include "combat_test_support.h"
#include "guards_case_runner.h"
#include "model/combat/combat_effects.h"

namespace {

// Checks what damage to a drowned unit sets off, and which counters a unit's abilities rely on.
// Fixture cases go through the shared guard runner; the hand-written fights drown a unit first,
// then call damage_unit directly and read the outcome from its neighbour's health. The splash
// needs a DROWN_SPLASH passive on the side dealing the damage, which comes from the source unit
// or, without one, from the engine's skill_side.
class ReactionFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(ReactionFixture, EventsWarningsAndState) { guard_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(Reactions, ReactionFixture, testing::ValuesIn(guard_cases::load("reactions.json")),
                         effect_cases::case_name);

// A drowned unit brought to 0 by the hit still reacts: it dies only after the damage call.
TEST(DrownedReactions, AHitThatBringsTheUnitTo0StillHealsAndSplashes) {
  CombatState state = combat_test::started_state();
  CombatUnit* left = combat_test::place(state, combat_test::make_unit("left", 1, 9), 0, 0);
  CombatUnit* sunk = combat_test::place(state, combat_test::make_unit("sunk", 1, 2), 0, 1);
  CombatUnit* striker = combat_test::place(state, combat_test::make_unit("striker", 4, 9), 1, 0);
  state.add_hero_passive(1, Dict{{"id", "spray"}, {"trigger", "MODIFIER"}, {"effect", "DROWN_SPLASH"}});
  CombatEngine engine(state);
  CombatEffects::drown(engine, sunk);
  // A drowned unit takes half as much again, so 4 lands as 6 although only 2 health is left; the
  // splash is worked out from the full 6, not from the health lost.
  engine.damage_unit(sunk, 4, striker->uid, CombatEvent::KIND_ATTACK);
  EXPECT_EQ(sunk->health, 0);
  EXPECT_EQ(state.hero_hp[1], 21);
  EXPECT_EQ(left->health, 9 - 3);  // (6 + 1) / 2 from the landed 6
}

TEST(DrownedReactions, AbilityDamageWithoutASourceSplashesOnlyForTheRunningSkillsSide) {
  for (const int skill_side : {-1, 0, 1}) {
    CombatState state = combat_test::started_state();
    CombatUnit* left = combat_test::place(state, combat_test::make_unit("left", 1, 9), 0, 0);
    CombatUnit* sunk = combat_test::place(state, combat_test::make_unit("sunk", 1, 20), 0, 1);
    state.add_hero_passive(1, Dict{{"id", "spray"}, {"trigger", "MODIFIER"}, {"effect", "DROWN_SPLASH"}});
    CombatEngine engine(state);
    CombatEffects::drown(engine, sunk);
    engine.skill_side = skill_side;
    // The 2 lands as 3, and the splash of (3 + 1) / 2 = 2 takes left from 9 to 7. Only side 1
    // holds the passive, so skill sides 0 and -1 leave left at 9.
    engine.damage_unit(sunk, 2, -1, CombatEvent::KIND_ABILITY);
    EXPECT_EQ(left->health, skill_side == 1 ? 7 : 9) << "skill side " << skill_side;
  }
}

TEST(CountersUsed, BadgesFollowTheAbilitiesConditionsAndPerCounts) {
  struct Row {
    Dict ability;
    bool streak, fallen, spilled;
  };
  // The last row names streak only as a tag inside another condition and counts per gold, so
  // searching the text for counter names would wrongly set a badge.
  const std::vector<Row> rows = {
      {Dict{{"effect", "BUFF_STATS"}, {"condition", "streak:3"}}, true, false, false},
      {Dict{{"effect", "BUFF_STATS"}, {"per", "fallen:2"}}, false, true, false},
      {Dict{{"effect", "BUFF_STATS"}, {"per", "blood:5"}}, false, false, true},
      {Dict{{"effect", "BUFF_STATS"}, {"per", "gold:5"}, {"condition", "ally_alive:tag:streak"}}, false, false, false},
  };
  for (const Row& row : rows) {
    const CombatUnit u =
        CombatUnit::from_card_data(engine_test::card_from("badge", Dict{{"abilities", Dict::array({row.ability})}}));
    const CombatEffects::CountersUsed used = CombatEffects::counters_used(&u);
    EXPECT_EQ(used.streak, row.streak) << row.ability.dump();
    EXPECT_EQ(used.fallen, row.fallen) << row.ability.dump();
    EXPECT_EQ(used.spilled, row.spilled) << row.ability.dump();
  }
  // A null unit is accepted and uses none of the counters.
  const CombatEffects::CountersUsed none = CombatEffects::counters_used(nullptr);
  EXPECT_FALSE(none.streak || none.fallen || none.spilled);
}

}  // namespace
