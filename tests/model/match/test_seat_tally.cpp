// A seat's tally as a typed record: counters in the order first counted, a
// dictionary only at the edges, and the same text there as the seat's record had.
#include <gtest/gtest.h>

#include "core/dict.h"
#include "model/match/seat_state.h"
#include "model/match/seat_tally.h"

namespace {

TEST(SeatTally, CountersKeepTheOrderTheyWereFirstCounted) {
  SeatTally t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.get("blood"), 0);
  EXPECT_FALSE(t.has("blood"));
  t.add(SeatTally::BLOOD, 2);
  t.set("fallen", 3);
  t.add("blood", 4);
  t.set("debt", 0);
  EXPECT_EQ(t.get("blood"), 6);
  EXPECT_TRUE(t.has("debt")) << "a counter at 0 is still counted";
  EXPECT_EQ(t.to_dict().dump(), R"({"blood":6,"fallen":3,"debt":0})");

  // A fight's end over the seat's: known keys keep their places, new ones go last.
  SeatTally fight = SeatTally::from_dict(Dict{{"fallen", 5}, {"heart", 1}, {"blood", 6}});
  t.take(fight);
  EXPECT_EQ(t.to_dict().dump(), R"({"blood":6,"fallen":5,"debt":0,"heart":1})");
  EXPECT_EQ(t.size(), 4u);
}

TEST(SeatTally, OnlyWholeNumbersOfAnObjectAreCounters) {
  struct Case {
    const char* text;
    const char* counted;
  } cases[] = {
      {R"({"blood": 2, "note": "x", "flag": true, "heart": 7})", R"({"blood":2,"heart":7})"},
      {R"([1, 2])", "{}"},
      {R"("blood")", "{}"},
      {"null", "{}"},
      {R"({"skill_recharge:knight_charge": 2, "lethal_guard_used": 1})",
       R"({"skill_recharge:knight_charge":2,"lethal_guard_used":1})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SeatTally::from_dict(Dict::parse(c.text)).to_dict().dump(), c.counted) << c.text;
}

TEST(SeatTally, EqualityWeighsTheOrderAsTheRecordsTextDoes) {
  const SeatTally a = SeatTally::from_dict(Dict{{"blood", 1}, {"fallen", 2}});
  const SeatTally b = SeatTally::from_dict(Dict{{"fallen", 2}, {"blood", 1}});
  EXPECT_EQ(a, SeatTally::from_dict(a.to_dict()));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.to_dict() == b.to_dict(), a == b);
}

// The seat's record lists the tally under the economy's "tally" key, as before.
TEST(SeatTally, TheSeatsRecordShowsTheTallyAsADictionary) {
  SeatState seat;
  EXPECT_EQ(seat.to_dict()["economy"]["tally"].dump(), "{}");
  seat.economy.tally.add(SeatTally::BLOOD, 3);
  seat.economy.tally.set("fallen", 1);
  EXPECT_EQ(seat.to_dict()["economy"]["tally"].dump(), R"({"blood":3,"fallen":1})");
}

}  // namespace
