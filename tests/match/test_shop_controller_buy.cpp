// Buying and selling through the shop service: where bought cards land, what
// is paid, refusals, purchases in flight, online previews and tap input.
#include "test_shop_controller_fixture.h"

using shop_test::ShopFixture;

namespace {

// Puts the shop in the buy phase before each test, because in the combat phase buy_card answers
// IGNORED and nothing could be bought.
class ShopBuyTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    phase = phase_value(GamePhase::BUY_PHASE);
  }
  // An offer of a chosen card in a row slot, whatever the roll drew.
  void offer(ShopRowKind row, int slot, const std::string& id) {
    // The old offer is taken out before the new one goes in, so a test can refill the same slot
    // again and again, as the refusals loop does.
    shop->rows().row(row).take(slot);
    shop->rows().put_offer(shop->rows().row(row), slot, cards.get_card(id));
  }
  void fill_board(int count, const std::string& id = "card_u1") {
    // Fills from slot 0 with the keys k0, k1 and so on. The board has eight slots, so a count of 7
    // leaves just slot 7 free.
    for (int i = 0; i < count; ++i) put(i, id, "k" + std::to_string(i));
  }
  // The value is the part of the price paid in hit points instead of gold: with 2, a card for 3
  // gold takes 1 gold and 2 hit points.
  Dict blood_skill(int value, int uses = 1) {
    return Dict{{"id", "blood"}, {"type", "passive"}, {"effect", "BLOOD_PRICE"}, {"value", value}, {"value2", uses}};
  }
};

}  // namespace

// Six gold cover exactly two cards at 3 each, so the final 0 shows that both were charged. The
// purchase is recorded at once, while the board changes only at the landing. The first flight
// holds slot 0, which is why the second card lands in slot 1.
TEST_F(ShopBuyTest, AGeneralOfferLeavesItsRowAndAnOwnFactionOfferStays) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::RACIAL, 0, "card_h1");
  player->gold = 6;

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(shop->rows().general().offer_at(0), nullptr);
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 0), "");
  EXPECT_NE(shop->rows().racial().offer_at(0), nullptr);
  EXPECT_EQ(player->gold, 0);
  EXPECT_EQ(bought, (std::vector<std::string>{"card_n1", "card_h1"}));
  EXPECT_EQ(board_id(0), "");  // still flying
  fly();
  EXPECT_EQ(board_id(0), "card_n1");
  EXPECT_EQ(board_id(1), "card_h1");
  EXPECT_EQ(shop->flights_in_flight(), 0);
}

// Six gold would pay for both cards, so the refusal can come only from the lack of space. The
// first purchase leaves 6 - 3 = 3 gold, and that amount must survive the second attempt, whose
// offer also stays in the row.
TEST_F(ShopBuyTest, TwoPurchasesForTheLastFreeSlotNeverLoseTheSecondPrice) {
  fill_board(7);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  player->gold = 6;

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(shop->reserved_slots(), std::vector<int>{7});
  // The first card still flies: its slot is held, so the second is refused unpaid.
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "no_space");
  EXPECT_EQ(warnings, std::vector<std::string>{reject("no_space")});
  EXPECT_EQ(player->gold, 3);
  EXPECT_NE(shop->rows().general().offer_at(1), nullptr);
  fly();
  EXPECT_EQ(board_id(7), "card_n1");
  EXPECT_EQ(gold_spent, 3);
  EXPECT_EQ(bought, std::vector<std::string>{"card_n1"});
}

// The price of 3 is split into 1 gold and 2 hit points, and all of it is booked at the purchase.
// Slot 7 is then occupied during the flight, so the landing fails, and gold, hit points, the blood
// tally and the use count must all return to their earlier values.
TEST_F(ShopBuyTest, ALandingThatFindsNoRoomGivesEverythingBack) {
  fill_board(7);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  player->unlocked_passive_skills.push_back(blood_skill(2));
  shop->toggle_blood_price();
  player->gold = 1;
  const int hp = player->current_hp;

  ASSERT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(player->gold, 0);
  EXPECT_EQ(player->current_hp, hp - 2);
  EXPECT_EQ(player->tally_value("blood"), 2);
  EXPECT_EQ(player->blood_price_used, 1);
  put(7, "card_u1", "summoned");  // something took the slot meanwhile
  // Cleared so that the check after the landing sees only the toast the landing itself raised.
  warnings.clear();
  fly();

  EXPECT_EQ(player->gold, 1);
  EXPECT_EQ(player->current_hp, hp);
  EXPECT_EQ(player->tally_value("blood"), 0);
  EXPECT_EQ(player->blood_price_used, 0);
  EXPECT_EQ(gold_spent, 0);  // the statistics count what was really spent
  EXPECT_EQ(warnings, std::vector<std::string>{reject("no_space")});
  EXPECT_EQ(bought, std::vector<std::string>{"card_n1"});  // the event keeps what happened
}

// The first purchase names slot 2 as its drop slot and joins the squad there. It needs no slot of
// its own, so none is reserved and slot 0 stays empty.
TEST_F(ShopBuyTest, ACopyJoinsItsSquadWhenDroppedOnItOrWhenTheBoardIsFull) {
  put(2, "card_n1", "squad");
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0, 2), "");
  EXPECT_TRUE(shop->reserved_slots().empty());
  fly();
  EXPECT_EQ(board[2].stack_count, 2);
  EXPECT_EQ(board_id(0), "");

  // Slots 0, 1 and 3 to 7 are filled around the squad, so the board is full. No drop slot is given
  // this time, yet the copy finds its squad and the count goes from 2 to 3.
  fill_board(2);
  for (int i = 3; i < 8; ++i) put(i, "card_u1", "f" + std::to_string(i));
  offer(ShopRowKind::GENERAL, 1, "card_n1");
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "");
  fly();
  EXPECT_EQ(board[2].stack_count, 3);
}

// The eight units are all card_u1, so card_n1 has neither a free slot nor a squad to join. The
// refusal must come before payment and before the purchase is recorded.
TEST_F(ShopBuyTest, AFullBoardWithoutASquadRefusesBeforeAnythingIsPaid) {
  fill_board(8);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  const int gold = player->gold;
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "no_space");
  EXPECT_EQ(player->gold, gold);
  EXPECT_TRUE(bought.empty());
}

TEST_F(ShopBuyTest, RefusalsAreToastsWithTheirCodesAndCostNothing) {
  struct Case {
    const char* id;
    int gold;
    int hp;
    std::string code;
  };
  put(3, "card_one", "one");
  // Each case breaks one rule: 2 gold against a price of 3, 5 hit points against a blood cost of
  // 5, and a second card_one beside the one in slot 3.
  const std::vector<Case> cases = {
      {"card_n1", 2, 30, "not_enough_gold"},
      {"card_blood", 5, 5, "not_enough_hp"},  // a purchase never brings the hero to 0
      {"card_one", 5, 30, "one_on_board"},
  };
  // Offer, gold, hit points and warnings are set anew on each pass, so no case depends on the one
  // before.
  for (const Case& c : cases) {
    offer(ShopRowKind::GENERAL, 0, c.id);
    player->gold = c.gold;
    player->current_hp = c.hp;
    warnings.clear();
    EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), c.code) << c.id;
    EXPECT_EQ(warnings, std::vector<std::string>{reject(c.code)}) << c.id;
    EXPECT_EQ(player->gold, c.gold) << c.id;
    EXPECT_EQ(player->current_hp, c.hp) << c.id;
    EXPECT_NE(shop->rows().general().offer_at(0), nullptr) << c.id;
  }
  EXPECT_TRUE(bought.empty());
  // In the combat phase the answer is IGNORED instead of a refusal code, though the offer is still
  // in the row.
  phase = phase_value(GamePhase::COMBAT_PHASE);
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), ShopController::IGNORED);
}

// The 5 hit points and the tally are booked at the purchase, but the reactive card in slot 4
// answers only after the landing: its trigger count is 0 before fly() and 1 after it. Hit points
// paid through the blood price skill wake it at once instead.
TEST_F(ShopBuyTest, ABloodCostIsPaidAtPurchaseAndItsReactionsRunOnArrival) {
  put(4, "card_reactive", "reactive");
  offer(ShopRowKind::GENERAL, 0, "card_blood");
  const int hp = player->current_hp;
  ASSERT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(player->current_hp, hp - 5);
  EXPECT_EQ(player->tally_value("blood"), 5);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "ON_HERO_DAMAGED@4"), 0);
  fly();
  EXPECT_EQ(board_id(0), "card_blood");
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "ON_HERO_DAMAGED@4"), 1);
}

// Beside the guild card the first purchase costs 1 instead of 3, so gold goes from 4 to 3. The
// second pays the full 3 and leaves 0. The statistics must show 1 + 3 = 4, the gold really paid,
// not the list prices of 3 + 3 = 6.
TEST_F(ShopBuyTest, TheGuildDiscountIsUsedOncePerBuyPhaseAndStatisticsCountGoldPaid) {
  put(5, "card_guild", "guild");
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  player->gold = 4;
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(player->gold, 3);
  EXPECT_TRUE(player->buy_discount_used);
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "");
  EXPECT_EQ(player->gold, 0);
  EXPECT_EQ(gold_spent, 4);
  EXPECT_EQ(bought.size(), 2u);
}

// With a value of 3 the skill covers the whole price, so the card can be bought with no gold at
// all. The purchase also disarms the skill, and nothing is added to the gold statistics because
// only hit points were paid.
TEST_F(ShopBuyTest, BloodPriceTradesGoldForHitPointsAndWakesTheBloodReactions) {
  put(4, "card_reactive", "reactive");
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  player->unlocked_passive_skills.push_back(blood_skill(3));
  shop->toggle_blood_price();
  player->gold = 0;
  const int hp = player->current_hp;

  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_EQ(player->gold, 0);
  EXPECT_EQ(player->current_hp, hp - 3);
  EXPECT_EQ(player->tally_value("blood"), 3);
  EXPECT_EQ(player->blood_price_used, 1);
  EXPECT_FALSE(shop->blood_price_armed());
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "ON_HERO_DAMAGED@4"), 1);  // at once, before the landing
  EXPECT_EQ(gold_spent, 0);
}

// The same offer gets three answers in turn: a refusal while the board is empty, TARGETING once an
// ally stands in slot 3, and a purchase when that slot is named. Gold must not move until the last
// one.
TEST_F(ShopBuyTest, AConsumableNeedsAFittingTargetAndIsBoughtOnlyOnceOneIsPicked) {
  offer(ShopRowKind::RACIAL, 2, "card_potion");
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 2), "no_target");
  EXPECT_EQ(warnings, std::vector<std::string>{reject("no_target")});

  put(3, "card_n1", "ally");
  const int offer_id = shop->rows().racial().offer_at(2)->offer_id;
  const int gold = player->gold;
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 2), ShopController::TARGETING);
  EXPECT_EQ(targeting_offer, offer_id);
  EXPECT_EQ(targeting_slots, std::vector<int>{3});
  EXPECT_EQ(player->gold, gold);

  // The third argument is the drop slot, left at -1; the fourth is the slot of the chosen target.
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 2, -1, 3), "");
  EXPECT_EQ(player->gold, gold - 1);
  EXPECT_EQ(shop->rows().racial().offer_at(2), nullptr);  // a consumable leaves even the racial row
  EXPECT_EQ(bought, std::vector<std::string>{"card_potion"});
  EXPECT_EQ(board[3].health, 3 + 1);  // played on the chosen ally at once
}

// Two copies at 2 gold each plus the bonus of 1 give 5 gold. The pool is counted before the sale
// and must hold the same number afterwards.
TEST_F(ShopBuyTest, ASquadSellsForEveryCopyPlusTheBonusAndNeverReturnsToThePool) {
  player->unlocked_passive_skills.push_back(match_test::modifier("guard", "SELL_BONUS", 1));
  put(1, "card_six", "pair", 2);
  const int gold = player->gold;
  const int in_pool = pool_total();
  shop->sell_card(1);
  EXPECT_EQ(player->gold, gold + 2 * 2 + 1);
  EXPECT_EQ(board_id(1), "");
  EXPECT_EQ(pool_total(), in_pool);

  // Online, the same call sends a sell intent that names the slot. Reading it with -1 as the
  // default keeps a missing slot from passing as slot 0.
  online = true;
  put(0, "card_n1", "n1");
  shop->sell_card(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "sell");
  EXPECT_EQ(dict_int(sent[0].second, "slot", -1), 0);
}

// There is no fly() here: the phase change alone has to land the card. The phase is set before the
// bus announces it, so whoever asks during the signal already sees combat.
TEST_F(ShopBuyTest, AFlightStillInTheAirWhenTheBuyPhaseEndsLandsAtOnce) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  ASSERT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  phase = phase_value(GamePhase::COMBAT_PHASE);
  bus->change_phase(GamePhase::COMBAT_PHASE);
  EXPECT_EQ(board_id(0), "card_n1");
  EXPECT_EQ(shop->flights_in_flight(), 0);
}

// Six units leave slots 6 and 7 free, and each preview holds one of them, so the third purchase is
// refused without being sent. An answer carries only yes or no, so it is matched to the oldest
// preview still waiting.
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
  // The offer stays in its row and is only hidden, which lets a refusal show it again.
  EXPECT_TRUE(shop->rows().general().offer_at(0)->hidden);
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 1), "");
  EXPECT_EQ(shop->reserved_slots(), (std::vector<int>{6, 7}));
  // Both free slots are held by previews.
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 2), "no_space");

  EXPECT_TRUE(shop->on_online_buy_answer(false));  // the oldest is refused: shown again
  EXPECT_FALSE(shop->rows().general().offer_at(0)->hidden);
  EXPECT_EQ(shop->outstanding_previews(), 1);
  // The second preview gets no answer. It lapses when a frame is stepped with the clock exactly at
  // the timeout.
  clock.advance(ShopController::ONLINE_PREVIEW_TIMEOUT_SEC);
  frames.step();
  EXPECT_EQ(shop->outstanding_previews(), 0);
  EXPECT_FALSE(shop->on_online_buy_answer(true));  // too late: no preview left
  EXPECT_EQ(player->gold, 10);                     // the server's state brings the numbers
}

// The first tap of each pair selects a card and the second decides what happens to it. The squad
// starts with 2 copies, so the tapped purchase brings it to 3.
TEST_F(ShopBuyTest, TapsBuyIntoSquadsAndSlotsMoveSplitAndSell) {
  put(2, "card_n1", "squad", 2);
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  offer(ShopRowKind::GENERAL, 1, "card_n2");

  shop->handle_card_tap({ShopController::Zone::GENERAL, 0});
  EXPECT_TRUE(shop->has_tap_selection());
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});  // onto its own kind
  EXPECT_FALSE(shop->has_tap_selection());
  fly();
  EXPECT_EQ(board[2].stack_count, 3);

  shop->handle_card_tap({ShopController::Zone::GENERAL, 1});
  EXPECT_TRUE(shop->handle_zone_tap(ShopController::Zone::PLAYER_BOARD, 5));
  fly();
  EXPECT_EQ(board_id(5), "card_n2");

  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});
  // The split has to clear the selection as well. Otherwise the next tap, on slot 5, would
  // complete a move from 2 to 5 instead of starting the expected one from 5 to 2.
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});  // the selection itself: split
  EXPECT_EQ(splits, std::vector<int>{2});
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 5});
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 2});
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{5, 2}}));

  offer(ShopRowKind::RACIAL, 0, "card_h1");
  shop->handle_card_tap({ShopController::Zone::RACIAL, 0});
  shop->handle_card_tap({ShopController::Zone::RACIAL, 0});  // again: cleared
  EXPECT_FALSE(shop->has_tap_selection());

  const int gold = player->gold;
  // card_n2 is still in slot 5 after the recorded move, and this sale relies on it. Selling needs
  // no slot on the shop row, hence the -1, and one copy brings 1 gold.
  shop->handle_card_tap({ShopController::Zone::PLAYER_BOARD, 5});
  EXPECT_TRUE(shop->handle_zone_tap(ShopController::Zone::GENERAL, -1));  // sold onto a shop row
  EXPECT_EQ(board_id(5), "");
  EXPECT_EQ(player->gold, gold + 1);
}

// The offer is taken from the row while it is selected. The selection then counts as gone even
// before the zone tap, which must report that it did nothing and must not buy.
TEST_F(ShopBuyTest, AStaleSelectionIsDroppedByTheNextZoneTap) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  shop->handle_card_tap({ShopController::Zone::GENERAL, 0});
  shop->rows().general().take(0);
  EXPECT_FALSE(shop->has_tap_selection());
  EXPECT_FALSE(shop->handle_zone_tap(ShopController::Zone::PLAYER_BOARD, 1));
  EXPECT_TRUE(bought.empty());
}

// With the fixture's own links the tap buys straight away. Once tap actions are preferred, the
// same call only selects, so the number of purchases stays at 1.
TEST_F(ShopBuyTest, WithoutTapActionsATapOnAShopCardBuysAtOnce) {
  offer(ShopRowKind::GENERAL, 0, "card_n1");
  shop->tap_card({ShopController::Zone::GENERAL, 0});
  EXPECT_EQ(bought, std::vector<std::string>{"card_n1"});

  // set_shop_links is given a full set, so the change starts from make_links() to keep the
  // fixture's other links in place.
  ShopLinks l = make_links();
  l.prefer_tap_actions = [] { return true; };
  shop->set_shop_links(l);
  offer(ShopRowKind::GENERAL, 1, "card_n2");
  shop->tap_card({ShopController::Zone::GENERAL, 1});
  EXPECT_TRUE(shop->has_tap_selection());
  EXPECT_EQ(bought.size(), 1u);
}
