/*
 * Checks that log captures nest, and that path overrides apply until they are cleared. The
 * overrides outlive the call that sets them, so the path test resets both with empty strings.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/log.h"
#include "core/paths.h"

TEST(Log, CaptureSeesLinesWithTheirLevelsUntilItEnds) {
  std::vector<std::string> outer_seen;
  {
    LogCapture outer;
    {
      LogCapture inner;
      Log::warning("CardDatabase: Skipping non-object entry at index 2.");
      Log::error("HeroDatabase: JSON file not found at 'x'.");
      EXPECT_TRUE(inner.contains(LogLevel::Warning, "index 2"));
      EXPECT_FALSE(inner.contains(LogLevel::Error, "index 2"));
      EXPECT_EQ(inner.count(LogLevel::Error), 1);
    }
    Log::info("after inner");
    // Copied out because the capture is gone by the time the texts are compared.
    outer_seen = outer.texts(LogLevel::Info);
    // Two lines logged under the inner capture plus one after it: the inner capture does not hide
    // lines from the outer one.
    EXPECT_EQ(outer.lines().size(), 3u);
  }
  EXPECT_EQ(outer_seen, (std::vector<std::string>{"after inner"}));
}

TEST(Paths, OverridesAndSafeRelativeNames) {
  Paths::set_content("/tmp/qc");
  Paths::set_user_data("/tmp/qu");
  EXPECT_EQ(Paths::content_path("data/cards.json"), "/tmp/qc/data/cards.json");
  EXPECT_EQ(Paths::user_path("settings.cfg"), "/tmp/qu/settings.cfg");
  // An empty override gives way to XDG_DATA_HOME, under which the application's own folder is
  // appended.
  Paths::set_user_data("");
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(Paths::user_data(), "/tmp/xdg/quorval");
  Paths::set_content("");

  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"arts/card_1.png", true}, {"a/../b", false}, {"../x", false}, {"/etc/passwd", false},
                        {"", false},               {"replays/r.qreplay", true}};
  for (const auto& c : cases) EXPECT_EQ(Paths::is_safe_relative(c.name), c.safe) << c.name;
}
