/*
 * Checks where a bot places its units and how it judges rival boards and consumables, calling the
 * AIPolicy functions directly on small hand-made inputs. The layout tests share one notation: a
 * Layout holds, slot by slot, the index of the unit standing there, or E for a gap. cleave_layout,
 * feed_layout and mirror_cost return such layouts, and layout_row turns one into the row of flags
 * that cleave_exposure scores. The later tests put numbers on feeding losses, items and giants,
 * the inputs from which purchases and targets are chosen. Tests that read card power run in a
 * fixture whose tuning tables start out empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ai_test_support.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_tuning.h"

namespace {

using ai_test::ability;
using ai_test::card;
using Layout = AIPolicy::Layout;

constexpr int E = CombatState::EMPTY_SLOT;

// The tuning tables (ai_test::TuningFiles) are none unless a test names a
// fixture folder, so the power table is known.
class PowerTable : public ai_test::TuningFiles {};

// The two flags are defender first, then neighbourly. The three helpers cover the kinds of unit
// the layout rules tell apart; a unit with both flags set is written out where a case needs it.
LayoutFlags plain() { return {false, false}; }
LayoutFlags guard() { return {true, false}; }
LayoutFlags social() { return {false, true}; }

// The spare slots become gaps between neighbours. A joint touching a defender gets its gap before
// a plain one, then the joint nearest an end wins, the left one on a tie. Joints beside a
// neighbourly unit get no gap, so slots left over trail at the right.
TEST(CleaveLayout, SpreadsUnitsAsTheArrangementRules) {
  struct Case {
    const char* name;
    std::vector<LayoutFlags> units;
    int slots;
    Layout expected;
  };
  // Five plain units on 8 slots have 4 joints and 3 spare slots: the gaps go to the first joint,
  // the last, then the second, giving 0 E 1 E 2 3 E 4. With three defenders the first two take the
  // ends and the third stands in the middle of the rest: 0 3 2 4 5 1 before the gaps. On 10 slots
  // the third gap then goes to joint 4-2, which touches a defender, although the plain joint 3-4
  // is nearer an end.
  const std::vector<Case> cases = {
      {"full board unchanged", std::vector<LayoutFlags>(8, plain()), 8, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"more units than slots keeps the first in order",
       std::vector<LayoutFlags>(9, plain()),
       8,
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"no units", {}, 8, {E, E, E, E, E, E, E, E}},
      {"five plain units", std::vector<LayoutFlags>(5, plain()), 8, {0, E, 1, E, 2, 3, E, 4}},
      {"defenders at the ends, the social unit kept close",
       {guard(), plain(), social(), plain(), plain(), guard()},
       8,
       {0, E, 1, 2, 3, 4, E, 5}},
      {"a third defender goes into the middle",
       {guard(), guard(), guard(), plain(), plain(), plain()},
       8,
       {0, E, 3, 2, 4, 5, E, 1}},
      {"joints beside a defender take gaps before nearer plain joints",
       {guard(), guard(), guard(), plain(), plain(), plain(), plain()},
       10,
       {0, E, 3, 4, E, 2, 5, 6, E, 1}},
      {"social joints get no gap, the rest trails", {plain(), social(), plain()}, 8, {0, 1, 2, E, E, E, E, E}},
      {"one gap goes to the joint nearest an end, left first",
       std::vector<LayoutFlags>(4, plain()),
       5,
       {0, E, 1, 2, 3}},
      {"one defender leads and a social neighbour stays beside it",
       {guard(), social(), plain()},
       6,
       {0, 1, 2, E, E, E}},
      {"a neighbourly defender is placed as a defender", {{true, true}, plain(), plain()}, 5, {0, E, 1, E, 2}},
  };
  for (const Case& c : cases) {
    const Layout got = AIPolicy::cleave_layout(c.units, c.slots);
    EXPECT_EQ(got, c.expected) << c.name;
    // Every placed unit stands exactly once.
    const int placed = std::min(static_cast<int>(c.units.size()), c.slots);
    // The bound is the smaller of units and slots, since units beyond the board are dropped: with
    // 9 units on 8 slots, index 8 is not looked for.
    for (int i = 0; i < placed; ++i) EXPECT_EQ(std::count(got.begin(), got.end(), i), 1) << c.name << " unit " << i;
  }
}

TEST(CleaveLayout, NeighbourlyUnitsNeverGetAGapBesideThem) {
  // Every mix of one to six units of the three kinds on 8 slots.
  int mixes = 3;
  // mixes is 3 to the power n and grows along with n, so the loops try 3 + 9 + 27 + 81 + 243 + 729
  // = 1092 rows.
  for (int n = 1; n <= 6; ++n, mixes *= 3) {
    for (int mask = 0; mask < mixes; ++mask) {
      std::vector<LayoutFlags> units;
      // The mix number is read as n base-3 digits, lowest first, one digit per unit: 0 plain, 1
      // guard, 2 social. Mix 5 with two units gives 5 % 3 = 2, then 1 % 3 = 1, so a social unit
      // followed by a guard.
      for (int m = mask, i = 0; i < n; ++i, m /= 3)
        units.push_back(m % 3 == 0 ? plain() : m % 3 == 1 ? guard() : social());
      const Layout layout = AIPolicy::cleave_layout(units, 8);
      // Slot of the last unit. base() of the reverse search points one past it, hence the final
      // -1: for 0 1 2 E E E E E the distance is 3 and last is 2. There is at least one unit, so
      // the search does find something.
      const int last =
          static_cast<int>(std::find_if(layout.rbegin(), layout.rend(), [](int i) { return i >= 0; }).base() -
                           layout.begin()) -
          1;
      for (int s = 0; s <= last; ++s) {
        const int index = layout[static_cast<size_t>(s)];
        // Gaps, units that don't mind one, and defenders are skipped; the defender flag outranks
        // the neighbourly one, as in the cases above.
        if (index < 0 || !units[static_cast<size_t>(index)].neighbourly || units[static_cast<size_t>(index)].defender)
          continue;
        if (s > 0) {
          EXPECT_NE(layout[static_cast<size_t>(s - 1)], E) << n << " units, mix " << mask << ", slot " << s;
        }
        // The row ends at the last unit. Empty slots behind it are leftovers rather than gaps
        // between units, so a social unit standing last may have one on its right.
        if (s < last) {
          EXPECT_NE(layout[static_cast<size_t>(s + 1)], E) << n << " units, mix " << mask << ", slot " << s;
        }
      }
    }
  }
}

// Exposure is a cost over the row: 1 for two plain units side by side, 3 when the pair includes a
// defender, and 2 for each empty slot beside a social unit. A pair with a social unit in it costs
// nothing, even next to a guard.
TEST(CleaveExposure, PairsAndLonelySocialUnits) {
  using Row = AIPolicy::LayoutRow;
  const std::optional<LayoutFlags> none;
  struct Case {
    const char* name;
    Row row;
    int expected;
  };
  // Three plain units make two touching pairs, so 2. A social unit with a gap on both sides pays 2
  // + 2 = 4, but at the edge of the row just 2, because there is no slot outside to count. In the
  // last case the neighbourly defender pays nothing for the gap beside it, which leaves the plain
  // pair and a cost of 1.
  const std::vector<Case> cases = {
      {"empty row", {none, none}, 0},
      {"three plain neighbours", {plain(), plain(), plain(), none}, 2},
      {"a defender pair costs three", {guard(), plain()}, 3},
      {"spread plain units", {plain(), none, plain()}, 0},
      {"social between gaps costs two a side", {none, social(), none}, 4},
      {"social at the edge pays only inside the row", {social(), none}, 2},
      {"social beside a unit pays nothing", {plain(), social(), guard()}, 0},
      {"a neighbourly defender counts as a defender", {LayoutFlags{true, true}, none, plain(), plain()}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPolicy::cleave_exposure(c.row), c.expected) << c.name;

  // The spread lowers the exposure of a packed board.
  const std::vector<LayoutFlags> flags = {guard(), plain(), plain(), plain(), guard()};
  // Packed, the five units have the joints guard-plain, plain-plain, plain-plain and plain-guard:
  // 3 + 1 + 1 + 3 = 8. Eight slots leave three gaps for those four joints, so the spread row can
  // keep a single pair touching.
  const Layout packed = {0, 1, 2, 3, 4, E, E, E};
  const Layout spread = AIPolicy::cleave_layout(flags, 8);
  EXPECT_LT(AIPolicy::cleave_exposure(AIPolicy::layout_row(spread, flags)),
            AIPolicy::cleave_exposure(AIPolicy::layout_row(packed, flags)));
}

TEST(LayoutRow, EmptyAndUnknownSlotsAreNull) {
  const std::vector<LayoutFlags> flags = {guard(), social()};
  // Slot 0 names unit 1, the social one, and slot 2 names unit 0, the guard. Index 7 is beyond the
  // two flags and must come out empty like a gap instead of being read out of range.
  const AIPolicy::LayoutRow row = AIPolicy::layout_row({1, E, 0, 7}, flags);
  ASSERT_EQ(row.size(), 4u);
  ASSERT_TRUE(row[0].has_value());
  EXPECT_TRUE(row[0]->neighbourly);
  EXPECT_FALSE(row[1].has_value());
  ASSERT_TRUE(row[2].has_value());
  EXPECT_TRUE(row[2]->defender);
  EXPECT_FALSE(row[3].has_value());
}

// A layout and its mirror image are worth the same against neighbours, so the one that moves fewer
// units is taken. current lists the present slot of each unit, the other way round from a Layout,
// which lists the unit of each slot.
TEST(MirrorCost, FewerMovesWinAndTiesKeepTheLayout) {
  struct Case {
    const char* name;
    Layout layout;
    std::vector<int> current;
    Layout expected;
    int moves;
  };
  // In the fourth case the layout wants units 0, 1 and 2 in slots 0, 2 and 3 while they stand in
  // 3, 2 and 0: two moves. Mirrored to 2 1 E 0, just unit 1 has to move, from slot 2 to 1, so the
  // mirror wins with 1. In the tie both ways cost 2 moves and the given layout stays.
  const std::vector<Case> cases = {
      {"mirror moves nobody", {0, E, 1}, {2, 0}, {1, E, 0}, 0},
      {"layout already in place", {0, E, 1}, {0, 2}, {0, E, 1}, 0},
      {"tie keeps the layout", {0, 1, E, E}, {2, 3}, {0, 1, E, E}, 2},
      {"mirror moves fewer", {0, E, 1, 2}, {3, 2, 0}, {2, 1, E, 0}, 1},
      {"a unit without a present slot counts as moved", {0, E}, {}, {0, E}, 1},
  };
  for (const Case& c : cases) {
    const auto [layout, moves] = AIPolicy::mirror_cost(c.layout, c.current);
    EXPECT_EQ(layout, c.expected) << c.name;
    EXPECT_EQ(moves, c.moves) << c.name;
  }
}

// The four traits are read from a card's abilities alone. Each depends on a combination of
// trigger, effect, target or text, so the negative cases alter one part of a matching ability and
// expect the trait to vanish.
TEST(CardTraits, AbilitiesThatShapeTheLayout) {
  struct Case {
    const char* name;
    Dict abilities;
    bool neighbourly, eats_left, returns_fed, breaks_guard;
  };
  // Target names match in either letter case: left_ally counts as the left ally. A devour with a
  // filter such as tag:machine does not make a left eater, RETURN_FED counts as PASSIVE but not as
  // ON_DEATH, and losing a status breaks a guard when that status is defender.
  const std::vector<Case> cases = {
      {"adjacent target", {ability("ON_TURN_START", "HEAL", 1, "adjacent_one")}, true, false, false, false},
      {"adjacent aura", {ability("PASSIVE", "ADJACENT_AURA", 0, "SELF", "0/1")}, true, false, false, false},
      {"devours the left ally", {ability("ON_PLAY", "DEVOUR_ALLY", 0, "left_ally", "1")}, false, true, false, false},
      {"a filtered devour is no left eater",
       {ability("ON_PLAY", "DEVOUR_ALLY", 0, "LEFT_ALLY", "1", "tag:machine")},
       false,
       false,
       false,
       false},
      {"devour of another target", {ability("ON_PLAY", "DEVOUR_ALLY", 0, "RANDOM_ALLY")}, false, false, false, false},
      {"returns when fed", {ability("PASSIVE", "RETURN_FED", 0, "SELF", "1/1")}, false, false, true, false},
      {"return on another trigger", {ability("ON_DEATH", "RETURN_FED", 0)}, false, false, false, false},
      {"strips defenders",
       {ability("ON_COMBAT_START", "COMBAT_LOSE_STATUS", 0, "RANDOM_ENEMY", "defender")},
       false,
       false,
       false,
       true},
      {"strips something else",
       {ability("ON_STRIKE", "COMBAT_LOSE_STATUS", 0, "ALL_ENEMIES", "invisible")},
       false,
       false,
       false,
       false},
      {"plain", Dict::array(), false, false, false, false},
  };
  for (const Case& c : cases) {
    const CardPtr cd = card("c", Dict{{"abilities", c.abilities}});
    EXPECT_EQ(AIPolicy::neighbourly(cd.get()), c.neighbourly) << c.name;
    EXPECT_EQ(AIPolicy::eats_left(cd.get()), c.eats_left) << c.name;
    EXPECT_EQ(AIPolicy::returns_fed(cd.get()), c.returns_fed) << c.name;
    EXPECT_EQ(AIPolicy::breaks_guard(cd.get()), c.breaks_guard) << c.name;
  }
  // Slots and lookups may yield no card, so a null card has none of these traits rather than being
  // an error.
  EXPECT_FALSE(AIPolicy::neighbourly(nullptr));
  EXPECT_FALSE(AIPolicy::eats_left(nullptr));
  EXPECT_FALSE(AIPolicy::breaks_guard(nullptr));
}

// The loss is what a side gives up when the card is eaten. The checks before use() must stay ahead
// of it: they need the empty table, where a card with abilities is guessed to be just over the
// limit and a card without any loses nothing.
TEST_F(PowerTable, FeedLossFromThePowerTable) {
  const CardPtr with_ability = card("card_x", Dict{{"abilities", {ability("ON_DEATH", "HEAL", 1)}}});
  const CardPtr vanilla = card("card_y");
  EXPECT_EQ(AIPolicy::feed_loss(with_ability.get(), tuning), AIPolicy::FEED_LOSS_LIMIT + 1.0);
  EXPECT_EQ(AIPolicy::feed_loss(vanilla.get(), tuning), 0.0);
  EXPECT_EQ(AIPolicy::feed_loss(nullptr, tuning), 0.0);

  use("tuning");  // weights 2 / 1
  struct Case {
    const char* id;
    bool abilities;
    double expected;
  };
  // With a table entry the loss is the entry minus the weighted stats, not below 0. A 3/4 card at
  // weights 2 and 1 has stats worth 3 * 2 + 4 * 1 = 10, so card_big loses 20.5 - 10 = 10.5 and
  // card_snack 3, although it has an ability. Without a usable entry the ability guess returns.
  const std::vector<Case> cases = {
      {"card_big", false, 20.5 - (3 * 2.0 + 4 * 1.0)},
      {"card_snack", true, 13.0 - 10.0},                    // an entry replaces the ability guess
      {"card_zero", true, 0.0},                             // below the stats: no loss
      {"card_neg", true, AIPolicy::FEED_LOSS_LIMIT + 1.0},  // a negative entry is none
      {"card_neg", false, 0.0},
  };
  for (const Case& c : cases) {
    const CardPtr cd =
        card(c.id, Dict{{"attack", 3},
                        {"health", 4},
                        {"abilities", c.abilities ? Dict{ability("ON_DEATH", "HEAL", 1)} : Dict::array()}});
    EXPECT_DOUBLE_EQ(AIPolicy::feed_loss(cd.get(), tuning), c.expected) << c.id;
    // feed_info takes the defender flag from its caller, as the card here has no defender tag, and
    // fills in the same loss as feed_loss.
    const FeedInfo info = AIPolicy::feed_info(cd.get(), true, tuning);
    EXPECT_TRUE(info.defender);
    EXPECT_DOUBLE_EQ(info.feed_loss, c.expected);
  }
}

TEST(FeedLayout, EatersGetCheapFood) {
  // The fields are, in order: eats its left neighbour, defender, returns when fed, feed loss. A
  // loss of 5 is too dear to feed and 2 is acceptable, which the cases with costly and cheap rely
  // on.
  const FeedInfo eater{true, false, false, 5.0};
  const FeedInfo costly{false, false, false, 5.0};
  const FeedInfo vanilla{false, false, false, 0.0};
  const FeedInfo cheap{false, false, false, 2.0};
  const FeedInfo returner{false, false, true, 9.0};
  const FeedInfo wall{false, true, false, 0.0};  // a defender with nothing to lose
  struct Case {
    const char* name;
    Layout layout;
    std::vector<FeedInfo> units;
    Layout expected;
  };
  // An eater looks at the slot on its left. Bad food there is swapped for the best food elsewhere:
  // the returner wins with a loss of 9 because it comes back, then the lowest loss. With nothing
  // edible the eater moves to a slot with empty neighbours: from 0 1 E E to 0 E 1 E. If no such
  // slot exists the prey goes to a free slot, and on a full board the eater takes slot 0, where
  // nothing stands to its left.
  const std::vector<Case> cases = {
      {"an expensive left neighbour swaps with the vanilla unit", {0, 1, 2, E}, {costly, eater, vanilla}, {2, 1, 0, E}},
      {"food already on the left stays", {0, 1, E}, {vanilla, eater}, {0, 1, E}},
      {"an eater in slot 0 stays", {1, 0, E}, {vanilla, eater}, {1, 0, E}},
      {"defenders are never food", {0, 1, 2}, {wall, eater, vanilla}, {2, 1, 0}},
      {"the best food: returning first, then the lower loss",
       {0, 1, 2, 3, 4},
       {costly, eater, cheap, returner, vanilla},
       {3, 1, 2, 0, 4}},
      {"lower loss wins among the rest, the left one on a tie",
       {0, 1, 2, 3, 4},
       {costly, eater, cheap, vanilla, vanilla},
       {3, 1, 2, 0, 4}},
      {"a gap on the left takes a returning unit", {E, 0, 1, 2}, {eater, vanilla, returner}, {2, 0, 1, E}},
      {"a gap on the left takes no other food", {E, 0, 1}, {eater, vanilla}, {E, 0, 1}},
      {"nothing edible: the eater moves where nobody is beside it", {0, 1, E, E}, {costly, eater}, {0, E, 1, E}},
      {"no quiet slot: the prey moves away", {0, 1, 2, E}, {costly, eater, costly}, {E, 1, 2, 0}},
      {"full board: the eater swaps with slot 0", {0, 1, 2}, {costly, eater, costly}, {1, 0, 2}},
      {"a settled eater is nobody's food", {0, 1, 2, E, E}, {vanilla, eater, eater}, {0, 1, E, 2, E}},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPolicy::feed_layout(c.layout, c.units), c.expected) << c.name;

  // Without eaters nothing moves, whatever the food.
  EXPECT_EQ(AIPolicy::feed_layout({E, 0, 1}, {vanilla, returner}), (Layout{E, 0, 1}));
}

// Only ON_PLAY abilities count, and their values add up. Minus infinity marks an item that cannot
// be used now, such as a buff without units or a summon without room, so that no other value can
// outweigh it.
TEST(ItemValue, WhatAConsumableIsWorth) {
  const double neg_inf = AIPolicy::NEG_INF;
  struct Case {
    const char* name;
    Dict abilities;
    int board;
    double expected;
  };
  // A mutation is worth 5 and counts at least once, so a value of 0 still gives 5. A buff is worth
  // attack plus health: +2/+1 gives 3, and a bare value of 2 counts for both stats, so 4. A summon
  // of tier 3 gives 3 * 5 = 15, with the blank before the tier ignored, and a named card 5.
  // Healing is 0 here because its worth depends on the hero's missing health, which purchase_score
  // knows.
  const std::vector<Case> cases = {
      {"status", {ability("ON_PLAY", "APPLY_STATUS", 0, "CHOSEN_ALLY", "poison")}, 2, 6.0},
      {"status on an empty board", {ability("ON_PLAY", "APPLY_STATUS", 0, "CHOSEN_ALLY", "poison")}, 0, neg_inf},
      {"two mutations", {ability("ON_PLAY", "MUTATE_ALLIES", 2)}, 1, 10.0},
      {"mutations count at least once", {ability("ON_PLAY", "MUTATE_ALLIES", 0)}, 1, 5.0},
      {"buff by its stat pair", {ability("ON_PLAY", "BUFF_STATS", 0, "CHOSEN_ALLY", "+2/+1")}, 3, 3.0},
      {"buff by its value", {ability("ON_PLAY", "BUFF_STATS", 2, "CHOSEN_ALLY")}, 3, 4.0},
      {"buff on an empty board", {ability("ON_PLAY", "BUFF_STATS", 2)}, 0, neg_inf},
      {"summon of a tier", {ability("ON_PLAY", "SUMMON", 1, "SELF", " tier:3")}, 4, 15.0},
      {"summon of a card", {ability("ON_PLAY", "SPAWN_TOKEN", 1, "SELF", "card_neu_stray_hound")}, 7, 5.0},
      {"summon on a full board", {ability("ON_PLAY", "SUMMON", 1, "SELF", "tier:3")}, 8, neg_inf},
      {"gold", {ability("ON_PLAY", "ADD_GOLD", 2)}, 0, 2.0},
      {"heal is worth nothing here", {ability("ON_PLAY", "HEAL", 5, "PLAYER")}, 3, 0.0},
      {"only play abilities count", {ability("ON_DEATH", "ADD_GOLD", 2)}, 3, 0.0},
      {"abilities add up", {ability("ON_PLAY", "ADD_GOLD", 1), ability("ON_PLAY", "BUFF_STATS", 0, "", "1/1")}, 1, 3.0},
  };
  for (const Case& c : cases) {
    const CardPtr cd = card("item", Dict{{"consumable", true}, {"abilities", c.abilities}});
    EXPECT_EQ(AIPolicy::item_value(cd.get(), c.board), c.expected) << c.name;
  }
  const CardPtr summon = card("item", Dict{{"consumable", true}, {"abilities", {ability("ON_PLAY", "SUMMON", 1)}}});
  // The third argument is the number of board slots, 8 when left out. Five units fill a board of
  // five, so the same summon is unusable there and worth 5 with one unit fewer.
  EXPECT_EQ(AIPolicy::item_value(summon.get(), 5, 5), neg_inf);
  EXPECT_EQ(AIPolicy::item_value(summon.get(), 4, 5), 5.0);
}

// A profile holds the health of the largest living unit, the health of the whole row, and 1 if
// that largest unit is a defender. Defenders elsewhere in the row don't set the mark.
TEST(GiantProfile, FromBoardRowsAndUnits) {
  struct Case {
    const char* name;
    std::vector<Dict> rows;
    GiantProfile expected;
  };
  // Two units of 6 health tie in the fifth case. The one in slot 1 counts as the top even though
  // the defender in slot 4 is listed first, so the mark is 0. An entry that is no dictionary is
  // skipped, and a unit without a slot still counts.
  const std::vector<Case> cases = {
      {"no units", {}, {0, 0, 0}},
      {"top, total and a defender by tag",
       {Dict{{"health", 3}, {"slot", 0}}, Dict{{"health", 9}, {"slot", 2}, {"tags", {"Defender"}}}},
       {9, 12, 1}},
      {"defender by status", {Dict{{"health", 5}, {"slot", 1}, {"statuses", {{"defender", true}}}}}, {5, 5, 1}},
      {"a status set to false is no defender", {Dict{{"health", 5}, {"statuses", {{"defender", false}}}}}, {5, 5, 0}},
      {"a tie goes to the lower slot",
       {Dict{{"health", 6}, {"slot", 4}, {"tags", {"defender"}}}, Dict{{"health", 6}, {"slot", 1}}},
       {6, 12, 0}},
      {"dead rows and other entries count nothing",
       {Dict{{"health", 0}, {"slot", 0}, {"tags", {"defender"}}}, Dict{{"health", -2}}, Dict("junk"),
        Dict{{"health", 4}}},
       {4, 4, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPolicy::giant_profile(c.rows), c.expected) << c.name;

  CombatState state;
  state.catalog =
      ai_test::catalog({card("small", Dict{{"health", 2}}), card("big", Dict{{"health", 10}, {"tags", {"defender"}}})});
  ai_test::place(state, "small", 1);
  CombatUnit* big = ai_test::place(state, "big", 1);
  CombatUnit* fallen = ai_test::place(state, "big", 1);
  // Twelve health would make the fallen unit the top one if is_dead were ignored. The expected
  // total of 12 is the small unit's 2 plus the living big unit's 10.
  fallen->health = 12;
  fallen->is_dead = true;
  std::vector<const CombatUnit*> units = {state.unit_at(1, 0), big, fallen, nullptr};
  EXPECT_EQ(AIPolicy::giant_profile(units), (GiantProfile{10, 12, 1}));
  EXPECT_EQ(AIPolicy::giant_profile(std::vector<const CombatUnit*>{}), (GiantProfile{0, 0, 0}));
}

// The threat is a product of two factors, each held between 0 and 1: the top unit's share of its
// row's health, rising from 0.4 to 0.7, and the hits needed to fell it, rising from 2 to 6.
TEST(GiantThreat, ShareTimesHits) {
  struct Case {
    const char* name;
    GiantProfile profile;
    int best_attack;
    double giant;
  };
  // Top 8 of 14 against attack 2: the share factor is (0.571 - 0.4) / 0.3 = 0.571, and 8 / 2 = 4
  // hits give (4 - 2) / 4 = 0.5, together about 0.286. A best attack of 0 is raised to 1, which
  // avoids a division by zero: 5 hits, so 0.75.
  const std::vector<Case> cases = {
      {"one unit holding everything, six hits", {12, 12, 0}, 2, 1.0},
      {"beyond the full mark stays 1", {30, 30, 0}, 1, 1.0},
      {"a top unit of 40 percent", {4, 10, 0}, 1, 0.0},
      {"partly on both", {8, 14, 0}, 2, ((8.0 / 14 - 0.4) / 0.3) * 0.5},
      {"two hits are no giant", {4, 4, 0}, 2, 0.0},
      {"no attacker counts as attack 1", {5, 5, 0}, 0, (5.0 - 2.0) / 4.0},
      {"an empty board", {0, 0, 0}, 3, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AIPolicy::giant_threat({c.profile}, c.best_attack), c.giant, 1e-12) << c.name;
    EXPECT_EQ(AIPolicy::siege_threat({c.profile}, c.best_attack), 0.0) << c.name;
    // Siege uses the same measure but counts a giant only when it is itself a defender. The same
    // profile therefore gives 0 without the mark and the full threat with it.
    GiantProfile guarded = c.profile;
    guarded.guard = 1;
    EXPECT_NEAR(AIPolicy::siege_threat({guarded}, c.best_attack), c.giant, 1e-12) << c.name;
  }
  // The highest measure over the rivals; siege only over guarded giants.
  const std::vector<GiantProfile> rivals = {{6, 12, 1}, {12, 12, 0}, {10, 10, 1}};
  EXPECT_DOUBLE_EQ(AIPolicy::giant_threat(rivals, 2), 1.0);
  // The unguarded 12 of 12 sets the giant threat to 1 but is left out here. Of the guarded rivals,
  // 10 of 10 takes 5 hits and gives (5 - 2) / 4 = 0.75, well above the 6 of 12.
  EXPECT_DOUBLE_EQ(AIPolicy::siege_threat(rivals, 2), 0.75);
  EXPECT_EQ(AIPolicy::giant_threat({}, 2), 0.0);
  EXPECT_EQ(AIPolicy::siege_threat({}, 2), 0.0);
}

TEST(BoardCounts, BestAttackAndDefenders) {
  CombatState state;
  state.catalog = ai_test::catalog({card("hitter", Dict{{"attack", 4}}),
                                    card("wall", Dict{{"attack", 9}, {"tags", {"defender", "cannot_attack"}}}),
                                    card("guard", Dict{{"attack", 1}, {"tags", {"defender"}}})});
  CombatUnit* hitter = ai_test::place(state, "hitter", 0);
  CombatUnit* wall = ai_test::place(state, "wall", 0);
  CombatUnit* guard_unit = ai_test::place(state, "guard", 0);
  const std::vector<const CombatUnit*> units = {hitter, wall, guard_unit, nullptr};
  EXPECT_EQ(AIPolicy::best_attack(units), 4);
  EXPECT_EQ(AIPolicy::defender_units(units), 2);
  // A unit is out of the count either by its dead mark or by health 0. What remains is the wall,
  // which still counts as a defender but cannot attack, so its attack of 9 gives a best attack of
  // 0.
  hitter->is_dead = true;
  guard_unit->health = 0;
  EXPECT_EQ(AIPolicy::best_attack(units), 0);
  EXPECT_EQ(AIPolicy::defender_units(units), 1);
  EXPECT_EQ(AIPolicy::best_attack({}), 0);
}

// An item has a status for targeting only if the card is a consumable whose play ability puts that
// status on a chosen ally. Blanks and letter case in the target name don't matter, as the vial
// shows.
TEST_F(PowerTable, ItemStatusAndTarget) {
  const CardPtr poison = card(
      "vial",
      Dict{{"consumable", true}, {"abilities", {ability("ON_PLAY", "APPLY_STATUS", 0, " chosen_ally ", "poison")}}});
  const CardPtr cloak = card(
      "cloak",
      Dict{{"consumable", true}, {"abilities", {ability("ON_PLAY", "APPLY_STATUS", 0, "CHOSEN_ALLY", "invisible")}}});
  const CardPtr stone = card(
      "stone", Dict{{"consumable", true}, {"abilities", {ability("ON_PLAY", "BUFF_STATS", 0, "CHOSEN_ALLY", "2/0")}}});
  const CardPtr not_item =
      card("unit", Dict{{"abilities", {ability("ON_PLAY", "APPLY_STATUS", 0, "CHOSEN_ALLY", "poison")}}});
  const CardPtr wrong_target = card(
      "x", Dict{{"consumable", true}, {"abilities", {ability("ON_PLAY", "APPLY_STATUS", 0, "ALL_ALLIES", "poison")}}});
  EXPECT_EQ(AIPolicy::item_status(poison.get()), "poison");
  EXPECT_EQ(AIPolicy::item_status(cloak.get()), "invisible");
  EXPECT_EQ(AIPolicy::item_status(stone.get()), "");
  EXPECT_EQ(AIPolicy::item_status(not_item.get()), "");
  EXPECT_EQ(AIPolicy::item_status(wrong_target.get()), "");

  CombatState state;
  state.catalog = ai_test::catalog({
      card("archer", Dict{{"attack", 4}, {"health", 2}, {"tags", {"ranged"}}}),
      card("brute", Dict{{"attack", 5}, {"health", 9}}),
      card("idle", Dict{{"attack", 9}, {"health", 9}, {"tags", {"cannot_attack"}}}),
      card("wall", Dict{{"attack", 8}, {"health", 8}, {"tags", {"defender"}}}),
      card("twin", Dict{{"attack", 5}, {"health", 9}}),
  });
  // The placing order matters: brute stands further left than twin, and the two have the same
  // attack and health, so the tie case can tell slot order from list order.
  const CombatUnit* archer = ai_test::place(state, "archer", 0);
  const CombatUnit* brute = ai_test::place(state, "brute", 0);
  const CombatUnit* idle = ai_test::place(state, "idle", 0);
  const CombatUnit* wall = ai_test::place(state, "wall", 0);
  const CombatUnit* twin = ai_test::place(state, "twin", 0);

  struct Case {
    const char* name;
    const CardData* item;
    std::vector<const CombatUnit*> candidates;
    const CombatUnit* expected;
  };
  // Poison and invisibility rank by attack and first drop units that gain little: those that
  // cannot attack for poison, defenders for invisibility. If that leaves nobody, the full list is
  // used again, so idle is still chosen when alone. The extra for ranged units belongs to poison;
  // for the cloak the archer's 4 loses to the brute's 5.
  const std::vector<Case> cases = {
      {"poison prefers the ranged 4 (key 6) over the melee 5", poison.get(), {brute, archer, idle}, archer},
      {"poison skips units that cannot attack", poison.get(), {idle, brute}, brute},
      {"when nobody fits, everybody counts again", poison.get(), {idle}, idle},
      {"invisibility skips defenders", cloak.get(), {wall, brute}, brute},
      {"invisibility by attack", cloak.get(), {archer, brute}, brute},
      {"equal keys: the unit further left", cloak.get(), {twin, brute}, brute},
      {"other items go to the worthiest unit", stone.get(), {archer, brute}, brute},
      {"a defender may take other items", stone.get(), {brute, wall}, wall},
      {"no candidates", stone.get(), {}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPolicy::item_target(c.item, c.candidates, BotTuning{}), c.expected) << c.name;
}

}  // namespace
