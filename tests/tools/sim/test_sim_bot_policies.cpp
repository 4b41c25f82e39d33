// The bot difficulties as fight policies of the headless fight command.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "fight_spec.h"
#include "sim_runner.h"
#include "sim_test_support.h"

namespace {

// Plays one example fight under pairs of policies and compares the results by end reason, winner
// and the digest of the events. example_with() loads the file anew and replaces only the two
// policies, so two specs differ in nothing else. The fight tests share one runner with its content
// loaded, so equal digests also show that an earlier fight leaves no trace in a later one. The
// argument test only parses and needs no content.
const std::string EXAMPLE = std::string(QUORVAL_SOURCE) + "/tools/sim/examples/duel.json";

FightSpec example_with(const std::string& policy_a, const std::string& policy_b) {
  FightSpec spec;
  EXPECT_TRUE(spec.load_file(EXAMPLE).ok);
  spec.sides[0].policy = policy_a;
  spec.sides[1].policy = policy_b;
  return spec;
}

class SimBotPolicies : public sim_test::ContentSuite {};

}  // namespace

TEST(SimBotPolicyArgs, DifficultiesAreAcceptedOnTheCommandLineAndInTheFile) {
  // Covers both spellings of an option, the value as the next argument and the value after an
  // equals sign.
  SimRunner::ArgsResult r = SimRunner::parse_args({"--policy-a", "hard", "--policy-b=easy", "fight.json"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.policies[0], "hard");
  EXPECT_EQ(r.options.policies[1], "easy");

  Dict data = Dict::parse(R"({"seed": 1, "a": {"hero": "h", "policy": "normal", "units": []},
                                         "b": {"hero": "h", "policy": "hard", "units": []}})");
  FightSpec spec;
  ASSERT_TRUE(spec.from_dict(data).ok);
  EXPECT_EQ(spec.sides[0].policy, "normal");
  EXPECT_EQ(spec.sides[1].policy, "hard");

  // Names are exact: the difficulty ids are lower case.
  EXPECT_FALSE(SimRunner::parse_args({"--policy-a", "Hard", "fight.json"}).ok);
  // The same data was accepted just above, so only the letter case can cause the refusal.
  data["a"]["policy"] = "HARD";
  EXPECT_FALSE(spec.from_dict(data).ok);
}

TEST_F(SimBotPolicies, BotFightsEndByTheRulesAndRepeatThemselves) {
  for (const char* a : {"easy", "normal", "hard"}) {
    for (const char* b : {"easy", "normal", "hard"}) {
      const FightSpec spec = example_with(a, b);
      for (int64_t seed = 1; seed <= 3; ++seed) {
        const FightOutcome first = _runner->fight(spec, seed);
        // A refused or missing bot action would stop the fight with its own reason.
        EXPECT_TRUE(first.reason == "hero_killed" || first.reason == "exhausted" || first.reason == "boards_empty" ||
                    first.reason == "no_attackers")
            << a << " against " << b << ", seed " << seed << ": " << first.reason;
        EXPECT_EQ(_runner->fight(spec, seed).events_sha256, first.events_sha256);
      }
    }
  }
}

TEST_F(SimBotPolicies, BotsPlayOtherwiseThanTheFirstActionAndOverrideTheFile) {
  const FightSpec first = example_with("first", "first");
  const FightSpec hard = example_with("hard", "first");
  // One differing seed out of five is enough, since a bot may happen to choose the first action
  // throughout a fight.
  std::set<std::string> differ;
  for (int64_t seed = 1; seed <= 5; ++seed) {
    const std::string bot = _runner->fight(hard, seed).events_sha256;
    if (bot != _runner->fight(first, seed).events_sha256) differ.insert(bot);
    // The override must give the same events as the policy written into the spec; nullopt leaves
    // side b with the file's policy.
    EXPECT_EQ(_runner->fight(first, seed, {std::string("hard"), std::nullopt}).events_sha256, bot);
  }
  EXPECT_FALSE(differ.empty());
}

TEST_F(SimBotPolicies, RepeatTalliesBotFights) {
  std::ostringstream out, err;
  ASSERT_EQ(_runner->run({"--content", QUORVAL_CONTENT, "--policy-a", "hard", "--policy-b", "easy", "--repeat", "6",
                          EXAMPLE},
                         out, err),
            SimRunner::EXIT_OK)
      << err.str();
  Dict tally;
  ASSERT_TRUE(parse_dict(out.str(), tally)) << out.str();
  const FightSpec spec = example_with("hard", "easy");
  int wins_a = 0, wins_b = 0;
  for (int i = 0; i < 6; ++i) {
    // Replays the tally's fights one by one with seeds seed to seed + 5, the policies now coming
    // from the spec.
    const std::string w = _runner->fight(spec, spec.seed + i, {}, false).winner;
    // Each comparison adds 0 or 1. A fight without a winner adds to neither count, so the two may
    // sum to less than 6.
    wins_a += w == "a";
    wins_b += w == "b";
  }
  EXPECT_EQ(tally["wins_a"], wins_a);
  EXPECT_EQ(tally["wins_b"], wins_b);
  EXPECT_EQ(tally["fights"], 6);
}
