// The match's frame-polled waits: a step runs once, at the first tick its
// condition holds (at once when it already does); a step may add waits or
// drop them all; the teardown drops every wait with its step unrun.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/app/frame_clock.h"
#include "services/match/frame_waits.h"

namespace {

TEST(FrameWaits, AStepRunsOnceAtTheFirstTickItsConditionHolds) {
  FrameClock frames;
  FrameWaits waits(&frames);
  std::vector<std::string> ran;
  int ticks = 0;
  QObject::connect(&frames, &FrameClock::ticked, [&ticks](double) { ++ticks; });

  waits.wait_until([] { return true; }, [&ran] { ran.push_back("at once"); });
  EXPECT_EQ(ran, std::vector<std::string>{"at once"}) << "a condition that holds needs no tick";
  EXPECT_TRUE(waits.empty());

  waits.wait_until([&ticks] { return ticks >= 2; }, [&ran] { ran.push_back("second tick"); });
  frames.step();
  EXPECT_EQ(ran.size(), 1u);
  frames.step();
  EXPECT_EQ(ran.back(), "second tick");
  frames.step(3);
  EXPECT_EQ(ran.size(), 2u) << "a step runs once";
  EXPECT_TRUE(waits.empty());
}

TEST(FrameWaits, AStepMayAddAWaitOrDropThemAll) {
  FrameClock frames;
  FrameWaits waits(&frames);
  std::vector<std::string> ran;
  bool open = false;
  // The first step adds a wait that holds only from the next tick on.
  waits.wait_until([&open] { return open; }, [&] {
    ran.push_back("first");
    waits.wait_until([&ran] { return ran.size() >= 2; }, [&ran] { ran.push_back("added"); });
    open = false;
  });
  waits.wait_until([&open] { return open; }, [&ran] { ran.push_back("beside"); });
  frames.step();
  EXPECT_TRUE(ran.empty());
  open = true;
  frames.step();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "beside"})) << "both were ready on the same tick";
  frames.step();
  EXPECT_EQ(ran.back(), "added");

  // A step that drops every wait: a wait ready on the same tick still runs
  // (it left the list first), one not yet ready never does.
  ran.clear();
  bool later = false;
  waits.wait_until([] { return false; }, [&ran] { ran.push_back("dropped"); });
  waits.wait_until([&later] { return later; }, [&] {
    ran.push_back("clears");
    waits.clear();
  });
  waits.wait_until([&later] { return later; }, [&ran] { ran.push_back("same tick"); });
  later = true;
  frames.step(2);
  EXPECT_EQ(ran, (std::vector<std::string>{"clears", "same tick"}));
  EXPECT_TRUE(waits.empty());
}

TEST(FrameWaits, TheTeardownDropsEveryWaitUnrun) {
  FrameClock frames;
  bool ready = false;
  int ran = 0;
  {
    FrameWaits waits(&frames);
    waits.wait_until([&ready] { return ready; }, [&ran] { ++ran; });
    waits.clear();
    ready = true;
    frames.step();
    EXPECT_EQ(ran, 0) << "a cleared wait's step never runs";
    waits.wait_until([&ready] { return !ready; }, [&ran] { ++ran; });
  }
  // The waits went before the clock: its ticks reach nothing.
  ready = false;
  frames.step(2);
  EXPECT_EQ(ran, 0);
}

}  // namespace
