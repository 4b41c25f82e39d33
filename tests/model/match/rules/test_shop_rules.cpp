/*
 * Checks the shop rules through tables of cases: a test lists inputs with the expected result,
 * builds the cards in memory and compares what the static ShopRules functions return. The small
 * builders at the top give a valid, shoppable unit that a case then changes in one or two fields,
 * so a failing row points at the rule it bends. State does not carry over between tests, and the
 * rules take what they need as arguments. The one function here that changes its argument is the
 * return to the pool, so its cases are copied before use. Calls with a null card appear
 * throughout, because the rules must answer them too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/text.h"
#include "model/data/card_data.h"
#include "model/match/rules/shop_rules.h"

namespace {

using Tweak = std::function<void(CardData&)>;

// Builds a 2-health unit first and runs the tweak last, so a case can overwrite any field, even
// the id or the health. An omitted tweak is an empty std::function, which would throw if called,
// hence the test before the call.
CardPtr make_card(const std::string& id, int tier, int cost, const Tweak& tweak = {}) {
  auto card = std::make_shared<CardData>();
  card->id = id;
  card->card_name = id;
  card->tier = tier;
  card->cost = cost;
  card->base_health = 2;
  card->max_health = 2;
  if (tweak) tweak(*card);
  return card;
}

// The other fields keep their defaults. A case that needs another trigger changes the returned
// copy, as the buy discount test does with ON_ATTACK.
AbilityData passive(const std::string& effect, int value) {
  AbilityData a;
  a.trigger_label = "PASSIVE";
  a.effect_label = effect;
  a.effect_value = value;
  return a;
}

// Keeps the order of the cards, so comparing the result checks both the selection and the sorting.
// The pointers are followed unchecked: pass it rows returned by the rules, not raw input lists
// that hold a null entry.
std::vector<std::string> ids_of(const std::vector<CardPtr>& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) out.push_back(c->id);
  return out;
}

// The index is the hero level and the value is the total experience for reaching it, so index 0 is
// just padding. Eleven entries therefore describe levels up to 10, and going from level 2 to 3
// takes 16 - 6 = 10.
const std::vector<int> DEFAULT_THRESHOLDS{0, 0, 6, 16, 28, 42, 58, 76, 96, 120, 150};

// Nothing here may read an installed catalogue: faction names resolve by the built-in table.
class ShopRulesTest : public ::testing::Test {
 protected:
};

// ---------------------------------------------------------------- levels

TEST_F(ShopRulesTest, LevelFromCostFollowsThePriceBands) {
  struct Case {
    int cost;
    int level;
  };
  // Both edges of each band are listed: up to 6 is level 1, 7 to 8 level 2, 9 to 10 level 3, 11 to
  // 14 level 4, 15 to 20 level 5, and 21 or more level 6. Negative costs fall into the lowest
  // band.
  const std::vector<Case> cases{{-5, 1}, {0, 1},  {6, 1},  {7, 2},  {8, 2},  {9, 3},
                                {10, 3}, {11, 4}, {14, 4}, {15, 5}, {20, 5}, {21, 6},
                                {std::numeric_limits<int>::max(), 6}};
  for (const auto& c : cases) EXPECT_EQ(ShopRules::shop_level_from_cost(c.cost), c.level) << "cost " << c.cost;
}

TEST_F(ShopRulesTest, ShopAndRacialLevelsOfCards) {
  struct Case {
    int tier;
    int cost;
    int shop;
    int racial;
  };
  // The shop level is the higher of the tier and the price level, while the racial level takes the
  // tier alone when there is one. For tier 5 and cost 30 the price gives 6, so the shop level is 6
  // and the racial level stays 5.
  const std::vector<Case> cases{
      {2, 12, 4, 2},  // the price lifts the shop level, not the racial one
      {0, 12, 4, 4},  // no tier: both come from the price
      {-3, 7, 2, 2},  {1, 0, 1, 1},  {3, 5, 3, 3}, {5, 30, 6, 5},
      {9, 3, 6, 6},   // tiers above the top are held at 6
  };
  for (const auto& c : cases) {
    // The rules receive a raw pointer, so this shared pointer has to stay in scope until both
    // calls are done.
    const CardPtr card = make_card("c", c.tier, c.cost);
    EXPECT_EQ(ShopRules::shop_level(card.get()), c.shop) << "tier " << c.tier << " cost " << c.cost;
    EXPECT_EQ(ShopRules::racial_level(card.get()), c.racial) << "tier " << c.tier << " cost " << c.cost;
  }
  // A missing card counts as level 1, the lowest level, and not as 0 or an error.
  EXPECT_EQ(ShopRules::shop_level(nullptr), 1);
  EXPECT_EQ(ShopRules::racial_level(nullptr), 1);
}

TEST_F(ShopRulesTest, ValidUnitsAndShoppableCards) {
  struct Case {
    const char* name;
    Tweak tweak;
    bool valid;
    bool shoppable;
  };
  // The two answers are independent in both directions. A consumable is no unit but can be sold,
  // and a unit kept out of the tavern is valid but not shoppable. The consumable without copies
  // still has 2 health and a proper id, so the consumable flag alone is what makes it an invalid
  // unit.
  const std::vector<Case> cases{
      {"plain unit", {}, true, true},
      {"blank id", [](CardData& c) { c.id = "  "; }, false, false},
      {"no health", [](CardData& c) { c.base_health = 0; }, false, false},
      {"consumable", [](CardData& c) { c.is_consumable = true; c.base_health = 0; }, false, true},
      {"consumable without id", [](CardData& c) { c.is_consumable = true; c.id = " "; }, false, false},
      {"consumable without copies", [](CardData& c) { c.is_consumable = true; c.copies_per_player = 0; }, false,
       false},
      {"not sold in the tavern", [](CardData& c) { c.not_sold_in_tavern = true; }, true, false},
      {"no copies", [](CardData& c) { c.copies_per_player = 0; }, true, false},
      {"negative copies", [](CardData& c) { c.copies_per_player = -1; }, true, false},
  };
  for (const auto& c : cases) {
    // The id "unit" is a starting value; the blank id rows replace it with spaces, which must
    // count as no id at all.
    const CardPtr card = make_card("unit", 1, 3, c.tweak);
    EXPECT_EQ(ShopRules::is_valid_unit(card.get()), c.valid) << c.name;
    EXPECT_EQ(ShopRules::is_shoppable(card.get()), c.shoppable) << c.name;
  }
  EXPECT_FALSE(ShopRules::is_valid_unit(nullptr));
  EXPECT_FALSE(ShopRules::is_shoppable(nullptr));
}

// ---------------------------------------------------------------- racial row

class RacialCardsTest : public ShopRulesTest {
 protected:
  // Twelve human units over the six levels, listed out of order.
  std::vector<CardPtr> twelve_humans() const {
    struct Row {
      const char* id;
      int tier;
      int cost;
    };
    // Each level has two units, and the price always lies in the band of the tier, so tier and
    // price agree on the level. Within a level the "a" unit is cheaper than the "b" unit, which
    // makes alphabetical id order equal to the expected row order. Changing a cost here can break
    // several tests below.
    const std::vector<Row> rows{{"h6b", 6, 22}, {"h1b", 1, 3}, {"h3a", 3, 9},  {"h2a", 2, 7},
                                  {"h5a", 5, 16}, {"h1a", 1, 2}, {"h4b", 4, 13}, {"h2b", 2, 8},
                                  {"h6a", 6, 21}, {"h3b", 3, 10}, {"h4a", 4, 12}, {"h5b", 5, 18}};
    std::vector<CardPtr> cards;
    for (const auto& s : rows) cards.push_back(make_card(s.id, s.tier, s.cost, [](CardData& c) { c.faction = "humans"; }));
    return cards;
  }
};

TEST_F(RacialCardsTest, TopTierShowsTheEightStrongestInAscendingOrder) {
  // No count is passed, so the default of 8 applies. Twelve units qualify and the four weakest,
  // h1a to h2b, are dropped from the front of the sorted list.
  const auto row = ShopRules::racial_cards(twelve_humans(), "humans", 6);
  EXPECT_EQ(ids_of(row), (std::vector<std::string>{"h3a", "h3b", "h4a", "h4b", "h5a", "h5b", "h6a", "h6b"}));
}

TEST_F(RacialCardsTest, TierCapsTheLevelAndTheCountIsOptional) {
  struct Case {
    int tier;
    int max_count;
    std::vector<std::string> ids;
  };
  // The count keeps the end of the sorted list: at tier 2 four units qualify, and a limit of 3
  // drops h1a, the weakest. Zero gives an empty row, whereas a negative count means no limit. A
  // tier of 99 acts like the top tier.
  const std::vector<Case> cases{
      {1, 8, {"h1a", "h1b"}},
      {0, 8, {"h1a", "h1b"}},  // tiers below 1 count as 1
      {2, 8, {"h1a", "h1b", "h2a", "h2b"}},
      {2, 3, {"h1b", "h2a", "h2b"}},
      {3, 0, {}},
      {6, -1, {"h1a", "h1b", "h2a", "h2b", "h3a", "h3b", "h4a", "h4b", "h5a", "h5b", "h6a", "h6b"}},
      {99, 2, {"h6a", "h6b"}},
  };
  const auto cards = twelve_humans();
  for (const auto& c : cases) {
    EXPECT_EQ(ids_of(ShopRules::racial_cards(cards, "humans", c.tier, c.max_count)), c.ids)
        << "tier " << c.tier << " max " << c.max_count;
  }
}

TEST_F(RacialCardsTest, OnlyTavernUnitsOfTheFactionQualify) {
  auto human = [](const std::string& id, const Tweak& extra = {}) {
    // The faction is set before the extra tweak runs, so the "undead" card below can replace it
    // with another one.
    return make_card(id, 1, 3, [extra](CardData& c) {
      c.faction = "humans";
      if (extra) extra(c);
    });
  };
  // Apart from "keep", each entry breaks one condition. The potion matters most: a consumable can
  // be shoppable and still has no place in the racial row, so checking for shoppable cards would
  // not be enough. The null entry must be skipped.
  const std::vector<CardPtr> cards{
      human("keep"),
      human("potion", [](CardData& c) { c.is_consumable = true; }),
      human("story", [](CardData& c) { c.not_sold_in_tavern = true; }),
      human("no_copies", [](CardData& c) { c.copies_per_player = 0; }),
      human("dead", [](CardData& c) { c.base_health = 0; }),
      human("undead", [](CardData& c) { c.faction = "undeads"; }),
      nullptr,
  };
  EXPECT_EQ(ids_of(ShopRules::racial_cards(cards, "humans", 6)), std::vector<std::string>{"keep"});
}

TEST_F(RacialCardsTest, NeutralOrEmptyFactionHasNoRacialRow) {
  // These two cards carry the very faction names that are asked for. A plain comparison of names
  // would find them, so the empty result shows that neutral and empty are refused as such.
  const std::vector<CardPtr> cards{make_card("n", 1, 1, [](CardData& c) { c.faction = "neutral"; }),
                                   make_card("e", 1, 1, [](CardData& c) { c.faction = ""; })};
  // Capitals and surrounding spaces must not get past the refusal.
  for (const std::string faction : {"", "neutral", "Neutral", " neutral "}) {
    EXPECT_TRUE(ShopRules::racial_cards(cards, faction, 6).empty()) << "'" << faction << "'";
  }
}

TEST_F(RacialCardsTest, ResolverMapsOldFactionNames) {
  const std::vector<CardPtr> cards{make_card("old", 1, 3, [](CardData& c) { c.faction = "Humans"; }),
                                   make_card("new", 1, 2, [](CardData& c) { c.faction = "humans"; })};
  // Without a resolver the capitalised "Humans" does not match the key "humans", so one card is
  // found.
  EXPECT_EQ(ids_of(ShopRules::racial_cards(cards, "humans", 1)), std::vector<std::string>{"new"});
  auto resolve = [](const std::string& raw) { return text::lower(raw); };
  // The resolver is applied to the faction written on the card, so both now match. The order comes
  // from the cost, 2 before 3, and not from the list, where "old" stands first.
  EXPECT_EQ(ids_of(ShopRules::racial_cards(cards, "humans", 1, 8, resolve)), (std::vector<std::string>{"new", "old"}));
}

TEST_F(RacialCardsTest, OrderIsLevelThenCostThenNameThenListOrder) {
  auto human = [](const std::string& id, int tier, int cost, const std::string& name) {
    return make_card(id, tier, cost, [name](CardData& c) {
      c.faction = "humans";
      c.card_name = name;
    });
  };
  // The names are chosen to catch a wrong key order. "dear_two" and "cheap_three" are both named
  // "Aa" and would lead if the name were compared before cost or level. "first" and "second" agree
  // in level, cost and name, so a sort that is not stable could swap them.
  const std::vector<CardPtr> cards{
      human("cheap_three", 3, 5, "Aa"),  // level 3 comes after every level 2, however cheap
      human("z", 2, 7, "Beta"),           human("first", 2, 7, "Alpha"), human("second", 2, 7, "Alpha"),
      human("y", 2, 7, "alpha"),          human("dear_two", 2, 8, "Aa"),
  };
  // Character order: capitals sort before small letters; full ties keep the list order.
  EXPECT_EQ(ids_of(ShopRules::racial_cards(cards, "humans", 3, -1)),
            (std::vector<std::string>{"first", "second", "z", "y", "dear_two", "cheap_three"}));
}

// ---------------------------------------------------------------- general row

TEST_F(ShopRulesTest, GeneralRowGrowsWithTheTier) {
  struct Case {
    int tier;
    int max_level;
    int slots;
  };
  // The tier is held between 1 and 6, and the slots are that level plus 2, so tier 3 gives 5 slots
  // and tier 7 gives 8. The clamp has to come before the addition: adding 2 to the largest int
  // would overflow.
  const std::vector<Case> cases{{-2, 1, 3}, {0, 1, 3}, {1, 1, 3}, {2, 2, 4}, {3, 3, 5},
                                {5, 5, 7},  {6, 6, 8}, {7, 6, 8}, {std::numeric_limits<int>::max(), 6, 8},
                                {std::numeric_limits<int>::min(), 1, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShopRules::general_max_level(c.tier), c.max_level) << "tier " << c.tier;
    EXPECT_EQ(ShopRules::general_slot_count(c.tier), c.slots) << "tier " << c.tier;
  }
}

TEST_F(ShopRulesTest, ExtraGeneralOfferSlot) {
  const bool T = true;
  const bool F = false;
  struct Case {
    std::vector<bool> occupied;
    int count;
    int slot;
  };
  // Only the first "count" entries matter, and never more than the list holds. The last of them is
  // tried first, then the lowest free one, and -1 means there is no room. With 8 asked of three
  // entries the count becomes 3, so index 2 is the last slot and it is free.
  const std::vector<Case> cases{
      {{T, T, T, F, F, F, F, F}, 4, 3},  // the new last slot is free
      {{F, T, T, T}, 4, 0},              // else the first free one
      {{F, T, F, F}, 3, 2},              // the last slot wins over an earlier free one
      {{T, F, T, T, F}, 4, 1},           // a free slot past the count is not used
      {{T, T, T, T}, 4, -1},
      {{F, F, F}, 0, -1},
      {{F, F, F}, -2, -1},
      {{T, T, F}, 8, 2},  // the count is cut to the slots given
      {{}, 3, -1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ShopRules::general_offer_slot(cases[i].occupied, cases[i].count), cases[i].slot) << "case " << i;
  }
}

// ---------------------------------------------------------------- pool

TEST_F(ShopRulesTest, InitialPoolHoldsShoppableNeutralCards) {
  // The first six cards cover neutral spellings, both ways of counting copies, and faction cards;
  // the rest must be left out. Neutral is recognised in either case, and a consumable goes into
  // the pool like a unit.
  const std::vector<CardPtr> cards{
      make_card("squire", 1, 3),  // default faction "Neutral", 5 copies per player
      make_card("relic", 1, 3, [](CardData& c) { c.faction = "neutral"; c.copies_per_match = 3; }),
      make_card("potion", 1, 2, [](CardData& c) { c.is_consumable = true; c.copies_per_player = 2; }),
      make_card("knight", 1, 3, [](CardData& c) { c.faction = "humans"; }),
      make_card("ghoul", 1, 3, [](CardData& c) { c.faction = "Undeads"; }),
      make_card("story", 1, 3, [](CardData& c) { c.not_sold_in_tavern = true; }),
      make_card("  ", 1, 3),
      make_card("squire", 1, 3, [](CardData& c) { c.copies_per_player = 9; }),  // repeated id
      nullptr,
  };
  struct Case {
    int seats;
    CardPool pool;
  };
  // Copies per player are multiplied by the seats, while copies per match stay fixed: with 2 seats
  // the squire has 5 * 2 = 10 and the relic 3. Zero seats count as one. The second squire, with 9
  // copies, neither replaces the first nor adds to it.
  const std::vector<Case> cases{
      {2, {{"potion", 4}, {"relic", 3}, {"squire", 10}}},
      {10, {{"potion", 20}, {"relic", 3}, {"squire", 50}}},
      {0, {{"potion", 2}, {"relic", 3}, {"squire", 5}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShopRules::initial_pool(cards, c.seats), c.pool) << "seats " << c.seats;
}

TEST_F(ShopRulesTest, InitialPoolKeysAreTrimmedAndHugeCountsDoNotWrap) {
  // Ten times the largest int does not fit in an int, so the product must be held at the maximum
  // instead of turning negative.
  const std::vector<CardPtr> cards{make_card(" squire ", 1, 3, [](CardData& c) {
    c.copies_per_player = std::numeric_limits<int>::max();
  })};
  const CardPool pool = ShopRules::initial_pool(cards, 10);
  // Stops the test here when the trimmed key is missing, because at() below would throw.
  ASSERT_EQ(pool.count("squire"), 1u);
  EXPECT_EQ(pool.at("squire"), std::numeric_limits<int>::max());
}

TEST_F(ShopRulesTest, ReturnToPoolNeverExceedsTheStartingCount) {
  struct Case {
    const char* name;
    CardPool pool;
    CardPool capacity;
    std::string id;
    int copies;
    CardPool expected;
  };
  // The new count is pool plus copies, cut at the capacity: 9 + 5 would be 14 and becomes 10. An
  // id that the pool does not know adds no entry. Without a capacity entry there is no limit, and
  // a count that is already above its capacity is neither raised nor cut down.
  const std::vector<Case> cases{
      {"one back", {{"a", 3}}, {{"a", 10}}, "a", 1, {{"a", 4}}},
      {"capped", {{"a", 9}}, {{"a", 10}}, "a", 5, {{"a", 10}}},
      {"trimmed id", {{"a", 2}}, {{"a", 10}}, " a ", 1, {{"a", 3}}},
      {"faction card ignored", {{"a", 2}}, {{"a", 10}}, "knight", 1, {{"a", 2}}},
      {"no copies", {{"a", 2}}, {{"a", 10}}, "a", 0, {{"a", 2}}},
      {"negative copies", {{"a", 2}}, {{"a", 10}}, "a", -3, {{"a", 2}}},
      {"no capacity entry", {{"a", 2}}, {}, "a", 4, {{"a", 6}}},
      {"already above its start", {{"a", 12}}, {{"a", 10}}, "a", 1, {{"a", 12}}},
  };
  // Taken by value on purpose, since the call changes the pool in place and the table is const.
  for (auto c : cases) {
    ShopRules::return_to_pool(c.pool, c.capacity, c.id, c.copies);
    EXPECT_EQ(c.pool, c.expected) << c.name;
  }
}

// ---------------------------------------------------------------- economy and heroes

TEST_F(ShopRulesTest, UpgradeCostForTier) {
  const std::vector<int> costs{0, 5, 7, 9, 12, 15};
  struct Case {
    std::vector<int> costs;
    int tier;
    int cost;
  };
  // The tier is an index into the cost list. Past the end the last entry is used, so tier 6 costs
  // 15 and tier 9 of a one-entry list costs 4. Tiers of 0 or less and an empty list give 0. A
  // negative entry comes back unchanged, so -1 is not raised to 0.
  const std::vector<Case> cases{{costs, 1, 5}, {costs, 5, 15}, {costs, 6, 15}, {costs, 0, 0},
                                {costs, -4, 0}, {{}, 3, 0},    {{4}, 9, 4},    {{0, -1, 7}, 1, -1}};
  for (const auto& c : cases) EXPECT_EQ(ShopRules::upgrade_cost_for(c.costs, c.tier), c.cost) << "tier " << c.tier;
}

TEST_F(ShopRulesTest, MaxHeroLevel) {
  struct Case {
    std::vector<int> thresholds;
    int cap;
    int level;
  };
  // The highest level is the last index of the list, cut at the cap and never below 1. Three
  // entries give level 2, and twenty entries reach index 19 but stop at the cap of 10. The
  // thresholds' values play no part, as the row of zeros shows.
  const std::vector<Case> cases{{DEFAULT_THRESHOLDS, 10, 10}, {DEFAULT_THRESHOLDS, 4, 4}, {{0, 0, 10}, 10, 2},
                                {{}, 10, 1},                  {{0}, 10, 1},               {std::vector<int>(20, 0), 10, 10}};
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ShopRules::max_hero_level(cases[i].thresholds, cases[i].cap), cases[i].level) << "case " << i;
  }
}

TEST_F(ShopRulesTest, XpToNextWithTheDefaultThresholds) {
  // Each need is the gap between two neighbouring thresholds: level 1 needs 6 - 0 = 6 and level 9
  // needs 150 - 120 = 30.
  const std::vector<int> needs{6, 10, 12, 14, 16, 18, 20, 24, 30};  // levels 1 to 9
  for (int level = 1; level <= 9; ++level) {
    EXPECT_EQ(ShopRules::xp_to_next(DEFAULT_THRESHOLDS, level), needs[level - 1]) << "level " << level;
  }
  // At and above the top the last step repeats.
  EXPECT_EQ(ShopRules::xp_to_next(DEFAULT_THRESHOLDS, 10), 30);
  EXPECT_EQ(ShopRules::xp_to_next(DEFAULT_THRESHOLDS, 14), 30);
}

TEST_F(ShopRulesTest, XpToNextIsNeverBelowOne) {
  struct Case {
    std::vector<int> thresholds;
    int level;
    int need;
  };
  // Gaps of zero or less are raised to 1: in the falling list the step from level 2 is 3 - 5 = -2.
  // Lists too short to have a gap and levels below 1 also give 1, so a caller always has something
  // to count towards.
  const std::vector<Case> cases{
      {{0, 0, 0}, 1, 1},  {{0, 0, 0}, 2, 1}, {{}, 1, 1},         {{0, 0, 10}, 1, 10},
      {{0, 0, 10}, 2, 10}, {{0, 0, 5, 3}, 2, 1},  // a falling list still asks for 1
      {DEFAULT_THRESHOLDS, 0, 1},  {DEFAULT_THRESHOLDS, -3, 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ShopRules::xp_to_next(cases[i].thresholds, cases[i].level), cases[i].need) << "case " << i;
  }
}

TEST_F(ShopRulesTest, FatigueDamage) {
  struct Case {
    int round;
    int from;
    int step;
    int damage;
  };
  // Damage is the step times the number of fatigue rounds, the first one included: round 21 with
  // start 20 is the second, so 2 * 3 = 6. A start or step of 0 or less turns fatigue off. The last
  // row exceeds an int and is held at the maximum.
  const std::vector<Case> cases{{19, 20, 3, 0}, {20, 20, 3, 3},   {21, 20, 3, 6},  {119, 20, 3, 300},
                                {50, 0, 3, 0},  {50, 20, 0, 0},   {50, -1, 3, 0},  {50, 20, -2, 0},
                                {std::numeric_limits<int>::max(), 1, 1000, std::numeric_limits<int>::max()}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShopRules::fatigue_damage(c.round, c.from, c.step), c.damage)
        << "round " << c.round << " from " << c.from << " step " << c.step;
  }
}

TEST_F(ShopRulesTest, ComebackPassive) {
  // The trigger and min_loss here are deliberately wrong, because the rule must overwrite both
  // with its own while keeping the hero's id and value.
  const Dict own = {{"id", "hero_rally"}, {"type", "passive"}, {"effect", "COMEBACK_GOLD"}, {"value", 12},
                    {"trigger", "OLD"},   {"min_loss", 99}};
  struct Case {
    const char* name;
    int level;
    int gold;
    Dict hero;
    int min_loss;
    std::vector<int> loss_gold;
    Dict expected;
  };
  // A built-in passive needs gold or a loss table; with a table the flat value becomes 0 and a
  // negative min_loss becomes 0. A hero's own passive is returned even when the rule's gold is 0,
  // but it has to pass the level check as well.
  const std::vector<Case> cases{
      {"below the level", 4, 8, Dict::object(), 15, {}, Dict::object()},
      {"built-in",
       5,
       8,
       Dict::object(),
       15,
       {},
       {{"id", "rule_comeback"}, {"type", "passive"}, {"effect", "COMEBACK_GOLD"}, {"value", 8},
        {"trigger", "COMEBACK"}, {"min_loss", 15}}},
      {"nothing to pay", 6, 0, Dict::object(), 15, {}, Dict::object()},
      {"loss table",
       5,
       8,
       Dict::object(),
       -4,
       {2, 4, 6},
       {{"id", "rule_comeback"}, {"type", "passive"}, {"effect", "COMEBACK_GOLD"}, {"value", 0},
        {"trigger", "COMEBACK"}, {"min_loss", 0}, {"loss_gold", {2, 4, 6}}}},
      {"hero's own",
       7,
       0,
       own,
       15,
       {},
       {{"id", "hero_rally"}, {"type", "passive"}, {"effect", "COMEBACK_GOLD"}, {"value", 12},
        {"trigger", "COMEBACK"}, {"min_loss", 15}}},
      {"hero's own below the level", 2, 8, own, 15, {}, Dict::object()},
      {"not an object is no hero setting",
       5,
       3,
       Dict::array({1}),
       1,
       {},
       {{"id", "rule_comeback"}, {"type", "passive"}, {"effect", "COMEBACK_GOLD"}, {"value", 3},
        {"trigger", "COMEBACK"}, {"min_loss", 1}}},
  };
  for (const auto& c : cases) {
    // The required level is 5 in all rows, so levels 4 and 2 give an empty object and level 5
    // itself is enough.
    EXPECT_EQ(ShopRules::comeback_passive(c.level, c.gold, 5, c.hero, c.min_loss, c.loss_gold), c.expected) << c.name;
  }
}

TEST_F(ShopRulesTest, RerollCost) {
  struct Case {
    int used;
    int charges;
    int cost;
  };
  // A reroll is free while fewer have been used than there are charges, and costs 1 after that.
  // With 2 charges the second reroll (used 1) is still free.
  const std::vector<Case> cases{{0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 2, 0}, {3, 2, 1}, {0, -1, 1}};
  for (const auto& c : cases) EXPECT_EQ(ShopRules::reroll_cost(c.used, c.charges), c.cost) << c.used << "/" << c.charges;
}

// ---------------------------------------------------------------- blood price and discounts

TEST_F(ShopRulesTest, BloodPriceSkillIsTheFirstWithThatEffect) {
  const Dict first = {{"id", "a"}, {"effect", "BLOOD_PRICE"}, {"value", 2}};
  const Dict second = {{"id", "b"}, {"effect", "BLOOD_PRICE"}, {"value", 5}};
  // The string entry has to be skipped, not read as a skill. The later skill has the larger value,
  // so picking the best one instead of the first would fail here.
  const std::vector<Dict> passives{{{"id", "x"}, {"effect", "MODIFIER"}}, Dict("junk"), first, second};
  EXPECT_EQ(ShopRules::blood_price_skill(passives), first);
  EXPECT_EQ(ShopRules::blood_price_skill(Dict(passives)), first);
  EXPECT_EQ(ShopRules::blood_price_skill(std::vector<Dict>{}), Dict::object());
  EXPECT_EQ(ShopRules::blood_price_skill(Dict("not a list")), Dict::object());
}

TEST_F(ShopRulesTest, BloodPriceDiscountAndUses) {
  struct Case {
    Dict value;
    int cost;
    int discount;
    int uses;
  };
  // Numbers and numeric strings are cut to whole numbers, so 3.9 gives 3. Text, a missing value,
  // negatives and even true give 0. The discount is also limited by the cost, 3 against a cost of
  // 2 gives 2, but the number of uses is not.
  const std::vector<Case> cases{
      {3, 5, 3, 3},      {3, 2, 2, 3},      {"4", 9, 4, 4},  {3.9, 9, 3, 3},  {"2.7", 9, 2, 2},
      {"abc", 9, 0, 0},  {nullptr, 9, 0, 0}, {-2, 9, 0, 0},  {true, 9, 0, 0}, {3, -1, 0, 3},
  };
  for (const auto& c : cases) {
    Dict skill = {{"id", "blood"}, {"effect", "BLOOD_PRICE"}};
    // A null row means that the keys are absent. Otherwise both keys get the same value, so one
    // row can check the discount and the uses together.
    if (!c.value.is_null()) {
      skill["value"] = c.value;
      skill["value2"] = c.value;
    }
    EXPECT_EQ(ShopRules::blood_price_discount(skill, c.cost), c.discount) << c.value.dump() << " cost " << c.cost;
    EXPECT_EQ(ShopRules::blood_price_uses(skill), c.uses) << c.value.dump();
  }
  EXPECT_EQ(ShopRules::blood_price_discount(Dict::object(), 5), 0);
  EXPECT_EQ(ShopRules::blood_price_uses(Dict::object()), 0);
}

TEST_F(ShopRulesTest, BuyDiscountOfACard) {
  struct Case {
    const char* name;
    std::vector<AbilityData> abilities;
    int discount;
  };
  AbilityData on_attack = passive("BUY_DISCOUNT", 7);
  on_attack.trigger_label = "ON_ATTACK";
  // The effect name is compared without regard to case or outer spaces. The first buy discount
  // decides even if a later one is larger, so the result is 1 and not 4 or 5.
  const std::vector<Case> cases{
      {"none", {}, 0},
      {"plain", {passive("BUY_DISCOUNT", 2)}, 2},
      {"loose spelling", {passive(" buy_discount ", 3)}, 3},
      {"first one counts", {passive("SELL_VALUE", 9), passive("BUY_DISCOUNT", 1), passive("BUY_DISCOUNT", 4)}, 1},
      {"negative value", {passive("BUY_DISCOUNT", -5)}, 0},
      {"not a passive", {on_attack}, 0},
  };
  for (const auto& c : cases) {
    const CardPtr card = make_card("guild", 1, 3, [&c](CardData& d) { d.abilities = c.abilities; });
    EXPECT_EQ(ShopRules::buy_discount_of(card.get()), c.discount) << c.name;
  }
  EXPECT_EQ(ShopRules::buy_discount_of(nullptr), 0);
}

TEST_F(ShopRulesTest, GuildDiscountTakesTheBestBoardCardOnce) {
  auto guild = [](int value) {
    return make_card("guild", 1, 3, [value](CardData& c) { c.abilities = {passive("BUY_DISCOUNT", value)}; });
  };
  // The board offers discounts of 1 and 3, a card without any and an empty place. The best is 3,
  // while a sum would give 4.
  const std::vector<CardPtr> board{guild(1), guild(3), make_card("plain", 1, 3), nullptr};
  // These three pointers own the cards, and the table below stores raw pointers to them, so they
  // must live as long as the table.
  const CardPtr cheap = make_card("cheap", 1, 2);
  const CardPtr dear = make_card("dear", 3, 9);
  const CardPtr potion = make_card("potion", 1, 4, [](CardData& c) { c.is_consumable = true; });
  struct Case {
    const char* name;
    const CardData* card;
    std::vector<CardPtr> board;
    bool used;
    int discount;
  };
  const std::vector<Case> cases{
      {"best, not the sum", dear.get(), board, false, 3},
      {"capped at the cost", cheap.get(), board, false, 2},
      {"already used", dear.get(), board, true, 0},
      {"consumable", potion.get(), board, false, 0},
      {"empty board", dear.get(), {}, false, 0},
      {"no card", nullptr, board, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ShopRules::guild_discount(c.card, c.board, c.used), c.discount) << c.name;
}

// ---------------------------------------------------------------- purchase checks

TEST_F(ShopRulesTest, AffordError) {
  struct Case {
    int cost;
    int blood;
    int gold;
    int hp;
    std::string error;
  };
  // Hit points must exceed the blood cost: 5 against 5 is refused and 6 is accepted. Gold needs
  // only to reach the cost, so 3 for 3 is enough.
  const std::vector<Case> cases{
      {3, 5, 3, 5, "not_enough_hp"},  // paying would bring the hero to 0
      {3, 5, 3, 6, ""},
      {3, 5, 2, 1, "not_enough_gold"},  // gold is checked first
      {3, 0, 3, 0, ""},                 // no blood cost: hit points do not matter
      {4, 0, 3, 50, "not_enough_gold"},
      {0, 1, 0, 2, ""},
  };
  for (const auto& c : cases) {
    const CardPtr card = make_card("c", 1, c.cost, [&c](CardData& d) { d.blood_cost = c.blood; });
    EXPECT_EQ(ShopRules::afford_error(card.get(), c.gold, c.hp), c.error)
        << "cost " << c.cost << " blood " << c.blood << " gold " << c.gold << " hp " << c.hp;
    // The yes-or-no answer must agree with the error text in all rows, otherwise a purchase could
    // be offered and then refused.
    EXPECT_EQ(ShopRules::can_afford(card.get(), c.gold, c.hp), c.error.empty());
    EXPECT_EQ(ShopRules::pays_blood(card.get()), c.blood > 0);
  }
  EXPECT_EQ(ShopRules::afford_error(nullptr, 0, 0), "");
  EXPECT_FALSE(ShopRules::pays_blood(nullptr));
}

TEST_F(ShopRulesTest, BoardLimitError) {
  const CardPtr banner = make_card("banner", 2, 5, [](CardData& c) { c.one_on_board = true; });
  const CardPtr squire = make_card("squire", 1, 3);
  struct Case {
    const CardData* card;
    std::vector<std::string> board;
    std::string error;
  };
  // The limit comes from the flag of the card being placed, not from repeated ids as such, which
  // is why a third squire is fine.
  const std::vector<Case> cases{
      {banner.get(), {"squire", "banner"}, "one_on_board"},
      {banner.get(), {"squire"}, ""},
      {banner.get(), {}, ""},
      {squire.get(), {"squire", "squire"}, ""},
      {nullptr, {"banner"}, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ShopRules::board_limit_error(cases[i].card, cases[i].board), cases[i].error) << "case " << i;
  }
}

// ---------------------------------------------------------------- hero skills

TEST_F(ShopRulesTest, UnlockEntriesAddThePhaseTwin) {
  // The twin starts with type "passive" and cost 2, so the test can see both being replaced. Other
  // keys, such as "extra", must survive the change.
  const Dict twin = {{"id", "volley_buy"}, {"type", "passive"}, {"cost", 2}, {"extra", {{"a", 1}}}};
  const Dict skill = {{"id", "volley"}, {"type", "active"}, {"cost", 1}, {"phase_twin", twin}};
  const auto entries = ShopRules::unlock_entries(skill);
  ASSERT_EQ(entries.size(), 2u);
  // The first entry is the skill untouched, with its "phase_twin" still inside.
  EXPECT_EQ(entries[0], skill);
  const Dict expected_twin = {{"id", "volley_buy"}, {"type", "active"},       {"cost", 0},
                              {"extra", {{"a", 1}}}, {"twin_of", "volley"}};
  EXPECT_EQ(entries[1], expected_twin);

  // An empty twin, one that is not an object and an absent one must not produce a second entry.
  // Null stands for the absent key.
  for (const Dict& no_twin : {Dict::object(), Dict("x"), Dict(nullptr)}) {
    Dict plain = {{"id", "solo"}, {"type", "active"}};
    if (!no_twin.is_null()) plain["phase_twin"] = no_twin;
    EXPECT_EQ(ShopRules::unlock_entries(plain).size(), 1u) << no_twin.dump();
  }
}

TEST_F(ShopRulesTest, CountsAsActive) {
  struct Case {
    Dict skill;
    bool counts;
  };
  // A twin carries a "twin_of" id, so a skill and its phase twin count as one active skill
  // together. An empty "twin_of" does not make a skill a twin.
  const std::vector<Case> cases{
      {{{"type", "active"}}, true},
      {{{"type", " Active "}}, true},
      {{{"type", "active"}, {"twin_of", ""}}, true},
      {{{"type", "active"}, {"twin_of", "volley"}}, false},
      {{{"type", "passive"}}, false},
      {Dict::object(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ShopRules::counts_as_active(c.skill), c.counts) << c.skill.dump();
}

// ---------------------------------------------------------------- selling

TEST_F(ShopRulesTest, SellPrices) {
  struct Case {
    const char* name;
    int cost;
    std::vector<AbilityData> abilities;
    int bonus;
    int creatures;
    int value;
    int price;
  };
  AbilityData loose = passive(" sell_value ", 5);  // the sell value is matched exactly
  // Without a fixed value a creature sells for a third of its cost, rounded down and at least 1.
  // The price is that value per creature plus the bonus once: 7 / 3 = 2, and 2 * 3 + 2 = 8. A
  // fixed value may be 0 but not negative, and the final price stops at 0: 1 - 5 gives 0.
  const std::vector<Case> cases{
      {"cheap card", 2, {}, 0, 1, 1, 1},
      {"cost seven", 7, {}, 0, 1, 2, 2},
      {"squad of three", 7, {}, 2, 3, 2, 8},
      {"no creatures counts one", 9, {}, 0, 0, 3, 3},
      {"fixed sell value", 9, {passive("SELL_VALUE", 4)}, 1, 1, 4, 5},
      {"sells for nothing", 9, {passive("SELL_VALUE", 0)}, 2, 1, 0, 2},
      {"negative fixed value", 9, {passive("SELL_VALUE", -3)}, 0, 1, 0, 0},
      {"loose spelling ignored", 9, {loose}, 0, 1, 3, 3},
      {"negative cost", -9, {}, 0, 1, 1, 1},
      {"negative bonus never charges", 2, {}, -5, 1, 1, 0},
  };
  for (const auto& c : cases) {
    const CardPtr card = make_card("c", 1, c.cost, [&c](CardData& d) { d.abilities = c.abilities; });
    EXPECT_EQ(ShopRules::card_sell_value(card.get()), c.value) << c.name;
    EXPECT_EQ(ShopRules::sell_price(card.get(), c.bonus, c.creatures), c.price) << c.name;
  }
  // A missing card sells at the base price, and a bonus of 2 on top makes 3.
  EXPECT_EQ(ShopRules::card_sell_value(nullptr), ShopRules::SELL_PRICE);
  EXPECT_EQ(ShopRules::sell_price(nullptr, 2), 3);
}

}  // namespace
