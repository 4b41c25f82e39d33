// The program's own wiring: what the match needs of the sounds, the cards
// and the drop zones is connected where the program builds its services, so
// a real purchase and a sale sound, a squad split reaches the board and a fusion's
// floating text rises on the effect overlay.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "../app/journal_player.h"
#include "app/clock.h"
#include "app/display_settings.h"
#include "combat/buy_board_ops.h"
#include "combat/combat_engine.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "data/card_database.h"
#include "data/faction_database.h"
#include "data/hero_database.h"
#include "match/combat_controller.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/player_state.h"
#include "match/shop_controller.h"
#include "program/program.h"
#include "ui/card/card_ui.h"
#include "ui/menu/start_window.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/combat_view.h"
#include "ui/table/game_board.h"
#include "ui/table/hit_juice.h"
#include "ui/table/match_wiring.h"
#include "ui/table/phase_flow_services.h"
#include "vfx/vfx_overlay.h"

namespace {

class ProgramWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user_data.isValid());
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(user_data.path().toStdString());
    Clock::set_global(&time);
    RandomSource::seed(4242);
    Program::Options options;
    options.threaded_bots = false;
    options.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &pool_played : &other_played);
    };
    program = std::make_unique<Program>(options);
    program->start(false);
    step(5);  // the start-up frame mounts the start window
  }
  void TearDown() override {
    program.reset();
    Clock::set_global(nullptr);
    Paths::set_user_data("");
    Paths::set_content("");
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      time.advance(FrameClock::FRAME_SECONDS);
      program->frames().step();
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  void step_seconds(double seconds) { step(int(seconds * 60.0 + 0.5)); }

  // The start window's duel with both heroes chosen: it opens with the buy phase.
  GameBoard* start_duel() {
    const auto heroes = program->content().heroes()->get_all_hero_data();
    Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                   {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
    program->scenes().start_game(config);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    EXPECT_TRUE(board);
    step_seconds(3.0);
    EXPECT_EQ(program->match().match()->current_phase, GamePhase::BUY_PHASE);
    return board;
  }
  // A unit of the given card on the player's board, as a squad of `count`.
  std::string place_squad(const std::string& card_id, int count) {
    CardPtr card = program->content().cards()->get_card(card_id);
    EXPECT_TRUE(card) << card_id;
    if (!card) return "";
    CombatController* driver = program->match().driver();
    const int side = driver->local_side;
    driver->run_board_op([&](CombatEngine& engine) {
      CombatUnit* unit = BuyBoardOps::place(engine, CombatUnit::from_card_data(card, FactionDatabase::resolve_global(card->faction)), side, 0);
      ASSERT_TRUE(unit);
      for (int i = 1; i < count; ++i) BuyBoardOps::join_squad(engine, card_id, unit);
    });
    step(10);
    // The driver keys the new unit as it lands; its card on the board carries the key.
    for (CardUI* c : program->match().board()->player_zone->get_placed_cards())
      if (c->card_data && c->card_data->id == card_id) return c->id;
    return "";
  }
  int units_of(const std::string& card_id) {
    CombatController* driver = program->match().driver();
    int n = 0;
    driver->run_board_op([&](CombatEngine& engine) {
      for (CombatUnit* u : engine.state.living_units(driver->local_side))
        if (u->card_id == card_id) ++n;
    });
    return n;
  }

  QTemporaryDir user_data;
  ManualClock time{1000.0};
  std::vector<std::string> pool_played, other_played;
  std::unique_ptr<Program> program;
};

TEST_F(ProgramWiring, BuyingATavernCardPlaysThePurchaseSound) {
  ASSERT_TRUE(start_duel());
  ShopController* shop = program->match().shop();
  PlayerState* player = program->match().player();
  // A plain unit in the first general slot (a consumable would wait for its target).
  const CardPtr card = program->content().cards()->get_card("card_hum_militia");
  ASSERT_TRUE(card);
  shop->rows().general().take(0);
  ASSERT_GT(shop->rows().put_offer(shop->rows().general(), 0, card), 0);
  Q_EMIT shop->rows_changed();
  step();
  player->gold = 99;

  // The sound the audio service chooses for this card: its own drop sound, else the stock one.
  std::vector<std::string> expected;
  AudioManager reference;
  reference.player_factory = [&expected](AudioManager::Role) { return std::make_unique<JournalPlayer>(&expected); };
  reference.set_assets(&program->assets());
  reference.start();
  reference.play_buy_sound(card);
  ASSERT_FALSE(expected.empty());

  pool_played.clear();
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
  EXPECT_NE(std::find(pool_played.begin(), pool_played.end(), expected.back()), pool_played.end())
      << "no purchase sound; played: " << pool_played.size();
}

TEST_F(ProgramWiring, SellingAUnitPlaysItsCardsDropSound) {
  ASSERT_TRUE(start_duel());
  const std::string card_id = "card_hum_militia";
  ASSERT_FALSE(place_squad(card_id, 1).empty());
  const CardPtr card = program->content().cards()->get_card(card_id);
  std::vector<std::string> expected;
  AudioManager reference;
  reference.player_factory = [&expected](AudioManager::Role) { return std::make_unique<JournalPlayer>(&expected); };
  reference.start();
  reference.play_card_sound(card, "drop");
  ASSERT_FALSE(expected.empty());

  pool_played.clear();
  program->match().shop()->sell_card(0);
  step();
  EXPECT_EQ(units_of(card_id), 0) << "the unit was not sold";
  EXPECT_NE(std::find(pool_played.begin(), pool_played.end(), expected.back()), pool_played.end())
      << "no sale sound; played: " << pool_played.size();
}

TEST_F(ProgramWiring, SplittingASquadOnItsCardMakesASecondUnit) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  const std::string card_id = "card_hum_militia";
  const std::string key = place_squad(card_id, 2);
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(units_of(card_id), 1);
  CardUI* card = program->match().view()->card_by_key(key);
  ASSERT_TRUE(card);
  ASSERT_EQ(card->stack_count, 2);

  card->split_card();
  step(10);
  EXPECT_EQ(units_of(card_id), 2) << "the split never reached the board";
}

TEST_F(ProgramWiring, TheDropZonesFloatingTextRisesOnTheEffectOverlay) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  const std::string key = place_squad("card_hum_militia", 1);
  CardUI* card = program->match().view()->card_by_key(key);
  ASSERT_TRUE(card);
  const auto& float_text = CardDropZone::links().float_text;
  ASSERT_TRUE(float_text) << "the program leaves the drop zone's floating text unset";

  float_text(card, "Fused!", Qt::yellow);
  auto* overlay = program->window().findChild<VFXOverlay*>(VFXOverlay::OBJECT_NAME);
  ASSERT_TRUE(overlay);
  ASSERT_FALSE(overlay->texts().empty());
  EXPECT_EQ(overlay->texts().back().text, "Fused!");
}

TEST_F(ProgramWiring, TheBoardsCardsFollowTheProgramsEffectQuality) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  CardUI* card = program->match().view()->card_by_key(place_squad("card_hum_militia", 1));
  ASSERT_TRUE(card);
  EXPECT_EQ(DisplaySettings::of(card), &program->display());
  EXPECT_TRUE(HitJuice::impact(card, 6).played);
  program->display().set_vfx_quality("simplified");
  EXPECT_FALSE(HitJuice::impact(card, 6).played);
}

// A duel started with Return from the program's start window, played until
// the match ends: the start window shown next offers the same choices, and
// neither shows a loading summary.
TEST_F(ProgramWiring, TheStartWindowAfterADuelOffersItsFactionAndBotAgain) {
  auto* start = qobject_cast<StartWindow*>(program->scenes().current_scene());
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->findChild<QLabel*>("Status"));
  EXPECT_TRUE(start->findChild<QLabel*>("Status")->text().isEmpty());
  start->faction_box()->setCurrentIndex(start->faction_box()->findData("undeads"));
  start->difficulty_box()->setCurrentIndex(start->difficulty_box()->findData("hard"));
  QTest::keyClick(start->faction_box(), Qt::Key_Return);
  step(5);
  ASSERT_TRUE(qobject_cast<GameBoard*>(program->scenes().current_scene())) << "Return did not start the duel";

  Q_EMIT program->match().bus()->match_ended();
  step(5);
  auto* next = qobject_cast<StartWindow*>(program->scenes().current_scene());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->faction_box()->currentData().toString(), "undeads");
  EXPECT_EQ(next->difficulty_box()->currentData().toString(), "hard");
  EXPECT_TRUE(next->findChild<QLabel*>("Status")->text().isEmpty());
}

}  // namespace
