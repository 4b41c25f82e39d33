// The bot's turns in an offline combat: the decision runs as a worker task on
// its own copy of the fight and is polled once per frame; a decision that a
// time-out overtook is dropped and never shares the bot's generator with the
// next one.
#include "shown_seat.h"
#include <gtest/gtest.h>

#include "services/match/event_bus.h"
#include "test_combat_controller_fixture.h"

using namespace driver_test;

namespace {

class BotTurnsTest : public DriverFixture {
 protected:
  // The player has no unit: the bot moves first and again after each action.
  void bot_moves_first() {
    put(Zone::ENEMY, 0, "grunt", "e0");
    put(Zone::ENEMY, 1, "grunt", "e1");
    put(Zone::ENEMY, 2, "grunt", "e2");
  }
  // Steps frames until the bot's turn has started.
  bool run_to_bot_turn() {
    for (int i = 0; i < 20; ++i) {
      if (driver->awaiting_side() == 1 && driver->action_timer_running()) return true;
      frames.step();
    }
    return false;
  }
  std::string last_action_type() const {
    return recorded_actions.empty() ? "" : dict_str(recorded_actions.back(), "type");
  }
};

TEST_F(BotTurnsTest, WithoutABotEachOpponentTurnIsATimeoutOneFrameLater) {
  with_bot = false;
  bot_moves_first();
  driver->start_combat();
  ASSERT_TRUE(run_to_bot_turn());
  EXPECT_TRUE(recorded_actions.empty());
  frames.step();
  ASSERT_EQ(recorded_actions.size(), 1u);
  EXPECT_EQ(last_action_type(), "TIMEOUT");
  EXPECT_EQ(dict_int(recorded_actions.back(), "side"), 1);
  EXPECT_EQ(pool.started, 0);
}

TEST_F(BotTurnsTest, DecisionRunsOnACopyAndIsSubmittedWhenPolled) {
  bot_moves_first();
  driver->start_combat();
  ASSERT_TRUE(run_to_bot_turn());
  frames.step();  // the think step: one task on its own copy
  ASSERT_EQ(pool.started, 1);
  const Dict before = driver->get_state()->to_dict();
  frames.step();
  EXPECT_TRUE(recorded_actions.empty());  // still thinking: nothing moves
  EXPECT_EQ(driver->get_state()->to_dict(), before);
  pool.run_one();
  frames.step();  // polled
  ASSERT_EQ(recorded_actions.size(), 1u);
  EXPECT_EQ(last_action_type(), "ATTACK");
  EXPECT_EQ(dict_int(recorded_actions.back(), "side"), 1);
}

// The overtaken decision keeps running; the next decision must wait for it,
// must not reuse its answer and must draw its own seed from the bot's
// generator, which only the main thread touches.
TEST_F(BotTurnsTest, DecisionOvertakenByATimeoutSharesNothingWithTheNext) {
  bot_moves_first();
  driver->start_combat();
  ASSERT_TRUE(run_to_bot_turn());
  const uint32_t rng_start = bot.rng.state();
  frames.step();
  ASSERT_EQ(pool.started, 1);
  DetRng expected(0);
  expected.set_state(rng_start);
  expected.next_u32();
  EXPECT_EQ(bot.rng.state(), expected.state());  // one draw for the first task's seed

  // The bank runs out while the bot thinks: the driver's time-out strikes.
  expire_turn();
  ASSERT_EQ(recorded_actions.size(), 1u);
  EXPECT_EQ(last_action_type(), "TIMEOUT");
  // The bot moves again at once; its new decision waits for the old task.
  ASSERT_TRUE(run_to_bot_turn());
  frames.step();
  frames.step();
  EXPECT_EQ(pool.started, 1);
  EXPECT_EQ(pool.max_outstanding, 1);

  pool.run_one();  // the late answer arrives and is dropped
  frames.step();
  EXPECT_EQ(recorded_actions.size(), 1u);
  ASSERT_EQ(pool.started, 2);
  expected.next_u32();
  EXPECT_EQ(bot.rng.state(), expected.state());  // a fresh seed for the new task
  pool.run_one();
  frames.step();
  ASSERT_EQ(recorded_actions.size(), 2u);
  EXPECT_EQ(last_action_type(), "ATTACK");
  EXPECT_EQ(pool.max_outstanding, 1);
}

TEST_F(BotTurnsTest, SameSeedAndBoardsGiveTheSameDecisions) {
  auto play = [this](std::vector<Dict>& actions) {
    bot.rng.set_seed(5);
    show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = 50; });
    driver->pending_combat_seed = 99;
    recorded_actions.clear();
    driver->start_combat();
    for (int i = 0; i < 60 && recorded_actions.size() < 3; ++i) {
      pool.run_all();
      frames.step();
    }
    actions = recorded_actions;
    driver->abort_combat();
  };
  bot_moves_first();
  std::vector<Dict> first;
  std::vector<Dict> second;
  play(first);
  play(second);
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first, second);
}

TEST_F(BotTurnsTest, DecisionFinishingAfterTheMatchLeftChangesNothing) {
  bot_moves_first();
  driver->start_combat();
  ASSERT_TRUE(run_to_bot_turn());
  frames.step();
  ASSERT_EQ(pool.started, 1);
  bus->match_ended();
  EXPECT_FALSE(driver->is_combat_active());
  pool.run_all();
  frames.step();
  EXPECT_TRUE(recorded_actions.empty());
  EXPECT_FALSE(driver->is_combat_active());
}

TEST_F(BotTurnsTest, ThreadPoolRunsTheDecisionBesideTheMainThread) {
  // The real worker pool; the test keeps the tasks to wait for their end.
  struct Recording : TaskPool {
    ThreadTaskPool threads;
    std::vector<TaskPtr> tasks;
    TaskPtr start(std::function<void()> work) override {
      tasks.push_back(threads.start(std::move(work)));
      return tasks.back();
    }
    bool threaded() const override { return true; }
  } recording;
  EXPECT_GE(recording.threads.max_threads(), 1);
  EXPECT_LE(recording.threads.max_threads(), 4);
  driver->set_task_pool(&recording);
  bot_moves_first();
  driver->start_combat();
  ASSERT_TRUE(run_to_bot_turn());
  frames.step();
  ASSERT_EQ(recording.tasks.size(), 1u);
  recording.tasks[0]->wait();
  EXPECT_TRUE(recording.tasks[0]->finished());
  EXPECT_TRUE(recorded_actions.empty());  // answered only when polled
  frames.step();
  ASSERT_EQ(recorded_actions.size(), 1u);
  EXPECT_EQ(last_action_type(), "ATTACK");
  driver.reset();
}

TEST(TaskPoolThreads, CountFollowsTheCores) {
  EXPECT_EQ(TaskPool::thread_count_for(1, false), 1);
  EXPECT_EQ(TaskPool::thread_count_for(3, false), 2);
  EXPECT_EQ(TaskPool::thread_count_for(16, false), 4);
  EXPECT_EQ(TaskPool::thread_count_for(2, true), 1);
  EXPECT_EQ(TaskPool::thread_count_for(16, true), 3);
}

}  // namespace
