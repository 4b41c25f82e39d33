// Seeks, steps and seat timelines of the replay player on documents made in
// code (three rounds of one seat) and on the two-seat fixture.
#include <gtest/gtest.h>

#include "model/replay/replay_player.h"
#include "replay_fixtures.h"

using replay_test::bytes_of;
using replay_test::three_rounds;

namespace {

// Reduces a seek's answer to its message types, so a test can compare order and count in one step
// and check payloads separately.
std::vector<std::string> types(const std::vector<Dict>& messages) {
  std::vector<std::string> out;
  for (const Dict& m : messages) out.push_back(m["type"].get<std::string>());
  return out;
}

// Index 0 is online_match_started, so the rounds begin at 1, 8 and 15. Within a round, +1 to +3
// are the buy-phase messages, +4 is combat_start, and +5 and +6 are the combat_events; match_over
// is at 22.
int buy_index(int round) { return 1 + 7 * (round - 1); }

// Each test gets its own freshly loaded player, so cursor moves don't carry over. The fatal check
// in SetUp keeps a test body from running on a failed load, and "cv1" equals the document's
// content_version.
class ReplayPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(player.load_bytes(bytes_of(three_rounds()))); }
  ReplayPlayer player{"cv1"};
};

TEST_F(ReplayPlayerTest, BuildsRoundsAndKeyframes) {
  EXPECT_EQ(player.size(), 23);
  EXPECT_EQ(player.rounds(), (std::vector<int>{1, 2, 3}));
  // Per round: buy_state, combat_start, the combat_events with a state; then the end.
  ASSERT_EQ(player.keyframes().size(), 10u);
  // The ten keyframes lie at 1, 5, 6, then 8, 12, 13, then 15, 19, 20, and finally 22. The opening
  // message and the stateless combat_events are not among them.
  const auto& k = player.keyframes();
  EXPECT_EQ(k[0].type, "buy_state");
  EXPECT_EQ(k[1].type, "combat_start");
  EXPECT_EQ(k[2].type, "combat_events");
  EXPECT_EQ(k[2].index, 6);
  // The combat_events payload carries no heroes, so this keyframe has to borrow them from the
  // combat_start before it.
  EXPECT_EQ(player.keyframe_heroes(k[2]), player.keyframe_heroes(k[1])) << "heroes come from the fight's start";
  EXPECT_EQ(k[9].phase, "over");
  EXPECT_FALSE(player.content_mismatch());
}

TEST_F(ReplayPlayerTest, SeekIntoABuyPhaseReplaysItsUpdatesUpToTheTarget) {
  // The target is 11, the last buy-phase message of round 2. The answer is a match_resumed, the
  // keyframe at 8 and the messages 9 to 11, and the cursor lands on 12, the round's combat_start.
  const std::vector<Dict> out = player.seek_index(buy_index(2) + 3);
  EXPECT_EQ(types(out), (std::vector<std::string>{"match_resumed", "buy_state", "buy_update", "opponent_update",
                                                  "hero_accepted"}));
  EXPECT_EQ(player.cursor(), buy_index(2) + 4);
  const Dict& resumed = out[0]["payload"];
  EXPECT_EQ(resumed["phase"], "buy");
  EXPECT_EQ(resumed["round"], 2);
  // Round 2's buy state holds 30 - 2.
  EXPECT_EQ(resumed["hero_hp"], 28);
  EXPECT_EQ(resumed["opponent_name"], "Bob");
  EXPECT_EQ(resumed["faction"], "humans");
  // The recorded buy_state had one event. A resumed one has an empty list, so old events aren't
  // shown again, and a zero deadline in place of a running clock.
  const Dict& buy = out[1]["payload"];
  EXPECT_EQ(buy["events"], Dict::array());
  EXPECT_EQ(buy["resumed"], true);
  EXPECT_EQ(buy["deadline_sec"], 0.0);
}

TEST_F(ReplayPlayerTest, SeekIntoAFightResumesItFromTheKeyframeState) {
  // The last combat message of round 1 has no state: the fight's later messages play normally.
  const std::vector<Dict> out = player.seek_index(7);
  ASSERT_EQ(types(out), (std::vector<std::string>{"match_resumed", "combat_start"}));
  const Dict& fight = out[1]["payload"];
  EXPECT_EQ(fight["events"], Dict::array());
  EXPECT_EQ(fight["resumed"], true);
  // Round 1's combat_start recorded 29 and 19; the keyframe at 6 lowered them to 28 and 18. The
  // resumed fight takes the later pair for both its state and its initial_state, so it doesn't
  // begin from the recorded 29 and 20.
  EXPECT_EQ(fight["state"]["hero_hp"], Dict::array({28, 18})) << "the state of the combat_events keyframe";
  EXPECT_EQ(fight["initial_state"], fight["state"]);
  EXPECT_EQ(fight["heroes"].size(), 2u);
  EXPECT_EQ(out[0]["payload"]["hero_hp"], 28);
  // Message 7 is not part of the answer, so the cursor stays on it and next_message() will deliver
  // it.
  EXPECT_EQ(player.cursor(), 7);
}

TEST_F(ReplayPlayerTest, SeekEdges) {
  // No keyframe lies at or before index 0, so there is nothing to resume and the answer is empty.
  EXPECT_TRUE(player.seek_index(0).empty());
  EXPECT_EQ(player.cursor(), 0);
  // A target past the end is held to the last message, 22, which is itself a keyframe; the cursor
  // then stands at 23, the size.
  const std::vector<Dict> end = player.seek_index(999);
  EXPECT_EQ(types(end), (std::vector<std::string>{"match_resumed", "match_over"}));
  EXPECT_EQ(player.cursor(), 23);
  EXPECT_FALSE(player.has_next());
  // Before the first keyframe: back to the start.
  player.seek_index(buy_index(2));
  EXPECT_TRUE(player.seek_index(0).empty());
  EXPECT_EQ(player.cursor(), 0);
}

// A found round leaves the cursor one past its keyframe. For the fight that is combat_start at 12
// and cursor 13, not the later combat_events keyframe. A missing round answers with an empty list,
// which a seek to the start also gives, so last_error() tells the two apart.
TEST_F(ReplayPlayerTest, SeekRoundFindsTheBuyOrFightAndRefusesAMissingOne) {
  EXPECT_EQ(types(player.seek_round(3, "buy"))[1], "buy_state");
  EXPECT_EQ(player.cursor(), buy_index(3) + 1);
  EXPECT_EQ(types(player.seek_round(2, "combat"))[1], "combat_start");
  EXPECT_EQ(player.cursor(), buy_index(2) + 5);
  EXPECT_EQ(player.last_error(), "");
  EXPECT_TRUE(player.seek_round(9, "combat").empty());
  EXPECT_EQ(player.last_error(), "replay_round_not_found");
  EXPECT_EQ(player.cursor(), buy_index(2) + 5) << "a missing round leaves the cursor";
}

TEST_F(ReplayPlayerTest, StepBackGoesToThePreviousKeyframe) {
  // Right after round 2's buy keyframe: to the keyframe before it (round 1's last fight state).
  player.seek_round(2, "buy");
  // The cursor is 9, right after the keyframe at 8, so stepping back to that same keyframe would
  // go nowhere; the one at 6 is used and the cursor becomes 7.
  std::vector<Dict> out = player.step(-1);
  EXPECT_EQ(types(out)[1], "combat_start");
  EXPECT_EQ(player.cursor(), 7);
  // In the middle of a phase: to that phase's keyframe.
  player.seek_index(buy_index(3) + 2);
  // Here the cursor is 18 and the keyframe at 15 lies behind it with messages in between, so that
  // one is the stop.
  out = player.step(-1);
  EXPECT_EQ(types(out), (std::vector<std::string>{"match_resumed", "buy_state"}));
  EXPECT_EQ(player.cursor(), buy_index(3) + 1);
  // Inside the first keyframe's stretch: the start.
  player.seek_index(3);
  // From cursor 4 the step passes the keyframe at 1 and goes to index 0, with no messages to
  // apply.
  EXPECT_TRUE(player.step(-1).empty());
  EXPECT_EQ(player.cursor(), 0);
  // Forward steps are messages taken, not seeks.
  player.seek_index(5);
  // The seek to 5 already left the cursor at 6, so a forward step changes nothing and answers with
  // an empty list.
  EXPECT_TRUE(player.step(1).empty());
  EXPECT_EQ(player.cursor(), 6);
}

TEST_F(ReplayPlayerTest, CurrentRoundFollowsThePlayedMessages) {
  // With nothing played yet the answer is the first round, not zero.
  EXPECT_EQ(player.current_round(), 1);
  player.seek_round(2, "combat");
  EXPECT_EQ(player.current_round(), 2);
  // The seek leaves the cursor at 13, and these two calls take the last messages of the fight. The
  // cursor is then 15, on round 3's buy_state, but the round stays 2 until that message is played.
  player.next_message();
  player.next_message();
  EXPECT_EQ(player.current_round(), 2);
}

TEST_F(ReplayPlayerTest, LiveAppendKeepsTheCursorSoNewEntriesPlayNext) {
  ReplayPlayer live;
  // Starts with an empty timeline, so all that plays later comes through append_entries.
  live.begin_live(Dict{{"id", "live"}}, Dict::array());
  Dict entries = three_rounds()["timeline"];
  live.append_entries(entries);
  while (live.has_next()) live.next_message();
  ASSERT_EQ(live.cursor(), 23);
  // The appended list holds two elements, but 5 is dropped and the size grows from 23 to 24. The
  // cursor must stay at 23, neither rewound nor moved to the new end, or the new entry would be
  // replayed late or missed.
  live.append_entries(Dict::array({5, replay_test::entry(0, "bot_says", {{"text", "hi"}})}));
  EXPECT_EQ(live.cursor(), 23);
  EXPECT_EQ(live.size(), 24) << "the element that is not an object is skipped";
  EXPECT_EQ(live.next_message()["type"], "bot_says");
}

TEST(ReplayPlayerSeats, ViewsOneSeatAndTheSharedEntries) {
  ReplayPlayer p;
  ASSERT_TRUE(p.load_bytes(replay_test::fixture("duel_3_rounds.qreplay")));
  p.set_seat(1);
  // The counters back up the checks inside the loop, which would pass unseen if no message of that
  // type were in the timeline.
  int shared_fights = 0;
  int buy_states = 0;
  for (const auto& m : p.timeline()) {
    if (m.type == "buy_state") {
      ++buy_states;
      EXPECT_EQ(m.payload["state"]["hero_id"], "hero_und_necrolord") << "seat 1's own buy phase";
    }
    if (m.type == "online_match_started") {
      EXPECT_EQ(m.payload["side"], 1);
    }
    if (m.type == "combat_start") {
      ++shared_fights;
      // Fights are shared by both seats, yet side must name the viewing seat.
      EXPECT_EQ(m.payload["side"], 1);
    }
  }
  EXPECT_EQ(shared_fights, 3);
  EXPECT_EQ(buy_states, 3);
  EXPECT_EQ(p.rounds(), (std::vector<int>{1, 2, 3}));
  // No player has seat 5, so the messages of single seats fall away and only shared fight messages
  // may remain.
  p.set_seat(5);
  for (const auto& m : p.timeline()) EXPECT_TRUE(m.type == "combat_start" || m.type == "combat_events");
}

// A file recorded for one seat has no view for another, so the request for 0 is overruled. Callers
// should read seat() back, as the lookups here do, instead of reusing the number they asked for.
TEST(ReplayPlayerSeats, SeatOnlyWinsOverTheAskedSeat) {
  ReplayPlayer p;
  ASSERT_TRUE(p.load_bytes(replay_test::fixture("seat_only_1.qreplay")));
  p.set_seat(0);
  EXPECT_EQ(p.seat(), 1);
  EXPECT_EQ(dict_str(p.player_at(p.seat()), "name"), "Bob");
  EXPECT_EQ(dict_str(p.opponent_of(p.seat()), "name"), "Ada");
}

TEST(ReplayPlayerLoad, AFailedLoadLeavesNothing) {
  ReplayPlayer p;
  // The good load comes first so that there is a document, a timeline and players for the failed
  // one to clear.
  ASSERT_TRUE(p.load_bytes(replay_test::fixture("duel_3_rounds.qreplay")));
  EXPECT_FALSE(p.load_bytes(replay_test::fixture("version_2.qreplay")));
  EXPECT_EQ(p.last_error(), "replay_unsupported_version");
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(p.size(), 0);
  EXPECT_TRUE(p.players().empty());
  // fail() records an error from outside the reader, replacing the code of the last load.
  p.fail("replay_file_missing");
  EXPECT_EQ(p.last_error(), "replay_file_missing");
}

// A mismatch is only a mark: the load succeeds and the caller decides what to do with it.
TEST(ReplayPlayerLoad, MarksOtherContent) {
  ReplayPlayer p("current");
  ASSERT_TRUE(p.load_bytes(replay_test::fixture("other_content.qreplay")));
  EXPECT_TRUE(p.content_mismatch());
}

}  // namespace
