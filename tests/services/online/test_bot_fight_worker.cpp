// The bot fights handed to this client: how many run at once, the decline of
// a build without threads, answers in the order the frame collects them,
// stale jobs dropped, results of fights begun before a clear kept back, and
// a fight that never ends left unanswered.
#include <gtest/gtest.h>

#include "model/bots/fight_result.h"
#include "model/bots/fight_run.h"
#include "model/bots/royale_fight_sim.h"
#include "royale_test_support.h"
#include "services/app/frame_clock.h"
#include "services/online/bot_fight_worker.h"

using namespace royale_test;

namespace {

// The worker is declared last because it is built from the pool, the frames and the outbox:
// members are created in order of declaration and destroyed in reverse, so those outlive it. The
// catalog callback holds this, so a set must stay where it was created.
struct WorkerSet {
  explicit WorkerSet(BotFightWorker::Machine machine, TaskPool* pool = nullptr,
                     BotFightWorker::Stepping stepping = &BotFightWorker::run_to_end)
      : worker(
            pool ? *pool : held, frames, outbox,
            [this] {
              ++catalog_builds;
              return cards();
            },
            machine, nullptr, std::move(stepping)) {}
  HeldTaskPool held;
  FrameClock frames;
  RecordingOutbox outbox;
  int catalog_builds = 0;
  BotFightWorker worker;
};

// An ordinary machine with threads. The third flag marks a web build and the fourth says whether
// it has threads, the pair that takes_jobs() judges.
BotFightWorker::Machine desktop(int cores) { return {cores, false, false, true}; }

}  // namespace

TEST(BotFightWorker, MostFightsAtOnceFollowTheCoresAndThePhone) {
  struct Case {
    int cores, mobile, other;
  };
  // Off the phone the limit is one less than the cores, kept between 1 and 4: 3 cores give 2, and
  // 8 would give 7 but stop at 4. A phone stays at 1 up to four cores, and at 3 from nine.
  for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 1}, Case{3, 1, 2}, Case{4, 1, 3}, Case{6, 2, 4}, Case{8, 2, 4},
                        Case{9, 3, 4}, Case{32, 3, 4}}) {
    EXPECT_EQ(BotFightWorker::max_threads(c.cores, true), c.mobile) << c.cores;
    EXPECT_EQ(BotFightWorker::max_threads(c.cores, false), c.other) << c.cores;
  }
  EXPECT_TRUE(BotFightWorker::takes_jobs(false, false));
  EXPECT_TRUE(BotFightWorker::takes_jobs(true, true));
  EXPECT_FALSE(BotFightWorker::takes_jobs(true, false));
}

TEST(BotFightWorker, AWebBuildWithoutThreadsDeclinesInTheSameCallAndAJobWithoutIdIsIgnored) {
  WorkerSet s({8, false, true, false});
  // Neither an empty id nor a payload that is no object gets even a decline, as there is no fight
  // to name in the answer.
  s.worker.add_job(job("", 2));
  s.worker.add_job(Dict::array());
  EXPECT_TRUE(s.outbox.results.empty());
  s.worker.add_job(job("f1", 2));
  ASSERT_EQ(s.outbox.results.size(), 1u);
  EXPECT_EQ(s.outbox.results[0], (Dict{{"fight_id", "f1"}, {"round", 2}, {"declined", true}}));
  EXPECT_EQ(s.worker.queued(), 0u);
  EXPECT_EQ(s.worker.running(), 0u);
  EXPECT_FALSE(s.worker.polling());
  EXPECT_TRUE(s.held.tasks.empty());
}

TEST(BotFightWorker, FiveJobsOnEightCoresRunFourAndTheFifthStartsInTheFrameThatCollects) {
  WorkerSet s(desktop(8));
  for (int i = 1; i <= 5; ++i) s.worker.add_job(job("f" + std::to_string(i), 1, {"grunt", "brute"}, {"brute"},
                                                    std::to_string(100 + i)));
  // Eight cores allow four fights, so f1 to f4 start inside add_job() and f5 waits. The catalog is
  // built once for all of them.
  EXPECT_EQ(s.worker.running(), 4u);
  EXPECT_EQ(s.worker.queued(), 1u);
  EXPECT_EQ(s.catalog_builds, 1);
  EXPECT_TRUE(s.worker.polling());
  s.frames.step();
  EXPECT_TRUE(s.outbox.results.empty());  // nothing has finished

  s.held.finish(0);
  // This single step sends f1's answer and fills the free place with f5, which is why four are
  // running again and a fifth task exists.
  s.frames.step();
  ASSERT_EQ(s.outbox.ids(), (std::vector<std::string>{"f1"}));
  EXPECT_EQ(s.worker.running(), 4u);
  EXPECT_EQ(s.worker.queued(), 0u);
  ASSERT_EQ(s.held.tasks.size(), 5u);

  // The answer is the fight as an independent run of the same job fights it.
  const Dict j = job("f1", 1, {"grunt", "brute"}, {"brute"}, "101");
  // The job carries its seed as text, 100 + 1 for f1, and the direct run takes the same number.
  // Equal fingerprints and actions show that the worker changed nothing on the way.
  const FightResult own = RoyaleFightSim::simulate(j["seat_a"], j["seat_b"], 101, cards());
  ASSERT_TRUE(own.ok);
  const Dict& answer = s.outbox.results[0];
  EXPECT_EQ(dict_int(answer, "round"), 1);
  EXPECT_EQ(dict_str(answer, "event_fingerprint"), own.event_fingerprint);
  ASSERT_TRUE(answer["actions"].is_array());
  ASSERT_EQ(answer["actions"].size(), own.actions.size());
  for (size_t i = 0; i < own.actions.size(); ++i) EXPECT_EQ(answer["actions"][i], own.actions[i]) << i;
  EXPECT_FALSE(answer.contains("declined"));

  for (size_t i = 1; i < 5; ++i) s.held.finish(i);
  s.frames.step();
  EXPECT_EQ(s.outbox.results.size(), 5u);
  EXPECT_FALSE(s.worker.polling());
}

TEST(BotFightWorker, TwoFinishingInOneFrameAreAnsweredLaterStartedFirst) {
  WorkerSet s(desktop(4));
  s.worker.add_job(job("first", 1));
  s.worker.add_job(job("second", 1));
  s.held.finish(0);
  s.held.finish(1);
  // Both are done before the frame steps, so the order of the answers comes from how the worker
  // collects, not from which finished first.
  s.frames.step();
  EXPECT_EQ(s.outbox.ids(), (std::vector<std::string>{"second", "first"}));
}

TEST(BotFightWorker, DropBeforeKeepsTheRoundAndLaterAndARunningEarlierFightIsStillAnswered) {
  WorkerSet s(desktop(2));  // one at a time
  s.worker.add_job(job("r2_running", 2));
  s.worker.add_job(job("r1", 1));
  s.worker.add_job(job("no_round", -1));
  s.worker.add_job(job("r2", 2));
  s.worker.add_job(job("r3", 3));
  s.worker.add_job(job("r4", 4));
  ASSERT_EQ(s.worker.running(), 1u);
  // Waiting are r1, no_round, r2, r3 and r4. Those of rounds 1 and 2 go, and so does the job that
  // names no round; r3 and r4 stay.
  s.worker.drop_before(3);
  EXPECT_EQ(s.worker.queued(), 2u);

  s.held.finish(0);
  s.frames.step();
  EXPECT_EQ(s.outbox.ids(), (std::vector<std::string>{"r2_running"}));
  // Tasks are numbered by start, not by job: r3 began in the step above and is task 1, and r4
  // begins in the next one as task 2.
  s.held.finish(1);
  s.frames.step();
  s.held.finish(2);
  s.frames.step();
  EXPECT_EQ(s.outbox.ids(), (std::vector<std::string>{"r2_running", "r3", "r4"}));
  EXPECT_FALSE(s.worker.polling());
}

TEST(BotFightWorker, FightsRunningAtAClearAreCollectedButNotAnsweredAndALaterJobIs) {
  WorkerSet s(desktop(8));
  s.worker.add_job(job("old_a", 1));
  s.worker.add_job(job("old_b", 1));
  s.worker.add_job(job("queued", 1));
  // Clearing empties the queue but cannot stop work under way. The three fights keep their places
  // until a frame collects them, and then nothing is sent for them.
  s.worker.clear();
  EXPECT_EQ(s.worker.queued(), 0u);
  EXPECT_EQ(s.worker.running(), 3u);  // the third had a free place and started
  s.held.finish(0);
  s.held.finish(1);
  s.held.finish(2);
  s.frames.step();
  EXPECT_TRUE(s.outbox.results.empty());
  EXPECT_EQ(s.worker.running(), 0u);
  EXPECT_FALSE(s.worker.polling());

  s.worker.add_job(job("new", 2));
  s.held.finish(3);
  s.frames.step();
  EXPECT_EQ(s.outbox.ids(), (std::vector<std::string>{"new"}));
}

TEST(BotFightWorker, AFightThatDoesNotEndIsNotAnswered) {
  // Declared before the set so that it outlives the worker that refers to it.
  SyncTaskPool sync;
  // The endless fight's run stops before its end, as one past the step limit would.
  WorkerSet s(desktop(4), &sync, [](FightRun& run) {
    // The tag put into the seat below reaches the run, so this step can pick out one fight and
    // leave it unfinished while the other is played to its end.
    if (dict_str(run.seat_a, "tag") != "endless") run.advance(-1);
  });
  Dict endless = job("endless", 5);
  endless["seat_a"]["tag"] = "endless";
  s.worker.add_job(endless);
  s.worker.add_job(job("normal", 5));
  s.frames.step();
  // Neither a result nor a decline for the endless one: the room's own run stands.
  ASSERT_EQ(s.outbox.results.size(), 1u);
  EXPECT_EQ(s.outbox.results[0]["fight_id"], "normal");
  EXPECT_TRUE(s.outbox.results[0].contains("event_fingerprint"));
  EXPECT_FALSE(s.worker.polling());
}
