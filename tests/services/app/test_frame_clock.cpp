// The frame clock's pace: full-rate frames only while something holds it or
// has just drawn, a slow pulse otherwise, and ticks that report the time
// that passed. The clock is started (its timer armed) but never left to
// fire: the tests step it by hand and read the pace it asks for.
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "services/app/frame_clock.h"

namespace {

struct Ticks {
  std::vector<double> deltas;
  explicit Ticks(FrameClock& clock) {
    QObject::connect(&clock, &FrameClock::ticked, &clock, [this](double d) { deltas.push_back(d); });
  }
};

}  // namespace

TEST(FrameClockPace, PulsesWhenNothingHoldsItAndRunsAtFullRateWhileSomethingDoes) {
  FrameClock clock;
  clock.start();
  EXPECT_TRUE(clock.running());
  EXPECT_FALSE(clock.at_full_rate());
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS);

  QObject animation, other;
  clock.hold(&animation);
  clock.hold(&animation);  // twice is once
  EXPECT_TRUE(clock.at_full_rate());
  EXPECT_EQ(clock.interval_ms(), FrameClock::FRAME_MS);
  clock.hold(&other);
  clock.release(&animation);
  EXPECT_TRUE(clock.at_full_rate()) << "another holder still wants frames";
  clock.release(&other);
  EXPECT_FALSE(clock.at_full_rate());
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS);

  // An animation started again wakes the clock again.
  clock.hold(&animation);
  EXPECT_EQ(clock.interval_ms(), FrameClock::FRAME_MS);
  clock.release(&animation);
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS);
}

TEST(FrameClockPace, AHolderThatGoesAwayLetsGo) {
  FrameClock clock;
  clock.start();
  {
    auto holder = std::make_unique<QObject>();
    clock.hold(holder.get());
    EXPECT_TRUE(clock.held_by(holder.get()));
    EXPECT_TRUE(clock.at_full_rate());
  }
  EXPECT_FALSE(clock.held());
  EXPECT_FALSE(clock.at_full_rate());
}

TEST(FrameClockPace, AWakeAndAFrameEndCallLastTheirFramesOnly) {
  FrameClock clock;
  clock.start();
  clock.keep_awake(3);
  EXPECT_TRUE(clock.at_full_rate());
  clock.step(2);
  EXPECT_TRUE(clock.at_full_rate());
  clock.step();
  EXPECT_FALSE(clock.at_full_rate()) << "the wake lasts its frames, then the clock pulses";

  bool ran = false;
  clock.call_at_frame_end(&clock, [&ran] { ran = true; });
  EXPECT_TRUE(clock.at_full_rate()) << "a frame-end call waits for the next frame, not the next pulse";
  clock.step();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(clock.at_full_rate());
}

// What changes at its own pace asks for the tick it needs: the timer is set
// for that time and no sooner, the ask lasts one tick, and the clock's other
// reasons for frames still win.
TEST(FrameClockPace, AnAskedForTickSetsTheTimerForItsTimeAndLastsOneTick) {
  FrameClock clock;
  clock.start();
  clock.wake_at(clock.elapsed() + 0.05);
  EXPECT_FALSE(clock.at_full_rate()) << "an ask is no hold";
  EXPECT_GT(clock.interval_ms(), FrameClock::FRAME_MS);
  EXPECT_LE(clock.interval_ms(), 51);
  clock.wake_at(clock.elapsed() + 0.03);
  EXPECT_LE(clock.interval_ms(), 31) << "the soonest ask sets the timer";
  clock.wake_at(clock.elapsed() + 5.0);
  EXPECT_LE(clock.interval_ms(), 31);
  clock.step();
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS) << "a tick forgets the asks made before it";
  clock.wake_at(clock.elapsed() + 5.0);
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS) << "an ask past the pulse leaves the pulse";
  clock.wake_at(clock.elapsed() - 1.0);
  EXPECT_EQ(clock.interval_ms(), 1) << "an ask already due is the next thing";

  QObject animation;
  clock.hold(&animation);
  EXPECT_EQ(clock.interval_ms(), FrameClock::FRAME_MS);
  clock.release(&animation);
  clock.set_unseen(true);
  clock.wake_at(clock.elapsed() + 0.05);
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS) << "nothing is paced where nobody looks";
}

// A paced repaint's mark is taken once and goes with the tick it was made in.
TEST(FrameClockPace, APacedRepaintsMarkIsTakenOnceAndEndsWithItsTick) {
  FrameClock clock;
  EXPECT_FALSE(clock.take_paced_repaint());
  clock.mark_paced_repaint();
  EXPECT_TRUE(clock.take_paced_repaint());
  EXPECT_FALSE(clock.take_paced_repaint());
  clock.mark_paced_repaint();
  clock.step();
  EXPECT_FALSE(clock.take_paced_repaint()) << "a mark nobody took is no longer this frame's";
}

TEST(FrameClockPace, AnUnseenWindowOnlyPulsesAndTheFramesComeBackWhenItShows) {
  FrameClock clock;
  clock.start();
  QObject animation;
  clock.hold(&animation);
  clock.set_unseen(true);
  EXPECT_FALSE(clock.at_full_rate());
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS);
  clock.keep_awake();
  EXPECT_FALSE(clock.at_full_rate()) << "a repaint nobody sees wakes nothing";
  clock.set_unseen(false);
  EXPECT_TRUE(clock.at_full_rate());
}

TEST(FrameClockPace, AStoppedClockRunsNoTimerWhateverHoldsIt) {
  FrameClock clock;
  QObject animation;
  clock.hold(&animation);
  EXPECT_FALSE(clock.running());
  clock.start();
  EXPECT_TRUE(clock.running());
  EXPECT_EQ(clock.interval_ms(), FrameClock::FRAME_MS);
  clock.stop();
  EXPECT_FALSE(clock.running());
  clock.release(&animation);
  clock.hold(&animation);
  EXPECT_FALSE(clock.running()) << "holding does not start a stopped clock";
}

TEST(FrameClockTime, TicksReportTheTimeThatPassedScaledAndElapsedSumsIt) {
  FrameClock clock;
  Ticks ticks(clock);
  clock.step(2);
  clock.step_by(0.25);  // a late frame
  clock.set_time_scale(2.0);
  clock.step_by(0.1);
  ASSERT_EQ(ticks.deltas.size(), 4u);
  EXPECT_DOUBLE_EQ(ticks.deltas[0], FrameClock::FRAME_SECONDS);
  EXPECT_DOUBLE_EQ(ticks.deltas[2], 0.25);
  EXPECT_DOUBLE_EQ(ticks.deltas[3], 0.2);
  EXPECT_EQ(clock.frame_count(), 4);
  // Frame time is unscaled: the replay speed changes what moves, not the clock.
  EXPECT_DOUBLE_EQ(clock.elapsed(), 2 * FrameClock::FRAME_SECONDS + 0.25 + 0.1);
  clock.step_by(-1.0);
  EXPECT_DOUBLE_EQ(ticks.deltas.back(), 0.0) << "time never runs back";
}
