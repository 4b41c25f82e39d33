/*
 * Checks how raw arguments become the fields and the error list of a CommandLine. Each test parses
 * a short list of arguments and looks at the result: a good value fills its field without an
 * error, while a bad one adds an error and leaves the field at its default. Several tests also
 * require the usage text to name the option, so an option and its help have to change together.
 * The editor test goes further and follows the editor tag into Features and AdminAccess.
 */
#include <gtest/gtest.h>

#include "services/app/admin_access.h"
#include "services/app/command_line.h"
#include "services/app/features.h"

#ifdef QUORVAL_EDITOR
// The answer expected from AdminAccess once the editor tag is set. It depends on the macro this
// file is compiled with, so the same test holds in both kinds of build.
constexpr bool AdminAccessBuilt = true;
#else
constexpr bool AdminAccessBuilt = false;
#endif

TEST(CommandLine, ReadsTheGameOptions) {
  CommandLine cl = CommandLine::parse({"--content=/opt/q/content", "--user-data=/tmp/u", "--lang=EN"});
  EXPECT_TRUE(cl.errors.empty());
  EXPECT_EQ(cl.content_dir, "/opt/q/content");
  EXPECT_EQ(cl.user_data_dir, "/tmp/u");
  // The language is folded to lower case: "EN" is stored as "en".
  EXPECT_EQ(cl.lang, "en");
}

TEST(CommandLine, BadValuesAreReportedAndIgnored) {
  // One argument and a piece of the single error it must cause. The size 100x1520 is well formed
  // and still refused, so the numbers are checked for range as well as shape.
  struct Case {
    const char* arg;
    const char* error_part;
  };
  const Case cases[] = {
      {"--lang=de", "--lang must be ru or en"},
      {"--content=", "--content needs a folder"},
      {"--user-data=", "--user-data needs a folder"},
      {"--quit-after=soon", "--quit-after needs"},
      {"--quit-after=-5", "--quit-after needs"},
      {"--frobnicate", "unknown option"},
      {"--window-size=720", "--window-size needs"},
      {"--window-size=720x", "--window-size needs"},
      {"--window-size=100x1520", "--window-size needs"},
      {"--window-size=720x1520px", "--window-size needs"},
      {"--replay=", "--replay needs a file"},
      {"--replay-seat=2", "--replay-seat must be 0 or 1"},
      {"--replay-seat=one", "--replay-seat must be 0 or 1"},
  };
  for (const auto& c : cases) {
    CommandLine cl = CommandLine::parse({c.arg});
    // Exactly one error per bad argument; the check also guards the index on the next line.
    ASSERT_EQ(cl.errors.size(), 1u) << c.arg;
    EXPECT_NE(cl.errors[0].find(c.error_part), std::string::npos) << cl.errors[0];
    EXPECT_TRUE(cl.lang.empty());
    EXPECT_TRUE(cl.content_dir.empty());
    // -1 means that no timed quit was asked for, and a refused value such as "soon" or "-5" must
    // leave it so.
    EXPECT_EQ(cl.quit_after_ms, -1);
  }
}

TEST(CommandLine, ReadsTheReplayToPlayAndItsSeat) {
  CommandLine cl = CommandLine::parse({"--replay=/tmp/m.qreplay", "--replay-seat=1"});
  EXPECT_TRUE(cl.errors.empty());
  EXPECT_EQ(cl.replay_file, "/tmp/m.qreplay");
  EXPECT_EQ(cl.replay_seat, 1);
  // Without the option the seat is 0, the same value that an explicit 0 gives.
  EXPECT_EQ(CommandLine::parse({}).replay_seat, 0);
  EXPECT_NE(CommandLine::usage().find("--replay=FILE"), std::string::npos);
}

TEST(CommandLine, AScreenToOpenIsANameOfLetters) {
  // An empty second member means the name is refused: the field stays empty and an error is
  // expected. Dots, slashes, blanks and an empty value are all refused.
  const std::pair<const char*, const char*> cases[] = {
      {"--open-screen=FriendsUI", "FriendsUI"}, {"--open-screen=../etc", ""}, {"--open-screen=", ""},
      {"--open-screen=Friends UI", ""}};
  for (const auto& [arg, name] : cases) {
    const CommandLine cl = CommandLine::parse({arg});
    EXPECT_EQ(cl.open_screen, name) << arg;
    EXPECT_EQ(cl.errors.empty(), std::string(name).size() > 0) << arg;
  }
  EXPECT_NE(CommandLine::usage().find("--open-screen=NAME"), std::string::npos);
}

TEST(CommandLine, SmokeOptionsAndHelp) {
  CommandLine cl = CommandLine::parse({"--quit-after=250", "--screenshot=/tmp/s.png", "--help"});
  EXPECT_EQ(cl.quit_after_ms, 250);
  EXPECT_EQ(cl.screenshot, "/tmp/s.png");
  EXPECT_TRUE(cl.show_help);
  EXPECT_NE(CommandLine::usage().find("--user-data=DIR"), std::string::npos);
  // A width of 0 stands for "not given", so callers can tell it from a real size.
  EXPECT_EQ(cl.window_width, 0) << "no size asked";
  CommandLine sized = CommandLine::parse({"--window-size=720x1520"});
  EXPECT_TRUE(sized.errors.empty());
  EXPECT_EQ(sized.window_width, 720);
  EXPECT_EQ(sized.window_height, 1520);
  EXPECT_FALSE(sized.no_stage_view) << "the stretched stage is the default";
  CommandLine flat = CommandLine::parse({"--no-stage-view"});
  EXPECT_TRUE(flat.errors.empty());
  EXPECT_TRUE(flat.no_stage_view);
  EXPECT_NE(CommandLine::usage().find("--no-stage-view"), std::string::npos);
}

TEST(CommandLine, ErrorReportSwitchAndUserArgumentsAfterTheSeparator) {
  // Before the separator "--frobnicate" would be an unknown option. After it both words are passed
  // on untouched, in their order, and raise no error.
  CommandLine cl = CommandLine::parse({"--no-error-reports", "--lang=ru", "--", "--error-reports", "--frobnicate"});
  EXPECT_TRUE(cl.errors.empty());  // what follows "--" is the user's, not ours
  EXPECT_TRUE(cl.no_error_reports);
  EXPECT_EQ(cl.lang, "ru");
  EXPECT_EQ(cl.user_args, (std::vector<std::string>{"--error-reports", "--frobnicate"}));
  EXPECT_FALSE(CommandLine::parse({"--lang=en"}).no_error_reports);
}

TEST(CommandLine, OnlyTheEditorFlagMakesAnEditorRun) {
  EXPECT_FALSE(CommandLine::parse({}).editor);
  CommandLine cl = CommandLine::parse({"--editor"});
  EXPECT_TRUE(cl.editor);
  EXPECT_TRUE(cl.errors.empty());
  EXPECT_NE(CommandLine::usage().find("--editor"), std::string::npos);
  // The build's own tags never carry it, whatever the build was given.
  EXPECT_FALSE(Features::of_build().has("editor"));
  Features f;
  EXPECT_FALSE(AdminAccess::allowed(f));
  f.set("editor", true);
  // The tag alone does not open admin access: the build must have been compiled for the editor
  // too.
  EXPECT_EQ(AdminAccess::allowed(f), AdminAccessBuilt);
}

// The switch is read before any separator, like the other options of the game, and is off unless
// given.
TEST(CommandLine, TheLaunchSummarySwitchIsOurs) {
  CommandLine cl = CommandLine::parse({"--no-launch-stats"});
  EXPECT_TRUE(cl.errors.empty());
  EXPECT_TRUE(cl.no_launch_stats);
  EXPECT_FALSE(CommandLine::parse({"--lang=en"}).no_launch_stats);
  EXPECT_NE(CommandLine::usage().find("--no-launch-stats"), std::string::npos);
}
