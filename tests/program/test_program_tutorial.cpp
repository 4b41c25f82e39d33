// The guided first match as the program runs it: from an empty user-data
// folder the first local duel comes up with the coach and no Skip, the clocks
// stand while the coach runs, and a headless run is never guided.
#include <QPushButton>
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "screens/menu/start_window.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/tutorial_coach.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"

namespace {

class ProgramTutorialTest : public ProgramFixture {
 protected:
  void start(bool headless) {
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    options.headless = headless;
    start_program(options, 7);
  }
  StartWindow* menu() const { return qobject_cast<StartWindow*>(program->scenes().current_scene()); }
  TutorialCoach* coach() const {
    GameBoard* board = program->match().board();
    return board ? board->findChild<TutorialCoach*>("TutorialCoach") : nullptr;
  }
};

TEST_F(ProgramTutorialTest, FirstDuelOfANewPlayerIsGuidedWithoutSkipAndTheNextIsNot) {
  start(false);
  ASSERT_NE(menu(), nullptr);
  menu()->start_button()->click();
  step(10);
  GameManager* match = program->match().match();
  ASSERT_TRUE(match->match_config.tutorial);
  EXPECT_FALSE(match->match_config.tutorial_skippable);
  TutorialCoach* c = coach();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->step_index(), 0);
  EXPECT_TRUE(c->isVisible());
  EXPECT_FALSE(c->skip_button()->isVisible());
  EXPECT_TRUE(program->tutorial().was_offered());
  EXPECT_FALSE(program->tutorial().is_done());
  // The start window's duel opens with the hero draft, which the coach stands over.
  ASSERT_EQ(match->current_phase, MatchPhase::HERO_SELECT);
  GameBoard* board = program->match().board();
  QPushButton* choose = nullptr;
  for (QPushButton* button : board->hero_draft_popup->findChildren<QPushButton*>("select_button"))
    if (!choose && button->isVisible() && button->isEnabled()) choose = button;
  ASSERT_NE(choose, nullptr);
  choose->click();
  for (int i = 0; i < 600 && match->current_phase != MatchPhase::BUY; ++i) step();
  ASSERT_EQ(match->current_phase, MatchPhase::BUY);
  ASSERT_EQ(coach(), c);
  // The buy phase stands still while the coach is up.
  ASSERT_TRUE(match->phase_timer()->is_running());
  const double left = match->phase_timer()->time_left();
  step(600);
  EXPECT_TRUE(match->phase_timer()->is_paused());
  EXPECT_NEAR(match->phase_timer()->time_left(), left, 0.05);
  EXPECT_EQ(match->current_phase, MatchPhase::BUY);

  // Skipping is not offered; ending the coach stores done and frees the timer.
  c->finish(true);
  step(2);
  EXPECT_TRUE(program->tutorial().is_done());
  EXPECT_FALSE(match->phase_timer()->is_paused());
  EXPECT_EQ(coach(), nullptr);

  program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}});
  step(10);
  EXPECT_FALSE(program->match().match()->match_config.tutorial);
  EXPECT_EQ(coach(), nullptr);
}

TEST_F(ProgramTutorialTest, TileMatchShowsSkipAndSkippingStoresDone) {
  start(false);
  program->scenes().start_game(TutorialState::match_config(true));
  step(10);
  TutorialCoach* c = coach();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->skip_button()->isVisible());
  // The tile's match was already a guided one: it stored nothing.
  EXPECT_FALSE(program->tutorial().was_offered());
  c->skip_button()->click();
  step(2);
  EXPECT_TRUE(program->tutorial().is_done());
  EXPECT_EQ(coach(), nullptr);
}

TEST_F(ProgramTutorialTest, HeadlessRunIsNeverGuided) {
  start(true);
  ASSERT_NE(menu(), nullptr);
  menu()->start_button()->click();
  step(10);
  EXPECT_FALSE(program->match().match()->match_config.tutorial);
  EXPECT_EQ(coach(), nullptr);
  EXPECT_FALSE(program->tutorial().was_offered());
}

}  // namespace
