// The match screen following a local duel: what each phase shows, enables
// and plays, the tavern tools' actions and refusals, the gold label's hold,
// the input blocker, the driver's view of the boards and the game-over
// hand-off (the campaign keeps its result when the board goes meanwhile).
#include "../../services/match/shown_seat.h"
#include "../../support/game_manager_access.h"
#include <QAbstractButton>

#include "core/log.h"
#include "model/combat/combat_rules.h"
#include "phase_flow_test_env.h"
#include "screens/table/hero_hud.h"
#include "screens/table/tavern_tool.h"

namespace {

class PhaseFlowTest : public PhaseFlowEnv {};

TEST_F(PhaseFlowTest, EachPhaseShowsEnablesAndPlaysItsOwnParts) {
  GameBoard* b = open_board();
  services->start_match(duel_config());
  step(2);
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(flow()->buy_phase_index(), 1);
  ASSERT_TRUE(flow()->end_turn_button());
  EXPECT_TRUE(flow()->end_turn_button()->isEnabled());
  EXPECT_TRUE(b->reroll_button()->isEnabled());
  EXPECT_TRUE(b->freeze_button()->isEnabled());
  EXPECT_FALSE(b->enemy_zone->isVisibleTo(b));
  EXPECT_TRUE(b->shop_zone->isVisibleTo(b));
  EXPECT_EQ(music, std::vector<std::string>{"bgm_tavern"});
  EXPECT_EQ(sfx, std::vector<std::string>{"sfx_phase_buy"});
  // The tavern rows are drawn from the shop's model, offer by offer.
  const ShopRow& general = services->shop()->rows().general();
  ASSERT_GT(general.offer_count(), 0);
  for (int s = 0; s < general.max_slots(); ++s) {
    const ShopOffer* offer = general.offer_at(s);
    CardUI* shown = b->shop_zone->get_card_in_slot(b->shop_zone->get_slots()[size_t(s)]);
    ASSERT_EQ(bool(offer && offer->card), bool(shown)) << s;
    if (shown) {
      EXPECT_EQ(shown->card_data->id, offer->card->id);
    }
  }

  QTest::mouseClick(flow()->end_turn_button(), Qt::LeftButton);
  EXPECT_FALSE(flow()->end_turn_button()->isEnabled());
  step(70);  // the bot finishes its buys
  ASSERT_EQ(match()->current_phase(), MatchPhase::COMBAT);
  EXPECT_TRUE(b->enemy_zone->isVisibleTo(b));
  EXPECT_FALSE(b->shop_zone->isVisibleTo(b));
  EXPECT_FALSE(b->reroll_button()->isEnabled());
  EXPECT_FALSE(b->upgrade_button()->isEnabled());
  EXPECT_EQ(music.back(), "bgm_combat");
  EXPECT_EQ(sfx.back(), "sfx_phase_combat");
  // The button follows the combat turns: enabled exactly on the local turn.
  Q_EMIT services->bus()->combat_turn_changed(false, 10);
  EXPECT_FALSE(flow()->end_turn_button()->isEnabled());
  Q_EMIT services->bus()->combat_turn_changed(true, 10);
  EXPECT_TRUE(flow()->end_turn_button()->isEnabled());
  EXPECT_EQ(flow()->buy_phase_index(), 1);
}

TEST_F(PhaseFlowTest, TavernToolsActAndRefuseWithTheirFeedback) {
  GameBoard* b = open_board();
  purse(20);
  services->start_match(duel_config());
  step(2);
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);
  const int tier = player()->tavern_tier();

  // Freezing plays the frost on every visible general offer; thawing plays nothing.
  const int offers = int(b->shop_zone->get_placed_cards().size());
  ASSERT_GT(offers, 0);
  QTest::mouseClick(b->freeze_button(), Qt::LeftButton);
  EXPECT_TRUE(player()->is_shop_frozen());
  EXPECT_TRUE(seat().economy.frozen);
  step();
  ASSERT_EQ(int(vfx.size()), offers);
  for (const auto& [id, target] : vfx) EXPECT_EQ(id, "frost");
  vfx.clear();
  QTest::mouseClick(b->freeze_button(), Qt::LeftButton);
  EXPECT_FALSE(player()->is_shop_frozen());
  EXPECT_FALSE(seat().economy.frozen);
  step();
  EXPECT_TRUE(vfx.empty());

  // A paid reroll takes the gold, draws new offers and swirls over them.
  const int before = player()->gold();
  const int cost = player()->quotes().reroll;
  QTest::mouseClick(b->reroll_button(), Qt::LeftButton);
  step();
  EXPECT_EQ(player()->gold(), before - cost);
  EXPECT_EQ(seat().economy.gold, player()->gold());
  ASSERT_FALSE(vfx.empty());
  for (const auto& [id, target] : vfx) EXPECT_EQ(id, "reroll_swirl");
  for (const auto& [id, target] : vfx) EXPECT_EQ(target->parentWidget()->parentWidget(), b->shop_zone);

  // An affordable upgrade raises the tier, and its price counts as gold spent.
  const int spent = match()->match_stats()->gold_spent;
  const int price = player()->quotes().upgrade;
  ASSERT_GT(price, 0);
  ASSERT_GE(player()->gold(), price);
  QTest::mouseClick(b->upgrade_button(), Qt::LeftButton);
  EXPECT_EQ(player()->tavern_tier(), tier + 1);
  EXPECT_EQ(seat().economy.tavern_tier, tier + 1);
  EXPECT_EQ(match()->match_stats()->gold_spent, spent + price);

  // Upgrade without the gold: warned, nothing changes.
  while (player()->gold() >= player()->quotes().upgrade && services->shop()->request_reroll()) step();
  ASSERT_LT(player()->gold(), player()->quotes().upgrade);
  warnings.clear();
  flow()->_on_upgrade_pressed();
  EXPECT_EQ(player()->tavern_tier(), tier + 1);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_FALSE(warnings.front().isEmpty());

  // Outside the buy phase the tools do nothing.
  GameManagerTestAccess::show_phase(*match(), MatchPhase::COMBAT);
  const int gold = player()->gold();
  flow()->_on_reroll_pressed();
  flow()->_on_upgrade_pressed();
  EXPECT_EQ(player()->gold(), gold);
}

// The tools' prices are the seat's quotes, whatever the player state holds.
TEST_F(PhaseFlowTest, TheTavernToolsShowTheSeatsOwnPrices) {
  GameBoard* b = open_board();
  purse(20);
  services->start_match(duel_config());
  step(2);
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);
  ASSERT_NE(match()->local_seat(), nullptr);
  const SeatQuotes quotes = match()->local_seat()->port().quotes();
  ASSERT_GT(quotes.upgrade, 0);
  show_seat(*player(), [&](OwnSeatView& s) { s.economy.upgrade_cost = quotes.upgrade + 7; });
  show_seat(*player(), [&](OwnSeatView& s) { s.economy.tavern_tier = 99; });
  b->refresh_tool_displays();
  EXPECT_EQ(b->reroll_button()->badge(), QString::number(quotes.reroll));
  EXPECT_EQ(b->upgrade_button()->badge(), QString::number(quotes.upgrade));
  flow()->_refresh_hud_economy();
  EXPECT_TRUE(b->upgrade_button()->isEnabled()) << "the seat is not at its top tier";

  // An upgrade is priced again by the seat.
  QTest::mouseClick(b->upgrade_button(), Qt::LeftButton);
  ASSERT_EQ(seat().economy.tavern_tier, 2);
  const SeatQuotes after = match()->local_seat()->port().quotes();
  EXPECT_EQ(b->upgrade_button()->badge(), after.upgrade < 0 ? QString() : QString::number(after.upgrade));
}

TEST_F(PhaseFlowTest, OverlappingGoldHoldsShowTheAmountWhenTheLastCoinLands) {
  GameBoard* b = open_board();
  auto* gold = new QLabel("0", b);
  gold->setObjectName("GoldLabel");
  show_seat(*player(), [&](OwnSeatView& s) { s.economy.gold = 3; });
  flow()->_refresh_hud_economy();
  EXPECT_EQ(gold->text(), "3");

  flow()->hold_gold_display(0.6);
  step_seconds(0.3);
  flow()->hold_gold_display(0.6);
  show_seat(*player(), [&](OwnSeatView& s) { s.economy.gold = 9; });
  flow()->_refresh_hud_economy();
  EXPECT_EQ(gold->text(), "3");
  step_seconds(0.35);  // the first hold has ended: its refresh leaves the label alone
  EXPECT_EQ(gold->text(), "3");
  EXPECT_GT(flow()->gold_hold_sec(), 0.0);
  step_seconds(0.3);
  EXPECT_EQ(flow()->gold_hold_sec(), 0.0);
  EXPECT_EQ(gold->text(), "9");
}

TEST_F(PhaseFlowTest, TheInputBlockerSwallowsPressesUntilFreed) {
  GameBoard* b = open_board();
  services->start_match(duel_config());
  step(2);
  flow()->set_input_blocked(true);
  flow()->set_input_blocked(true);
  EXPECT_EQ(b->findChildren<QWidget*>(PhaseFlow::BLOCKER_NAME).size(), 1);
  CardUI* offer = first_card(b->racial_zone);
  ASSERT_TRUE(offer);
  const int gold = player()->gold();
  QTest::mouseClick(host.get(), Qt::LeftButton, {}, centre_in(offer, host.get()));
  step(30);
  EXPECT_EQ(player()->gold(), gold);
  EXPECT_TRUE(b->player_zone->get_placed_cards().empty());

  flow()->set_input_blocked(false);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(b->findChildren<QWidget*>(PhaseFlow::BLOCKER_NAME).isEmpty());
  QTest::mouseClick(offer, Qt::LeftButton, {}, QPoint(20, 20), 600);
  step(30);
  EXPECT_LT(player()->gold(), gold);
  EXPECT_EQ(b->player_zone->get_placed_cards().size(), 1u);
}

// The campaign keeps its result even when the board goes during the final wait.
TEST_F(PhaseFlowTest, GameOverRecordsTheCampaignResultBeforeWaitingForThePresentation) {
  GameBoard* b = open_board();
  struct Campaign : CampaignResults, ResultsScreen {
    void record_combat_result(bool won, const std::string& hero) override { recorded.push_back({won, hero}); }
    void show_results(GameBoard*, bool) override { ++results; }
    std::vector<std::pair<bool, std::string>> recorded;
    int results = 0;
  } campaign;
  std::vector<std::pair<bool, std::string>>& recorded = campaign.recorded;
  const int& results = campaign.results;
  PhaseFlow* f = flow();
  f->set_campaign(&campaign);
  f->set_results_screen(&campaign);
  Dict config = duel_config();
  config["is_campaign_combat"] = true;
  config["campaign_hero"] = "campaign_knight";
  services->start_match(config);
  step(2);
  // One unit each, so the fight has strikes to present.
  const std::vector<std::string> ids = ids_of("humans", 1);
  const UnitSnapshot unit = CombatUnit::from_card_data(cards.get_card(ids[0]), "").to_dict();
  ASSERT_TRUE(services->view()->place_card(CombatBoard::Zone::PLAYER, 0, unit, "card_p_1", false));
  ASSERT_TRUE(services->view()->place_card(CombatBoard::Zone::ENEMY, 0, unit, "card_e_1", false));
  match()->force_end_buy_phase();
  for (int i = 0; i < 600 && !driver()->is_presenting(); ++i) {
    if (driver()->is_combat_active() && driver()->is_local_turn()) {
      const CombatState* state = driver()->get_state();
      for (const CombatUnit* u : CombatRules::ready_attackers(*state, driver()->local_side)) {
        const std::vector<TargetRef> targets = CombatRules::attack_targets(*state, u);
        if (!targets.empty() && driver()->submit_action(CombatAction::attack(driver()->local_side, u->uid, targets.front())).empty()) break;
      }
      if (driver()->is_presenting()) break;
    }
    step();
  }
  ASSERT_EQ(match()->current_phase(), MatchPhase::COMBAT);
  ASSERT_TRUE(driver()->is_presenting());

  Q_EMIT player()->game_over(true);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_TRUE(recorded[0].first);
  EXPECT_EQ(recorded[0].second, "campaign_knight");
  EXPECT_TRUE(f->game_over_shown());
  Q_EMIT player()->game_over(false);  // a second game over on the same board is ignored
  EXPECT_EQ(recorded.size(), 1u);

  // The board leaves during the wait: the hand-off ends without effect.
  b->hide();
  step_seconds(6.5);
  EXPECT_EQ(results, 0);
  EXPECT_EQ(recorded.size(), 1u);
}

// Game over aborts a fight mid-strike: the striker is back in its slot at once,
// before another frame runs (the results hold the screen still).
TEST_F(PhaseFlowTest, GameOverPutsAStrikerInTheAirBackInItsSlot) {
  GameBoard* b = open_board();
  services->start_match(duel_config());
  step(2);
  const std::vector<std::string> ids = ids_of("humans", 1);
  const UnitSnapshot unit = CombatUnit::from_card_data(cards.get_card(ids[0]), "").to_dict();
  ASSERT_TRUE(services->view()->place_card(CombatBoard::Zone::PLAYER, 0, unit, "card_p_1", false));
  settle();
  QPointer<CardUI> striker = services->view()->card_by_key("card_p_1");
  ASSERT_TRUE(striker);
  QWidget* slot = striker->parentWidget();
  const QRect at_rest = striker->geometry();
  bool still_waiting = true;
  const QRect aim(b->enemy_hero_ui->mapToGlobal(QPoint(0, 0)), QSize(120, 120));
  striker->animate_melee_attack(aim, [&] { still_waiting = false; });
  step(15);  // 0.25 s: on its way to the target
  ASSERT_TRUE(striker->is_in_melee_flight());
  ASSERT_NE(striker->parentWidget(), slot) << "the striker rides above the boards";

  Q_EMIT player()->game_over(false);
  ASSERT_TRUE(striker);
  EXPECT_FALSE(striker->is_in_melee_flight());
  EXPECT_EQ(striker->parentWidget(), slot);
  EXPECT_EQ(striker->geometry(), at_rest);
  EXPECT_EQ(striker->rotation_degrees(), 0.0);
  EXPECT_FALSE(striker->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(b->findChild<QWidget*>("GameOverLayer"));
  QApplication::sendPostedEvents();
  EXPECT_FALSE(still_waiting) << "the strike's caller stops waiting";
}

TEST_F(PhaseFlowTest, GameOverHandsTheMatchOnOnce) {
  GameBoard* b = open_board();
  services->start_match(duel_config());
  step(2);
  struct Announced : GameOverListener {
    void on_game_over(int winner, int loser) override { calls.push_back({winner, loser}); }
    std::vector<std::pair<int, int>> calls;
  } listener;
  const std::vector<std::pair<int, int>>& announced = listener.calls;
  flow()->set_game_over_listener(&listener);
  int ended = 0;
  QObject::connect(services->bus(), &EventBus::match_ended, [&] { ++ended; });
  Q_EMIT player()->game_over(false);
  EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(sfx.back(), "sfx_defeat");
  EXPECT_TRUE(flow()->input_blocked());
  // Without the results screen the stand-in layer hands the match on.
  auto* layer = b->findChild<QWidget*>("GameOverLayer");
  ASSERT_TRUE(layer);
  auto* go_on = layer->findChild<QAbstractButton*>("GameOverContinue");
  ASSERT_TRUE(go_on);
  go_on->click();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(match()->current_phase(), MatchPhase::GAME_OVER);
}

}  // namespace
