// The shop's steps on a buy-phase board: landing a bought unit, joining a
// bought copy, selling, and the blood-purchase reactions.
#include <gtest/gtest.h>

#include "model/combat/combat_event.h"
#include "model/match/tavern/shop_board_ops.h"
#include "shop_test_cards.h"

using shop_test::ability;
using shop_test::Board;
using shop_test::card;
using shop_test::make;

namespace {

std::vector<std::string> types(const std::vector<Dict>& events) {
  std::vector<std::string> list;
  for (const Dict& e : events) list.push_back(dict_str(e, "type"));
  return list;
}

}  // namespace

TEST(ShopBoardOps, ABoughtUnitLandsInItsSlotWithItsKeyOrTheFirstFreeOne) {
  Board b({card({"card_a"})});
  CombatUnit* placed = ShopBoardOps::land_bought_unit(b.engine, 0, "card_a", 3, "card_card_a_1");
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->slot, 3);
  EXPECT_EQ(placed->instance_key, "card_card_a_1");
  // Only the first event is pinned down; landing may add others after it.
  EXPECT_EQ(types(b.engine.take_events()).front(), CombatEvent::UNIT_SUMMONED);

  // The first unit now holds slot 3, so the same request falls back to slot 0.
  CombatUnit* second = ShopBoardOps::land_bought_unit(b.engine, 0, "card_a", 3, "card_card_a_2");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->slot, 0);
}

TEST(ShopBoardOps, AFullBoardTakesNoBoughtUnit) {
  Board b({card({"card_a"})});
  // With a single slot, the unit put there fills the side. The landing must then return null and
  // leave the living count at one.
  b.state.set_slot_count(0, 1);
  b.put("card_a", 0, 0, "k0");
  EXPECT_EQ(ShopBoardOps::land_bought_unit(b.engine, 0, "card_a", -1, "k1"), nullptr);
  EXPECT_EQ(b.state.living_units(0).size(), 1u);
}

TEST(ShopBoardOps, ABoughtCopyJoinsOnlyTheSquadOfItsCard) {
  Board b({card({"card_a"}), card({"card_b"})});
  CombatUnit* squad = b.put("card_a", 0, 2, "squad");
  b.put("card_b", 0, 0, "other");
  // The first key belongs to no unit and the second to a unit of another card; both must be
  // refused.
  EXPECT_FALSE(ShopBoardOps::join_bought_copy(b.engine, 0, "card_a", "gone"));
  EXPECT_FALSE(ShopBoardOps::join_bought_copy(b.engine, 0, "card_a", "other"));
  EXPECT_TRUE(ShopBoardOps::join_bought_copy(b.engine, 0, "card_a", "squad"));
  // A stack of 2 also shows that the refused calls added no copy.
  EXPECT_EQ(squad->stack_count, 2);
}

TEST(ShopBoardOps, SellingRemovesTheUnitAndGrantsThePrice) {
  Board b({card({"card_a"})});
  b.put("card_a", 0, 1, "sold");
  EXPECT_FALSE(ShopBoardOps::sell_unit(b.engine, 0, "nobody", 4));
  ASSERT_TRUE(ShopBoardOps::sell_unit(b.engine, 0, "sold", 4));
  EXPECT_TRUE(b.state.living_units(0).empty());
  // The events of both calls are summed, so a refused sale that still paid would give 8 instead of
  // 4.
  int granted = 0;
  for (const Dict& e : b.engine.take_events())
    if (dict_str(e, "type") == CombatEvent::GOLD_GRANTED) granted += dict_int(e, "amount");
  EXPECT_EQ(granted, 4);
}

TEST(ShopBoardOps, BloodPassivesWakeTheHeroDamagedTriggerOfEveryLivingUnit) {
  auto reactive = make({"card_r"});
  reactive->abilities = {ability("ON_HERO_DAMAGED", "BUFF_STATS", 1)};
  // The plain card is only in the catalogue; the units placed below all carry the trigger.
  Board b({reactive, card({"card_plain"})});
  b.put("card_r", 0, 0);
  b.put("card_r", 0, 4);
  b.put("card_r", 1, 0);  // the other side stays quiet
  std::vector<int> fired;
  b.engine.ability_observer = [&](const CombatUnit& u, const std::string& trigger, const Dict&) {
    // Slot and side are packed into one number: slots 0 and 4 of side 0 give 0 and 40, while the
    // unit on side 1 would show up as 1. The vector comparison also fixes the firing order, slot 0
    // before slot 4, and one firing for each unit.
    if (trigger == "ON_HERO_DAMAGED") fired.push_back(u.slot * 10 + u.side);
  };
  ShopBoardOps::blood_passives(b.engine, 0);
  EXPECT_EQ(fired, (std::vector<int>{0, 40}));
}
