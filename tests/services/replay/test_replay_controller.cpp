// The replay controller on the manual clock and the hand-stepped frame
// clock: pacing, the presentation wait and its bound, the time scale, jumps,
// the side switch, skip-buy and the end of playback. The online client and
// the stage are small fakes that keep what the controller sent them.
#include <gtest/gtest.h>

#include <QPointer>

#include "core/file_io.h"
#include "model/replay/replay_format.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/match_config.h"
#include "services/replay/replay_controller.h"

namespace {

struct FakeFeed : ReplayFeed {
  // The assignment inside the condition both sets the flag and gives true; with refuse set it is
  // skipped and playback stays off.
  bool begin_playback() override { return !refuse && (playback = true); }
  void end_playback() override { playback = false; }
  bool begin_spectating(const Dict&) override { return !refuse && (spectating_now = true); }
  void end_spectating() override { spectating_now = false; }
  void stop_spectating() override { ++stops; }
  void clear_spectate_buffer() override {}
  bool spectating() const override { return spectating_now; }
  bool watch_only() const override { return playback || spectating_now; }
  void dispatch(const Dict& message) override {
    // Message and time are stored at the same index, which gap_between() relies on, so a test that
    // clears one before measuring clears the other too.
    sent.push_back(message);
    times.push_back(clock->now_seconds());
    // The hook runs after the message is stored, and plays the match screen's part of reporting
    // the end back to the controller.
    if (message["type"] == "match_over" && on_over) on_over();
  }
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const Dict& m : sent) out.push_back(m["type"].get<std::string>());
    return out;
  }
  bool refuse = false, playback = false, spectating_now = false;
  int stops = 0;
  std::vector<Dict> sent;
  std::vector<double> times;
  const Clock* clock = nullptr;
  std::function<void()> on_over;
};

struct Toast {
  std::string kind, key;
  double seconds;
  Dict values;
};

struct FakeStage : ReplayStage {
  bool match_active() const override { return active; }
  void open_match_screen(const MatchConfig& c) override { screens.push_back(c); }
  void abort_combat() override { ++aborts; }
  bool presenting() const override { return busy; }
  void toast(const std::string& kind, const std::string& key, const std::string&, double seconds,
             const Dict& values) override {
    toasts.push_back({kind, key, seconds, values});
  }
  std::string text(const std::string& key, const std::string&) const override { return key; }
  void leave_playback(int to, const std::string&) override { left_to.push_back(to); }
  bool active = false;
  bool busy = true;  // a presentation that reports idle only through the signal
  int aborts = 0;
  std::vector<MatchConfig> screens;
  std::vector<Toast> toasts;
  std::vector<int> left_to;
};

// A document of `rounds` rounds for seats 0 and 1: a buy state, an update
// `gap_ms` later, then 100 ms on a shared fight (its start and one action).
Dict rounds_doc(int rounds, int gap_ms = 3000, bool end = true) {
  Dict tl = Dict::array();
  int64_t t = 0;
  // Appends one row to the timeline; a null seat marks an entry that both seats see, as the
  // fight's messages do.
  auto add = [&](const Dict& seat, const std::string& type, Dict payload, int64_t at) {
    tl.push_back({{"t_ms", at}, {"seat", seat}, {"type", type}, {"payload", std::move(payload)}});
  };
  for (int r = 1; r <= rounds; ++r) {
    for (int s : {0, 1}) add(s, "buy_state", {{"round", r}, {"state", {{"gold", r}, {"seat", s}}}}, t);
    for (int s : {0, 1}) add(s, "buy_update", {{"state", {{"gold", r - 1}}}}, t + gap_ms);
    add(nullptr, "combat_start", {{"round", r}, {"state", {{"hero_hp", Dict::array({30, 30})}}}}, t + gap_ms + 100);
    add(nullptr, "combat_events", {{"seq", r}, {"state", {{"hero_hp", Dict::array({29, 30})}}}}, t + gap_ms + 600);
    // A round lasts gap_ms + 1200 ms: with a gap of 3000, round 2 starts at 4200, 600 ms after
    // round 1's last action at 3600.
    t += gap_ms + 1200;
  }
  // Added for seat 0 alone. With end false the timeline just stops after the last fight, like a
  // match that was left.
  if (end) add(0, "match_over", {{"you_won", true}}, t);
  return {{"format", "quorval-replay"},
          {"version", 1},
          {"match", {{"id", "m"}, {"content_version", "cv"}}},
          {"players", Dict::array({{{"seat", 0}, {"name", "Ada"}, {"faction", "humans"}, {"hero_id", "ada_hero"}},
                                   {{"seat", 1}, {"name", "Bob"}, {"faction", "undead"}, {"hero_id", "bob_hero"}}})},
          {"timeline", tl}};
}

class ReplayControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frames.set_wall_clock(&clock);
    feed.clock = &clock;
    controller = new ReplayController({frames, feed, stage, nullptr, "cv", false});
    feed.on_over = [this] {
      if (controller) controller->on_replay_finished();
    };
  }
  // Deletes the controller while the frame clock, feed and stage it was built with still exist;
  // deleting null does nothing.
  void TearDown() override { delete controller.data(); }

  // Frames with the real clock moving along.
  void run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so run(FRAME_SECONDS) steps once even if the
    // division lands just below 1.
    const int n = static_cast<int>(seconds / FrameClock::FRAME_SECONDS + 0.5);
    for (int i = 0; i < n; ++i) {
      // The real clock moves first, so the step sees the new time.
      clock.advance(FrameClock::FRAME_SECONDS);
      frames.step();
    }
  }
  // Every fight presented at once, as an idle presentation would report.
  void run_presenting(double seconds) {
    const int n = static_cast<int>(seconds / FrameClock::FRAME_SECONDS + 0.5);
    for (int i = 0; i < n; ++i) {
      // Idle is reported before the frame is stepped, so a fight holds playback up by no more than
      // about a frame.
      if (controller->waiting_for_presentation()) controller->on_presentation_idle();
      clock.advance(FrameClock::FRAME_SECONDS);
      frames.step();
    }
  }
  // The document is written to bytes and read back by the controller, so a start goes the same way
  // as a file.
  bool start(const Dict& doc, int seat = 0) { return controller->start_bytes(ReplayFormat::write(doc), seat); }
  // The time between the first two dispatched messages of these types.
  double gap_between(const std::string& a, const std::string& b) const {
    // Writing the bound as i + 1 keeps an empty list from underflowing. Neighbours alone count,
    // and the -1 for no such pair fails the callers' checks.
    for (size_t i = 0; i + 1 < feed.sent.size(); ++i) {
      if (feed.sent[i]["type"] == a && feed.sent[i + 1]["type"] == b) return feed.times[i + 1] - feed.times[i];
    }
    return -1;
  }

  ManualClock clock{50.0};
  FrameClock frames;
  FakeFeed feed;
  FakeStage stage;
  QPointer<ReplayController> controller;
};

TEST(ReplayPacing, WaitsFollowTheRecordedGapsAndTheSpeed) {
  struct Case {
    int64_t dt_ms;
    double speed, wait;
  };
  // The wait is the recorded gap divided by the speed, held between 0.15 and 1.5 s: 500 ms at 0.5x
  // gives 1.0, while 1000 ms at 0.5x would give 2.0 and is cut to 1.5. At 4x the gap no longer
  // matters: 3000 ms would be 0.75 s but gives 0.15. A negative gap also gets the minimum.
  for (const Case c : {Case{3000, 1.0, 1.5}, Case{100, 1.0, 0.15}, Case{2000, 2.0, 1.0}, Case{3000, 4.0, 0.15},
                       Case{100, 4.0, 0.15}, Case{1000, 0.5, 1.5}, Case{500, 0.5, 1.0}, Case{-50, 1.0, 0.15}})
    EXPECT_DOUBLE_EQ(ReplayController::pace_seconds(c.dt_ms, c.speed), c.wait) << c.dt_ms << " at " << c.speed;
}

TEST_F(ReplayControllerTest, BuyMessagesArePlayedAtTheirPacedGaps) {
  ASSERT_TRUE(start(rounds_doc(2)));
  EXPECT_TRUE(feed.playback);
  ASSERT_EQ(stage.screens.size(), 1u);
  EXPECT_TRUE(stage.screens[0].replay);
  EXPECT_EQ(stage.screens[0].mode, "online_1v1");
  // Reports fights as presented, since the stage stays busy and a plain run() would sit in the
  // wait.
  run_presenting(10);
  // Seat 0 sees its buy state, then the update recorded 3 s later: 1.5 s at 1x.
  EXPECT_NEAR(gap_between("buy_state", "buy_update"), 1.5, 0.02);
  // The update 100 ms before the fight: the shortest wait.
  EXPECT_NEAR(gap_between("buy_update", "combat_start"), 0.15, 0.02);
  controller->set_speed(2.0);
  // Waits are measured on the manual real clock, so the doubled frame time scale does not shorten
  // them a second time.
  EXPECT_DOUBLE_EQ(frames.time_scale(), 2.0);
  controller->restart();
  // Both lists are emptied after the restart, or gap_between() would find the first pair of the 1x
  // run.
  feed.sent.clear();
  feed.times.clear();
  run_presenting(10);
  EXPECT_NEAR(gap_between("buy_state", "buy_update"), 1.5, 0.02) << "3 s at 2x is 1.5 s";
}

TEST_F(ReplayControllerTest, AtTwiceTheSpeedTwoRecordedSecondsTakeOne) {
  ASSERT_TRUE(start(rounds_doc(2, 2000)));
  controller->set_speed(2.0);
  run_presenting(6);
  // 2000 ms / 2 is 1.0 s, inside the limits, so the division is tested here and not the clamp.
  EXPECT_NEAR(gap_between("buy_state", "buy_update"), 1.0, 0.02);
}

TEST_F(ReplayControllerTest, AtFourTimesEveryPacedWaitIsTheShortest) {
  // 9000 ms at 4x would be 2.25 s, above even the longest wait, and still comes out as 0.15.
  ASSERT_TRUE(start(rounds_doc(2, 9000)));
  controller->set_speed(4.0);
  run_presenting(5);
  EXPECT_NEAR(gap_between("buy_state", "buy_update"), 0.15, 0.02);
}

TEST_F(ReplayControllerTest, APresentationThatNeverGoesIdleIsLeftAfterTwentyRealSeconds) {
  // A slow and a fast speed together show that the bound is in real seconds: on scaled time it
  // would run out after 5 s at 4x and 40 s at 0.5x.
  for (double speed : {0.5, 4.0}) {
    ASSERT_TRUE(start(rounds_doc(1, 100)));
    controller->set_speed(speed);
    // Steps one frame at a time so that the test stops right at combat_start; 600 frames bound the
    // loop if it does not come.
    for (int i = 0; i < 600 && (feed.sent.empty() || feed.types().back() != "combat_start"); ++i) run(FrameClock::FRAME_SECONDS);
    ASSERT_EQ(feed.types().back(), "combat_start");
    ASSERT_TRUE(controller->waiting_for_presentation());
    const size_t sent = feed.sent.size();
    run(19.5);
    EXPECT_EQ(feed.sent.size(), sent) << "still waiting at " << speed;
    run(1.0);
    ASSERT_GT(feed.sent.size(), sent) << speed;
    EXPECT_EQ(feed.sent[sent]["type"], "combat_events") << "the fight's next message, after the bound";
    controller->exit_playback();
    feed.sent.clear();
  }
}

TEST_F(ReplayControllerTest, AFightWithNothingToPresentIsNotWaitedFor) {
  stage.busy = false;
  ASSERT_TRUE(start(rounds_doc(1, 100)));
  // 3 s is far inside the twenty-second bound, and the paced gaps add up to 1.4 s (0.15 + 0.15 +
  // 0.5 + 0.6), so reaching the end means no wait took place.
  run(3);
  EXPECT_EQ(feed.types().back(), "match_over");
}

TEST_F(ReplayControllerTest, TimeScaleIsTheSpeedInFilesOneLiveAndAfterExit) {
  ASSERT_TRUE(start(rounds_doc(1)));
  EXPECT_DOUBLE_EQ(frames.time_scale(), 1.0);
  controller->set_speed(0.5);
  EXPECT_DOUBLE_EQ(frames.time_scale(), 0.5);
  controller->set_speed(4.0);
  EXPECT_DOUBLE_EQ(frames.time_scale(), 4.0);
  controller->exit_playback();
  EXPECT_DOUBLE_EQ(frames.time_scale(), 1.0);
  EXPECT_FALSE(feed.playback);
  EXPECT_EQ(stage.left_to, std::vector<int>{ReplayController::MAIN_MENU});

  Dict doc = rounds_doc(1);
  ASSERT_TRUE(controller->start_live({{"room_id", "live-1"}, {"match", doc["match"]}, {"players", doc["players"]}},
                                     doc["timeline"]));
  controller->set_speed(4.0);
  // The speed is not applied to the time scale of a live view, so it stays at 1 even after
  // set_speed(4.0).
  EXPECT_DOUBLE_EQ(frames.time_scale(), 1.0);
  controller->exit_playback();
  EXPECT_EQ(stage.left_to.back(), ReplayController::LOBBY);
  EXPECT_FALSE(feed.spectating_now);
}

TEST_F(ReplayControllerTest, SideSwitchAtHalfwayLandsHalfwayThroughTheOtherSeat) {
  ASSERT_TRUE(start(rounds_doc(4)));
  controller->play_pause();  // paused
  const int half = controller->player().size() / 2;
  controller->seek_round(3, "buy");  // index 12 of 24: halfway
  // Seeking plays the keyframe's message too, so the cursor stands one past it.
  ASSERT_EQ(controller->player().cursor(), half + 1);
  // A fraction rather than an index is kept, because the player's size is read again after the
  // switch and can differ for the other seat.
  const double progress = static_cast<double>(controller->player().cursor()) / controller->player().size();
  controller->change_side(1);
  EXPECT_EQ(controller->player().seat(), 1);
  const int target = static_cast<int>(progress * controller->player().size());
  // The landing is the keyframe's stretch around the target of seat 1's timeline.
  EXPECT_GE(controller->player().cursor(), target - 2);
  EXPECT_LE(controller->player().cursor(), target + 1);
  EXPECT_EQ(feed.types().front(), "match_resumed");
  EXPECT_TRUE(controller->paused());
  // The screen opens again as seat 1: its hero and faction, not seat 0's.
  ASSERT_FALSE(stage.screens.empty());
  EXPECT_EQ(stage.screens.back().player_hero, "bob_hero");
  EXPECT_EQ(stage.screens.back().player_faction, "undead");
  controller->change_side(0);
  EXPECT_EQ(stage.screens.back().player_hero, "ada_hero");
}

TEST_F(ReplayControllerTest, NextAndPreviousRoundFromRoundSevensFight) {
  ASSERT_TRUE(start(rounds_doc(9)));
  controller->seek_round(7, "combat");
  feed.sent.clear();
  controller->next_round();
  ASSERT_GE(feed.sent.size(), 2u);
  // A jump opens with match_resumed, so the round's own buy state is the second message.
  EXPECT_EQ(feed.sent[1]["type"], "buy_state");
  EXPECT_EQ(feed.sent[1]["payload"]["round"], 8);
  controller->seek_round(7, "combat");
  feed.sent.clear();
  controller->prev_round();
  ASSERT_GE(feed.sent.size(), 2u);
  EXPECT_EQ(feed.sent[1]["payload"]["round"], 6);
  EXPECT_GT(stage.aborts, 0) << "each jump aborts the presentation first";
}

TEST_F(ReplayControllerTest, SkipBuyJumpsToFightsAndPlaysAFightlessBuyPhase) {
  const std::string left = FileIO::read(std::string(QUORVAL_FIXTURES) + "/replays/left_in_buy.qreplay").data;
  ASSERT_TRUE(controller->start_bytes(left));
  controller->set_skip_buy(true);
  run(30);
  const std::vector<std::string> types = feed.types();
  EXPECT_EQ(std::count(types.begin(), types.end(), "buy_update"), 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), "opponent_update"), 0);
  // Round 4's buy phase has no fight: its buy state is played, and the end follows.
  ASSERT_FALSE(feed.sent.empty());
  EXPECT_EQ(feed.sent.back()["type"], "buy_state");
  EXPECT_EQ(feed.sent.back()["payload"]["round"], 4);
  // The end is reached by running out of messages; this recording's last message is a buy state,
  // not match_over.
  EXPECT_TRUE(controller->ended());
  EXPECT_FALSE(controller->player().has_next());
}

TEST_F(ReplayControllerTest, SkipBuyNeverJumpsBackToAnEarlierFight) {
  // Round 1 announced again after its fight (a buy state that waits for
  // other fights): its fight lies behind, so the buy state is played.
  Dict doc = rounds_doc(2, 100);
  Dict& tl = doc["timeline"];
  Dict again = Dict::array();
  for (size_t i = 0; i < tl.size(); ++i) {
    again.push_back(tl[i]);
    // Index 5 is round 1's last entry, after two buy states, two updates and combat_start. The
    // added one is stamped 1300 ms, which is where round 2 starts with a gap of 100, so the times
    // stay in order.
    if (i == 5)
      again.push_back({{"t_ms", 1300}, {"seat", 0}, {"type", "buy_state"},
                       {"payload", {{"round", 1}, {"waiting_fights", true}, {"state", {{"gold", 0}}}}}});
  }
  // tl refers into doc, so this replaces the document's own timeline.
  tl = again;
  stage.busy = false;
  ASSERT_TRUE(start(doc));
  controller->set_skip_buy(true);
  run(20);
  // A jump back to round 1's fight would bring up the same buy state again, and the end would not
  // be reached.
  ASSERT_TRUE(controller->ended()) << "playback reached the end";
  const std::vector<std::string> types = feed.types();
  EXPECT_EQ(std::count(types.begin(), types.end(), "combat_events"), 2) << "each fight played once";
  EXPECT_EQ(types.back(), "match_over");
}

TEST_F(ReplayControllerTest, AFileWithoutMatchOverEndsWithoutFinished) {
  int finished = 0;
  QObject::connect(controller, &ReplayController::finished, [&] { ++finished; });
  ASSERT_TRUE(start(rounds_doc(1, 100, false)));
  run_presenting(10);
  EXPECT_TRUE(controller->ended());
  // finished comes from the match_over report; running out of messages sets ended without it.
  EXPECT_EQ(finished, 0);
  controller->restart();
  EXPECT_FALSE(controller->ended());
  EXPECT_EQ(stage.screens.size(), 2u) << "a fresh match screen";
  EXPECT_EQ(controller->player().cursor(), 0);
}

TEST_F(ReplayControllerTest, MatchOverEndsPlaybackWithFinished) {
  int finished = 0;
  QObject::connect(controller, &ReplayController::finished, [&] { ++finished; });
  ASSERT_TRUE(start(rounds_doc(1, 100)));
  run_presenting(10);
  // match_over reaches the hook set in SetUp, which calls on_replay_finished(), and the signal is
  // raised once.
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(controller->ended());
  EXPECT_TRUE(controller->paused());
  const size_t sent = feed.sent.size();
  controller->play_pause();
  controller->step_forward();
  EXPECT_EQ(feed.sent.size(), sent) << "ignored once ended";
}

TEST_F(ReplayControllerTest, ARoyaleWithAFinaleShowsItsLineAtTheEnd) {
  const std::string bytes = FileIO::read(std::string(QUORVAL_FIXTURES) + "/replays/royale_finale.qreplay").data;
  // Nothing presents, so the fights in the recording do not hold the run up.
  stage.busy = false;
  ASSERT_TRUE(controller->start_bytes(bytes));
  run(60);
  ASSERT_TRUE(controller->ended());
  ASSERT_FALSE(stage.toasts.empty());
  const Toast& t = stage.toasts.back();
  EXPECT_EQ(t.key, "ui.royale.finale");
  EXPECT_DOUBLE_EQ(t.seconds, 8.0);
  EXPECT_EQ(t.values["name"], "Bob");
  EXPECT_EQ(t.values["round"], 9);
  EXPECT_EQ(t.values["others"], "2. Ada \u00b7 3. Cyd") << "place 1 is not listed";
}

TEST_F(ReplayControllerTest, RefusedStartsChangeNothing) {
  stage.active = true;
  EXPECT_FALSE(start(rounds_doc(1)));
  ASSERT_EQ(stage.toasts.size(), 1u);
  EXPECT_EQ(stage.toasts[0].key, "ui.replay.error.in_match");
  EXPECT_DOUBLE_EQ(stage.toasts[0].seconds, 3.0);
  EXPECT_FALSE(feed.playback);
  // Lifted so that the next two starts fail because of their bytes and path, not because of a
  // running match.
  stage.active = false;
  EXPECT_FALSE(controller->start_bytes("not a replay"));
  EXPECT_EQ(stage.toasts.back().key, "ui.replay.error.bad_gzip");
  EXPECT_DOUBLE_EQ(stage.toasts.back().seconds, 4.0);
  EXPECT_FALSE(controller->start_file("/nonexistent/file.qreplay"));
  EXPECT_EQ(stage.toasts.back().key, "ui.replay.error.file_missing");
  EXPECT_TRUE(stage.screens.empty());
  EXPECT_FALSE(controller->running());
}

}  // namespace
