/*
 * Checks how plain board rows become combat units and rows again, and pins the fingerprint text
 * and step seeds of simulated fights. Rows enter side 0 of a new CombatState through
 * _populate_side, or one at a time through unit_from_board_row, which returns an empty optional
 * for a row it cannot use. A row's own values win over the card's, and the shared catalogue fills
 * in what the row leaves out.
 */
#include <gtest/gtest.h>

#include "ai_test_support.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"

namespace {

using ai_test::card;

class BoardRecords : public ::testing::Test {
 protected:
  std::shared_ptr<const CombatCatalog> cat = ai_test::catalog({
      card("card_a", Dict{{"attack", 2}, {"health", 3}}),
      card("card_shell", Dict{{"attack", 1}, {"health", 4}, {"tags", {"carapace"}}, {"faction", "Evolphs"}}),
      card("card_poet", Dict{{"attack", 3}, {"health", 2}}),
  });

  // The units are written after extra is copied, so a units key inside extra would be replaced.
  CombatState state_from(const Dict& units, const Dict& extra = Dict::object()) {
    RoyaleSeat seat = extra;
    seat["units"] = units;
    CombatState state;
    state.catalog = cat;
    RoyaleFightSim::_populate_side(state, 0, seat, cat);
    return state;
  }
};

TEST_F(BoardRecords, SlotsFollowRowsAndFallBackWhenTakenOrFull) {
  struct Case {
    const char* name;
    Dict units;
    std::vector<int> expected_slots;  // of the living units, left to right, by row order
    std::vector<std::string> expected_ids;
  };
  Dict ten = Dict::array();
  for (int i = 0; i < 10; ++i) ten.push_back(Dict{{"card_id", i < 8 ? "card_a" : "card_poet"}});
  // In the second case card_a takes slot 3, card_poet also asks for 3 and gets 0, and card_poet is
  // listed first because living units come in slot order. In the third, the unknown id, the number
  // 7 and the blank id use up no slot, so the fourth row lands in slot 0, its id found once the
  // spaces are trimmed.
  const std::vector<Case> cases = {
      {"ten rows fill 0..7 and drop the last two", ten, {0, 1, 2, 3, 4, 5, 6, 7},
       {"card_a", "card_a", "card_a", "card_a", "card_a", "card_a", "card_a", "card_a"}},
      {"second row naming a taken slot goes to the first free one",
       Dict::array({Dict{{"card_id", "card_a"}, {"slot", 3}}, Dict{{"card_id", "card_poet"}, {"slot", 3}}}),
       {0, 3},
       {"card_poet", "card_a"}},
      {"unknown card and non-dictionaries do not advance the default slot",
       Dict::array({Dict{{"card_id", "card_nope"}}, 7, Dict{{"card_id", "  "}}, Dict{{"card_id", " card_poet "}}}),
       {0},
       {"card_poet"}},
      {"out-of-range slot takes the first free one", Dict::array({Dict{{"card_id", "card_a"}, {"slot", 42}}}), {0},
       {"card_a"}},
  };
  for (const Case& c : cases) {
    CombatState state = state_from(c.units);
    std::vector<int> slots;
    std::vector<std::string> ids;
    for (const CombatUnit* u : state.living_units(0)) {
      slots.push_back(u->slot);
      ids.push_back(u->card_id);
    }
    EXPECT_EQ(slots, c.expected_slots) << c.name;
    EXPECT_EQ(ids, c.expected_ids) << c.name;
  }
}

TEST_F(BoardRecords, RowStatusesReplaceTheCardsSoACarapaceNeedsSaying) {
  // With no statuses key the unit starts with its carapace down, though the card's tag remains. An
  // absent key is thus a different case from the malformed one below, which keeps the carapace up.
  CombatState down = state_from(Dict::array({Dict{{"card_id", "card_shell"}}}));
  const CombatUnit* u = down.living_units(0).at(0);
  EXPECT_FALSE(u->has_carapace_up());
  EXPECT_TRUE(u->has_tag("carapace"));

  CombatState up = state_from(
      Dict::array({Dict{{"card_id", "card_shell"}, {"statuses", Dict{{"carapace_up", true}, {"rage", 2}}}}}));
  const CombatUnit* v = up.living_units(0).at(0);
  EXPECT_TRUE(v->has_carapace_up());
  EXPECT_EQ(v->status_int("rage"), 2);

  // Statuses that are not a dictionary leave the card's own in place.
  CombatState kept = state_from(Dict::array({Dict{{"card_id", "card_shell"}, {"statuses", "junk"}}}));
  EXPECT_TRUE(kept.living_units(0).at(0)->has_carapace_up());
}

TEST_F(BoardRecords, RowValuesOverrideTheCardAndKeepCardMaximum) {
  Dict row = {{"card_id", "card_a"},
              {"attack", 7},
              {"health", 9},
              {"stack_count", 3},
              {"tags", {"Inspiration", "poison"}},
              {"poison_stacks", Dict::array({Dict{{"amount", 2}, {"turns_left", 1}}, "junk", Dict::object()})}};
  std::optional<CombatUnit> u = RoyaleFightSim::unit_from_board_row(row, cat.get());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->attack, 7);
  EXPECT_EQ(u->health, 9);
  // Health 9 over a maximum of 3 is allowed: the row sets current values, while max_health and
  // base_attack come from the card when the row does not name them.
  EXPECT_EQ(u->max_health, 3);
  EXPECT_EQ(u->base_attack, 2);
  EXPECT_EQ(u->stack_count, 3);
  EXPECT_TRUE(u->has_tag("inspiration"));
  EXPECT_TRUE(u->has_status("poison"));
  EXPECT_EQ(u->max_attacks, 2);
  EXPECT_EQ(u->attacks_left, 0);
  // Of the three entries the text is dropped and the empty object stays as a stack of zeros, which
  // leaves two.
  ASSERT_EQ(u->poison_stacks.size(), 2u);
  EXPECT_EQ(u->poison_stacks[0], (PoisonStack{2, 1}));
  EXPECT_EQ(u->poison_stacks[1], (PoisonStack{0, 0}));
}

TEST_F(BoardRecords, FactionKeyComesFromTheRowElseTheCard) {
  std::optional<CombatUnit> resolved = RoyaleFightSim::unit_from_board_row(Dict{{"card_id", "card_shell"}}, cat.get());
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->faction_key, "evolphs");
  std::optional<CombatUnit> kept =
      RoyaleFightSim::unit_from_board_row(Dict{{"card_id", "card_shell"}, {"faction_key", "Custom Key"}}, cat.get());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->faction_key, "Custom Key");
}

// The snapshot's max_health and base_attack differ from the card's, so the checks can tell which
// source was used. What belongs to one fight is not carried over: uid 17 becomes -1, the death
// mark is cleared and the two attacks left become 0.
TEST_F(BoardRecords, FullSnapshotRowKeepsItsOwnStatsButIsFreshAndAlive) {
  CombatUnit original = CombatUnit::from_card_data(cat->get_card("card_a"), "humans");
  original.uid = 17;
  original.max_health = 12;
  original.base_attack = 5;
  original.max_attacks = 3;
  original.attacks_left = 2;
  original.is_dead = true;
  original.health = 4;
  std::optional<CombatUnit> u = RoyaleFightSim::unit_from_board_row(original.to_dict(), cat.get());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->uid, -1);
  EXPECT_FALSE(u->is_dead);
  EXPECT_TRUE(u->is_alive());
  EXPECT_EQ(u->attacks_left, 0);
  EXPECT_EQ(u->max_health, 12);
  EXPECT_EQ(u->base_attack, 5);
  EXPECT_EQ(u->max_attacks, 3);
  EXPECT_EQ(u->card_data, cat->get_card("card_a"));

  // One snapshot given twice must make two units, so the real uids are handed out as units join
  // the side.
  CombatState state = state_from(Dict::array({original.to_dict(), original.to_dict()}));
  const auto living = state.living_units(0);
  ASSERT_EQ(living.size(), 2u);
  EXPECT_NE(living[0]->uid, living[1]->uid);
}

TEST_F(BoardRecords, HostileRowsAreBoundedNotTrusted) {
  // An attack of 1e18 is cut to at most SNAPSHOT_INT_LIMIT and a stack count of -4 is raised to 1.
  // Text in place of statuses leaves the card's own, and card_a has none, hence the count of 0.
  Dict row = {{"card_id", "card_a"}, {"attack", 1e18}, {"stack_count", -4}, {"statuses", "not an object"}};
  std::optional<CombatUnit> u = RoyaleFightSim::unit_from_board_row(row, cat.get());
  ASSERT_TRUE(u);
  EXPECT_LE(u->attack, CombatUnit::SNAPSHOT_INT_LIMIT);
  EXPECT_EQ(u->stack_count, 1);
  EXPECT_EQ(u->status_count(), 0u);
  EXPECT_FALSE(RoyaleFightSim::unit_from_board_row(Dict::array(), cat.get()));
  EXPECT_FALSE(RoyaleFightSim::unit_from_board_row(Dict{{"card_id", 5}}, cat.get()));
}

TEST_F(BoardRecords, RowsRoundTripThroughAState) {
  Dict units = Dict::array({Dict{{"card_id", "card_shell"}, {"slot", 1}, {"statuses", Dict{{"carapace", true}, {"carapace_up", true}}}},
                            Dict{{"card_id", "card_a"},
                                 {"slot", 4},
                                 {"attack", 5},
                                 {"tags", {"defender"}},
                                 {"poison_stacks", Dict::array({Dict{{"amount", 1}, {"turns_left", 2}}})}}});
  CombatState state = state_from(units);
  std::vector<BoardRow> rows = RoyaleFightSim::board_rows_from_state(state, 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["slot"], 1);
  EXPECT_EQ(rows[1]["slot"], 4);
  EXPECT_EQ(rows[1]["attack"], 5);
  EXPECT_EQ(rows[1]["faction_key"], "humans");
  EXPECT_FALSE(rows[1].contains("max_health"));
  EXPECT_FALSE(rows[1].contains("uid"));

  // The comparison is between written rows, not with the input, because the first write already
  // adds fields such as faction_key. Reading and writing those rows again has to change nothing.
  CombatState again = state_from(Dict(rows));
  EXPECT_EQ(RoyaleFightSim::board_rows_from_state(again, 0), rows);
  // living_units gives pointers into the state, so this marks the real unit, and its row
  // disappears.
  state.living_units(0)[1]->is_dead = true;
  EXPECT_EQ(RoyaleFightSim::board_rows_from_state(state, 0).size(), 1u);
}

TEST_F(BoardRecords, SeatFillsHeroGoldTallyAndPassives) {
  struct Case {
    const char* name;
    Dict seat;
    bool present;
    int hp, max_hp;
  };
  const std::vector<Case> cases = {
      {"plain", Dict{{"hero_hp", 30}, {"hero_max_hp", 40}}, true, 30, 40},
      {"maximum defaults to hit points", Dict{{"hero_hp", 25}}, true, 25, 25},
      {"maximum at least one", Dict::object(), true, 0, 1},
      {"ghost keeps its hit points but is absent", Dict{{"hero_hp", 18}, {"is_ghost", true}}, false, 18, 18},
  };
  for (const Case& c : cases) {
    CombatState state = state_from(Dict::array(), c.seat);
    EXPECT_EQ(state.hero_present[0], c.present) << c.name;
    EXPECT_EQ(state.hero_hp[0], c.hp) << c.name;
    EXPECT_EQ(state.hero_max_hp[0], c.max_hp) << c.name;
  }
  Dict passive = {{"id", "p1"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 2}};
  CombatState state = state_from(Dict::array(), Dict{{"hero_id", "hero_x"},
                                                     {"gold", 6},
                                                     {"tally", Dict{{"blood", 3}, {"skill_recharge:s1", 2}}},
                                                     {"passives", Dict::array({passive})}});
  EXPECT_EQ(state.hero_ids[0], "hero_x");
  EXPECT_EQ(state.gold[0], 6);
  EXPECT_EQ(state.counter(0, "blood"), 3);
  EXPECT_EQ(state.counter(0, "skill_recharge:s1"), 2);
  EXPECT_EQ(state.modifier(0, "SPELL_POWER"), 2);
  // Passives that are not a list leave the side's passives alone.
  RoyaleFightSim::_populate_side(state, 0, Dict{{"passives", "oops"}}, cat);
  EXPECT_EQ(state.modifier(0, "SPELL_POWER"), 2);
}

TEST(HeadlessFightText, FingerprintAndSeeds) {
  // Each event turns into a short piece, and a bar joins the pieces. The text entry adds nothing,
  // so eight entries give seven pieces, and the last turn_started, which has no side, is written
  // with -1.
  std::vector<Dict> events = {
      Dict{{"type", "combat_started"}},
      Dict{{"type", "turn_started"}, {"side", 0}},
      Dict{{"type", "attack_resolved"}, {"attacker_uid", 3}, {"damage", 4}},
      Dict{{"type", "unit_died"}, {"side", 1}, {"unit", Dict{{"card_id", "card_a"}}}},
      Dict("not an event"),
      Dict{{"type", "hero_damaged"}, {"side", 1}, {"amount", 5}},
      Dict{{"type", "combat_ended"}, {"reason", "hero_killed"}, {"loser_side", 1}},
      Dict{{"type", "turn_started"}},
  };
  EXPECT_EQ(RoyaleFightSim::fingerprint_events(events),
            "combat_started|ts:0|ar:3:4|ud:1:|hd:1:5|end:hero_killed:1|ts:-1");
  EXPECT_EQ(RoyaleFightSim::fingerprint_events({}), "");

  EXPECT_EQ(RoyaleFightSim::seed_of(Dict("4294967295")), RoyaleFightSim::seed_of(Dict(4294967295LL)));
  EXPECT_EQ(RoyaleFightSim::seed_of(Dict("-12")), -12);
  // The whole text must be a number: this gives 0, not the leading 12.
  EXPECT_EQ(RoyaleFightSim::seed_of(Dict("12abc")), 0);
  EXPECT_EQ(RoyaleFightSim::seed_of(Dict()), 0);
}

// The step seed is shared with whatever checks these fights: its constants
// and outputs are pinned here and must never drift.
TEST(HeadlessFightText, StepSeedConstantsArePinned) {
  EXPECT_EQ(RoyaleFightSim::STEP_SEED_MULTIPLIER, 0x9E3779B1LL);
  EXPECT_EQ(RoyaleFightSim::STEP_SEED_MIX, 0x5BD1E9LL);
  struct Case {
    int64_t seed, step, expected;
  };
  // The values are the seed XOR the step times the multiplier XOR the mix constant. Seed 0 and
  // step 0 leave the mix alone, 0x5BD1E9 or 6017513. Step 1 gives 0x9E3779B1 XOR 0x5BD1E9, which
  // is 0x9E6CA858 or 2657921112. Seed -1 flips all bits, so step 3 turns 7969029370 into
  // -7969029371.
  const std::vector<Case> cases = {
      {0, 0, 6017513LL},
      {0, 1, 2657921112LL},
      {12345, 7, 18587038215LL},
      {-1, 3, -7969029371LL},
      {4294967295LL, 399, 1058303804617LL},
      {INT64_MIN, 400, -9223370975075764871LL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoyaleFightSim::ai_step_seed(c.seed, c.step), c.expected) << c.seed << " step " << c.step;
  // The generator folds the 64-bit seed to its own state.
  EXPECT_EQ(DetRng(RoyaleFightSim::ai_step_seed(0, 0)).state(), DetRng(6017513LL).state());
}

}  // namespace
