// The buy-phase start's settlements of debt, pending gold, comeback and
// interest, the elemental ascension and the summon id rewriting, and damage
// to a whole side: small cases (tests/fixtures/combat/guards/settlements.json).
#include <gtest/gtest.h>

#include "guards_case_runner.h"
#include "model/combat/combat_effects.h"

namespace {

class SettlementFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(SettlementFixture, EventsWarningsAndState) { guard_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(Settlements, SettlementFixture, testing::ValuesIn(guard_cases::load("settlements.json")),
                         effect_cases::case_name);

// The tallies arrive with the player's tally and leave with it.
TEST(Settlements, TheSettledTalliesTravelBackAsZero) {
  CombatState state;
  state.set_tally(0, Dict{{"debt", 4}, {"pending_gold", 2}, {"comeback", 3}, {"interest", 1}, {"heart", 5}});
  state.gold = {10, 0};
  CombatEngine engine(state);
  CombatEffects::settle_debt(engine, 0);
  CombatEffects::settle_pending_gold(engine, 0);
  CombatEffects::settle_comeback(engine, 0);
  CombatEffects::settle_interest(engine, 0);
  EXPECT_EQ(state.gold[0], 10 - 4 + 2 + 3 + 1);
  const Dict tally = state.get_tally(0);
  for (const char* key : {"debt", "pending_gold", "comeback", "interest"}) EXPECT_EQ(dict_int(tally, key, -1), 0) << key;
  EXPECT_EQ(dict_int(tally, "heart", -1), 5);
}

}  // namespace
