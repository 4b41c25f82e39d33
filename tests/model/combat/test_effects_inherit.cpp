// Inheritance, absorption, enthralment, carapaces, fed returns and ally
// reactions: small fixture fights (tests/fixtures/combat/effects/inherit.json)
// and the rules that are easier to state in code.
#include <gtest/gtest.h>

#include "combat_test_support.h"
#include "effect_case_runner.h"
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"

namespace {

// Runs the inherit.json cases through the shared case runner, then checks reforging, poison
// healers, ally reactions and fed tickets directly. The direct tests place units on a CombatState,
// build a CombatEngine over that same state and call the static CombatEffects functions on it. The
// unit pointers that placing returns are kept and read again after the calls, so the tests see
// changes made in the state itself. Refused calls are checked by what stays the same: stats,
// events, unit count and engine fields.
class InheritFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(InheritFixture, EventsDrawsWarningsAndState) { effect_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(Inherit, InheritFixture, testing::ValuesIn(effect_cases::load("inherit.json")),
                         effect_cases::case_name);

// The abilities go through the card spec and from_card_data, so they are read the way a card's
// abilities are instead of being put on the unit by hand. attacks_left is then filled up to
// max_attacks.
CombatUnit unit_with(const std::string& id, int attack, int health, const std::vector<Dict>& abilities,
                     std::vector<std::string> tags = {}) {
  Dict spec = {{"attack", attack}, {"health", health}, {"abilities", Dict::array()}, {"tags", tags}};
  for (const Dict& a : abilities) spec["abilities"].push_back(a);
  CombatUnit u = CombatUnit::from_card_data(engine_test::card_from(id, spec));
  u.attacks_left = u.max_attacks;
  return u;
}

TEST(Reforge, PayloadGivesThePairAndAnOptionalStatus) {
  struct Row {
    std::string string_value;
    int value;
    int attack_gain;
    int health_gain;
    std::string status;  // expected after the reforge
    bool combat_only;
  };
  // A payload with a slash gives the pair, and the part after the colon names a status.
  // "2/1:combat_defender" turns the 1/3 ally into 3/4 with defender, marked as combat only.
  // Without a slash, value is used for both halves: an empty text with value 3 gives +3/+3, while
  // "3" with value 0 gives nothing. The last row shows that blanks and letter case do not matter.
  const std::vector<Row> rows = {
      {"2/1:combat_defender", 0, 2, 1, "defender", true},
      {"", 3, 3, 3, "", false},
      {"3", 0, 0, 0, "", false},
      {" +1/+2 : Poison ", 0, 1, 2, "poison", false},
  };
  for (const Row& row : rows) {
    // A fresh state for each row keeps the gains from adding up.
    CombatState state = combat_test::started_state();
    CombatUnit* smith = combat_test::place(state, combat_test::make_unit("smith", 2, 5), 0, 0);
    CombatUnit* ally = combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 1);
    CombatEngine engine(state);
    const Dict ability = {{"effect", "REFORGE_ALLY"}, {"string_value", row.string_value}, {"value", row.value}};
    CombatEffects::reforge_ally(engine, smith, ally, ability);
    EXPECT_EQ(ally->attack, 1 + row.attack_gain) << row.string_value;
    EXPECT_EQ(ally->max_health, 3 + row.health_gain) << row.string_value;
    if (!row.status.empty()) {
      EXPECT_TRUE(ally->has_status(row.status)) << row.string_value;
      // A combat-only status is held together with a second status, its name behind
      // COMBAT_ONLY_PREFIX. The row without "combat_" must get the first and not the second.
      EXPECT_EQ(ally->status(std::string(CombatEffects::COMBAT_ONLY_PREFIX) + row.status) != nullptr, row.combat_only)
          << row.string_value;
    }
    // The combat-only marker must not show up as a tag: the first row holds two statuses but still
    // lists one tag.
    EXPECT_EQ(ally->tag_list().size(), row.status.empty() ? 0u : 1u) << row.string_value;
  }
}

TEST(Reforge, NothingForAMissingOrDeadAlly) {
  CombatState state = combat_test::started_state();
  CombatUnit* smith = combat_test::place(state, combat_test::make_unit("smith", 2, 5), 0, 0);
  CombatUnit* ally = combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 1);
  CombatEngine engine(state);
  // Health is set to 0 directly, with no kill through the engine, so zero health alone must be
  // enough to refuse the ally.
  ally->health = 0;
  CombatEffects::reforge_ally(engine, smith, ally, Dict{{"value", 3}});
  CombatEffects::reforge_ally(engine, smith, nullptr, Dict{{"value", 3}});
  EXPECT_EQ(ally->attack, 1);
  EXPECT_TRUE(engine.take_events().empty());
}

TEST(PoisonHealers, ListsEverySideWithALivingHealerSideAFirst) {
  const Dict marker = {{"trigger", "PASSIVE"}, {"effect", "POISON_HEALS_HERO"}};
  CombatState state = combat_test::started_state();
  // The side 1 healer is placed before the side 0 one, so the later {0, 1} shows that the result
  // follows side order and not the order of placing. The plain pawn on side 0 does not make its
  // side count.
  CombatUnit* b = combat_test::place(state, unit_with("doc", 1, 3, {marker}), 1, 0);
  combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 0);
  CombatEngine engine(state);
  EXPECT_EQ(CombatEffects::poison_healer_sides(engine), std::vector<int>({1}));
  combat_test::place(state, unit_with("doc", 1, 3, {marker}), 0, 1);
  EXPECT_EQ(CombatEffects::poison_healer_sides(engine), std::vector<int>({0, 1}));
  b->health = 0;
  EXPECT_EQ(CombatEffects::poison_healer_sides(engine), std::vector<int>({0}));
}

TEST(AllyReaction, AUnitThatIsNotTheStatesUnitForItsUidFiresNothing) {
  const Dict cheer = {{"trigger", "ON_ALLY_MUTATED"}, {"effect", "ADD_STATS"}, {"target", "SELF"}, {"value", 1}};
  CombatState state = combat_test::started_state();
  CombatUnit* subject = combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 0);
  CombatUnit* fan = combat_test::place(state, unit_with("fan", 1, 1, {cheer}), 0, 1);
  CombatEngine engine(state);
  // The copy has the same uid and the same values but another address, so only a check of identity
  // against the state's own unit can tell the two apart. The copy leaves the fan at 1 attack, and
  // the real subject raises it to 2.
  CombatUnit stale = *subject;  // what a caller holding an old copy would pass
  CombatEffects::react_to_ally(engine, &stale, "ON_ALLY_MUTATED");
  EXPECT_EQ(fan->attack, 1);
  CombatEffects::react_to_ally(engine, subject, "ON_ALLY_MUTATED");
  EXPECT_EQ(fan->attack, 2);
  EXPECT_EQ(engine.entered_uid, -1) << "the subject field is put back";
}

TEST(FedTicket, OnlyForAnUnfedUnitWithAReturnPassiveAndNotDuringAReturn) {
  // The blanks and lower case in the effect name are deliberate: the passive must still be
  // recognised.
  const Dict fed = {{"trigger", "PASSIVE"}, {"effect", " return_fed "}, {"string_value", "2/3"}};
  CombatState state;
  CombatUnit* pup = combat_test::place(state, unit_with("pup", 1, 1, {fed}), 0, 4);
  CombatUnit* plain = combat_test::place(state, combat_test::make_unit("pawn", 1, 3), 0, 0);
  pup->attack = -2;
  pup->max_health = 5;
  CombatEngine engine(state);
  const Dict ticket = CombatEffects::fed_ticket(engine, pup);
  // Negative attack counts as 0 before the bonus: -2 becomes 0, plus 2 gives 2. Health builds on
  // max_health, 5 + 3 = 8, and not on the current health.
  EXPECT_EQ(ticket, Dict({{"card_id", "pup"}, {"side", 0}, {"slot", 4}, {"attack", 2}, {"health", 8}}));
  EXPECT_TRUE(CombatEffects::fed_ticket(engine, plain).empty());
  EXPECT_TRUE(CombatEffects::fed_ticket(engine, nullptr).empty());
  // The same unit got a ticket a moment ago, so the flag alone must stop it. The flag is cleared
  // again so that the next check depends only on the fed status.
  engine.fed_returning = true;
  EXPECT_TRUE(CombatEffects::fed_ticket(engine, pup).empty());
  engine.fed_returning = false;
  pup->set_status(Devouring::FED_STATUS, true);
  EXPECT_TRUE(CombatEffects::fed_ticket(engine, pup).empty());
}

TEST(FedReturn, NothingOnAFullSideOrForAnEmptyOrBrokenTicket) {
  CombatState state;
  // The catalog knows "pup", so an unknown card cannot be the reason why the valid ticket below
  // brings nothing back.
  state.catalog = CombatCatalog::from_cards({combat_test::make_card("pup", 1, 1), combat_test::make_card("pawn", 1, 1)});
  for (int slot = 0; slot < state.slot_count(0); ++slot)
    combat_test::place(state, combat_test::make_unit("pawn", 1, 1), 0, slot);
  CombatEngine engine(state);
  const size_t before = state.unit_count();
  // This ticket is complete and its slot 2 exists, but the loop above has filled every slot of
  // side 0. The next two fail for other reasons: one is empty, the other names side 7.
  CombatEffects::fed_return(engine, Dict{{"card_id", "pup"}, {"side", 0}, {"slot", 2}, {"attack", 3}, {"health", 3}});
  CombatEffects::fed_return(engine, Dict::object());
  CombatEffects::fed_return(engine, Dict{{"card_id", "pup"}, {"side", 7}, {"slot", 0}});
  EXPECT_EQ(state.unit_count(), before);
  // The flag must not stay set after a refused return, since fed_ticket gives nothing while it is
  // true.
  EXPECT_FALSE(engine.fed_returning);
}

}  // namespace
