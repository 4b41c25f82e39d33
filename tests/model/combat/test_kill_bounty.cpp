// The kills' experience: one definition, read by the headless fight and the
// match's hosted fight alike.
#include <gtest/gtest.h>

#include <limits>

#include "core/dict.h"
#include "model/combat/combat_event.h"
#include "model/combat/kill_bounty.h"

// Pins down how deaths turn into experience for the opposing side. The static credit judges one
// event on its own, with the end step passed in as a flag, while take is fed events in fight order
// and keeps a total per side, noticing the end step itself. Side -1 with 0 xp stands for an event
// that pays nobody.
TEST(KillBounty, EachEventPaysTheOtherSideOrNothing) {
  struct Case {
    const char* name;
    Dict event;
    bool in_end_step;
    int side;
    int64_t xp;
  };
  const Case cases[] = {
      {"a unit of side 0 dies", {{"type", CombatEvent::UNIT_DIED}, {"side", 0}, {"xp_bounty", 3}}, false, 1, 3},
      {"a unit of side 1 dies", {{"type", CombatEvent::UNIT_DIED}, {"side", 1}, {"xp_bounty", 2}}, false, 0, 2},
      {"a squad loses creatures", {{"type", CombatEvent::CREATURES_LOST}, {"side", 1}, {"xp_bounty", 4}}, false, 0, 4},
      {"a death in the end step", {{"type", CombatEvent::UNIT_DIED}, {"side", 0}, {"xp_bounty", 3}}, true, -1, 0},
      {"a death of no side", {{"type", CombatEvent::UNIT_DIED}, {"side", -1}, {"xp_bounty", 3}}, false, -1, 0},
      {"not a kill", {{"type", CombatEvent::HERO_DAMAGED}, {"side", 0}, {"xp_bounty", 3}}, false, -1, 0},
  };
  for (const Case& c : cases) {
    const KillBounty::Credit credit = KillBounty::credit(c.event, c.in_end_step);
    EXPECT_EQ(credit.side, c.side) << c.name;
    EXPECT_EQ(credit.xp, c.xp) << c.name;
  }
}

TEST(KillBounty, RunningTotalsStopAtTheEndStep) {
  KillBounty kills;
  kills.take({{"type", CombatEvent::UNIT_DIED}, {"side", 0}, {"xp_bounty", 3}});
  kills.take({{"type", CombatEvent::CREATURES_LOST}, {"side", 1}, {"xp_bounty", 2}});
  // Deaths after this event pay nothing, so the order of the calls matters: the 5 below is dropped
  // and side 1 keeps the 3 from the first death.
  kills.take({{"type", CombatEvent::COMBAT_ENDING}});
  kills.take({{"type", CombatEvent::UNIT_DIED}, {"side", 0}, {"xp_bounty", 5}});
  EXPECT_TRUE(kills.in_end_step);
  EXPECT_EQ(kills.xp[0], 2);
  EXPECT_EQ(kills.xp[1], 3);
}

// A bounty from outside (the server's fight events) is held to what a count
// of the game holds, so the running totals of a whole fight never overflow.
TEST(KillBounty, ABountyAtTheEdgesOfItsRangeIsHeldAndTheTotalsDoNotOverflow) {
  KillBounty kills;
  // Each of the three is held to 1,000,000,000, including the two above the int64_t range, and
  // their sum of 3,000,000,000 needs a total wider than 32 bits.
  for (const Dict& bounty : {Dict(std::numeric_limits<int64_t>::max()), Dict(std::numeric_limits<uint64_t>::max()), Dict(3e19)})
    kills.take({{"type", CombatEvent::UNIT_DIED}, {"side", 0}, {"xp_bounty", bounty}});
  EXPECT_EQ(kills.xp[1], 3'000'000'000);
  kills.take({{"type", CombatEvent::UNIT_DIED}, {"side", 1}, {"xp_bounty", std::numeric_limits<int64_t>::min()}});
  EXPECT_EQ(kills.xp[0], -1'000'000'000);
  // The fraction is dropped, so 2.5 pays 2.
  EXPECT_EQ(KillBounty::credit({{"type", CombatEvent::UNIT_DIED}, {"side", 0}, {"xp_bounty", 2.5}}, false).xp, 2);
}
