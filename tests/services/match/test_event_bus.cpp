// The hub announces phases to every listener, in connection order, every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/match/event_bus.h"

namespace {

// Each test builds its own bus, connects lambdas to phase_changed and compares what they recorded
// after change_phase. The lambdas run directly inside the emission, so the records are complete
// when change_phase returns and no event loop is needed.
TEST(EventBus, ChangePhaseAnnouncesTheValue) {
  EventBus bus;
  std::vector<int> phases;
  QObject::connect(&bus, &EventBus::phase_changed, [&phases](int p) { phases.push_back(p); });
  bus.change_phase(MatchPhase::HERO_SELECT);
  bus.change_phase(MatchPhase::BUY);
  bus.change_phase(MatchPhase::COMBAT);
  bus.change_phase(MatchPhase::GAME_OVER);
  EXPECT_EQ(phases, (std::vector<int>{phase_value(MatchPhase::HERO_SELECT), phase_value(MatchPhase::BUY),
                                      phase_value(MatchPhase::COMBAT), phase_value(MatchPhase::GAME_OVER)}));
  // The check above would still pass if the phases were renumbered, as both sides would change
  // together. The literals pin the numbers themselves.
  EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 3})) << "the values travel as the model numbers them";
}

TEST(EventBus, ListenersRunInConnectionOrderBeforeTheEmitterGoesOn) {
  EventBus bus;
  std::vector<std::string> order;
  QObject::connect(&bus, &EventBus::phase_changed, [&order](int) { order.push_back("first"); });
  QObject::connect(&bus, &EventBus::phase_changed, [&order](int) { order.push_back("second"); });
  QObject::connect(&bus, &EventBus::phase_changed, [&order](int) { order.push_back("third"); });
  bus.change_phase(MatchPhase::BUY);
  // Appended after the call returns. A queued delivery would let this entry come before the
  // listeners.
  order.push_back("emitter");
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "emitter"}));
}

TEST(EventBus, RepeatedValuesAreNotFiltered) {
  EventBus bus;
  int buy = 0;
  int lobby = 0;
  QObject::connect(&bus, &EventBus::phase_changed, [&](int p) {
    // Each comparison adds 0 or 1, so BUY, BUY, GAME_OVER must give 2 and 1; dropping an unchanged
    // phase would leave buy at 1.
    buy += p == phase_value(MatchPhase::BUY);
    lobby += p == phase_value(MatchPhase::GAME_OVER);
  });
  bus.change_phase(MatchPhase::BUY);
  bus.change_phase(MatchPhase::BUY);
  bus.change_phase(MatchPhase::GAME_OVER);
  EXPECT_EQ(buy, 2);
  EXPECT_EQ(lobby, 1);
}

TEST(EventBus, TwoHubsNeverHearEachOther) {
  EventBus first;
  EventBus second;
  std::vector<int> heard_first;
  std::vector<int> heard_second;
  QObject::connect(&first, &EventBus::phase_changed, [&](int p) { heard_first.push_back(p); });
  QObject::connect(&second, &EventBus::phase_changed, [&](int p) { heard_second.push_back(p); });
  // The two phases differ, so a signal crossing over would show by its value as well as by an
  // extra entry.
  first.change_phase(MatchPhase::BUY);
  second.change_phase(MatchPhase::COMBAT);
  EXPECT_EQ(heard_first, (std::vector<int>{phase_value(MatchPhase::BUY)}));
  EXPECT_EQ(heard_second, (std::vector<int>{phase_value(MatchPhase::COMBAT)}));
}

}  // namespace
