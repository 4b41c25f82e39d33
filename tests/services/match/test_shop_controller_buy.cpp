// Buying and selling through the shop over the local seat of a match model:
// where bought cards stand, what is paid, refusals, online previews and tap
// input. The seat's model carries every purchase and sale out; the shop
// checks what the screen can see and shows the seat.
#include "test_shop_controller_fixture.h"
#include "model/data/compiled_skill.h"

using shop_test::ShopSeatFixture;

namespace {

// The helpers write straight into the seat's state and then call show(), because the shop and the
// player state see a change only once the seat is drawn again.
class ShopBuyTest : public ShopSeatFixture {
 protected:
  // The value is the part of the price moved from gold to hit points, and value2 is the number of
  // uses. With value 2, a card costing 3 takes 1 gold and 2 hit points.
  Dict blood_skill(int value, int uses = 1) {
    return Dict{{"id", "blood"}, {"type", "passive"}, {"effect", "BLOOD_PRICE"}, {"value", value}, {"value2", uses}};
  }
  void learn(const Dict& skill) {
    arrange().hero.skills.push_back(CompiledSkill::compile(skill));
    local->show();
  }
  // A negative hp leaves the hero's hit points as they are, so a case can set gold alone.
  void set_purse(int gold, int hp = -1) {
    arrange().economy.gold = gold;
    if (hp >= 0) arrange().hero.hp = hp;
    local->show();
  }
  // An empty slot reads as 0, so a check for a positive health also proves that a unit stands
  // there.
  int health_at(int slot) const {
    const CombatUnit* u = seat().unit_at(slot);
    return u ? u->health : 0;
  }
};

}  // namespace

// Two cards at 3 gold each use up the purse of 6. The general slot is emptied both in the seat and
// in the drawn row, while the racial slot keeps card_h1 and can be bought from again.
TEST_F(ShopBuyTest, AGeneralOfferLeavesItsRowAndAnOwnFactionOfferStays) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::RACIAL, 0, "card_h1");
  set_purse(6);

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(general_id(0), "");
  EXPECT_EQ(shop->rows().general().offer_at(0), nullptr);
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 0), "");
  EXPECT_EQ(seat().rows.racial.at(0), "card_h1");
  EXPECT_NE(shop->rows().racial().offer_at(0), nullptr);
  EXPECT_EQ(seat().economy.gold, 0);
  EXPECT_EQ(player->gold(), 0);
  EXPECT_EQ(bought, (std::vector<std::string>{"card_n1", "card_h1"}));
  // The seat holds both at once; only their picture flies.
  EXPECT_EQ(board_id(0), "card_n1");
  EXPECT_EQ(board_id(1), "card_h1");
}

// Slots 0 to 6 are filled, so the first purchase must land in slot 7. The purse of 6 would cover
// both cards, which leaves lack of space as the sole reason for the second refusal; 3 gold remain
// and the offer stays.
TEST_F(ShopBuyTest, APurchaseForTheLastFreeSlotLeavesNoneAndTheNextIsRefusedUnpaid) {
  fill_board(7);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  set_purse(6);

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(board_id(7), "card_n1");
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "no_space");
  EXPECT_EQ(warnings, std::vector<std::string>{reject("no_space")});
  EXPECT_EQ(seat().economy.gold, 3);
  EXPECT_EQ(general_id(1), "card_n2");
  EXPECT_NE(shop->rows().general().offer_at(1), nullptr);
  EXPECT_EQ(seat().stats.gold_spent, 3);
  EXPECT_EQ(bought, std::vector<std::string>{"card_n1"});
}

// The price of 3 splits into 1 gold and 2 hit points, so a purse of 1 is just enough. Hit points,
// tally and use count are compared with exact values, so a second charge would show up in them.
TEST_F(ShopBuyTest, ABloodPricePurchaseIntoTheLastSlotPaysGoldHitPointsAndTallyOnce) {
  fill_board(7);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  learn(blood_skill(2));
  shop->toggle_blood_price();
  set_purse(1);
  const int hp = seat().hero.hp;

  ASSERT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(seat().economy.gold, 0);
  EXPECT_EQ(seat().hero.hp, hp - 2);
  EXPECT_EQ(player->current_hp(), hp - 2);
  EXPECT_EQ(seat().economy.tally.get("blood"), 2);
  EXPECT_EQ(player->tally_value("blood"), 2);
  EXPECT_EQ(seat().economy.blood_price_used, 1);
  EXPECT_EQ(seat().stats.gold_spent, 1);  // the statistics count what was really spent
  EXPECT_EQ(board_id(7), "card_n1");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(bought, std::vector<std::string>{"card_n1"});
}

// The explicit board slot 2 sends the copy into the squad there even though slot 0 is free.
// Without a slot, joining is the fallback for a full board.
TEST_F(ShopBuyTest, ACopyJoinsItsSquadWhenDroppedOnItOrWhenTheBoardIsFull) {
  put(2, "card_n1", "squad");
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0, 2), "");
  EXPECT_EQ(seat().unit_at(2)->stack_count, 2);
  EXPECT_EQ(board_id(0), "");

  fill_board(2);
  // Slot 2 is skipped because put() replaces whatever stands in a slot, which would wipe out the
  // squad of two.
  for (int i = 3; i < 8; ++i) put(i, "card_u1", "f" + std::to_string(i));
  offer(ShopRowKind::GENERAL, 1, "card_n1");
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "");
  EXPECT_EQ(seat().unit_at(2)->stack_count, 3);
}

// The board holds card_u1 in all eight slots, so card_n1 has no squad to join. The starting 10
// gold would pay for it, so the refusal comes from space.
TEST_F(ShopBuyTest, AFullBoardWithoutASquadRefusesBeforeAnythingIsPaid) {
  fill_board(8);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  const int gold = seat().economy.gold;
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "no_space");
  EXPECT_EQ(seat().economy.gold, gold);
  EXPECT_TRUE(bought.empty());
}

// Each row fails for one reason: 2 gold against a price of 3, 5 hit points against a blood cost of
// 5, and a second card_one while the first stands in slot 3. The other resources are ample, so the
// code returned can't come from another check.
TEST_F(ShopBuyTest, RefusalsAreToastsWithTheirCodesAndCostNothing) {
  struct Case {
    const char* id;
    int gold;
    int hp;
    std::string code;
  };
  put(3, "card_one", "one");
  const std::vector<Case> cases = {
      {"card_n1", 2, 30, "not_enough_gold"},
      {"card_blood", 5, 5, "not_enough_hp"},  // a purchase never brings the hero to 0
      {"card_one", 5, 30, "one_on_board"},
  };
  for (const Case& c : cases) {
    offer(ShopRowKind::GENERAL, 0, c.id);
    set_purse(c.gold, c.hp);
    // Cleared on each pass so that the comparison below expects exactly one toast, not those of
    // earlier cases as well.
    warnings.clear();
    EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), c.code) << c.id;
    EXPECT_EQ(warnings, std::vector<std::string>{reject(c.code)}) << c.id;
    EXPECT_EQ(seat().economy.gold, c.gold) << c.id;
    EXPECT_EQ(seat().hero.hp, c.hp) << c.id;
    EXPECT_EQ(player->gold(), c.gold) << c.id;
    EXPECT_EQ(general_id(0), c.id) << c.id;
    EXPECT_NE(shop->rows().general().offer_at(0), nullptr) << c.id;
  }
  EXPECT_TRUE(bought.empty());
  // The last offer is still in the row, so the changed phase is what makes the shop ignore the
  // call.
  phase = phase_value(MatchPhase::COMBAT);
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), ShopController::IGNORED);
}

// The card takes 5 hit points on top of its 1 gold. The reactive unit gains 1 health for the whole
// wound, from 3 to 4; a reaction per lost point would have given 8.
TEST_F(ShopBuyTest, ABloodCostIsPaidAtPurchaseAndItsReactionsRunOnce) {
  put(4, "card_reactive", "reactive");
  offer(ShopRowKind::GENERAL, 0, "card_blood");
  const int hp = seat().hero.hp;
  ASSERT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(seat().hero.hp, hp - 5);
  EXPECT_EQ(seat().economy.tally.get("blood"), 5);
  EXPECT_EQ(board_id(0), "card_blood");
  EXPECT_EQ(health_at(4), 3 + 1);  // the reaction to the hero's wound, once
}

// The guild card takes 2 off the first price, so 4 gold become 3. The second card costs its full 3
// and empties the purse, which makes gold_spent 1 + 3 = 4 rather than the list price of 6.
TEST_F(ShopBuyTest, TheGuildDiscountIsUsedOncePerBuyPhaseAndStatisticsCountGoldPaid) {
  put(5, "card_guild", "guild");
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  set_purse(4);
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(seat().economy.gold, 3);
  EXPECT_TRUE(seat().economy.buy_discount_used);
  EXPECT_TRUE(player->buy_discount_used());
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "");
  EXPECT_EQ(seat().economy.gold, 0);
  EXPECT_EQ(seat().stats.gold_spent, 4);
  EXPECT_EQ(bought.size(), 2u);
}

// With value 3 the whole price moves to hit points, so an empty purse can buy. The skill's single
// use is then spent and blood price disarms itself, while gold_spent stays at 0.
TEST_F(ShopBuyTest, BloodPriceTradesGoldForHitPointsAndWakesTheBloodReactions) {
  put(4, "card_reactive", "reactive");
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  learn(blood_skill(3));
  shop->toggle_blood_price();
  set_purse(0);
  const int hp = seat().hero.hp;

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(seat().economy.gold, 0);
  EXPECT_EQ(seat().hero.hp, hp - 3);
  EXPECT_EQ(seat().economy.tally.get("blood"), 3);
  EXPECT_EQ(seat().economy.blood_price_used, 1);
  EXPECT_EQ(player->blood_price_used(), 1);
  EXPECT_FALSE(shop->blood_price_armed());
  EXPECT_EQ(health_at(4), 3 + 1);
  EXPECT_EQ(seat().stats.gold_spent, 0);
}

// The purchase takes two calls. The first hands the offer id and the fitting slots to the screen
// and charges nothing; the second names the target and pays.
TEST_F(ShopBuyTest, AConsumableNeedsAFittingTargetAndIsBoughtOnlyOnceOneIsPicked) {
  offer(ShopRowKind::RACIAL, 2, "card_potion");
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 2), "no_target");
  EXPECT_EQ(warnings, std::vector<std::string>{reject("no_target")});

  put(3, "card_n1", "ally");
  const int offer_id = shop->rows().racial().offer_at(2)->offer_id;
  const int gold = seat().economy.gold;
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 2), ShopController::TARGETING);
  EXPECT_EQ(targeting_offer, offer_id);
  EXPECT_EQ(targeting_slots, std::vector<int>{3});
  EXPECT_EQ(seat().economy.gold, gold);

  // The -1 means no board slot is chosen, since a consumable takes none, and the last argument is
  // the target's slot.
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 2, -1, 3), "");
  EXPECT_EQ(seat().economy.gold, gold - 1);
  EXPECT_EQ(seat().rows.racial.at(2), "");  // a consumable leaves even the racial row
  EXPECT_EQ(shop->rows().racial().offer_at(2), nullptr);
  EXPECT_EQ(bought, std::vector<std::string>{"card_potion"});
  EXPECT_EQ(health_at(3), 3 + 1);  // played on the chosen ally at once
}

// A copy of card_six brings 2 gold, and the bonus counts once per sale, not per copy: 2 * 2 + 1 =
// 5.
TEST_F(ShopBuyTest, ASquadSellsForEveryCopyPlusTheBonusAndNeverReturnsToThePool) {
  learn(match_test::modifier("guard", "SELL_BONUS", 1));
  put(1, "card_six", "pair", 2);
  const int gold = seat().economy.gold;
  // The pool is copied by value before the sale, so it can be compared with the live one
  // afterwards.
  const CardPool in_pool = model->state().pool;
  shop->sell_card(1);
  EXPECT_EQ(seat().economy.gold, gold + 2 * 2 + 1);
  EXPECT_EQ(player->gold(), gold + 2 * 2 + 1);
  EXPECT_EQ(board_id(1), "");
  EXPECT_EQ(model->state().pool, in_pool);

  online = true;
  put(0, "card_n1", "n1");
  shop->sell_card(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "sell");
  // The default of -1 keeps a missing "slot" from passing as slot 0.
  EXPECT_EQ(dict_int(sent[0].second, "slot", -1), 0);
}

// There is an offer to buy and a unit to sell, so the calls would have something to do. Comparing
// the whole serialised match catches a change in any field it writes, including those of the
// reroll and the freeze.
TEST_F(ShopBuyTest, WithoutASeatOrAServerNothingIsBoughtOrSold) {
  seat_intents.on_model = false;
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  put(1, "card_n2", "n2");
  const std::string before = model->state().to_dict().dump();
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), ShopController::IGNORED);
  shop->sell_card(1);
  EXPECT_FALSE(shop->request_reroll());
  shop->toggle_freeze();
  EXPECT_EQ(model->state().to_dict().dump(), before);
  EXPECT_TRUE(bought.empty());
  EXPECT_TRUE(sent.empty());
}

// Slots 6 and 7 are free, and each preview reserves one of them. The offer is hidden rather than
// removed, so a refusal can bring it back.
TEST_F(ShopBuyTest, OnlineAPurchaseIsSentAndPreviewedUntilTheServerAnswers) {
  online = true;
  fill_board(6);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  offer(ShopRowKind::GENERAL, 2, "card_n1");

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "buy");
  EXPECT_EQ(sent[0].second, (Dict{{"row", "general"}, {"index", 0}}));
  EXPECT_TRUE(shop->rows().general().offer_at(0)->hidden);
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "");
  EXPECT_EQ(shop->reserved_slots(), (std::vector<int>{6, 7}));
  // Both free slots are held by previews.
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 2), "no_space");

  EXPECT_TRUE(shop->on_online_buy_answer(false));  // the oldest is refused: shown again
  EXPECT_FALSE(shop->rows().general().offer_at(0)->hidden);
  EXPECT_EQ(shop->outstanding_previews(), 1);
  clock.advance(ShopController::ONLINE_PREVIEW_TIMEOUT_SEC);
  // The timeout takes effect on a frame, so advancing the clock must be followed by a step.
  frames.step();
  EXPECT_EQ(shop->outstanding_previews(), 0);
  EXPECT_FALSE(shop->on_online_buy_answer(true));  // too late: no preview left
  EXPECT_EQ(player->gold(), 10);                     // the server's state brings the numbers
}

// Each pair of taps is a selection followed by its destination, and the steps share one board, so
// their order matters.
TEST_F(ShopBuyTest, TapsBuyIntoSquadsAndSlotsMoveSplitAndSell) {
  put(2, "card_n1", "squad", 2);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");

  shop->handle_card_tap({ShopController::Zone::GENERAL, 0});
  EXPECT_TRUE(shop->has_tap_selection());
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});  // onto its own kind
  EXPECT_FALSE(shop->has_tap_selection());
  EXPECT_EQ(seat().unit_at(2)->stack_count, 3);

  shop->handle_card_tap({ShopController::Zone::GENERAL, 1});
  EXPECT_TRUE(shop->handle_zone_tap(ShopController::Zone::PLAYER_BOARD, 5));
  EXPECT_EQ(board_id(5), "card_n2");

  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});  // the selection itself: split
  EXPECT_EQ(splits, std::vector<int>{2});
  // This tap must start a new selection. Had the split left slot 2 selected, the recorded move
  // would run from 2 to 5 instead of from 5 to 2.
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 5});
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{5, 2}}));

  offer(ShopRowKind::RACIAL, 0, "card_h1");
  shop->handle_card_tap({ShopController::Zone::RACIAL, 0});
  shop->handle_card_tap({ShopController::Zone::RACIAL, 0});  // again: cleared
  EXPECT_FALSE(shop->has_tap_selection());

  const int gold = seat().economy.gold;
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 5});
  EXPECT_TRUE(shop->handle_zone_tap(ShopController::Zone::GENERAL, -1));  // sold onto a shop row
  EXPECT_EQ(board_id(5), "");
  EXPECT_EQ(seat().economy.gold, gold + 1);
}

// Taking the offer out of the row behind the selection's back already makes has_tap_selection()
// false. The zone tap then returns false and must not buy whatever the old selection pointed at.
TEST_F(ShopBuyTest, AStaleSelectionIsDroppedByTheNextZoneTap) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  shop->handle_card_tap({ShopController::Zone::GENERAL, 0});
  shop->rows().general().take(0);
  EXPECT_FALSE(shop->has_tap_selection());
  EXPECT_FALSE(shop->handle_zone_tap(ShopController::Zone::PLAYER_BOARD, 1));
  EXPECT_TRUE(bought.empty());
}

// tap_card() asks the screen for its preference on each tap: with tap_actions off it buys straight
// away, and with it on the tap just selects, so the bought list stays at one card.
TEST_F(ShopBuyTest, WithoutTapActionsATapOnAShopCardBuysAtOnce) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  shop->tap_card({ShopController::Zone::GENERAL, 0});
  EXPECT_EQ(bought, std::vector<std::string>{"card_n1"});

  tap_actions = true;
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  shop->tap_card({ShopController::Zone::GENERAL, 1});
  EXPECT_TRUE(shop->has_tap_selection());
  EXPECT_EQ(bought.size(), 1u);
}
