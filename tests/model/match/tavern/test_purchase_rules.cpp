// The purchase arithmetic: prices after discounts, where a bought card goes,
// and slots that a purchase in flight already holds.
#include <gtest/gtest.h>

#include "model/match/tavern/purchase_rules.h"
#include "shop_test_cards.h"

using shop_test::ability;
using shop_test::card;
using shop_test::make;

namespace {

// The default health makes a living unit; a test passes 0 for a dead one that still sits in its
// slot.
BoardSlot unit(const CardPtr& c, const std::string& key, int health = 2, int stack = 1) {
  BoardSlot slot;
  slot.card = c;
  slot.instance_key = key;
  slot.health = health;
  slot.stack_count = stack;
  return slot;
}

// The value caps how much gold is turned into hit points: with 3, a price of 3 becomes 0 gold and
// 3 blood, with 2 it becomes 1 gold and 2 blood.
Dict blood_skill(int value) {
  return Dict{{"id", "blood"}, {"effect", "BLOOD_PRICE"}, {"value", value}, {"value2", 1}};
}

}  // namespace

TEST(PurchaseQuote, PricesAfterGuildAndBloodDiscounts) {
  auto plain = make({"card_plain", "neutral", 1, 3});
  auto bloody = make({"card_bloody", "neutral", 1, 3});
  bloody->blood_cost = 5;
  // The guild card is never bought here. It stands on the board, and its passive takes 2 off the
  // price of another card until discount_used is set.
  auto guild = make({"card_guild", "neutral", 1, 2});
  guild->abilities = {ability("PASSIVE", "BUY_DISCOUNT", 2)};
  const std::vector<CardPtr> with_guild = {guild};

  struct Case {
    const char* name;
    CardPtr card;
    std::vector<CardPtr> board;
    bool discount_used;
    Dict blood;
    int gold, hp;
    // Both prices are checked for refused purchases too; an empty error means the purchase is
    // allowed.
    int gold_price, blood_price;
    std::string error;
  };
  // The guild discount comes before the blood price: 3 - 2 leaves 1 gold, which then becomes 1
  // blood. A card's own blood cost adds to the skill's, so 5 + 2 makes 7. The hero must keep at
  // least one hit point, so paying 5 needs 6. The error is not_enough_hp when the card has a blood
  // cost and blood_price_fatal when only the skill asks for blood.
  const std::vector<Case> cases = {
      {"full price", plain, {}, false, Dict::object(), 3, 10, 3, 0, ""},
      {"too poor", plain, {}, false, Dict::object(), 2, 10, 3, 0, "not_enough_gold"},
      {"guild discount", plain, with_guild, false, Dict::object(), 1, 10, 1, 0, ""},
      {"guild discount used", plain, with_guild, true, Dict::object(), 1, 10, 3, 0, "not_enough_gold"},
      {"blood price pays all", plain, {}, false, blood_skill(3), 0, 10, 0, 3, ""},
      {"blood price after guild", plain, with_guild, false, blood_skill(3), 0, 10, 0, 1, ""},
      {"blood cost at its hit points", bloody, {}, false, Dict::object(), 3, 5, 3, 5, "not_enough_hp"},
      {"blood cost with one to spare", bloody, {}, false, Dict::object(), 3, 6, 3, 5, ""},
      {"blood cost and blood price", bloody, {}, false, blood_skill(2), 1, 7, 1, 7, "not_enough_hp"},
      // A card without a blood cost of its own may not be paid with the hero's last hit points either.
      {"blood price would empty the hero", plain, {}, false, blood_skill(3), 0, 3, 0, 3, "blood_price_fatal"},
      {"blood price leaves one hit point", plain, {}, false, blood_skill(3), 0, 4, 0, 3, ""},
  };
  for (const Case& c : cases) {
    const PurchaseQuote q = PurchaseRules::quote(c.card.get(), c.board, c.discount_used, c.blood, c.gold, c.hp);
    EXPECT_EQ(q.gold_price, c.gold_price) << c.name;
    EXPECT_EQ(q.blood_price, c.blood_price) << c.name;
    EXPECT_EQ(q.error, c.error) << c.name;
  }
}

TEST(PurchaseSquad, WhereABoughtCopyGoes) {
  auto soldier = card({"card_soldier"});
  auto other = card({"card_other"});
  // The unique card and the potion share the soldier's id, so only their flags can keep them from
  // joining the squad in slot 1.
  auto unique = make({"card_soldier"});
  unique->is_unique = true;
  auto potion = make({"card_soldier"});
  potion->is_consumable = true;

  BoardView with_room(3);
  with_room[1] = unit(soldier, "k1");
  // The copy in slot 1 has no health left: it is neither joined nor counted as room, so the answer
  // is slot 2.
  BoardView full = {unit(other, "k0"), unit(soldier, "k1", 0), unit(soldier, "k2")};

  struct Case {
    const char* name;
    CardPtr card;
    const BoardView* board;
    int preferred;
    std::vector<int> reserved;
    // The slot of the squad to join, or -1 when the copy does not join one.
    int expected;
  };
  // Without a preferred slot a copy joins only when no slot is free. Reserving 0 and 2 uses up the
  // room on the first board, which turns the answer from -1 to 1.
  const std::vector<Case> cases = {
      {"dropped on its own kind", soldier, &with_room, 1, {}, 1},
      {"room left: a new unit", soldier, &with_room, -1, {}, -1},
      {"dropped on another card with room", soldier, &with_room, 0, {}, -1},
      {"full: first living copy", soldier, &full, -1, {}, 2},
      {"room only held by flights: joins", soldier, &with_room, -1, {0, 2}, 1},
      {"unique never joins", unique, &with_room, 1, {}, -1},
      {"consumable never joins", potion, &with_room, 1, {}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PurchaseRules::squad_slot(c.card.get(), *c.board, c.preferred, c.reserved), c.expected) << c.name;
}

TEST(PurchaseSlots, ReservedSlotsAreNotFree) {
  BoardView board(4);
  board[0] = unit(card({"card_a"}), "k0");
  EXPECT_EQ(PurchaseRules::target_slot(board, 2, {}), 2);
  // Slot 0 is occupied and 2 is held, so the choice falls to 1 although 3 is free as well.
  EXPECT_EQ(PurchaseRules::target_slot(board, 2, {2}), 1);
  EXPECT_EQ(PurchaseRules::target_slot(board, 0, {}), 1);  // taken preferred slot
  // Occupied and reserved slots together cover the whole board, and -1 reports that nothing is
  // left.
  EXPECT_EQ(PurchaseRules::target_slot(board, -1, {1, 2, 3}), -1);
  EXPECT_EQ(PurchaseRules::free_slots(board, {3}), (std::vector<int>{1, 2}));
}

TEST(PurchaseFaction, OwnFactionCopiesCompareResolvedIds) {
  EXPECT_TRUE(PurchaseRules::same_faction(card({"c", "Humans"}).get(), "humans"));
  EXPECT_TRUE(PurchaseRules::same_faction(card({"c", "humans"}).get(), "Humans"));
  // Neutral matches nothing, not even itself, so equal ids alone are not enough.
  EXPECT_FALSE(PurchaseRules::same_faction(card({"c", "neutral"}).get(), "neutral"));
  EXPECT_FALSE(PurchaseRules::same_faction(card({"c", "undeads"}).get(), "humans"));
  EXPECT_FALSE(PurchaseRules::same_faction(nullptr, "humans"));
}
