// The tavern rows through the shop service: the roll at each buy phase,
// freeze, rerolls, tier upgrades, the end of a match, and missing pieces.
#include "test_shop_controller_fixture.h"

using shop_test::ShopFixture;
using shop_test::ShopSeatFixture;

namespace {

// Checks the racial and general tavern rows by driving the shop service through two fixtures.
// Tests on the plain fixture change phase over the bus and step the frame queue, since a buy phase
// only schedules its roll, then read the rows the service holds. Tests on the seat fixture act on
// a match model, so they compare the seat's economy, rows and stats with the player copy on the
// local side. In both, the phase variable is set before a buy phase is announced, so a listener
// that reads it sees the new value.
class ShopRowsTest : public ShopFixture {};

// Rerolls and the freeze on the local seat of a match model.
class ShopSeatRowsTest : public ShopSeatFixture {
 protected:
  // The seat's general offers, gaps left out.
  std::vector<std::string> general() const {
    // An empty id marks a gap, so the result keeps slot order but its size counts offers, not
    // slots.
    std::vector<std::string> ids;
    for (const std::string& id : seat().rows.general)
      if (!id.empty()) ids.push_back(id);
    return ids;
  }
  // Both seats end their turns, the round is settled as nothing happened and the next buy phase opens.
  void next_round() {
    // The order matters: both turns must end before the round can be settled, and the round must
    // be settled before the next opens. Only then is the buy phase announced and the seat shown
    // again. A failed ASSERT leaves just this helper, and the calling test carries on.
    phase = phase_value(GamePhase::COMBAT_PHASE);
    bus->change_phase(GamePhase::COMBAT_PHASE);
    ASSERT_TRUE(model->apply(Command::end_turn(0)).ok());
    ASSERT_TRUE(model->apply(Command::end_turn(1)).ok());
    ASSERT_TRUE(model->settle(RoundSettlement{}).ok());
    ASSERT_TRUE(model->open_round().ok());
    phase = phase_value(GamePhase::BUY_PHASE);
    bus->change_phase(GamePhase::BUY_PHASE);
    local->show();
  }
};

}  // namespace

TEST_F(ShopSeatRowsTest, AFrozenRowSurvivesOneBuyPhaseThenRollsAnew) {
  // A row the tier-1 tavern could never draw, so a new roll shows.
  for (int i = 0; i < 3; ++i) offer(ShopRowKind::GENERAL, i, "card_n3");
  const std::vector<std::string> first = general();
  ASSERT_EQ(first.size(), 3u);
  shop->toggle_freeze();
  EXPECT_TRUE(seat().economy.frozen);
  EXPECT_TRUE(player->is_shop_frozen);

  // The freeze is spent by the buy phase it protects: this round keeps the three card_n3 offers
  // and clears the flag, so the next round draws from the tier-1 cards.
  next_round();
  EXPECT_EQ(general(), first);
  EXPECT_EQ(row_ids(ShopRowKind::GENERAL), first);
  EXPECT_FALSE(seat().economy.frozen);
  EXPECT_FALSE(player->is_shop_frozen);

  next_round();
  ASSERT_EQ(general().size(), 3u);
  for (const std::string& id : general()) EXPECT_TRUE(id == "card_n1" || id == "card_n2") << id;
}

TEST_F(ShopSeatRowsTest, RerollCostsFreeChargesFirstThenGoldAndReleasesTheFreeze) {
  // The modifier gives one free reroll. With gold g, the first request leaves g and uses up the
  // charge, and the second leaves g - 1. Both count as rerolls, but only the second adds to
  // gold_spent.
  arrange().hero.skills.push_back(match_test::modifier("free_roll", "FREE_REROLL", 1));
  arrange().economy.frozen = true;
  local->show();
  const int gold = seat().economy.gold;

  EXPECT_TRUE(shop->request_reroll());
  EXPECT_EQ(seat().economy.gold, gold);
  EXPECT_EQ(seat().economy.free_rerolls_used, 1);
  EXPECT_EQ(player->free_rerolls_used, 1);
  // Even a reroll that cost nothing lifts the freeze, on the seat and on the player alike.
  EXPECT_FALSE(seat().economy.frozen);
  EXPECT_FALSE(player->is_shop_frozen);
  EXPECT_TRUE(shop->request_reroll());
  EXPECT_EQ(seat().economy.gold, gold - 1);
  EXPECT_EQ(player->gold, gold - 1);
  EXPECT_EQ(seat().stats.rerolls, 2);
  EXPECT_EQ(seat().stats.gold_spent, 1);
}

TEST_F(ShopSeatRowsTest, ARerollWithoutGoldIsRefusedAndRollsNothing) {
  // The seat is edited directly, so it has to be shown again before the request. The refusal gives
  // exactly one warning and leaves the reroll count at 0.
  arrange().economy.gold = 0;
  local->show();
  const std::vector<std::string> ids = general();
  EXPECT_FALSE(shop->request_reroll());
  EXPECT_EQ(warnings, (std::vector<std::string>{"ui.shop.no_gold_reroll"}));
  EXPECT_EQ(general(), ids);
  EXPECT_EQ(seat().stats.rerolls, 0);
}

TEST_F(ShopSeatRowsTest, OutsideTheBuyPhaseRerollAndFreezeDoNothing) {
  const std::vector<std::string> ids = general();
  phase = phase_value(GamePhase::COMBAT_PHASE);
  bus->change_phase(GamePhase::COMBAT_PHASE);
  // Ending both turns takes the model itself out of the buying stage, not only the phase that the
  // bus announces.
  ASSERT_TRUE(model->apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(model->apply(Command::end_turn(1)).ok());
  EXPECT_FALSE(shop->request_reroll());
  shop->toggle_freeze();
  EXPECT_EQ(seat().economy.gold, 10);
  EXPECT_FALSE(seat().economy.frozen);
  EXPECT_EQ(general(), ids);
  EXPECT_EQ(seat().stats.rerolls, 0);
}

TEST_F(ShopRowsTest, TheBuyPhaseRollRunsAtTheEndOfTheFrameAndFillsBothRows) {
  const int before = pool_total();
  phase = phase_value(GamePhase::BUY_PHASE);
  bus->change_phase(GamePhase::BUY_PHASE);
  EXPECT_TRUE(shop->rows().general().is_empty());  // deferred: every other listener first
  frames.step();
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_h1"}));  // tier 1 only
  const std::vector<std::string> general = row_ids(ShopRowKind::GENERAL);
  ASSERT_EQ(general.size(), 3u);
  for (const std::string& id : general) EXPECT_TRUE(id == "card_n1" || id == "card_n2") << id;  // tier cap 1
  // Only the three general offers come out of the shared pool; the racial offer does not lower the
  // total.
  EXPECT_EQ(pool_total(), before - 3);
}

TEST_F(ShopRowsTest, NoRollOnlineOrOutsideTheBuyPhase) {
  // Two cases share the final check: an offline combat phase, then an online buy phase. Each gets
  // its own frame step, so a deferred roll from either would show up in the rows.
  bus->change_phase(GamePhase::COMBAT_PHASE);
  frames.step();
  online = true;
  phase = phase_value(GamePhase::BUY_PHASE);
  bus->change_phase(GamePhase::BUY_PHASE);
  frames.step();
  EXPECT_TRUE(shop->rows().general().is_empty());
  EXPECT_TRUE(shop->rows().racial().is_empty());
}

TEST_F(ShopRowsTest, OnlineRerollAndFreezeOnlySendTheirIntents) {
  online = true;
  // With no gold the request still returns true, because online the intent is sent without a local
  // gold check. The local freeze flag stays unset as well.
  player->gold = 0;
  EXPECT_TRUE(shop->request_reroll());
  shop->toggle_freeze();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "reroll");
  EXPECT_EQ(sent[1].first, "freeze");
  EXPECT_FALSE(player->is_shop_frozen);
  EXPECT_EQ(rerolls, 1);
}

TEST_F(ShopRowsTest, AnUpgradeAddsOneOfferInTheLastSlotOfTheNewCountAndRefillsTheRacialRow) {
  int announced = -1;
  QObject::connect(bus.get(), &EventBus::tavern_upgraded, [&](int tier) { announced = tier; });
  enter_buy_phase();
  // Two offers bought: slots 0 and 1 stay taken, slot 2 is free.
  shop->rows().general().take(2);
  const std::vector<std::string> kept = row_ids(ShopRowKind::GENERAL);
  player->tavern_tier = 2;
  shop->on_tavern_upgraded();

  EXPECT_EQ(announced, 2);
  EXPECT_EQ(shop->rows().general().offer_at(2), nullptr);
  ASSERT_NE(shop->rows().general().offer_at(3), nullptr);
  EXPECT_EQ(shop->rows().general().offer_at(0)->card->id, kept[0]);
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_h1", "card_h2"}));
}

TEST_F(ShopRowsTest, TheEndOfAMatchForgetsTheRowsSoTheNextMatchFillsThemAnew) {
  enter_buy_phase();
  // Besides emptying both rows, the end of the match puts the racial tier back to -1. The second
  // buy phase is at the same tier 1 and must still fill the racial row.
  Q_EMIT bus->match_ended();
  EXPECT_TRUE(shop->rows().racial().is_empty());
  EXPECT_TRUE(shop->rows().general().is_empty());
  EXPECT_EQ(shop->rows().racial_tier(), -1);
  enter_buy_phase();
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_h1"}));
}

TEST_F(ShopRowsTest, AStoryTavernShowsItsCardsAndNoGeneralRow) {
  // The cost is changed on a copy, so the catalogue's card keeps its own. Finding cost 1 in the
  // row then proves that the linked card itself is on offer.
  auto story = std::make_shared<CardData>(*cards.get_card("card_u1"));
  story->cost = 1;
  ShopLinks l = make_links();
  l.is_story_tavern = [] { return true; };
  l.story_tavern_cards = [story] { return std::vector<CardPtr>{story}; };
  shop->set_shop_links(l);
  const int before = pool_total();
  enter_buy_phase();
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_u1"}));
  EXPECT_EQ(shop->rows().racial().offer_at(0)->card->cost, 1);
  EXPECT_TRUE(shop->rows().general().is_empty());
  EXPECT_EQ(pool_total(), before);
}

TEST_F(ShopRowsTest, MissingBoardOrCatalogueChangesNothingAndSaysWhy) {
  LogCapture log;
  // The board is taken away first and given back before the empty catalogue is set, so each roll
  // stops for one reason and logs its own message.
  has_board = false;
  shop->roll_shop();
  EXPECT_TRUE(log.contains(LogLevel::Warning, "ShopController.roll_shop: GameBoard shop zones unavailable."));
  has_board = true;
  CardDatabase empty;
  shop->set_card_database(&empty);
  shop->roll_shop();
  EXPECT_TRUE(log.contains(LogLevel::Error, "CardDatabase is empty! Check cards.json path."));
  EXPECT_TRUE(shop->rows().general().is_empty());
  EXPECT_TRUE(shop->rows().racial().is_empty());
}

TEST_F(ShopRowsTest, BloodPriceArmsOnlyWithUsesLeft) {
  // Without the passive the toggle leaves the price disarmed. Once the passive is there, each
  // toggle flips the state, so a second one takes the arming back.
  shop->toggle_blood_price();
  EXPECT_FALSE(shop->blood_price_armed());
  player->unlocked_passive_skills.push_back(
      Dict{{"id", "blood"}, {"type", "passive"}, {"effect", "BLOOD_PRICE"}, {"value", 3}, {"value2", 1}});
  shop->toggle_blood_price();
  EXPECT_TRUE(shop->blood_price_armed());
  shop->toggle_blood_price();
  EXPECT_FALSE(shop->blood_price_armed());
}
