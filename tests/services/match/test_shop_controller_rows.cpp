// The tavern rows through the shop service over the seat of a match model:
// the seat's rows at each buy phase, freeze, rerolls, tier upgrades, the end
// of a match; and what the shop sends online.
#include "shown_seat.h"
#include "test_shop_controller_fixture.h"
#include "model/data/compiled_skill.h"

using shop_test::ShopFixture;
using shop_test::ShopSeatFixture;

namespace {

// Adds nothing to its base; the name groups the cases that need no match model behind the shop,
// either because no seat is shown or because the test shows a seat view it filled by hand.
class ShopRowsTest : public ShopFixture {};

// Rerolls and the freeze on the local seat of a match model.
class ShopSeatRowsTest : public ShopSeatFixture {
 protected:
  // The seat's general offers, gaps left out.
  std::vector<std::string> general() const {
    // A bought slot stays in the seat's row as an empty string, so the size of this list counts
    // offers, not slots. Once there is a gap, an index here no longer matches the slot number.
    std::vector<std::string> ids;
    for (const std::string& id : seat().rows.general)
      if (!id.empty()) ids.push_back(id);
    return ids;
  }
  // Both seats end their turns, the round is settled as nothing happened and the next buy phase opens.
  void next_round() {
    // Both turns must end before settle(), and settle() must pass before open_round(). A failed
    // ASSERT leaves only this helper: the calling test goes on in whatever phase was reached,
    // though it is already marked as failed.
    phase = phase_value(MatchPhase::COMBAT);
    bus->change_phase(MatchPhase::COMBAT);
    ASSERT_TRUE(model->apply(Command::end_turn(0)).ok());
    ASSERT_TRUE(model->apply(Command::end_turn(1)).ok());
    ASSERT_TRUE(model->settle(RoundSettlement{}).ok());
    ASSERT_TRUE(model->open_round().ok());
    phase = phase_value(MatchPhase::BUY);
    bus->change_phase(MatchPhase::BUY);
    // The model has its new rows by now, but the shop shows them only after the seat is shown
    // again, so checks through row_ids() depend on this call.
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
  EXPECT_TRUE(player->is_shop_frozen());

  next_round();
  EXPECT_EQ(general(), first);
  EXPECT_EQ(row_ids(ShopRowKind::GENERAL), first);
  EXPECT_FALSE(seat().economy.frozen);
  EXPECT_FALSE(player->is_shop_frozen());

  // The freeze was used up by the round before, so this time the row of three card_n3 is replaced
  // and only the two tier-1 ids may appear.
  next_round();
  ASSERT_EQ(general().size(), 3u);
  for (const std::string& id : general()) EXPECT_TRUE(id == "card_n1" || id == "card_n2") << id;
}

TEST_F(ShopSeatRowsTest, RerollCostsFreeChargesFirstThenGoldAndReleasesTheFreeze) {
  // The skill grants one free reroll. With G gold the two requests below leave G and then G - 1,
  // the stats count both rerolls, and gold_spent counts only the paid one.
  arrange().hero.skills.push_back(
      CompiledSkill::compile(match_test::modifier("free_roll", "FREE_REROLL", 1)));
  // arrange() changes the seat directly, so local->show() has to follow before the shop and the
  // player see the freeze and the new skill.
  arrange().economy.frozen = true;
  local->show();
  const int gold = seat().economy.gold;

  EXPECT_TRUE(shop->request_reroll());
  EXPECT_EQ(seat().economy.gold, gold);
  EXPECT_EQ(seat().economy.free_rerolls_used, 1);
  EXPECT_EQ(player->free_rerolls_used(), 1);
  EXPECT_FALSE(seat().economy.frozen);
  EXPECT_FALSE(player->is_shop_frozen());
  EXPECT_TRUE(shop->request_reroll());
  EXPECT_EQ(seat().economy.gold, gold - 1);
  EXPECT_EQ(player->gold(), gold - 1);
  EXPECT_EQ(seat().stats.rerolls, 2);
  EXPECT_EQ(seat().stats.gold_spent, 1);
}

TEST_F(ShopSeatRowsTest, ARerollWithoutGoldIsRefusedAndRollsNothing) {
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
  phase = phase_value(MatchPhase::COMBAT);
  bus->change_phase(MatchPhase::COMBAT);
  // The turns are really ended in the model too, so both the announced phase and the seat's own
  // state are past buying when the reroll and the freeze are tried.
  ASSERT_TRUE(model->apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(model->apply(Command::end_turn(1)).ok());
  EXPECT_FALSE(shop->request_reroll());
  shop->toggle_freeze();
  EXPECT_EQ(seat().economy.gold, 10);
  EXPECT_FALSE(seat().economy.frozen);
  EXPECT_EQ(general(), ids);
  EXPECT_EQ(seat().stats.rerolls, 0);
}

TEST_F(ShopRowsTest, TheShopDrawsNoRowOfItsOwnInAnyPhase) {
  bus->change_phase(MatchPhase::COMBAT);
  frames.step();
  enter_buy_phase();  // no seat: nothing to show
  EXPECT_TRUE(shop->rows().general().is_empty());
  online = true;
  enter_buy_phase();
  EXPECT_TRUE(shop->rows().general().is_empty());
  EXPECT_TRUE(shop->rows().racial().is_empty());
}

TEST_F(ShopRowsTest, OnlineRerollAndFreezeOnlySendTheirIntents) {
  online = true;
  // With no gold the local seat refuses a reroll, yet online the request is accepted and sent: the
  // gold is not checked on this side. Likewise the freeze intent goes out without turning the
  // player's own frozen flag.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 0; });
  EXPECT_TRUE(shop->request_reroll());
  shop->toggle_freeze();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "reroll");
  EXPECT_EQ(sent[1].first, "freeze");
  EXPECT_FALSE(player->is_shop_frozen());
  EXPECT_EQ(rerolls, 1);
}

TEST_F(ShopRowsTest, BloodPriceArmsOnlyWithUsesLeft) {
  // Without the skill the toggle leaves the price disarmed. Once the seat has it, the first toggle
  // arms and the second disarms, with no purchase in between.
  shop->toggle_blood_price();
  EXPECT_FALSE(shop->blood_price_armed());
  show_seat(*player, [](OwnSeatView& s) {
    s.hero.skills.push_back(CompiledSkill::compile(
        Dict{{"id", "blood"}, {"type", "passive"}, {"effect", "BLOOD_PRICE"}, {"value", 3}, {"value2", 1}}));
  });
  shop->toggle_blood_price();
  EXPECT_TRUE(shop->blood_price_armed());
  shop->toggle_blood_price();
  EXPECT_FALSE(shop->blood_price_armed());
}

TEST_F(ShopSeatRowsTest, TheFirstBuyPhaseDrawsBothRowsOfTheSeatAndTheShopShowsThem) {
  EXPECT_EQ(seat().rows.racial_count(), 1);
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_h1"}));  // tier 1 only
  ASSERT_EQ(general().size(), 3u);
  for (const std::string& id : general()) EXPECT_TRUE(id == "card_n1" || id == "card_n2") << id;  // tier cap 1
  EXPECT_EQ(row_ids(ShopRowKind::GENERAL), general());
  // Copies on offer are missing from the pool: three for this seat's general row and as many as
  // seat 1 drew. The racial offer is not in the sum, so showing it takes no copy from this pool.
  int left = 0;
  for (const auto& [id, copies] : model->state().pool) left += copies;
  int capacity = 0;
  for (const auto& [id, copies] : model->state().pool_capacity) capacity += copies;
  EXPECT_EQ(left, capacity - 3 - model->seat(1).rows.general_count());  // each seat's row from the one pool
}

TEST_F(ShopSeatRowsTest, AnUpgradeAddsOneOfferInTheLastSlotOfTheNewCountAndRefillsTheRacialRow) {
  int announced = -1;
  QObject::connect(bus.get(), &EventBus::tavern_upgraded, [&](int tier) { announced = tier; });
  // Two offers bought: slots 0 and 1 stay taken, slot 2 is free.
  arrange().rows.general.at(2) = "";
  arrange().economy.gold = 10;
  local->show();
  const std::vector<std::string> kept = general();
  ASSERT_EQ(local->intent("upgrade", Dict::object()), "");

  EXPECT_EQ(seat().economy.tavern_tier, 2);
  EXPECT_EQ(announced, 2);
  // Tier 1 has slots 0 to 2 and the upgrade adds slot 3. Only the new slot is filled; the gap at 2
  // stays a gap, and the offers before it keep their places.
  EXPECT_EQ(seat().rows.general.at(2), "");
  EXPECT_EQ(shop->rows().general().offer_at(2), nullptr);
  EXPECT_NE(seat().rows.general.at(3), "");
  ASSERT_NE(shop->rows().general().offer_at(3), nullptr);
  EXPECT_EQ(shop->rows().general().offer_at(0)->card->id, kept[0]);
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_h1", "card_h2"}));
}

TEST_F(ShopSeatRowsTest, TheEndOfAMatchForgetsTheRowsSoTheNextMatchShowsItsOwn) {
  ASSERT_FALSE(shop->rows().racial().is_empty());
  Q_EMIT bus->match_ended();
  EXPECT_TRUE(shop->rows().racial().is_empty());
  EXPECT_TRUE(shop->rows().general().is_empty());
  EXPECT_EQ(shop->rows().racial_tier(), -1);
  // Only the shop's copy was emptied. The model still holds its rows, so showing the seat again
  // brings the same ones back.
  local->show();
  EXPECT_EQ(row_ids(ShopRowKind::RACIAL), (std::vector<std::string>{"card_h1"}));
  EXPECT_EQ(row_ids(ShopRowKind::GENERAL), general());
}
