// The daily launch summary on an injected date and a sender that answers by
// hand: what is due, what rides along, what a send under way drops.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

#include "core/config_file.h"
#include "services/app/frame_clock.h"
#include "services/app/launch_summary.h"

namespace {

// Stands in for the date, the state file and the network. The sender only records the summary and
// queues its callback, so a send stays under way until a test calls answer(). The callbacks
// capture this, so the harness has to outlive every summary made from it.
struct Harness {
  Harness() { day = "2027-01-01"; }
  LaunchSummary::Setup setup() {
    LaunchSummary::Setup s;
    s.state_path = dir.filePath("launch_stats.cfg").toStdString();
    s.platform = "linux";
    s.channel = "site";
    s.client_version = "1.2.3";
    s.content_version = "abcdef012345";
    // Read anew at each call, so assigning day moves the date for a summary that already exists.
    s.today = [this] { return day; };
    s.sender = [this](const Dict& ping, std::function<void(bool)> done) {
      sent.push_back(ping);
      answers.push_back(std::move(done));
    };
    return s;
  }
  // Each summary made from one harness uses the same state file, so a second one acts as the next
  // start of the game.
  std::unique_ptr<LaunchSummary> make(bool enabled = true) {
    return std::make_unique<LaunchSummary>(setup(), enabled, &frames);
  }
  void answer(bool ok) {
    ASSERT_FALSE(answers.empty());
    auto f = std::move(answers.front());
    // The callback leaves the queue before it runs, because it may start the next send at once,
    // which appends to the same queue.
    answers.pop_front();
    f(ok);
  }
  QTemporaryDir dir;
  FrameClock frames;
  std::string day;
  std::vector<Dict> sent;
  std::deque<std::function<void(bool)>> answers;
};

TEST(LaunchSummary, TheStartSummaryGoesAtTheFirstFrameOnceADay) {
  Harness h;
  {
    auto s = h.make();
    EXPECT_TRUE(h.sent.empty());  // not before the end of the first frame
    h.frames.step();
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_FALSE(dict_bool(h.sent[0], "played"));
    const std::string id = dict_str(h.sent[0], "install_id");
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    h.answer(true);
    EXPECT_EQ(s->ping_day(), "2027-01-01");
  }
  // The day and the id now come from the file the first summary saved.
  auto again = h.make();
  h.frames.step();
  EXPECT_EQ(h.sent.size(), 1u);  // the second start that day sends nothing
  h.day = "2027-01-02";
  again->note_match_played();
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_TRUE(dict_bool(h.sent[1], "played"));
  EXPECT_EQ(dict_str(h.sent[1], "install_id"), dict_str(h.sent[0], "install_id"));
}

TEST(LaunchSummary, APlayedSummaryCountsAsTheDaysPlainOne) {
  Harness h;
  auto s = h.make(true);
  // Sent at once, without waiting for a frame; its success marks both days, so neither the frame
  // nor a second match sends more.
  s->note_match_played();
  ASSERT_EQ(h.sent.size(), 1u);
  h.answer(true);
  EXPECT_EQ(s->played_day(), "2027-01-01");
  EXPECT_EQ(s->ping_day(), "2027-01-01");
  h.frames.step();  // the start summary is not due any more
  s->note_match_played();
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(LaunchSummary, CallsDuringASendAreDroppedAndMilestonesRideAlong) {
  Harness h;
  auto s = h.make();
  h.frames.step();
  ASSERT_EQ(h.sent.size(), 1u);
  s->note_match_played();  // dropped: the start summary is still under way
  s->note_tutorial_done();  // kept and saved at once, sent after the running one
  EXPECT_EQ(h.sent.size(), 1u);
  ConfigFile cfg;
  // Read while the first send is still unanswered, which shows that the milestone does not wait
  // for an answer to be saved.
  cfg.load(h.dir.filePath("launch_stats.cfg").toStdString());
  EXPECT_TRUE(cfg.get_bool("launch", "tutorial_done"));
  // This answer itself starts the second send. It carries the milestone but not the match, whose
  // call was dropped.
  h.answer(true);
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_TRUE(dict_bool(h.sent[1], "tutorial_done"));
  EXPECT_FALSE(dict_bool(h.sent[1], "played"));
  h.answer(false);  // refused: the milestone rides along with the next one
  s->note_match_played();
  ASSERT_EQ(h.sent.size(), 3u);
  EXPECT_TRUE(dict_bool(h.sent[2], "played"));
  EXPECT_TRUE(dict_bool(h.sent[2], "tutorial_done"));
  h.answer(true);
  // The day's summaries are already sent, yet a new milestone is reason enough for a fourth.
  s->note_match_finished();
  ASSERT_EQ(h.sent.size(), 4u);
  h.answer(true);
  s->ping(false);  // nothing due, nothing unsent
  EXPECT_EQ(h.sent.size(), 4u);
}

TEST(LaunchSummary, OffSendsNothingButKeepsTheStoredId) {
  Harness h;
  ConfigFile::update_key(h.dir.filePath("launch_stats.cfg").toStdString(), "launch", "install_id",
                         "0123456789abcdef0123456789abcdef");
  auto s = h.make(false);
  h.frames.step();
  s->note_match_played();
  s->note_tutorial_done();
  EXPECT_TRUE(h.sent.empty());
  EXPECT_EQ(s->install_id(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(s->ping_day(), "");
}

TEST(LaunchSummary, ABadStoredIdIsReplaced) {
  // The first id has the right length but capital letters, the second is lower case but one digit
  // short at 31.
  for (const char* stored : {"0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde"}) {
    Harness h;
    ConfigFile::update_key(h.dir.filePath("launch_stats.cfg").toStdString(), "launch", "install_id", stored);
    auto s = h.make(false);
    const std::string id = s->install_id();
    EXPECT_NE(id, stored);
    EXPECT_EQ(id.size(), 32u);
    LaunchSummary reread(h.setup(), false, nullptr);
    EXPECT_EQ(reread.install_id(), id);  // saved at once
  }
}

TEST(LaunchSummary, WhoseRunsSendSummaries) {
  struct Case {
    bool headless;
    std::vector<std::string> program, platform;
    bool want;
  } cases[] = {
      {false, {}, {}, true},
      {true, {}, {}, false},
      {false, {"--no-launch-stats"}, {}, false},
      {false, {}, {"--no-launch-stats"}, false},
      {false, {}, {"/pkg/tests/run_all.gd"}, false},
      {false, {}, {"/pkg/tools/make_cards.py"}, false},
      {false, {}, {"/elsewhere/tools/x"}, true},
  };
  // The flag counts in either list. A path turns summaries off only in tests or tools under the
  // given root "/pkg/", so "/elsewhere/tools/x" still sends.
  for (const Case& c : cases)
    EXPECT_EQ(LaunchSummary::should_run(c.headless, c.program, c.platform, "/pkg/"), c.want)
        << (c.platform.empty() ? "" : c.platform[0]);
}

}  // namespace
