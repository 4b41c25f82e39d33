// The private-window check with a scripted page on the manual clock.
#include <QObject>
#include <gtest/gtest.h>

#include <memory>

#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"
#include "services/app/web_storage_guard.h"

namespace {

// Plays a storage check frame by frame against a scripted page and records what it passes to its
// warning callback. A test sets the page's JSON answer, starts the check with a menu object, then
// runs simulated seconds. Time moves only in Guard::run, so a check makes no timed progress
// between runs.
class StoragePage : public WebBridge {
 public:
  bool has_function(const QString&) const override { return true; }
  void call(const QString& name, bool) override { calls << name; }
  QString read_json(const QString& name) const override { return name == "__quorvalStorage" ? state : QString(); }
  QStringList calls;
  QString state;
};

struct Guard {
  explicit Guard(bool web = true) : guard(web, &page, clock, frames, [this](double s) { warnings.push_back(s); }) {}
  // Runs the frames of that many seconds.
  void run(double seconds) {
    // The cast drops a partial frame: 11.0 seconds give 660 steps.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      // Time moves before the step, so the frame's callbacks already see the new time.
      clock.advance(1.0 / 60);
      frames.step();
    }
  }
  StoragePage page;
  ManualClock clock{10.0};
  FrameClock frames;
  std::vector<double> warnings;
  // Declared last because members are built in declaration order and its constructor takes the
  // page, clock and frames above.
  WebStorageGuard guard;
};

TEST(WebStorageGuard, OnlyAQuotaUnder400MiBWarns) {
  struct Case {
    const char* state;
    size_t warnings;
  } cases[] = {
      {R"({"done": true, "persisted": true, "quota": 419430400})", 0},  // exactly 400 MiB
      {R"({"done": true, "persisted": false, "quota": 125829120})", 1},  // 120 MiB
      {R"({"done": true, "persisted": false, "quota": 0})", 0},
      {R"({"done": true})", 0},
      {"", 0},  // a page that never answers: read after the last wait
  };
  for (const Case& c : cases) {
    Guard g;
    g.page.state = c.state;
    // Must outlive the run, since a freed menu ends the check without a warning.
    QObject menu;
    g.guard.check(&menu);
    g.run(11.0);
    EXPECT_FALSE(g.guard.running()) << c.state;
    // An ASSERT, so a missing warning leaves the test before warnings[0] is read.
    ASSERT_EQ(g.warnings.size(), c.warnings) << c.state;
    if (c.warnings) {
      EXPECT_EQ(g.warnings[0], 12.0);
    }
  }
}

TEST(WebStorageGuard, OneProbePerRunAndAFreedMenuEndsSilently) {
  Guard g;
  g.page.state = R"({"done": false})";
  auto menu = std::make_unique<QObject>();
  g.guard.check(menu.get());
  g.run(1.0);
  EXPECT_TRUE(g.guard.running());
  menu.reset();
  // A quota this small would warn if the menu were still alive.
  g.page.state = R"({"done": true, "quota": 1000})";
  g.run(1.0);
  EXPECT_FALSE(g.guard.running());
  EXPECT_TRUE(g.warnings.empty());
  QObject again;
  g.guard.check(&again);  // the menu built again later in the run
  g.run(1.0);
  // Covers both checks: the second one sends no new probe.
  EXPECT_EQ(g.page.calls, QStringList{"__quorvalStorageProbe"});
  EXPECT_TRUE(g.warnings.empty());
}

TEST(WebStorageGuard, NothingOutsideWebBuilds) {
  Guard g(false);
  // The same answer warns in a web build with a live menu, so the silence comes from the false
  // flag.
  g.page.state = R"({"done": true, "quota": 1000})";
  QObject menu;
  g.guard.check(&menu);
  g.run(2.0);
  EXPECT_FALSE(g.guard.started());
  EXPECT_TRUE(g.page.calls.isEmpty());
  EXPECT_TRUE(g.warnings.empty());
}

}  // namespace
