// The combat driver: the board snapshot, the start and end of a fight, the
// checks of a submitted action, the time bank and the action timer.
#include "shown_seat.h"
#include <gtest/gtest.h>

#include "core/log.h"
#include "model/combat/combat_event.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "test_combat_controller_fixture.h"

using namespace driver_test;

namespace {

// These tests drive a real CombatController against faked surroundings: boards kept as records, a
// manual clock, hand-stepped frames and a worker pool that runs nothing by itself. A test places
// units, calls start_combat, lets run_to_turn step frames until the action timer runs, then
// submits actions or lets the time run out. Results are read from the driver's live state, from
// bus signals and from the counters the fake services raise. Time moves only through
// clock.advance, and the driver notices an expired limit on the next frames.step, so the order is
// clock first, then frame. Side 0 is the player, side 1 the opponent.
class CombatControllerTest : public DriverFixture {
 protected:
  // Two grunts against one wall: the player has more strikes and moves first.
  void stronger_player_vs_wall() {
    // The grunts are 2/3 and the wall is 0/20, so a single strike leaves the wall at 18 and costs
    // the striker nothing. Tests can therefore attack once and still find all three units alive.
    put(Zone::PLAYER, 0, "grunt", "p0");
    put(Zone::PLAYER, 2, "grunt", "p2");
    put(Zone::ENEMY, 1, "wall", "e1");
  }
  // Finds a unit's uid in the running fight by its board key. Only living units of the local side
  // are searched, so a dead unit, an enemy key or an unknown key gives -1. It reads the driver's
  // state directly, so a fight must have been started first.
  int player_uid(const std::string& key) {
    const CombatState* s = driver->get_state();
    for (const CombatUnit* u : s->living_units(driver->local_side))
      if (u->instance_key == key) return u->uid;
    return -1;
  }
  // Reads the side's remaining seconds from the live state on each call; store the value before an
  // action if it is to be compared afterwards.
  double bank(int side) const { return driver->get_state()->time_bank[static_cast<size_t>(side)]; }
};

// The right-hand slot is filled first on purpose: p3 goes in before p1, yet p1 must get uid 1 and
// p3 uid 2, because uids follow slots and not the order of placement. Numbering then runs on into
// the enemy board, which makes e0 uid 3.
TEST_F(CombatControllerTest, SnapshotTakesBothBoardsHeroesAndTheBotsLedger) {
  put(Zone::PLAYER, 3, "grunt", "p3", 5, 7);
  put(Zone::PLAYER, 1, "brute", "p1");
  put(Zone::ENEMY, 0, "wall", "e0");
  board.set_slot_count(Zone::ENEMY, 6);
  show_seat(*player, [&](OwnSeatView& s) {
    s.economy.gold = 9;
    s.economy.tally.set("blood", 4);
  });
  bot.shown.economy.gold = 3;
  bot.shown.economy.tally.set("debt", 2);
  bot.shown.hero.base_max_hp = 45;
  // The bot's own record still says 30 hit points. The snapshot must take the 21 from the hero
  // manager, while gold, tally and the raised maximum come from the bot's record.
  hero_manager->move_enemy_health(21);

  CombatState s = driver->_snapshot_board();
  // Uids: side A's slots left to right, then side B's.
  ASSERT_NE(s.unit_at(0, 1), nullptr);
  EXPECT_EQ(s.unit_at(0, 1)->instance_key, "p1");
  EXPECT_EQ(s.unit_at(0, 1)->uid, 1);
  EXPECT_EQ(s.unit_at(0, 3)->uid, 2);
  EXPECT_EQ(s.unit_at(0, 3)->attack, 5);
  EXPECT_EQ(s.unit_at(0, 3)->health, 7);
  EXPECT_EQ(s.unit_at(1, 0)->uid, 3);
  EXPECT_EQ(s.slot_count(1), 6);
  EXPECT_EQ(s.hero_hp[0], 50);
  EXPECT_EQ(s.gold[0], 9);
  EXPECT_EQ(s.get_tally(0)["blood"], 4);
  EXPECT_EQ(s.hero_ids[0], "knight");
  EXPECT_TRUE(s.hero_present[1]);
  EXPECT_EQ(s.hero_hp[1], 21);
  EXPECT_EQ(s.hero_ids[1], "witch");
  EXPECT_EQ(s.gold[1], 3);
  EXPECT_EQ(s.get_tally(1)["debt"], 2);
  EXPECT_EQ(s.hero_max_hp[1], 45);  // the larger of the hero's 30 and the bot's
}

// The ghost flag counts only together with the royale. The same flag is tried in both settings, so
// a snapshot that looked at the flag alone would fail the first check.
TEST_F(CombatControllerTest, GhostEnemyOfTheRoyaleHasNoHeroToHit) {
  driver->pending_enemy_is_ghost = true;
  EXPECT_TRUE(driver->_snapshot_board().hero_present[1]);  // no royale: not a ghost
  offline_royale = true;
  EXPECT_FALSE(driver->_snapshot_board().hero_present[1]);
}

// A pending seed belongs to the next fight, not to the next snapshot. Taking a snapshot draws a
// different seed and leaves 4242 in place; start_combat uses it and puts the field back to -1, so
// a later fight cannot repeat it by accident.
TEST_F(CombatControllerTest, PendingSeedSurvivesTheBoardsSnapshotAndSeedsTheFight) {
  stronger_player_vs_wall();
  driver->pending_combat_seed = 4242;
  CombatState other = driver->_snapshot_board();
  EXPECT_EQ(driver->pending_combat_seed, 4242);
  EXPECT_NE(other.rng.seed(), 4242);
  driver->start_combat();
  ASSERT_TRUE(driver->is_combat_active());
  EXPECT_EQ(driver->get_state()->rng.seed(), 4242);
  EXPECT_EQ(driver->pending_combat_seed, -1);
}

TEST_F(CombatControllerTest, StartIsRefusedOutsideAMatchAndDuringACombat) {
  stronger_player_vs_wall();
  match_active = false;
  driver->start_combat();
  EXPECT_FALSE(driver->is_combat_active());
  match_active = true;
  driver->start_combat();
  ASSERT_TRUE(driver->is_combat_active());
  const CombatState* first = driver->get_state();
  // Capturing starts after the accepted start, so the warning found can only come from the second
  // call. The unchanged state pointer shows that the running fight was not rebuilt, and the single
  // recorded start covers both refusals.
  LogCapture log;
  driver->start_combat();
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CombatController.start_combat: combat already in progress."));
  EXPECT_EQ(driver->get_state(), first);
  EXPECT_EQ(recorded_starts, 1);
}

TEST_F(CombatControllerTest, FirstTurnStartsOnceTheOpeningHasBeenShown) {
  stronger_player_vs_wall();
  // With hold set, the board keeps each event's completion callback, so the fight stays in its
  // opening until the test releases it.
  board.hold = true;
  QSignalSpy turns(bus.get(), &EventBus::combat_turn_changed);
  driver->start_combat();
  EXPECT_TRUE(driver->is_presenting());
  EXPECT_FALSE(driver->action_timer_running());
  EXPECT_EQ(turns.count(), 0);
  // Each release may make the driver show the next event, which is again held. The loop has to go
  // on until nothing waits, since one pass over the events known now would stop too early.
  while (board.release()) {
  }
  ASSERT_EQ(turns.count(), 1);
  EXPECT_TRUE(turns.at(0).at(0).toBool());
  EXPECT_TRUE(driver->is_local_turn());
  EXPECT_TRUE(driver->action_timer_running());
  // The signal carries whole seconds rounded up, while the limit is a double. On this first turn
  // the limit is the player's entire bank.
  EXPECT_EQ(turns.at(0).at(1).toInt(), static_cast<int>(std::ceil(driver->action_time_limit())));
  EXPECT_DOUBLE_EQ(driver->action_time_limit(), bank(0));
}

TEST_F(CombatControllerTest, SubmissionChecksComeInOrder) {
  // Without a fight there is no state to check against, and the answer is the same as for a
  // finished one.
  EXPECT_EQ(driver->submit_action(CombatAction::end_turn(0)), CombatRules::ERR_COMBAT_OVER);
  stronger_player_vs_wall();
  board.hold = true;
  driver->start_combat();
  // While events are shown every submission is busy and changes nothing.
  EXPECT_EQ(driver->submit_action(CombatAction::end_turn(0)), CombatController::BUSY);
  EXPECT_EQ(driver->applied_count(), 0);
  while (board.release()) {
  }
  // The presentation is over by now, so the watch-only answer is not hidden behind BUSY. The
  // setting also makes is_local_turn false, although side 0 is still the awaited side.
  watch_only = true;
  EXPECT_EQ(driver->submit_action(CombatAction::end_turn(0)), CombatController::WATCH_ONLY);
  EXPECT_FALSE(driver->is_local_turn());
  watch_only = false;
  // Only this submission gets as far as the combat rules: the driver's own checks let it through,
  // and it fails because side 1 is not to move.
  EXPECT_EQ(driver->submit_action(CombatAction::end_turn(1)), CombatRules::ERR_NOT_YOUR_TURN);
}

TEST_F(CombatControllerTest, RefusedAttackKeepsBanksAndTheRetryPaysTheWholeTurn) {
  stronger_player_vs_wall();
  driver->start_combat();
  ASSERT_TRUE(run_to_turn());
  ASSERT_EQ(driver->awaiting_side(), 0);
  const double before = bank(0);
  const double foe = bank(1);
  // Thinking time is split around the refused attack, 3 seconds before and 2 after. The refusal
  // must neither charge the bank nor restart the measurement, so the accepted retry pays 3 + 2 = 5
  // seconds.
  clock.advance(3.0);
  // The wall is a defender: the hero behind it is protected.
  const int p0 = player_uid("p0");
  EXPECT_EQ(driver->submit_action(CombatAction::attack(0, p0, CombatAction::target_hero(1))),
            CombatRules::ERR_TARGET_PROTECTED);
  EXPECT_DOUBLE_EQ(bank(0), before);
  EXPECT_DOUBLE_EQ(bank(1), foe);
  clock.advance(2.0);
  const int wall = driver->get_state()->unit_at(1, 1)->uid;
  EXPECT_EQ(driver->submit_action(CombatAction::attack(0, p0, CombatAction::target_unit(wall))), "");
  EXPECT_NEAR(bank(0), before - 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(bank(1), foe);
  // The refused attempt must not reach the recorder either, so exactly one action is on record.
  ASSERT_EQ(recorded_actions.size(), 1u);
  EXPECT_EQ(dict_str(recorded_actions[0], "type"), "ATTACK");
}

TEST_F(CombatControllerTest, ActionAppliedCarriesTheRecordAndItsEvents) {
  stronger_player_vs_wall();
  driver->start_combat();
  ASSERT_TRUE(run_to_turn());
  std::vector<std::pair<Dict, std::vector<Dict>>> applied;
  // Connected only after run_to_turn, so the list holds what this one submission emits. The lambda
  // copies both arguments because they are references that need not outlive the emission.
  QObject::connect(driver.get(), &CombatController::action_applied,
                   [&](const Dict& action, const std::vector<Dict>& events) { applied.push_back({action, events}); });
  const int wall = driver->get_state()->unit_at(1, 1)->uid;
  ASSERT_EQ(driver->submit_action(CombatAction::attack(0, player_uid("p2"), CombatAction::target_unit(wall))), "");
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(dict_int(applied[0].first, "attacker_uid"), player_uid("p2"));
  EXPECT_FALSE(applied[0].second.empty());
  // Events are only applied once shown: the strike is still in the queue.
  EXPECT_EQ(dict_str(applied[0].second.front(), "type"), "strike_started");
}

// A side that only stalls must lose the time it stalled: the time-out of an
// expired turn charges that turn's whole limit to the side's bank.
TEST_F(CombatControllerTest, LocalTimeoutChargesTheExpiredTurnToTheBank) {
  stronger_player_vs_wall();
  driver->start_combat();
  ASSERT_TRUE(run_to_turn());
  ASSERT_EQ(driver->awaiting_side(), 0);
  // Limit and bank are read before the turn expires, because afterwards the driver has moved on to
  // another turn. expire_turn overshoots by 0.01 seconds, but the charge must be the limit itself:
  // with a tolerance of 1e-9 the overshoot would show.
  const double limit = driver->action_time_limit();
  ASSERT_GT(limit, CombatRules::MIN_TURN_SEC);
  const double before = bank(0);
  expire_turn();
  ASSERT_FALSE(recorded_actions.empty());
  EXPECT_EQ(dict_str(recorded_actions.back(), "type"), "TIMEOUT");
  EXPECT_EQ(dict_int(recorded_actions.back(), "side"), 0);
  EXPECT_NEAR(bank(0), std::max(0.0, before - limit), 1e-9);
  EXPECT_GT(targeting_cleared, 0);
}

TEST_F(CombatControllerTest, NamedHoldsStopTheTimerUntilTheLastOneIsLifted) {
  stronger_player_vs_wall();
  driver->start_combat();
  ASSERT_TRUE(run_to_turn());
  const double left = driver->action_time_left();
  driver->hold_clock(CombatController::HOLD_PAUSE, true);
  driver->hold_clock(CombatController::HOLD_TUTORIAL, true);
  // This would run the turn out 5 seconds ago if the clock counted. Under the holds the timer
  // still reports running, and the time left does not move.
  clock.advance(left + 5.0);
  frames.step();
  EXPECT_TRUE(driver->action_timer_running());
  EXPECT_DOUBLE_EQ(driver->action_time_left(), left);
  driver->hold_clock(CombatController::HOLD_PAUSE, false);
  // Holds are kept by name, so lifting the pause leaves the tutorial's hold in force. Only after
  // both are gone does a second count, and none of the held time is charged later.
  EXPECT_TRUE(driver->clock_paused());
  driver->hold_clock(CombatController::HOLD_TUTORIAL, false);
  clock.advance(1.0);
  EXPECT_NEAR(driver->action_time_left(), left - 1.0, 1e-9);
  // A hold set before a match stays until it is released for all.
  driver->hold_clock(CombatController::HOLD_PAUSE, true);
  driver->release_all_clock_holds();
  EXPECT_FALSE(driver->clock_paused());
}

TEST_F(CombatControllerTest, EndLocalTurnDuringTheOpponentsTurnIsRefused) {
  put(Zone::PLAYER, 0, "grunt", "p0");
  put(Zone::ENEMY, 0, "grunt", "e0");
  put(Zone::ENEMY, 1, "grunt", "e1");
  // Without a bot nobody answers for side 1, so its turn stays open while the test tries to end
  // it. Two enemy grunts against one give that side the first move.
  with_bot = false;
  driver->start_combat();
  for (int i = 0; i < 5 && driver->awaiting_side() != 1; ++i) frames.step();
  ASSERT_EQ(driver->awaiting_side(), 1);
  // Starting the fight may already have cleared the targeting, so the count is compared with this
  // value and not with zero.
  const int cleared = targeting_cleared;
  EXPECT_EQ(driver->end_local_turn(), CombatRules::ERR_NOT_YOUR_TURN);
  EXPECT_EQ(targeting_cleared, cleared);
}

TEST_F(CombatControllerTest, EmptyBoardsFinishWithoutATurnAndHandBack) {
  QSignalSpy turns(bus.get(), &EventBus::combat_turn_changed);
  // Nothing is held and no display waits for effects, so the whole fight, from opening to
  // hand-back, finishes inside this call without a frame.
  driver->start_combat();
  EXPECT_FALSE(driver->is_combat_active());
  EXPECT_EQ(turns.count(), 0);
  EXPECT_EQ(combat_phases_ended, 1);
  bool saw_end = false;
  for (const Dict& e : board.shown)
    if (dict_str(e, "type") == "combat_ended") saw_end = dict_str(e, "reason") == "boards_empty";
  EXPECT_TRUE(saw_end);
}

TEST_F(CombatControllerTest, FinishWaitsForThePhaseEffectsUnlessSimplified) {
  display = true;
  // With a display, the finished fight waits for the 0.5 seconds of effects the board reports. It
  // stays active during that wait, and the hand-back comes with the first frame after it, here at
  // 0.6.
  board.fx = 0.5;
  driver->start_combat();
  EXPECT_EQ(combat_phases_ended, 0);
  EXPECT_TRUE(driver->is_combat_active());
  clock.advance(0.6);
  frames.step();
  EXPECT_EQ(combat_phases_ended, 1);
  EXPECT_FALSE(driver->is_combat_active());

  // The board still reports 0.5 seconds, but simplified effects bring the hold to zero, so the
  // second fight hands back within start_combat.
  simplified = true;
  EXPECT_DOUBLE_EQ(driver->phase_fx_hold_sec(), 0.0);
  driver->start_combat();
  EXPECT_EQ(combat_phases_ended, 2);
}

TEST_F(CombatControllerTest, TeardownDuringTheFinishingHoldHandsNothingBack) {
  display = true;
  board.fx = 0.5;
  driver->start_combat();
  driver->abort_combat();
  // Runs well past the 0.5 second hold. A hand-back still scheduled by the aborted fight would
  // fire on this frame and end a phase that is no longer its own.
  clock.advance(1.0);
  frames.step();
  EXPECT_EQ(combat_phases_ended, 0);
}

TEST_F(CombatControllerTest, FallenEnemyHeroEndsTheDuelWithoutHandingBack) {
  put(Zone::PLAYER, 0, "brute", "p0", 40, 50);
  put(Zone::PLAYER, 1, "brute", "p1", 40, 50);
  // Must come before start_combat, because the fight takes the hero's health from the snapshot.
  // One strike of 40 then beats 10 hit points on an undefended hero, and the stored health stops
  // at 0.
  hero_manager->move_enemy_health(10);
  QSignalSpy over(player.get(), &PlayerState::game_over);
  driver->start_combat();
  ASSERT_TRUE(run_to_turn());
  ASSERT_EQ(driver->awaiting_side(), 0);
  const CombatState* s = driver->get_state();
  const int uid = s->unit_at(0, 0)->uid;
  ASSERT_EQ(driver->submit_action(CombatAction::attack(0, uid, CombatAction::target_hero(1))), "");
  for (int i = 0; i < 5; ++i) frames.step();
  ASSERT_EQ(over.count(), 1);
  EXPECT_TRUE(over.at(0).at(0).toBool());
  EXPECT_EQ(hero_manager->enemy_health(), 0);
  // The match is over, so game_over takes the place of the usual return to the next phase.
  EXPECT_EQ(combat_phases_ended, 0);
  EXPECT_FALSE(driver->is_combat_active());
  EXPECT_FALSE(driver->is_presenting());
}

TEST_F(CombatControllerTest, FightResultIsWrittenBackToTheBoards) {
  put(Zone::PLAYER, 0, "brute", "p0");
  put(Zone::PLAYER, 1, "brute", "p1");
  put(Zone::ENEMY, 0, "grunt", "e0");
  with_bot = false;
  driver->start_combat();
  ASSERT_TRUE(run_to_turn());
  const CombatState* s = driver->get_state();
  const int grunt = s->unit_at(1, 0)->uid;
  ASSERT_EQ(driver->submit_action(CombatAction::attack(0, s->unit_at(0, 0)->uid, CombatAction::target_unit(grunt))), "");
  // The grunt died; let the fight run out by time-outs.
  for (int i = 0; i < 200 && driver->is_combat_active(); ++i) {
    if (driver->action_timer_running()) clock.advance(driver->action_time_left() + 0.01);
    frames.step();
  }
  EXPECT_FALSE(driver->is_combat_active());
  // Units that died are taken off the board records, and survivors get their remaining health: the
  // brute's 6 less the grunt's attack of 2.
  EXPECT_EQ(board.find(Zone::ENEMY, "e0"), nullptr);
  EXPECT_EQ(health_of(Zone::PLAYER, "p0"), 6 - 2);  // the grunt struck back
}

}  // namespace
