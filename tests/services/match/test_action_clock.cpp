// The action timer on its own: a held clock charges the turn nothing and
// never runs out, a run-out is told once and charges the whole turn, and a
// teardown drops the timer and the skill hold but not the named holds.
#include <gtest/gtest.h>

#include "services/match/action_clock.h"

namespace {

struct ManualClock {
  double t = 100.0;
  ActionClock clock{[this] { return t; }};
};

TEST(ActionClock, HeldTimeIsNotChargedAndAHeldClockDoesNotRunOut) {
  ManualClock m;
  m.clock.start(10.0);
  m.t += 3.0;
  EXPECT_DOUBLE_EQ(m.clock.time_left(), 7.0);
  m.clock.hold("pause", true);
  m.t += 50.0;
  EXPECT_TRUE(m.clock.paused());
  EXPECT_DOUBLE_EQ(m.clock.time_left(), 7.0);
  EXPECT_FALSE(m.clock.run_out());
  m.clock.hold("pause", false);
  EXPECT_DOUBLE_EQ(m.clock.turn_elapsed(), 3.0);
  m.t += 6.0;
  EXPECT_FALSE(m.clock.run_out());
  m.t += 1.0;
  EXPECT_TRUE(m.clock.run_out());
  EXPECT_FALSE(m.clock.run_out());  // told once
  EXPECT_FALSE(m.clock.running());
  // The time-out it causes charges the whole turn.
  EXPECT_DOUBLE_EQ(m.clock.turn_elapsed(), 10.0);
  m.clock.stop();
  EXPECT_DOUBLE_EQ(m.clock.turn_elapsed(), 0.0);
  EXPECT_DOUBLE_EQ(m.clock.limit(), 10.0);  // kept for the next turn's display
}

TEST(ActionClock, HoldsAreReleasedByWhoHoldsThem) {
  struct Case {
    const char* name;
    void (*release)(ActionClock&);
    bool paused_after;
  };
  const Case cases[] = {
      {"skill hold released, named hold stays", [](ActionClock& c) { c.release_skill_hold(); }, true},
      {"all holds released", [](ActionClock& c) { c.release_all(); }, false},
      {"teardown keeps the named hold", [](ActionClock& c) { c.reset(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock m;
    m.clock.start(5.0);
    m.clock.hold("tutorial", true);
    m.clock.hold_for_skill();
    m.t += 2.0;
    c.release(m.clock);
    EXPECT_EQ(m.clock.paused(), c.paused_after);
    EXPECT_EQ(m.clock.has_hold("tutorial"), c.paused_after);
  }
}

TEST(ActionClock, AStartedTimerUnderAHoldBeginsHeld) {
  ManualClock m;
  m.clock.hold("tutorial", true);
  m.clock.start(4.0);
  m.t += 30.0;
  EXPECT_DOUBLE_EQ(m.clock.time_left(), 4.0);
  m.clock.hold("tutorial", false);
  m.t += 1.5;
  EXPECT_DOUBLE_EQ(m.clock.time_left(), 2.5);
  m.clock.start(-1.0);  // a negative length is none
  EXPECT_TRUE(m.clock.run_out());
}

}  // namespace
