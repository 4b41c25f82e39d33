// The fight command on input made to hurt it: runaway fights, deep files,
// seeds past the 64-bit range, a content root's own rules, and warnings kept
// off stderr unless asked for.
#include <gtest/gtest.h>

#include <sstream>

#include "core/dict.h"
#include "fight_spec.h"
#include "model/combat/combat_rules.h"
#include "sim_runner.h"

namespace {

// Runs the fight command in-process on fixture files and checks its exit code and what it writes
// to each stream. The run() helper collects both streams as text but leaves the runner with the
// caller, who can then read its timers or run it again. Tests make their own runners because
// loading a content root changes a runner's state. Seed values are also fed straight to FightSpec,
// where the whole message can be compared.
const std::string FIXTURES = std::string(QUORVAL_SOURCE) + "/tests/tools/sim/fixtures/";
const std::string RUNAWAY_ROOT = FIXTURES + "runaway";

struct SimRun {
  int code = -1;
  std::string out;
  std::string err;
};

SimRun run(SimRunner& runner, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  SimRun r;
  r.code = runner.run(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

class SimHostileTest : public ::testing::Test {};

TEST_F(SimHostileTest, ARunawayFightStopsAtTheActionLimit) {
  // Every strike grants the striker its attack back; such a fight once ran a
  // hundred thousand actions for minutes before the limit ended it.
  SimRunner runner;
  SimRun r = run(runner, {"--content", RUNAWAY_ROOT, FIXTURES + "runaway.json"});
  ASSERT_EQ(r.code, SimRunner::EXIT_OK) << r.err;
  Dict summary;
  ASSERT_TRUE(parse_dict(r.out, summary)) << r.out;
  EXPECT_EQ(dict_str(summary, "reason"), SimRunner::REASON_ACTION_LIMIT);
  // Reaching the limit is a normal end: exit code OK, no winner, and an action count of exactly
  // the limit.
  EXPECT_EQ(dict_int(summary, "actions"), SimRunner::MAX_ACTIONS);
  EXPECT_EQ(dict_str(summary, "winner"), "none");
}

TEST_F(SimHostileTest, TheContentRootsOwnRulesSetTheTimers) {
  SimRunner runner;
  ASSERT_EQ(run(runner, {"--content", RUNAWAY_ROOT, FIXTURES + "odd.json"}).code, SimRunner::EXIT_OK);
  // The timers are read after the run, because that is what loads the content root and its rules.
  EXPECT_DOUBLE_EQ(runner.timers().strike_turn_sec, 7.0);
  EXPECT_DOUBLE_EQ(runner.timers().first_strike_bonus_sec, 2.0);
  // A second runner over another root keeps its own timers beside the first.
  SimRunner packaged;
  std::string error;
  ASSERT_TRUE(packaged.load_content(QUORVAL_CONTENT, error)) << error;
  EXPECT_EQ(packaged.timers(), CombatTimers{});
  // Read again after the second load: timers shared between runners would now hold the packaged
  // values.
  EXPECT_DOUBLE_EQ(runner.timers().strike_turn_sec, 7.0);
}

TEST_F(SimHostileTest, EngineWarningsReachStderrOnlyWhenAsked) {
  SimRunner runner;
  SimRun quiet = run(runner, {"--content", RUNAWAY_ROOT, FIXTURES + "odd.json"});
  EXPECT_EQ(quiet.code, SimRunner::EXIT_OK);
  EXPECT_EQ(quiet.err, "");
  // The warnings are looked for on the process's own stderr, not in the stream given to run(), so
  // the capture must begin before the call.
  testing::internal::CaptureStderr();
  SimRun loud = run(runner, {"--content", RUNAWAY_ROOT, "--warnings", FIXTURES + "odd.json"});
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loud.code, SimRunner::EXIT_OK);
  EXPECT_NE(printed.find("JUGGLE"), std::string::npos) << printed;
  // Asking for warnings must leave the result on stdout unchanged.
  EXPECT_EQ(quiet.out, loud.out);
}

TEST_F(SimHostileTest, BadFilesGetOneClearMessage) {
  struct Row {
    std::string file;
    std::string message_part;
  };
  for (const Row& row : {Row{"deep.json", "nested deeper than 64 levels"},
                         Row{"seed_too_large.json", "seed: 1.8446744073709552e+19 is beyond the 64-bit range"}}) {
    SimRunner runner;
    SimRun r = run(runner, {"--content", RUNAWAY_ROOT, FIXTURES + row.file});
    EXPECT_EQ(r.code, SimRunner::EXIT_BAD_INPUT) << row.file;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(row.message_part), std::string::npos) << r.err;
  }
  struct SeedRow {
    const char* json;
    const char* message;
  };
  // The first value is 2^64 - 1: it fits an unsigned 64-bit number but lies beyond the signed
  // maximum of 9223372036854775807, so it must be refused and not wrap to -1.
  for (const SeedRow& row : {SeedRow{"18446744073709551615", "seed: 18446744073709551615 is beyond the 64-bit range"},
                             SeedRow{"-1e30", "seed: -1e+30 is beyond the 64-bit range"},
                             SeedRow{"2.5", "seed: must be a whole number, not a fractional number"},
                             SeedRow{"\"7\"", "seed: must be a whole number, not a string"}}) {
    Dict data;
    // The seed is spliced in as raw JSON text, so the parser decides its type: 2.5 becomes a
    // fraction and "7" with its quotes a string.
    ASSERT_TRUE(parse_dict(std::string(R"({"seed": )") + row.json + R"(, "a": {"hero": "h", "units": []},
                                                                       "b": {"hero": "h", "units": []}})",
                           data));
    FightSpec spec;
    const FightSpec::Result r = spec.from_dict(data);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, row.message) << row.json;
  }
}

}  // namespace
