// Hero summons, squad joins with their waiting queue, the legion, raising in
// place and the summon-status modifier: small fixture fights
// (tests/fixtures/combat/guards/squads.json) and the ":combat" suffix.
#include <gtest/gtest.h>

#include "guards_case_runner.h"
#include "model/combat/combat_effects.h"

namespace {

// Value-parameterised over the case list loaded from squads.json, so each case in that file runs
// and reports as a test of its own, named by case_name.
class SquadFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(SquadFixture, EventsWarningsAndState) { guard_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(Squads, SquadFixture, testing::ValuesIn(guard_cases::load("squads.json")),
                         effect_cases::case_name);

TEST(CombatSuffix, SplitsATrailingCombatInAnyCaseAndNothingElse) {
  struct Row {
    std::string id;
    std::string bare;
    bool combat;
  };
  // Blanks around the whole id are trimmed and the suffix matches in any letter case, but it must
  // close the id: "imp:combat x" comes back whole with the flag off. A lone ":combat" still sets
  // the flag and leaves an empty id.
  const std::vector<Row> rows = {
      {"  card_5001:COMBAT  ", "card_5001", true},
      {"imp : combat", "imp : combat", false},  // the suffix is one word
      {"imp:Combat", "imp", true},
      {"imp:combatant", "imp:combatant", false},
      {"imp:combat x", "imp:combat x", false},
      {" imp ", "imp", false},
      {":combat", "", true},
      {"", "", false},
  };
  for (const Row& row : rows) {
    const auto [bare, combat] = CombatEffects::split_combat_suffix(row.id);
    EXPECT_EQ(bare, row.bare) << "'" << row.id << "'";
    EXPECT_EQ(combat, row.combat) << "'" << row.id << "'";
  }
}

TEST(SquadOf, FindsTheFirstLivingUnitOfExactlyThatCard) {
  CombatState state;
  auto card = std::make_shared<CardData>();
  card->id = "imp";
  CombatUnit first = CombatUnit::from_card_data(card);
  first.health = 0;  // a fallen squad is no squad
  state.add_unit(first, 0, 1);
  CombatUnit second = CombatUnit::from_card_data(card);
  second.health = 2;
  // Kept as the expected answer: the unit in slot 1 has no health and the one in slot 6 comes
  // later, so the lookup has to return this very pointer.
  CombatUnit* living = state.add_unit(second, 0, 4);
  CombatUnit third = CombatUnit::from_card_data(card);
  third.health = 2;
  state.add_unit(third, 0, 6);
  EXPECT_EQ(CombatEffects::squad_of(state, 0, "imp"), living);
  // Ids are compared with letter case, and the side is part of the question.
  EXPECT_EQ(CombatEffects::squad_of(state, 0, "IMP"), nullptr);
  EXPECT_EQ(CombatEffects::squad_of(state, 1, "imp"), nullptr);
}

}  // namespace
