// The two tavern rows: when the racial row is refilled, how the general row
// is given back and drawn anew, and where an upgrade's extra offer goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/match/rules/shop_rules.h"
#include "model/match/tavern/tavern_rows.h"
#include "shop_test_cards.h"

using shop_test::card;

namespace {

// Lists the whole row by position, with "-" for an empty slot, so a comparison checks where each
// card lies as well as which cards were drawn.
std::vector<std::string> ids(const ShopRow& row) {
  std::vector<std::string> list;
  for (int i = 0; i < row.max_slots(); ++i) {
    const ShopOffer* offer = row.offer_at(i);
    list.push_back(offer ? offer->card->id : "-");
  }
  return list;
}

// Draws the given cards in turn (nullptr once they run out), noting the caps asked for.
struct ScriptedDraw {
  explicit ScriptedDraw(std::vector<CardPtr> list = {}) : cards(std::move(list)) {}
  std::vector<CardPtr> cards;
  std::vector<int> caps;
  size_t next = 0;
  // The returned function holds a pointer to this object, so the ScriptedDraw must outlive it and
  // stay where it is. The cap is noted before the script is checked, so a draw that finds nothing
  // still counts in caps.
  TavernRows::Draw fn() {
    return [this](int cap) -> CardPtr {
      caps.push_back(cap);
      return next < cards.size() ? cards[next++] : nullptr;
    };
  }
};

}  // namespace

TEST(TavernRowsRacial, RefilledOnlyWhenEmptyOrFactionOrTierChanged) {
  TavernRows rows;
  int asked = 0;
  auto candidates = [&] {
    ++asked;
    return std::vector<CardPtr>{card({"card_h1", "humans"}), card({"card_h2", "humans"})};
  };
  EXPECT_TRUE(rows.update_racial("humans", 1, candidates));
  EXPECT_EQ(rows.racial().offer_count(), 2);
  EXPECT_FALSE(rows.update_racial("humans", 1, candidates));  // same faction and tier: kept whole
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(rows.update_racial("humans", 2, candidates));  // tier rose
  EXPECT_TRUE(rows.update_racial("undeads", 2, candidates));
  EXPECT_EQ(rows.racial_faction(), "undeads");
  EXPECT_EQ(rows.racial_tier(), 2);

  rows.racial().clear();  // a new match screen's empty row
  EXPECT_TRUE(rows.update_racial("undeads", 2, candidates));
  // Four of the five updates asked for candidates: the first fill, the higher tier, the new
  // faction and the emptied row. The repeated call returned false without asking.
  EXPECT_EQ(asked, 4);
}

TEST(TavernRowsRacial, AnEmptyFactionIsNeverRememberedAsUpToDate) {
  TavernRows rows;
  auto some = [] { return std::vector<CardPtr>{card({"card_x"})}; };
  EXPECT_TRUE(rows.update_racial("", 1, some));
  // The row already holds card_x and the arguments are the same, so it is the empty faction alone
  // that forces this refill.
  EXPECT_TRUE(rows.update_racial("", 1, some));
}

TEST(TavernRowsGeneral, RollGivesEveryOfferBackThenDrawsTheTiersCountFromSlotZero) {
  TavernRows rows;
  // The null between the two cards must release nothing: two ids are expected back, not three.
  rows.fill(rows.general(), {card({" card_old "}), nullptr, card({"card_old2"})});
  std::vector<std::string> released;
  // One card more than tier 2 has slots for. A draw too many would show up as card_e in the fifth
  // slot and as a fifth cap.
  ScriptedDraw draw{{card({"card_a"}), card({"card_b"}), card({"card_c"}), card({"card_d"}), card({"card_e"})}};

  const int drawn = rows.roll_general(2, [&](const std::string& id) { released.push_back(id); }, draw.fn());

  EXPECT_EQ(released, (std::vector<std::string>{"card_old", "card_old2"}));  // trimmed ids
  EXPECT_EQ(drawn, ShopRules::general_slot_count(2));
  const std::vector<std::string> expected = {"card_a", "card_b", "card_c", "card_d", "-", "-", "-", "-"};
  EXPECT_EQ(ids(rows.general()), expected);
  EXPECT_EQ(draw.caps, std::vector<int>(4, ShopRules::general_max_level(2)));
}

TEST(TavernRowsGeneral, DrawingStopsAtTheFirstDrawThatFindsNothing) {
  TavernRows rows;
  ScriptedDraw draw{{card({"card_a"})}};
  EXPECT_EQ(rows.roll_general(6, nullptr, draw.fn()), 1);
  // The first draw gives card_a and the second gives null, which ends the roll: two caps noted,
  // one offer placed. The null release callback is accepted here.
  EXPECT_EQ(draw.caps.size(), 2u);
  EXPECT_EQ(rows.general().offer_count(), 1);
}

TEST(TavernRowsGeneral, UpgradeOfferGoesToTheLastSlotOfTheNewCountWhenFree) {
  struct Case {
    std::vector<int> taken;
    int tier;
    int expected_slot;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2}, 2, 3},     // three offers left, the fourth joins them
      {{0, 1}, 2, 3},        // the last slot of four, not slot 2
      {{1, 2, 3}, 2, 0},     // last slot taken: the first free one
      {{0, 1, 2, 3}, 2, -1}, // the count is full
  };
  for (const Case& c : cases) {
    TavernRows rows;
    for (int slot : c.taken) rows.put_offer(rows.general(), slot, card({"card_old"}));
    ScriptedDraw draw{{card({"card_new"})}};
    // Tier 2 counts four slots, so slot 3 is tried first. With {0, 1} taken the card goes there
    // and slot 2 stays empty; with {1, 2, 3} taken it falls back to slot 0.
    EXPECT_EQ(rows.add_general_offer(c.tier, draw.fn()), c.expected_slot);
    if (c.expected_slot >= 0) {
      ASSERT_TRUE(rows.general().offer_at(c.expected_slot));
      EXPECT_EQ(rows.general().offer_at(c.expected_slot)->card->id, "card_new");
      EXPECT_EQ(draw.caps, std::vector<int>{ShopRules::general_max_level(c.tier)});
      EXPECT_EQ(rows.general().offer_count(), static_cast<int>(c.taken.size()) + 1);
    } else {
      // A full row is refused before drawing, so no card leaves the pool without a slot to go to.
      EXPECT_TRUE(draw.caps.empty());
    }
  }
}

TEST(TavernRowsGeneral, UpgradeWithAnEmptyPoolAddsNothing) {
  TavernRows rows;
  ScriptedDraw draw;
  // Slots are free here, yet the answer is the same -1 as for a full row, because the draw found
  // no card.
  EXPECT_EQ(rows.add_general_offer(3, draw.fn()), -1);
  EXPECT_TRUE(rows.general().is_empty());
}

TEST(TavernRowsStory, StoryCardsFillTheRacialRowAndTheNextRollRefillsIt) {
  TavernRows rows;
  rows.update_racial("humans", 1, [] { return std::vector<CardPtr>{card({"card_h1", "humans"})}; });
  rows.fill(rows.general(), {card({"card_g"})});
  rows.fill_story({card({"card_story_1"}), card({"card_story_2"})});
  EXPECT_EQ(rows.racial().offer_count(), 2);
  EXPECT_TRUE(rows.general().is_empty());
  // Faction and tier match the first update and the row holds two story cards, so the refill shows
  // that fill_story made the row count as out of date.
  EXPECT_TRUE(rows.update_racial("humans", 1, [] { return std::vector<CardPtr>{card({"card_h1", "humans"})}; }));
}

TEST(TavernRowsOffers, OfferIdsAreUniqueAcrossRowsAndRolls) {
  TavernRows rows;
  std::vector<int> seen;
  for (int round = 0; round < 3; ++round) {
    // The tier rises each round to force a refill. The same card is offered twice because offer
    // ids must differ per offer, not per card.
    rows.update_racial("humans", round + 1, [] { return std::vector<CardPtr>{card({"card_h"}), card({"card_h"})}; });
    ScriptedDraw draw{{card({"card_a"}), card({"card_a"}), card({"card_a"})}};
    rows.roll_general(1, nullptr, draw.fn());
    for (const ShopRow* row : {&rows.racial(), &rows.general()})
      for (const ShopOffer* offer : row->offers()) seen.push_back(offer->offer_id);
  }
  std::vector<int> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // Each round adds two racial and three general offers, so three rounds give 15. Without this
  // count the uniqueness check would also pass on empty rows.
  EXPECT_EQ(seen.size(), 15u);
}
