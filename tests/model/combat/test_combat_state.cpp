/*
 * Tests CombatState as a board, as a store of counters and passives, and as a snapshot. The board
 * tests watch the link between the uids in slots and each unit's own side and slot, with units
 * staying in the table after they leave a row. rich_state supplies a filled state for the snapshot
 * tests, which restore it and compare the complete output. malformed_cases serves both the
 * dictionary test and the text test, so an entry added there runs through both readers. The text
 * tests hold from_text to the result that from_dict gives for the same content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "combat_test_support.h"
#include "core/hashing.h"
#include "core/log.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_state.h"
#include "snapshot_text_check.h"

using combat_test::make_card;
using combat_test::make_unit;
using combat_test::place;
using combat_test::expect_snapshot_text_paths_agree;
using combat_test::expect_text_restores_as_dictionary;

namespace {

TEST(CombatStateBoard, NewStateHasTwoEmptyRows) {
  const CombatState s;
  EXPECT_EQ(s.slot_count(0), 8);
  EXPECT_EQ(s.slot_count(1), 8);
  EXPECT_EQ(s.first_empty_slot(1), 0);
  EXPECT_EQ(s.empty_slots(0).size(), 8u);
  EXPECT_EQ(s.next_uid, 1);
  // A negative slot count becomes 0, so the row is empty instead of having an impossible size.
  EXPECT_EQ(CombatState(-3).slot_count(0), 0);
  EXPECT_EQ(CombatState(3).slot_count(1), 3);
}

TEST(CombatStateBoard, OpponentAndSideGuards) {
  EXPECT_EQ(CombatState::opponent(0), 1);
  EXPECT_EQ(CombatState::opponent(1), 0);
  // Numbers that are no side, such as 7 and -1, map to side 0, so the answer can still be used as
  // a row index.
  EXPECT_EQ(CombatState::opponent(7), 0);
  EXPECT_EQ(CombatState::opponent(-1), 0);
  CombatState s;
  // Queries for a side that does not exist give a neutral answer (0, null, -1, an empty list or
  // false) instead of indexing past the two rows.
  EXPECT_EQ(s.slot_count(2), 0);
  EXPECT_EQ(s.unit_at(-1, 0), nullptr);
  EXPECT_EQ(s.first_empty_slot(5), -1);
  EXPECT_TRUE(s.living_units(3).empty());
  EXPECT_FALSE(s.add_unit(make_unit("card_a", 1, 1), 2));
  EXPECT_FALSE(s.is_hero_dead(9));
  EXPECT_EQ(s.counter(4, "blood"), 0);
  // The write to side 4 has to vanish. Reading both real sides afterwards shows that it was not
  // redirected to one of them.
  s.add_counter(4, "blood", 3);
  EXPECT_EQ(s.counter(0, "blood"), 0);
  EXPECT_EQ(s.counter(1, "blood"), 0);
  s.set_slot_count(-1, 3);
  EXPECT_EQ(s.slot_count(0), 8);
}

TEST(CombatStateBoard, TakenSlotFallsBackToTheFirstEmptyOne) {
  CombatState s;
  ASSERT_TRUE(place(s, make_unit("card_a", 1, 1), 0, 2));
  // Slot 2 is taken, so the unit goes to the lowest empty slot, 0, and not to the neighbouring
  // slot 3.
  CombatUnit* second = place(s, make_unit("card_b", 1, 1), 0, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->slot, 0);
  EXPECT_EQ(s.unit_at(0, 0), second);
  // A slot past the end of the row is treated like a taken one: 0 and 2 are in use, so 99 ends up
  // as 1.
  CombatUnit* third = place(s, make_unit("card_c", 1, 1), 0, 99);
  EXPECT_EQ(third->slot, 1);
  CombatUnit* fourth = place(s, make_unit("card_d", 1, 1), 1);
  EXPECT_EQ(fourth->side, 1);
  EXPECT_EQ(fourth->slot, 0);
}

TEST(CombatStateBoard, UidsAreAssignedAndNextUidGrows) {
  CombatState s;
  CombatUnit given = make_unit("card_a", 1, 1);
  // next_uid has to stay above every stored uid. A unit that brings uid 40 pushes it to 41, the
  // next unit without a uid receives that 41, and the later unit with uid 3 leaves the 42 as it
  // is.
  given.uid = 40;
  ASSERT_TRUE(s.add_unit(given, 0));
  EXPECT_EQ(s.next_uid, 41);
  CombatUnit* fresh = s.add_unit(make_unit("card_b", 1, 1), 0);
  EXPECT_EQ(fresh->uid, 41);
  EXPECT_EQ(s.next_uid, 42);
  CombatUnit low = make_unit("card_c", 1, 1);
  low.uid = 3;
  s.add_unit(low, 1);
  EXPECT_EQ(s.next_uid, 42);
  EXPECT_EQ(s.get_unit(3)->card_id, "card_c");
  EXPECT_EQ(s.get_unit(999), nullptr);
}

TEST(CombatStateBoard, FullRowRefusesAndAssignsNoUid) {
  CombatState s(2);
  ASSERT_TRUE(s.add_unit(make_unit("card_a", 1, 1), 0));
  ASSERT_TRUE(s.add_unit(make_unit("card_b", 1, 1), 0));
  EXPECT_EQ(s.add_unit(make_unit("card_c", 1, 1), 0), nullptr);
  // Two accepted units used uids 1 and 2. The refused third must not consume one, or next_uid
  // would read 4.
  EXPECT_EQ(s.next_uid, 3);
  EXPECT_EQ(s.unit_count(), 2u);
}

TEST(CombatStateBoard, ReaddingAStoredUnitKeepsItsTablePlaceAndOneSlot) {
  CombatState s;
  CombatUnit* a = place(s, make_unit("card_a", 1, 1), 0, 0);
  place(s, make_unit("card_b", 1, 1), 0, 1);
  // The copy keeps the uid of the stored unit, and that is how add_unit recognises a move of an
  // existing unit instead of a new arrival.
  CombatUnit moved = *a;
  moved.attack = 5;
  CombatUnit* again = s.add_unit(moved, 0, 4);
  // Pointers are compared because callers keep them: re-adding has to write into the stored unit,
  // so that a sees the new attack and slot without another lookup.
  ASSERT_EQ(again, a) << "the same table entry";
  EXPECT_EQ(a->slot, 4);
  EXPECT_EQ(a->attack, 5);
  EXPECT_EQ(s.slots[0][0], CombatState::EMPTY_SLOT) << "the old slot no longer names the unit";
  EXPECT_EQ(s.units().front().card_id, "card_a");
  // Re-adding into its own slot keeps it there.
  EXPECT_EQ(s.add_unit(*a, 0, 4)->slot, 4);
}

TEST(CombatStateBoard, RemoveFromBoardOnlyClearsItsOwnEntry) {
  CombatState s;
  CombatUnit* a = place(s, make_unit("card_a", 1, 1), 0, 3);
  CombatUnit* b = place(s, make_unit("card_b", 1, 1), 1, 0);
  // After these two writes the unit claims a place whose row entry names b. Removal compares the
  // uid in the row before clearing it, so b survives, while the unit's own slot is still reset to
  // -1.
  a->slot = 0;
  a->side = 1;  // stale: slot 0 of side 1 holds b
  s.remove_from_board(a);
  EXPECT_EQ(a->slot, -1);
  EXPECT_EQ(s.unit_at(1, 0), b);
  // The unit no longer says that it stands here, so removal has no way to this entry and leaves it
  // alone.
  EXPECT_EQ(s.slots[0][3], a->uid) << "nothing else was cleared";
  s.remove_from_board(b);
  EXPECT_EQ(s.unit_at(1, 0), nullptr);
  EXPECT_EQ(s.get_unit(b->uid), b) << "the unit stays in the table";
  // A null unit is accepted and changes nothing.
  s.remove_from_board(nullptr);
}

TEST(CombatStateBoard, LivingUnitsFollowSlotOrderAndSkipTheFallen) {
  CombatState s;
  // Units are placed out of slot order on purpose. Their uids follow the placing order, so a
  // result sorted by uid would put right before left and fail.
  CombatUnit* right = place(s, make_unit("card_r", 1, 1), 0, 6);
  CombatUnit* zero = place(s, make_unit("card_z", 1, 1), 0, 4);
  zero->health = 0;  // not marked dead, yet not living
  CombatUnit* left = place(s, make_unit("card_l", 1, 1), 0, 1);
  CombatUnit* dead = place(s, make_unit("card_d", 1, 1), 0, 2);
  dead->is_dead = true;
  CombatUnit* foe = place(s, make_unit("card_f", 1, 1), 1, 0);
  EXPECT_EQ(s.living_units(0), (std::vector<CombatUnit*>{left, right}));
  EXPECT_EQ(s.all_living_units(), (std::vector<CombatUnit*>{left, right, foe}));
  // The fallen keep their slots until they are removed from the board. Slots 1, 2, 4 and 6 are
  // therefore in use, although two of the units in them are not living.
  EXPECT_EQ(s.empty_slots(0), (std::vector<int>{0, 3, 5, 7}));
}

TEST(CombatStateBoard, StoredUnitsKeepTheirAddressWhileTheTableGrows) {
  CombatState s(CombatState::DEFAULT_SLOTS);
  CombatUnit* first = place(s, make_unit("card_first", 1, 1), 0);
  // Removing the unit from the board each time keeps row 1 from filling up, while the table goes
  // on growing because removed units stay in it. A container that moves its elements on growth
  // would leave first dangling.
  for (int i = 0; i < 500; ++i) {
    CombatUnit* u = place(s, make_unit("card_n", 1, 1), 1);
    ASSERT_TRUE(u);
    s.remove_from_board(u);
  }
  EXPECT_EQ(first->card_id, "card_first");
  EXPECT_EQ(s.get_unit(first->uid), first);
}

TEST(CombatStateBoard, HeroDeathNeedsAPresentHero) {
  CombatState s;
  // Hit points of 0 or less do not mean death by themselves. Until hero_present is set there is no
  // hero on that side who could be dead.
  s.hero_hp = {0, -3};
  EXPECT_FALSE(s.is_hero_dead(0));
  s.hero_present = {true, true};
  EXPECT_TRUE(s.is_hero_dead(0));
  EXPECT_TRUE(s.is_hero_dead(1));
  s.hero_hp[0] = 1;
  EXPECT_FALSE(s.is_hero_dead(0));
}

TEST(CombatStateTally, SetTallyWritesTallyKeysOnly) {
  CombatState s;
  s.add_counter(0, "kill_streak", 2);
  // gold is no tally key and is dropped, so a tally cannot overwrite it. fallen is not given and
  // reads 0. kill_streak was set beforehand to show that counters outside the tally are left
  // alone.
  s.set_tally(0, {{"blood", 3}, {"skill_recharge:hero_x_tier_1_0", 1}, {"gold", 9}, {"lethal_guard_used", 1}});
  EXPECT_EQ(s.counter(0, "blood"), 3);
  EXPECT_EQ(s.counter(0, "fallen"), 0);
  EXPECT_EQ(s.counter(0, "skill_recharge:hero_x_tier_1_0"), 1);
  EXPECT_EQ(s.counter(0, "gold"), 0);
  EXPECT_EQ(s.counter(0, "kill_streak"), 2) << "other counters stay";
  const Dict tally = s.get_tally(0);
  std::vector<std::string> keys;
  for (auto it = tally.begin(); it != tally.end(); ++it) keys.push_back(it.key());
  // The seven fixed keys come first, present even at 0, followed by the recharge counter and the
  // guard flag that were set. kill_streak is missing because it is not part of the tally.
  EXPECT_EQ(keys, (std::vector<std::string>{"fallen", "blood", "heart", "debt", "pending_gold", "comeback", "interest",
                                            "skill_recharge:hero_x_tier_1_0", "lethal_guard_used"}));
  EXPECT_EQ(tally["blood"], 3);
  // Not a dictionary: every tally key is written as 0.
  s.set_tally(0, Dict("junk"));
  EXPECT_EQ(s.counter(0, "blood"), 0);
  // Nothing was written to side 1, so its tally consists of the seven fixed keys alone.
  EXPECT_EQ(s.get_tally(1).size(), 7u);
}

TEST(CombatStateTally, ModifiersSumInStoredOrder) {
  CombatState s;
  // Two entries count towards the sum, p1 with 1 and p2 with 2, which gives 3. The text entry is
  // skipped, p3 has another trigger, and p4 is ignored because the trigger is compared with its
  // case, so "modifier" is not "MODIFIER".
  s.set_hero_passives(0, {Dict{{"id", "p1"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 1}},
                        Dict("not a skill"),
                        Dict{{"id", "p2"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 2}},
                        Dict{{"id", "p3"}, {"trigger", "TURN_START"}, {"effect", "SPELL_POWER"}, {"value", 5}},
                        Dict{{"id", "p4"}, {"trigger", "modifier"}, {"effect", "SPELL_POWER"}, {"value", 7}}});
  EXPECT_EQ(s.modifier(0, "SPELL_POWER"), 3);
  // Where several passives share an effect, the first in stored order is the one returned, so the
  // order given to set_hero_passives matters.
  EXPECT_EQ(dict_str(s.modifier_skill(0, "SPELL_POWER"), "id"), "p1");
  EXPECT_TRUE(s.has_modifier(0, "SPELL_POWER"));
  EXPECT_FALSE(s.has_modifier(0, "BUY_DISCOUNT"));
  EXPECT_TRUE(s.modifier_skill(1, "SPELL_POWER").empty());
  EXPECT_EQ(s.passives_for(0, "TURN_START").size(), 1u);
}

// A state with every kind of unit field, status, counter and tally.
CombatState rich_state(std::shared_ptr<const CombatCatalog> catalog) {
  // Uids follow the order of the place calls: guard 1, squad 2, fallen rat 3, which leaves
  // next_uid at 4. The edited-text test searches for these numbers literally, and for others such
  // as turn number 9 and time bank 12.5, so a change of order or value here has to be repeated
  // there.
  CombatState s;
  s.catalog = catalog;
  CombatUnit a = CombatUnit::from_card_data(catalog->get_card("card_guard"), "humans");
  a.attacks_left = 1;
  a.add_tag("cleave");
  a.set_status_int("veiled", 2);
  a.set_status("aura_sk_banner", true);
  // A stack is the amount followed by the turns left, so this one is 2 for 3 more turns. The
  // canonical text spells it with the keys amount and turns_left.
  a.poison_stacks = {{2, 3}};
  a.add_tag("poisoned");
  a.instance_key = "cardui_1";
  place(s, a, 0, 1);
  CombatUnit squad = CombatUnit::from_card_data(catalog->get_card("card_rat"), "undeads");
  squad.stack_count = 3;
  squad.attack = 6;
  squad.health = 5;
  squad.max_health = 9;
  squad.add_tag("swift");
  // One tag list for each of the three creatures in the stack; just the first of them has swift.
  squad.set_squad_members({{"swift"}, {}, {}});
  squad.set_status("legion", true);
  squad.set_status("combat_only_hurt_t3", true);
  place(s, squad, 1, 4);
  CombatUnit fallen = CombatUnit::from_card_data(catalog->get_card("card_rat"), "undeads");
  fallen.is_dead = true;
  fallen.health = 0;
  // The rat is placed first so that it receives a uid, then taken off the row. The snapshot thus
  // has to carry a unit that is in the table but in no slot.
  CombatUnit* stored = place(s, fallen, 1, 0);
  s.remove_from_board(stored);
  s.hero_hp = {31, 12};
  s.hero_max_hp = {40, 45};
  s.hero_present = {true, false};
  s.hero_ids = {"hero_knight", ""};
  s.used_skills[0] = {"hero_knight_tier_1_0"};
  s.turn_skills[1] = {"ghost_skill"};
  s.fired_once[0] = {"hero_knight_tier_2_1"};
  s.set_hero_passives(0, {Dict{{"id", "hero_knight_tier_2_1"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"},
                             {"value", 2}, {"nested", {{"list", {1, 2, 3}}}}}});
  s.gold = {7, 0};
  s.set_tally(0, {{"blood", 3}, {"skill_recharge:hero_knight_tier_1_0", 1}});
  s.add_counter(1, "struck_2", 4);
  s.add_counter(1, CombatState::HERO_LOST, 6);
  s.current_side = 1;
  s.follow_up_uid = 2;
  s.opening_turn_pending = false;
  s.time_bank = {12.5, 0.25};
  s.turn_number = 9;
  s.started = true;
  s.last_attacker_uid = 1;
  s.last_defender_uid = 2;
  s.set_seed(-123456789012LL);
  // Drawing five numbers moves the generator on from where the seed put it. A restore that brought
  // back the seed alone would then be noticed.
  for (int i = 0; i < 5; ++i) s.rng.next_u32();
  return s;
}

// Holds the two cards that rich_state looks up by id, so the two functions have to change
// together.
std::shared_ptr<const CombatCatalog> test_catalog() {
  return CombatCatalog::from_cards({make_card("card_guard", 2, 4, {"defender", "carapace"}),
                                    make_card("card_rat", 2, 3, {"poison"}, "undeads")});
}

TEST(CombatStateSnapshot, KeysStandInTheirFixedOrder) {
  const Dict d = rich_state(test_catalog()).to_dict();
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  // The order is fixed because other tests compare dumped text, where a moved key counts as a
  // difference. A new field needs its place in this list.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "units", "slots", "hero_hp", "hero_max_hp", "hero_present", "hero_ids", "used_skills",
                      "turn_skills", "fired_once", "hero_passives", "gold", "counters", "current_side",
                      "follow_up_uid", "turn_number", "loser_side", "last_attacker_uid", "last_defender_uid",
                      "next_uid", "opening_turn_pending", "started", "is_over", "time_bank", "end_reason", "rng_seed",
                      "rng_state"}));
  // The seed is written as decimal text with its sign, and the generator state is text as well,
  // whereas the other numbers checked here are plain JSON numbers.
  EXPECT_EQ(d["rng_seed"], "-123456789012");
  EXPECT_TRUE(d["rng_state"].is_string());
  EXPECT_EQ(d["units"].size(), 3u);
  // The squad's uid in side 1, slot 4: rows hold uids, and the units themselves stand in the
  // separate units list.
  EXPECT_EQ(d["slots"][1][4], 2);
}

TEST(CombatStateSnapshot, RoundTripIsExactKeyForKey) {
  const auto catalog = test_catalog();
  const CombatState original = rich_state(catalog);
  const Dict first = original.to_dict();
  // The capture has to exist before from_dict runs, or warnings from the restore would go unseen.
  LogCapture log;
  const CombatState restored = CombatState::from_dict(first, catalog);
  EXPECT_EQ(log.count(LogLevel::Warning), 0) << "a state's own snapshot is taken as it is";
  const Dict second = restored.to_dict();
  // Comparing the dumped texts is stricter than looking up fields, because key order and the way
  // numbers are written have to match too.
  EXPECT_EQ(second.dump(), first.dump());
  // Through text as well, as snapshots travel.
  Dict reparsed;
  ASSERT_TRUE(parse_dict(first.dump(), reparsed));
  EXPECT_EQ(CombatState::from_dict(reparsed, catalog).to_dict().dump(), first.dump());
  // The unit's card_data is the entry of the catalog handed to from_dict, and the state holds that
  // same catalog.
  EXPECT_EQ(restored.get_unit(1)->card_data, catalog->get_card("card_guard"));
  EXPECT_EQ(restored.catalog, catalog);
}

TEST(CombatStateSnapshot, DuplicateIsIndependentAndContinuesTheSequence) {
  const auto catalog = test_catalog();
  CombatState original = rich_state(catalog);
  CombatState copy = original.duplicate_state();
  EXPECT_EQ(copy.to_dict(), original.to_dict());
  // Both generators advance together, so ten equal draws show that the copy continues from the
  // same point and not from the seed.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.rng.next_u32(), original.rng.next_u32());
  copy.get_unit(1)->attack = 99;
  copy.get_unit(1)->add_tag("madness");
  copy.counters[0].set("blood", 50);
  // Passives are read into a list of their own, changed there and stored again through the setter.
  // The original must go on reporting a SPELL_POWER of 2 although the copy now has 10.
  std::vector<Dict> changed = copy.hero_passives(0);
  changed[0]["value"] = 10;
  copy.set_hero_passives(0, changed);
  copy.add_unit(make_unit("card_new", 1, 1), 0);
  EXPECT_NE(original.get_unit(1)->attack, 99);
  EXPECT_FALSE(original.get_unit(1)->has_tag("madness"));
  EXPECT_EQ(original.counter(0, "blood"), 3);
  EXPECT_EQ(original.modifier(0, "SPELL_POWER"), 2);
  EXPECT_EQ(original.unit_count(), 3u);
  // The copy's units are its own objects.
  EXPECT_NE(copy.get_unit(1), original.get_unit(1));
}

TEST(CombatStateSnapshot, GeneratorRestoresSeedThenState) {
  const CombatState s = CombatState::from_dict({{"rng_seed", "7"}, {"rng_state", "99"}});
  // Both numbers have to come back as given: 99 is restored as the state itself and is not worked
  // out anew from seed 7.
  EXPECT_EQ(s.rng.seed(), 7);
  EXPECT_EQ(s.rng.state(), 99u);
  const CombatState only_seed = CombatState::from_dict({{"rng_seed", "1"}});
  EXPECT_EQ(only_seed.rng.seed(), 1);
  EXPECT_EQ(only_seed.rng.state(), 0u) << "a missing state text reads as 0";
}

TEST(CombatStateSnapshot, DefaultsForAnEmptySnapshot) {
  const CombatState s = CombatState::from_dict(Dict::object());
  // Without a slots entry the rows have no slots at all, unlike a newly constructed state, which
  // has 8 on each side.
  EXPECT_EQ(s.slot_count(0), 0);
  EXPECT_EQ(s.slot_count(1), 0);
  EXPECT_EQ(s.unit_count(), 0u);
  EXPECT_EQ(s.time_bank[0], 0.0);
  EXPECT_EQ(s.time_bank[1], 0.0);
  EXPECT_TRUE(s.opening_turn_pending);
  EXPECT_EQ(s.follow_up_uid, -1);
  EXPECT_EQ(s.loser_side, -1);
  EXPECT_EQ(s.next_uid, 1);
  EXPECT_EQ(s.rng.seed(), 0);
  EXPECT_EQ(s.rng.state(), 0u);
}

TEST(CombatStateSnapshot, OneRowRestoresSideBWithoutSlots) {
  const CombatState s = CombatState::from_dict({{"slots", {{-1, -1, -1}}}});
  EXPECT_EQ(s.slot_count(0), 3);
  EXPECT_EQ(s.slot_count(1), 0);
  EXPECT_EQ(s.first_empty_slot(1), -1);
}

// What each malformed snapshot must restore to: a check on the restored state
// and, when the fault is reported, a fragment of the warning.
struct MalformedCase {
  // Printed through SCOPED_TRACE, so a failed expectation inside check can be tied to its case.
  const char* name;
  Dict snapshot;
  // Contains the expectations itself and runs once from_dict has returned, on the repaired state.
  std::function<void(const CombatState&)> check;
  // Null means that the test looks for no warning; it does not demand that the log stay silent.
  const char* warning;
};

// Builds a unit entry with just the fields these cases need. side and slot are what the unit
// claims about itself, which may contradict the rows on purpose. health can be varied so that two
// entries with the same uid can be told apart.
Dict unit_snap(int uid, int side, int slot, int health = 3) {
  return Dict{{"uid", uid}, {"side", side}, {"slot", slot}, {"card_id", "card_rat"}, {"health", health},
              {"max_health", 3}, {"attacks_left", 1}, {"tags", Dict::array()}};
}

std::vector<MalformedCase> malformed_cases() {
  // A faulty snapshot is repaired and not refused: each entry pairs one kind of damage with the
  // values that the restored state falls back to. The comments inside the checks give the rule
  // behind the less obvious results.
  return {
      {"not a dictionary", Dict::array({1, 2}),
       [](const CombatState& s) { EXPECT_EQ(s.slot_count(0), 0); }, "snapshot is not a dictionary"},
      {"units not a list", Dict{{"units", "many"}, {"slots", {{-1}, {-1}}}},
       [](const CombatState& s) { EXPECT_EQ(s.unit_count(), 0u); }, "\"units\" is not a list"},
      {"slots not a list", Dict{{"slots", 5}},
       [](const CombatState& s) {
         EXPECT_EQ(s.slot_count(0), 0);
         EXPECT_EQ(s.slot_count(1), 0);
       },
       "\"slots\" is not a list"},
      {"row longer than the board",
       Dict{{"units", {unit_snap(1, 0, 9)}}, {"slots", {{-1, -1, -1, -1, -1, -1, -1, -1, -1, 1}, {-1}}}},
       [](const CombatState& s) {
         // The row has ten entries and uid 1 is in the tenth. The first eight are kept, so the
         // unit is in no slot any more and its claimed slot 9 becomes -1.
         EXPECT_EQ(s.slot_count(0), CombatState::MAX_SLOTS);
         EXPECT_EQ(s.get_unit(1)->slot, -1) << "its slot was cut off";
         EXPECT_TRUE(s.living_units(0).empty());
       },
       "only the first 8 are kept"},
      {"row names a missing unit", Dict{{"units", Dict::array()}, {"slots", {{5, -1}, {-1}}}},
       [](const CombatState& s) {
         // A uid without a unit is turned into an empty slot, so the space can be filled again.
         EXPECT_EQ(s.slots[0][0], -1);
         EXPECT_EQ(s.unit_at(0, 0), nullptr);
       },
       "names unit 5, which does not exist"},
      {"uid stands in two slots",
       Dict{{"units", {unit_snap(1, 0, 0)}}, {"slots", {{1, 1}, {1}}}},
       [](const CombatState& s) {
         // uid 1 is named three times. The first mention, in reading order, stays, and the other
         // two become empty slots, so the unit is counted once among the living.
         EXPECT_EQ(s.slots[0], (std::vector<int>{1, -1}));
         EXPECT_EQ(s.slots[1], (std::vector<int>{-1}));
         EXPECT_EQ(s.living_units(0).size(), 1u);
       },
       "stands in more than one slot"},
      {"slot entry of the wrong kind", Dict{{"slots", {{"x", -7, 2.0, Dict::object()}, {}}}},
       [](const CombatState& s) { EXPECT_EQ(s.slots[0], (std::vector<int>{-1, -1, -1, -1})); },
       "holds no valid uid"},
      {"unit slot disagrees with the row",
       Dict{{"units", {unit_snap(1, 1, 6)}}, {"slots", {{-1, -1, 1}, {-1}}}},
       [](const CombatState& s) {
         // The unit claims side 1, slot 6, but row 0 names it at index 2. The unit's own fields
         // are rewritten to match the row.
         EXPECT_EQ(s.get_unit(1)->side, 0);
         EXPECT_EQ(s.get_unit(1)->slot, 2);
       },
       "the row wins"},
      {"unit off every row claims a slot", Dict{{"units", {unit_snap(1, 0, 3)}}, {"slots", {{-1}, {-1}}}},
       [](const CombatState& s) { EXPECT_EQ(s.get_unit(1)->slot, -1); }, "no row holds it"},
      {"unit with a side that is no side", Dict{{"units", {unit_snap(1, 7, -1)}}},
       [](const CombatState& s) { EXPECT_EQ(s.get_unit(1)->side, 0); }, "has side 7"},
      {"duplicate uid in the unit list",
       Dict{{"units", {unit_snap(1, 0, 0, 3), unit_snap(2, 0, 1), unit_snap(1, 0, 0, 9)}}, {"slots", {{1, 2}, {}}}},
       [](const CombatState& s) {
         // Three entries with uids 1, 2 and 1 give two units. Health 9 comes from the third entry,
         // while the position at the front comes from the first.
         EXPECT_EQ(s.unit_count(), 2u);
         EXPECT_EQ(s.get_unit(1)->health, 9) << "the later entry replaces the earlier";
         EXPECT_EQ(s.units().front().uid, 1) << "in the earlier one's place";
       },
       "stands twice"},
      {"unit without uid", Dict{{"units", {Dict{{"card_id", "card_rat"}, {"health", 2}}}}},
       [](const CombatState& s) { EXPECT_EQ(s.unit_count(), 0u); }, "without a valid uid"},
      {"next uid below a stored uid", Dict{{"units", {unit_snap(8, 0, -1)}}, {"next_uid", 3}},
       [](const CombatState& s) { EXPECT_EQ(s.next_uid, 9); }, "next uid 3 is taken"},
      {"side to move out of range", Dict{{"current_side", 4}},
       [](const CombatState& s) { EXPECT_EQ(s.current_side, 0); }, "side to move 4"},
      {"follow-up names no unit", Dict{{"follow_up_uid", 12}},
       [](const CombatState& s) { EXPECT_EQ(s.follow_up_uid, -1); }, "follow-up unit 12 does not exist"},
      {"loser out of range", Dict{{"loser_side", 3}},
       [](const CombatState& s) { EXPECT_EQ(s.loser_side, -1); }, "losing side 3"},
      {"short time bank", Dict{{"time_bank", {4.0}}},
       [](const CombatState& s) { EXPECT_EQ(s.time_bank[0], 0.0); }, nullptr},
      {"negative and huge time bank", Dict{{"time_bank", {-4.0, 1e300}}},
       [](const CombatState& s) {
         // A negative time is raised to 0, and 1e300 is cut to a finite value of at most 1e6.
         EXPECT_EQ(s.time_bank[0], 0.0);
         EXPECT_TRUE(std::isfinite(s.time_bank[1]));
         EXPECT_LE(s.time_bank[1], 1e6);
       },
       nullptr},
      {"pairs of the wrong kind",
       Dict{{"hero_hp", "full"}, {"gold", {5}}, {"hero_present", {true}}, {"hero_ids", 3}, {"used_skills", {"a", "b"}},
            {"counters", {{{"blood", "2"}, {"bad", Dict::array()}}, 7}}, {"hero_passives", {Dict::array({1}), "x"}}},
       [](const CombatState& s) {
         // Damage is contained field by field. A text in place of a pair gives zeros, whereas a
         // list with one element keeps it and fills in the other, so gold reads 5 and 0. A short
         // time bank is different: there the single value is dropped.
         EXPECT_EQ(s.hero_hp, (std::array<int, 2>{0, 0}));
         EXPECT_EQ(s.gold, (std::array<int, 2>{5, 0}));
         EXPECT_EQ(s.hero_present, (std::array<bool, 2>{true, false}));
         EXPECT_EQ(s.hero_ids[0], "");
         EXPECT_TRUE(s.used_skills[0].empty());
         // The text "2" is read as the number 2, a list as a counter value reads as 0, and the 7
         // in place of side 1's counters leaves that side without any.
         EXPECT_EQ(s.counter(0, "blood"), 2);
         EXPECT_EQ(s.counter(0, "bad"), 0);
         EXPECT_TRUE(s.counters[1].empty());
         EXPECT_EQ(s.hero_passives(0).size(), 1u);
         EXPECT_TRUE(s.hero_passives(1).empty());
       },
       nullptr},
      {"huge numbers are clamped", Dict{{"hero_hp", {1e40, -1e40}}, {"turn_number", -5}},
       [](const CombatState& s) {
         // The limit applies in both directions, so -1e40 becomes the negative limit. A turn
         // number below 0 is raised to 0.
         EXPECT_EQ(s.hero_hp[0], CombatUnit::SNAPSHOT_INT_LIMIT);
         EXPECT_EQ(s.hero_hp[1], -CombatUnit::SNAPSHOT_INT_LIMIT);
         EXPECT_EQ(s.turn_number, 0);
       },
       nullptr},
      {"generator text that is no number", Dict{{"rng_seed", "seven"}, {"rng_state", "12"}},
       [](const CombatState& s) {
         // The two generator fields are read independently: the unusable seed falls back to 0,
         // while the valid state of 12 is kept.
         EXPECT_EQ(s.rng.seed(), 0);
         EXPECT_EQ(s.rng.state(), 12u);
       },
       "\"rng_seed\" is not a whole decimal number"},
      {"generator state beyond 32 bits", Dict{{"rng_seed", "3"}, {"rng_state", "4294967301"}},
       [](const CombatState& s) {
         EXPECT_EQ(s.rng.seed(), 3);
         // The low 32 bits are kept: 4294967301 minus 4294967296 leaves 5.
         EXPECT_EQ(s.rng.state(), 5u);
       },
       "outside 32 bits"},
      {"generator as numbers", Dict{{"rng_seed", 7}, {"rng_state", 99}},
       [](const CombatState& s) {
         EXPECT_EQ(s.rng.seed(), 7);
         EXPECT_EQ(s.rng.state(), 99u);
       },
       nullptr},
      {"generator as an object", Dict{{"rng_seed", Dict::object()}},
       [](const CombatState& s) { EXPECT_EQ(s.rng.seed(), 0); }, "\"rng_seed\" is not a decimal text"},
  };
}

TEST(CombatStateSnapshot, MalformedSnapshotsFallBackAndAreReported) {
  const auto catalog = test_catalog();
  for (const MalformedCase& c : malformed_cases()) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps a warning from an earlier case from satisfying a later
    // one.
    LogCapture log;
    const CombatState s = CombatState::from_dict(c.snapshot, catalog);
    c.check(s);
    if (c.warning) {
      bool found = false;
      // All captured warnings are searched for the fragment, so a case still passes when its
      // snapshot causes others besides the expected one.
      for (const std::string& line : log.texts(LogLevel::Warning))
        found = found || line.find(c.warning) != std::string::npos;
      EXPECT_TRUE(found) << "expected a warning containing: " << c.warning;
    }
  }
}

// States whose texts and numbers take every branch of the writer: texts
// needing escapes, reals, unsigned and negative numbers, nested passives.
std::vector<std::pair<const char*, CombatState>> text_states(const std::shared_ptr<const CombatCatalog>& catalog) {
  // The names are shown when a state fails. Besides the filled states, the list includes one with
  // empty rows and one with no slots, where the writer has to produce empty lists.
  std::vector<std::pair<const char*, CombatState>> out;
  out.emplace_back("new state", CombatState());
  out.emplace_back("no slots", CombatState(0));
  out.emplace_back("rich state", rich_state(catalog));
  CombatState odd = rich_state(catalog);
  CombatUnit* u = odd.get_unit(1);
  // Quote, backslash, newline, tab and the control byte 0x01 all need an escape in JSON. The two
  // texts below need none: valid multi-byte UTF-8 and the byte 0x7f may stand as they are.
  u->card_id = "card \"quoted\" \\ back\nslash\t\x01";
  u->instance_key = "caf\xc3\xa9 \xe2\x9c\x93";
  u->faction_key = std::string("a\x7f", 2);
  u->set_status_int("a status key longer than sixteen", -7);
  u->set_status("\"quoted\" marker", false);
  u->add_tag("tag with a \"quote\"");
  odd.end_reason = "line\nbreak";
  odd.hero_ids = {"hero\\", "\xd0\xb3\xd0\xb5\xd1\x80\xd0\xbe\xd0\xb9"};
  odd.used_skills[1] = {"", "x\"y"};
  odd.add_counter(0, "skill_recharge:\"odd\"", -3);
  // Canonical text sorts its keys by byte value, so "Zeta" belongs before "alpha": Z is 0x5a and a
  // is 0x61. A sort that ignored case would swap them.
  odd.add_counter(0, "Zeta", 1);
  odd.add_counter(0, "alpha", 2);
  // Passives are free-form JSON, so the writer has to cope with whatever they contain: a number
  // beyond the signed 64-bit range, null, nested objects, and entries that are a bare text or
  // number.
  odd.set_hero_passives(1, {Dict{{"value", -2.5}, {"big", std::numeric_limits<uint64_t>::max()}, {"neg", -9},
                                 {"none", nullptr}, {"on", true}, {"list", Dict::array({1.0e-9, "t\u00e9", Dict::object()})},
                                 {"deep", {{"a", {{"b", {{"c", Dict::array()}}}}}}}},
                            Dict("a bare text"), Dict(7)});
  odd.time_bank = {1.0e-7, 123456.789};
  odd.set_seed(-1);
  odd.rng.next_u32();
  out.emplace_back("odd texts and numbers", std::move(odd));
  CombatState over = rich_state(catalog);
  over.is_over = true;
  over.loser_side = 1;
  over.end_reason = CombatState::HERO_LOST;
  over.time_bank = {0.0, 85.0};
  // The largest signed 64-bit seed tests the upper end of the range, as the -1 above tests the
  // sign.
  over.set_seed(std::numeric_limits<int64_t>::max());
  out.emplace_back("finished fight", std::move(over));
  return out;
}

TEST(CombatStateSnapshotText, CanonicalTextAndItsReadingMatchTheDictionary) {
  const auto catalog = test_catalog();
  for (const auto& [name, state] : text_states(catalog)) {
    SCOPED_TRACE(name);
    expect_snapshot_text_paths_agree(state, catalog);
    CombatState restored;
    // ASSERT stops at a failed reading, since comparing an unfilled state would only add a second,
    // misleading failure.
    ASSERT_TRUE(CombatState::from_text(state.canonical_text(), restored, catalog));
    EXPECT_EQ(restored.canonical_text(), state.canonical_text()) << "the text round trip is exact";
  }
  // A text that is not UTF-8 is written with replacement characters, as the
  // dictionary's canonical form writes it.
  CombatState broken = rich_state(catalog);
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so they cannot come back from the
  // snapshot. What is checked is that both writers replace them alike and that the result can be
  // read.
  broken.get_unit(1)->card_id = "bad \xff\xfe byte";
  EXPECT_EQ(broken.canonical_text(), Hashing::canonical_json(broken.to_dict()));
  expect_text_restores_as_dictionary(broken.canonical_text(), catalog);
}

// Texts the direct reader leaves to the dictionary path, and texts it reads
// itself: either way the state, the answer and the warnings are the same.
TEST(CombatStateSnapshotText, EditedTextsRestoreAsTheirDictionaries) {
  const auto catalog = test_catalog();
  // Canonical text has no blanks and its keys are in byte order, which lets the edits below search
  // for exact fragments of it.
  const std::string good = rich_state(catalog).canonical_text();
  // Replaces the first occurrence alone. A fragment that is not found fails the test, since the
  // case would otherwise run on unedited text and prove nothing.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // The first unit field of that key dropped with its value (its comma too).
  auto without = [&](const std::string& key) {
    std::string text = good;
    // The search starts at the units list, so a key of the same name earlier in the text is not
    // hit.
    const size_t at = text.find("\"" + key + "\":", text.find("\"units\":"));
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return text;
    // Skips the key, its two quotes and the colon, which makes 3 more characters than the key
    // itself, so that end points at the value.
    size_t end = at + key.size() + 3;
    // Counts open brackets so that a comma inside a nested list or object does not end the value.
    // At depth 0 the value ends at a comma or at the brace that closes the unit. Quotes are not
    // considered, so this is meant for values whose texts contain no brackets or commas.
    for (int depth = 0; end < text.size(); ++end) {
      const char c = text[end];
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
    }
    // With a comma behind the value, the cut runs from the key through that comma. The last field
    // has none, so the cut starts one character earlier and takes the comma in front instead. The
    // length, end - at + 1, is the same both ways.
    const bool comma_after = end < text.size() && text[end] == ',';
    text.erase(comma_after ? at : at - 1, end - at + 1);
    return text;
  };
  // Each text differs from good in one respect. Where a key is put in front, good.substr(1) drops
  // the original opening brace. "one row" closes slots early and hands the real rows to an unknown
  // key x, so the text remains valid JSON. "generator beyond 32 bits" puts a 9 before the stored
  // digits, and the two deep passives replace a list with 20 and 70 nested ones.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty text", ""},
      {"not JSON", "not json"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"trailing text", good + " x"},
      {"trailing blanks", good + " \n\t\r "},
      {"byte order mark", "\xef\xbb\xbf" + good},
      {"a list", "[1,2]"},
      {"empty object", "{}"},
      {"repeated key first", "{\"turn_number\":3," + good.substr(1)},
      {"repeated key last", good.substr(0, good.size() - 1) + ",\"turn_number\":3}"},
      {"unknown key", "{\"later\":[1,{\"x\":2}]," + good.substr(1)},
      {"missing key", edited("\"turn_number\":9,", "")},
      {"real for a whole number", edited("\"turn_number\":9", "\"turn_number\":9.75")},
      {"exponent", edited("\"turn_number\":9", "\"turn_number\":9e1")},
      {"minus zero", edited("\"turn_number\":9", "\"turn_number\":-0")},
      {"leading zero", edited("\"turn_number\":9", "\"turn_number\":09")},
      {"nineteen digits", edited("\"turn_number\":9", "\"turn_number\":1234567890123456789")},
      {"number as text", edited("\"turn_number\":9", "\"turn_number\":\"9\"")},
      {"overflowing real", edited("[12.5,0.25]", "[1e999,0.25]")},
      {"tiny real", edited("[12.5,0.25]", "[1e-400,0.25]")},
      {"whole time bank", edited("[12.5,0.25]", "[12,-3]")},
      {"short time bank", edited("[12.5,0.25]", "[12.5]")},
      {"escaped text", edited("\"hero_knight\"", "\"hero_\\u006bnight\"")},
      {"raw control byte", edited("\"hero_knight\"", "\"hero\tknight\"")},
      {"delete byte", edited("\"hero_knight\"", "\"hero\x7fknight\"")},
      {"side out of range", edited("\"current_side\":1", "\"current_side\":5")},
      {"loser out of range", edited("\"loser_side\":-1", "\"loser_side\":-4")},
      {"taken next uid", edited("\"next_uid\":4", "\"next_uid\":2")},
      {"missing follow-up", edited("\"follow_up_uid\":2", "\"follow_up_uid\":77")},
      {"negative turn", edited("\"turn_number\":9", "\"turn_number\":-9")},
      {"huge number", edited("\"gold\":[7,0]", "\"gold\":[123456789012345678,-123456789012345678]")},
      {"generator beyond 32 bits", edited("\"rng_state\":\"", "\"rng_state\":\"9")},
      {"generator not a number", edited("\"rng_seed\":\"", "\"rng_seed\":\"x")},
      {"generator as a number", edited("\"rng_seed\":\"-123456789012\"", "\"rng_seed\":-123456789012")},
      {"row names a missing unit", edited("\"slots\":[[", "\"slots\":[[44,")},
      {"row too long", edited("\"slots\":[[", "\"slots\":[[-1,-1,-1,-1,-1,-1,-1,-1,")},
      {"bad uid in a row", edited("\"slots\":[[", "\"slots\":[[-3,")},
      {"one row", edited("\"slots\":[[", "\"slots\":[[-1]],\"x\":[[")},
      {"unit side disagrees", edited("\"side\":0", "\"side\":1")},
      {"unit without uid", edited("\"uid\":1,", "")},
      {"unit without statuses", without("statuses")},
      {"unit without tags", without("tags")},
      {"unit without poison stacks", without("poison_stacks")},
      {"unit without a number", without("xp_bounty")},
      {"unit without its card", without("card_id")},
      {"negative uid", edited("\"uid\":1,", "\"uid\":-1,")},
      {"repeated uid", edited("\"uid\":2,", "\"uid\":1,")},
      {"repeated unit key", edited("\"uid\":1,", "\"uid\":1,\"uid\":3,")},
      {"repeated status", edited("\"statuses\":{", "\"statuses\":{\"veiled\":5,")},
      {"status as a real", edited("\"veiled\":2", "\"veiled\":2.5")},
      {"status as a text", edited("\"veiled\":2", "\"veiled\":\"2\"")},
      {"huge stack", edited("\"stack_count\":3", "\"stack_count\":300")},
      {"tag as a number", edited("\"tags\":[", "\"tags\":[7,")},
      {"empty and repeated tags", edited("\"tags\":[", "\"tags\":[\"\",\"cleave\",\"cleave\",")},
      {"poison stack with a third key", edited("{\"amount\":2,", "{\"extra\":1,\"amount\":2,")},
      {"poison stack without turns", edited(",\"turns_left\":3}", "}")},
      {"weak poison", edited("{\"amount\":2,\"turns_left\":3}", "{\"amount\":0,\"turns_left\":9},{\"amount\":1,\"turns_left\":9}")},
      {"repeated counter", edited("\"blood\":3", "\"blood\":3,\"blood\":4")},
      {"counter as a real", edited("\"blood\":3", "\"blood\":3.5")},
      {"repeated passive key", edited("\"effect\":\"SPELL_POWER\"", "\"effect\":\"SPELL_POWER\",\"effect\":\"X\"")},
      {"passive real", edited("\"value\":2", "\"value\":2.0")},
      {"passive deep", edited("\"list\":[1,2,3]", "\"list\":" + std::string(20, '[') + std::string(20, ']'))},
      {"passive too deep for JSON", edited("\"list\":[1,2,3]", "\"list\":" + std::string(70, '[') + std::string(70, ']'))},
      {"blank late in a unit", edited("\"uid\":1,", "\"uid\": 1,")},
      {"unit keys out of byte order", [&] {
         // Swaps attack and attacks_left in the first unit that matches and keeps their values.
         // The result is the same JSON object with two keys out of canonical order.
         const std::string swapped =
             std::regex_replace(good, std::regex("\\{\"attack\":(-?[0-9]+),\"attacks_left\":(-?[0-9]+),"),
                                "{\"attacks_left\":$2,\"attack\":$1,", std::regex_constants::format_first_only);
         // Guards the case itself: if the unit's fields changed and the pattern no longer matched,
         // the text would stay equal to good.
         EXPECT_NE(swapped, good);
         return swapped;
       }()},
      {"blanks everywhere", [&] {
         std::string spaced;
         for (char c : good) {
           spaced += c;
           if (c == ',' || c == ':' || c == '[' || c == '{') spaced += " \n\t";
         }
         return spaced;
       }()},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    expect_text_restores_as_dictionary(text, catalog);
  }
}

TEST(CombatStateSnapshotText, MalformedSnapshotsReadAsTextRestoreAsTheirDictionaries) {
  const auto catalog = test_catalog();
  for (const MalformedCase& c : malformed_cases()) {
    SCOPED_TRACE(c.name);
    // The same content is tried in two spellings, since dump keeps the order in which the keys
    // were inserted and canonical_json sorts them. The reader must reach the dictionary's result
    // from both.
    expect_text_restores_as_dictionary(c.snapshot.dump(), catalog);
    expect_text_restores_as_dictionary(Hashing::canonical_json(c.snapshot), catalog);
  }
}

}  // namespace
