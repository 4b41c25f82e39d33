// The buy phase on the driver: the seats' board-step events on the screen,
// a sale through the seat, and the prompts of a landed card's on-play effect.
#include "shown_seat.h"
#include <gtest/gtest.h>

#include "core/log.h"
#include "model/match/match_model.h"
#include "model/match/tavern/buy_board_ops.h"
#include "model_seat_access.h"
#include "services/match/ability_engine.h"
#include "services/match/combat_bot_screen.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "test_combat_controller_fixture.h"

using namespace driver_test;

namespace {

// Adds an ability engine on top of the driver fixture, with the phase set to buy before each test.
// The tests read what the engine asked for from play_prompts and drafts_opened, which the
// recording screen fills.
class BuyPhaseOpsTest : public DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    // Built after the base set-up, because it takes the driver that the base fixture made.
    abilities = std::make_unique<AbilityEngine>(driver.get());
    abilities->set_links(links);
    abilities->set_screen(&prompts);
    // The prompts depend on the phase: the same calls that open a prompt here open none once a
    // test sets COMBAT.
    phase = phase_value(MatchPhase::BUY);
  }
  void TearDown() override {
    // The engine was built on a raw pointer to the driver, so it goes before the base fixture
    // tears its services down.
    abilities.reset();
    DriverFixture::TearDown();
  }

  std::unique_ptr<AbilityEngine> abilities;
  // One entry for each prompt: the key of the card that landed, then the keys of the allies
  // offered, in the order offered.
  std::vector<std::pair<std::string, std::vector<std::string>>> play_prompts;
  // One entry for each draft: the number of drafts, then the key of the card that opened it.
  std::vector<std::pair<int, std::string>> drafts_opened;
  // A screen that records the prompts the abilities open; no card widgets.
  struct Prompts : AbilityScreen {
    explicit Prompts(BuyPhaseOpsTest& t) : t(t) {}
    bool has_board() override { return true; }
    void start_play_targeting(const std::string& source, const std::vector<std::string>& targets) override {
      t.play_prompts.push_back({source, targets});
    }
    void start_mutation_draft(int drafts, const std::string& key) override { t.drafts_opened.push_back({drafts, key}); }
    BuyPhaseOpsTest& t;
  } prompts{*this};
};

// The model's seat owns the gold and the board, while the player state and the driver's zone only
// show them. The test compares all of them after a sale, then repeats the sale on the emptied
// slot.
TEST_F(BuyPhaseOpsTest, AShopSaleOfTheSeatPaysOnceAndTheDriversZoneDropsTheCard) {
  const MatchCatalogs catalogs{&cards, &heroes, nullptr, catalog, nullptr};
  std::unique_ptr<MatchModel> owned = match_test::knight_duel_model(5, player->rules(), catalogs);
  MatchModel& model = *owned;
  ShopController shop(bus.get(), player.get(), &frames);
  shop.set_links(links);
  shop.set_card_database(&cards);
  // The shop's board is the driver's.
  struct DriverBoard : ShopBoard {
    // Both questions go to the driver, so the shop sees the same zone the assertions look into.
    explicit DriverBoard(CombatController& driver) : driver(driver) {}
    BoardView player_board() override { return driver.player_board(); }
    std::vector<int> consumable_target_slots(const CardPtr& card) override {
      return driver.consumable_target_slots(card);
    }
    CombatController& driver;
  } board_ops(*driver);
  shop.set_board_ops(&board_ops);
  LocalSeatServices services;
  services.bus = bus.get();
  services.player = player.get();
  services.shop = &shop;
  services.driver = driver.get();
  services.frames = &frames;
  // Declared after the model and the shop it works with, so it is destroyed before them at the end
  // of the test.
  LocalSeat seat(SeatPort(model, LocalSeat::SEAT), services);
  FakeSeatIntents intents;
  intents.seat = &seat;
  links->local_seat = &intents;

  SeatState& arranged = MatchModelTestAccess::seat(model, LocalSeat::SEAT);
  // Starting from zero makes any gold seen later the pay for the sale.
  arranged.economy.gold = 0;
  CombatUnit grunt = CombatUnit::from_card_data(cards.get_card("grunt"), "neutral");
  grunt.instance_key = "p2";
  // The key finds the card in the driver's zone, while the slot is what the sale names; both must
  // be set for the two lookups to meet on one unit.
  grunt.slot = 2;
  arranged.board.push_back(grunt);
  // The seat was arranged directly and not by a command, so its state has to be shown before the
  // zone has a card to sell. The check below proves the card was there, or its absence after the
  // sale would mean nothing.
  seat.show();
  ASSERT_NE(board.find(Zone::PLAYER, "p2"), nullptr);

  shop.sell_card(2);
  EXPECT_EQ(board.find(Zone::PLAYER, "p2"), nullptr);
  EXPECT_TRUE(model.seat(LocalSeat::SEAT).board.empty());
  EXPECT_GT(player->gold(), 0);
  EXPECT_EQ(player->gold(), model.seat(LocalSeat::SEAT).economy.gold);
  const int paid = player->gold();
  shop.sell_card(2);  // nothing left there
  EXPECT_EQ(model.seat(LocalSeat::SEAT).economy.gold, paid);
  // The links belong to the fixture and outlive this body, while the intents are a local; the
  // pointer is cleared before they go.
  links->local_seat = nullptr;
}

// The round's start is the seats' (the model's, or the server's online):
// the screen's board runs none of it when the buy phase opens.
TEST_F(BuyPhaseOpsTest, TheBuyPhaseOpeningRunsNoRoundStartOnTheScreensBoard) {
  put(Zone::PLAYER, 0, "farmer", "p0");
  put(Zone::ENEMY, 0, "farmer", "e0");
  // Both purses start empty, so gold paid to either side by an opening phase would show as a
  // non-zero amount.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 0; });
  bot.shown.economy.gold = 0;
  bus->change_phase(MatchPhase::BUY);
  EXPECT_EQ(player->gold(), 0);
  EXPECT_EQ(bot.gold(), 0);
  online = true;
  bus->change_phase(MatchPhase::BUY);
  EXPECT_EQ(player->gold(), 0);
  EXPECT_EQ(bot.gold(), 0);
}

// The prompts a landed card's on-play effect asks for: the allies it may
// take in slot order (the source left out), none when no ally fits, a
// mutation draft for a card that drafts, nothing outside the buy phase.
TEST_F(BuyPhaseOpsTest, APlayTargetPromptListsTheFittingAlliesAndADraftOpensForItsCard) {
  put(Zone::PLAYER, 0, "medic", "m0");
  // The medic is the only unit on the board and is left out as the source, so the list is empty
  // and no prompt opens.
  EXPECT_FALSE(abilities->_maybe_start_play_target("m0"));
  EXPECT_TRUE(play_prompts.empty());
  // Slot 5 is filled before slot 2, so the expected order g2, g5 can only come from sorting by
  // slot, not from the order of placing.
  put(Zone::PLAYER, 5, "grunt", "g5");
  put(Zone::PLAYER, 2, "grunt", "g2");
  EXPECT_TRUE(abilities->_maybe_start_play_target("m0"));
  ASSERT_EQ(play_prompts.size(), 1u);
  EXPECT_EQ(play_prompts[0].first, "m0");
  EXPECT_EQ(play_prompts[0].second, (std::vector<std::string>{"g2", "g5"}));
  EXPECT_TRUE(drafts_opened.empty());
  put(Zone::PLAYER, 6, "shifter", "s6");
  // Other units are on the board by now, so the refusal comes from the card itself and not from a
  // lack of allies.
  EXPECT_FALSE(abilities->_maybe_start_play_target("s6")) << "a drafting card asks for no ally";
  abilities->_maybe_start_mutation_draft("s6");
  ASSERT_EQ(drafts_opened.size(), 1u);
  EXPECT_EQ(drafts_opened[0], std::make_pair(2, std::string("s6")));
  abilities->_maybe_start_mutation_draft("g2");
  EXPECT_EQ(drafts_opened.size(), 1u) << "a card that drafts nothing opens no draft";
  phase = phase_value(MatchPhase::COMBAT);
  EXPECT_FALSE(abilities->_maybe_start_play_target("m0"));
  abilities->_maybe_start_mutation_draft("s6");
  EXPECT_EQ(play_prompts.size(), 1u);
  EXPECT_EQ(drafts_opened.size(), 1u);
}

TEST_F(BuyPhaseOpsTest, OnlineBuyEventsAreShownOnTheCardsOfTheirSlots) {
  put(Zone::PLAYER, 0, "grunt", "p0");
  put(Zone::PLAYER, 3, "grunt", "p3");
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 0; });
  // The uids 11 and 12 are new to the driver's cards; the slot in the unit record ties them to p0
  // and p3.
  const Dict u0 = {{"uid", 11}, {"slot", 0}};
  const Dict u3 = {{"uid", 12}, {"slot", 3}};
  driver->present_buy_events({Dict{{"type", "unit_updated"}, {"uid", 11}, {"unit", u0}},
                              Dict{{"type", "ability_fx"}, {"uid", 12}, {"unit", u3}},
                              Dict{{"type", "gold_granted"}, {"side", 0}, {"amount", 3}}});
  // Three events went in and two reached the board: the gold event is not passed on to it.
  ASSERT_EQ(board.shown.size(), 2u);
  EXPECT_EQ(dict_str(board.shown[0], "type"), "unit_updated");
  EXPECT_EQ(dict_str(board.shown[1], "type"), "ability_fx");
  EXPECT_EQ(player->gold(), 0);  // the server's buy state brings the numbers
}

// The bot's seat's board steps (its board is side 0 of them) show on the
// enemy zone's cards, matched by slot, and on the enemy's side of the screen.
TEST_F(BuyPhaseOpsTest, ASeatsEventsShowOnTheZoneThatDrawsIt) {
  // Both zones hold a card in slot 0, so the slot alone cannot pick one; the zone given with the
  // events decides.
  put(Zone::PLAYER, 0, "grunt", "p0");
  put(Zone::ENEMY, 0, "grunt", "e0");
  const int enemy = CombatState::opponent(driver->local_side);
  const Dict unit = {{"uid", 1}, {"slot", 0}, {"side", 0}};
  driver->present_buy_events({Dict{{"type", "heal"}, {"uid", 1}, {"side", 0}, {"amount", 1}, {"unit", unit}},
                              Dict{{"type", "hero_healed"}, {"side", 0}, {"amount", 2}},
                              Dict{{"type", "gold_granted"}, {"side", 0}, {"amount", 3}}},
                             Zone::ENEMY);
  ASSERT_EQ(board.shown.size(), 2u);
  // The fallback of -1 makes an event without a side fail the check instead of passing as side 0.
  EXPECT_EQ(dict_int(board.shown[0], "side", -1), enemy);
  EXPECT_EQ(dict_int(dict::get(board.shown[0], "unit"), "side", -1), enemy);
  EXPECT_EQ(dict_int(board.shown[1], "side", -1), enemy);
  EXPECT_EQ(driver->card_key_for(1), "e0");
  // The player's own seat keeps its sides.
  board.shown.clear();
  // The same uid 1 comes again without a zone, and its card changes from e0 to p0.
  driver->present_buy_events({Dict{{"type", "heal"}, {"uid", 1}, {"side", 0}, {"amount", 1}, {"unit", unit}}});
  ASSERT_EQ(board.shown.size(), 1u);
  EXPECT_EQ(dict_int(board.shown[0], "side", -1), driver->local_side);
  EXPECT_EQ(driver->card_key_for(1), "p0");
}

// The board's 0.7 seconds count only with a display and without simplified effects: the three
// steps give 0, 0.7 and 0.
TEST_F(BuyPhaseOpsTest, PhaseEffectHoldNeedsADisplayAndFullEffects) {
  board.fx = 0.7;
  EXPECT_DOUBLE_EQ(driver->phase_fx_hold_sec(), 0.0);
  display = true;
  EXPECT_DOUBLE_EQ(driver->phase_fx_hold_sec(), 0.7);
  simplified = true;
  EXPECT_DOUBLE_EQ(driver->phase_fx_hold_sec(), 0.0);
}

TEST_F(BuyPhaseOpsTest, BotScreenPlaysOnTheEnemyBoardThroughTheDriver) {
  CombatBotScreen screen(driver.get());
  bot.shown.economy.gold = 2;
  put(Zone::ENEMY, 0, "grunt", "e0");
  put(Zone::ENEMY, 1, "miner", "e1");
  const std::string key = "e1";
  // Cards are named by key with their new slot: e1 goes from 1 to 5 and e0 from 0 to 2, so e0
  // still comes first in the list read below.
  screen.move_cards({{key, 5}, {"e0", 2}});
  EXPECT_EQ(board.find(Zone::ENEMY, key)->slot, 5);
  EXPECT_EQ(board.find(Zone::ENEMY, "e0")->slot, 2);
  ASSERT_EQ(screen.enemy_zone(), &screen);
  std::vector<BotZone::Card> placed = screen.placed_cards();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].instance_id, "e0");
  screen.clear_cards();
  EXPECT_TRUE(screen.placed_cards().empty());
  // The list was read before the clearing, so its records can still be placed again. Health 9
  // marks this one, to show that placing keeps the record's own value.
  BotZone::Card big = placed[1];
  big.health = 9;
  EXPECT_TRUE(screen.place_card_quietly(big, 3));
  EXPECT_FALSE(screen.place_card_quietly(placed[0], 3));  // taken
  CombatState s = screen.snapshot_board();
  // The enemy zone is side 1 of the snapshot; the unit must exist before its health is read.
  ASSERT_NE(s.unit_at(1, 3), nullptr);
  EXPECT_EQ(s.unit_at(1, 3)->health, 9);
  EXPECT_EQ(bot.gold(), 2);  // quiet placing runs no rule
}

}  // namespace
