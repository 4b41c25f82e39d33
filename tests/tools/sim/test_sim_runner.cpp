// The headless fight command: arguments, fight files, content checks, the
// output lines and their reproducibility.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "core/hashing.h"
#include "fight_spec.h"
#include "sim_runner.h"
#include "sim_test_support.h"

namespace {

// Checks the fight command from its arguments down to the digest of its events. small_fight()
// gives valid data that the table tests spoil in one place per row, spec_of() turns such data into
// a spec, and run() takes the whole path to printed text. The digest ties these levels together:
// equal digests show that a printed summary, a direct fight() call and a tally stand for the same
// fights. Suite tests share one loaded runner, while the argument and spec tests need none.
const std::string EXAMPLE = std::string(QUORVAL_SOURCE) + "/tools/sim/examples/duel.json";
const std::string FIXTURES = std::string(QUORVAL_SOURCE) + "/tests/tools/sim/fixtures/";

// The unnamed namespace keeps this type apart from a type of the same name in another test source
// linked into the same program.
struct SimRun {
  int code = -1;
  std::string out;
  std::string err;
};

// A final newline adds no empty entry, so "x\n" gives one line. A blank line in between does
// count, which lets the size checks notice stray output.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Other tests depend on what is left out here: side a has no policy, its first unit no attack or
// health, and b's first unit no slot. The spoiling rows also count on two units per side and on
// a's slots 0 and 3, so a change here can alter what they test.
Dict small_fight() {
  return Dict::parse(R"({
    "seed": 9,
    "a": {"hero": "hero_hum_king", "units": [{"card": "card_hum_militia", "slot": 0},
                                            {"card": "card_hum_squire", "slot": 3, "attack": 5, "health": 6}]},
    "b": {"hero": "hero_evo_broodmother", "policy": "random",
          "units": [{"card": "card_evo_spitter"}, {"card": "card_evo_maw", "slot": 4}]}
  })");
}

}  // namespace

// One runner with the packaged content for the whole suite: loading it is the slow part.
class SimRunnerTest : public sim_test::ContentSuite {
 protected:
  // The command with the content root the suite loaded.
  static SimRun run(std::vector<std::string> args) {
    // The content root goes in front, so callers pass only their own options and the fight file.
    args.insert(args.begin(), {"--content", QUORVAL_CONTENT});
    std::ostringstream out, err;
    SimRun r;
    r.code = _runner->run(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // For data that must be well formed. Only the form is checked here, not whether ids exist, so a
  // spec with an unknown hero still passes through to check_content().
  static FightSpec spec_of(const Dict& data) {
    FightSpec spec;
    FightSpec::Result r = spec.from_dict(data);
    EXPECT_TRUE(r.ok) << r.error;
    return spec;
  }
};

// ===================================================================== arguments

TEST(SimRunnerArgs, AcceptedCommandLines) {
  SimRunner::ArgsResult r = SimRunner::parse_args(
      {"--content", "/tmp/c", "--policy-a", "random", "--policy-b=first", "--repeat=12", "fight.json"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.content_dir, "/tmp/c");
  EXPECT_EQ(r.options.policies[0], "random");
  EXPECT_EQ(r.options.policies[1], "first");
  EXPECT_EQ(r.options.repeat, 12);
  EXPECT_EQ(r.options.file, "fight.json");
  EXPECT_FALSE(r.options.events);

  // Options may also follow the file.
  r = SimRunner::parse_args({"fight.json", "--events"});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.options.events);
  // 0 stands for no repeat asked for. It can't be confused with a given count, because "--repeat
  // 0" is refused.
  EXPECT_EQ(r.options.repeat, 0);
  // An empty policy means that the command line overrides nothing and the file's policy holds.
  EXPECT_FALSE(r.options.policies[0].has_value());
}

TEST(SimRunnerArgs, RefusedCommandLinesNameTheProblem) {
  struct Row {
    std::vector<std::string> args;
    std::string message_part;
  };
  // Each row has one fault. "-3" must be taken as the count and refused as such, not read as an
  // unknown option, and an option that comes last must report its missing value.
  const std::vector<Row> rows = {
      {{}, "no fight file"},
      {{"a.json", "b.json"}, "more than one fight file"},
      {{"--frobnicate", "a.json"}, "unknown option '--frobnicate'"},
      {{"--repeat", "0", "a.json"}, "--repeat: '0'"},
      {{"--repeat", "-3", "a.json"}, "--repeat: '-3'"},
      {{"--repeat", "ten", "a.json"}, "--repeat: 'ten'"},
      {{"--repeat", "1000001", "a.json"}, "--repeat: '1000001'"},
      {{"a.json", "--repeat"}, "--repeat needs a count"},
      {{"--policy-a", "greedy", "a.json"}, "unknown policy 'greedy'"},
      {{"a.json", "--policy-b"}, "--policy-b needs a policy"},
      {{"a.json", "--content"}, "--content needs a folder"},
      {{"--events=yes", "a.json"}, "--events takes no value"},
  };
  for (const Row& row : rows) {
    // Adds the row's arguments to a failure message; without them the rows of the loop would look
    // alike.
    SCOPED_TRACE(testing::PrintToString(row.args));
    SimRunner::ArgsResult r = SimRunner::parse_args(row.args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(row.message_part), std::string::npos) << r.error;
  }
}

// ===================================================================== fight files

TEST(FightSpecTest, ReadsAWellFormedFight) {
  FightSpec spec;
  ASSERT_TRUE(spec.from_dict(small_fight()).ok);
  EXPECT_EQ(spec.seed, 9);
  EXPECT_EQ(spec.sides[0].hero, "hero_hum_king");
  // Side a names no policy in the data, so this is the default.
  EXPECT_EQ(spec.sides[0].policy, "first");
  EXPECT_EQ(spec.sides[1].policy, "random");
  ASSERT_EQ(spec.sides[0].units.size(), 2u);
  EXPECT_EQ(spec.sides[0].units[1].slot, 3);
  EXPECT_EQ(spec.sides[0].units[1].attack, 5);
  EXPECT_EQ(spec.sides[0].units[1].health, 6);
  // An absent attack stays an empty optional, which keeps it distinct from an attack of 0.
  EXPECT_FALSE(spec.sides[0].units[0].attack.has_value());
  // -1 marks a unit without a slot of its own. A file can't ask for it, since a written -1 is
  // refused as out of range.
  EXPECT_EQ(spec.sides[1].units[0].slot, -1);
}

TEST(FightSpecTest, MalformedFightsAreRefusedWithTheirPlace) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    void (*mutate)(Dict&);
    std::string message_part;
  };
  // The huge values guard against narrowing before the range check. 18446744073709551615 as a
  // signed 64-bit number would be -1, the mark of an absent slot, and 5000000000 cut to 32 bits
  // would be 705032704, which looks like valid health.
  const std::vector<Row> rows = {
      {"not an object", [](Dict& d) { d = Dict::array(); }, "must be a JSON object"},
      {"fractional seed", [](Dict& d) { d["seed"] = 1.5; }, "seed: must be a whole number"},
      {"text seed", [](Dict& d) { d["seed"] = "42"; }, "seed: must be a whole number"},
      {"missing side", [](Dict& d) { d.erase("b"); }, "missing side \"b\""},
      {"side not an object", [](Dict& d) { d["a"] = 3; }, "a: must be an object"},
      {"missing hero", [](Dict& d) { d["a"].erase("hero"); }, "a.hero: must be a hero id"},
      {"hero not text", [](Dict& d) { d["b"]["hero"] = 7; }, "b.hero: must be a hero id"},
      {"unknown policy", [](Dict& d) { d["a"]["policy"] = "smart"; }, "a.policy: must be"},
      {"missing units", [](Dict& d) { d["a"].erase("units"); }, "a.units: missing"},
      {"units not a list", [](Dict& d) { d["a"]["units"] = Dict::object(); }, "a.units: must be an array"},
      {"unit not an object", [](Dict& d) { d["a"]["units"][0] = "card_hum_militia"; }, "a.units[0]: must be an object"},
      {"unit without card", [](Dict& d) { d["b"]["units"][1].erase("card"); }, "b.units[1].card: must be a card id"},
      {"slot too high", [](Dict& d) { d["a"]["units"][0]["slot"] = 8; }, "a.units[0].slot: 8 is out of range 0..7"},
      {"negative slot", [](Dict& d) { d["a"]["units"][0]["slot"] = -1; }, "a.units[0].slot: -1 is out of range"},
      {"huge slot", [](Dict& d) { d["a"]["units"][0]["slot"] = 18446744073709551615ull; }, "is out of range"},
      {"fractional slot", [](Dict& d) { d["a"]["units"][0]["slot"] = 1.5; }, "a.units[0].slot: must be a whole number"},
      {"slot taken twice", [](Dict& d) { d["a"]["units"][1]["slot"] = 0; }, "a.units[1].slot: slot 0 is already taken"},
      {"negative attack", [](Dict& d) { d["a"]["units"][0]["attack"] = -1; }, "a.units[0].attack: -1 is out of range"},
      {"zero health", [](Dict& d) { d["a"]["units"][0]["health"] = 0; }, "a.units[0].health: 0 is out of range"},
      {"huge health", [](Dict& d) { d["a"]["units"][0]["health"] = 5000000000LL; }, "a.units[0].health:"},
      {"text attack", [](Dict& d) { d["a"]["units"][0]["attack"] = "3"; }, "a.units[0].attack: must be a whole number"},
      {"nine units",
       [](Dict& d) {
         // Seven more units on top of b's two make nine, one more than the slots 0 to 7 can hold.
         for (int i = 0; i < 7; ++i) d["b"]["units"].push_back(Dict::parse(R"({"card": "card_evo_larva"})"));
       },
       "b.units: 9 units do not fit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from fresh data, so an earlier row's damage can't cause a later refusal.
    Dict data = small_fight();
    row.mutate(data);
    FightSpec spec;
    FightSpec::Result r = spec.from_dict(data);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(row.message_part), std::string::npos) << r.error;
  }
}

TEST_F(SimRunnerTest, ContentCheckNamesUnknownHeroesAndCards) {
  struct Row {
    const char* name;
    void (*mutate)(Dict&);
    std::string message_part;
  };
  const std::vector<Row> rows = {
      {"unknown hero", [](Dict& d) { d["b"]["hero"] = "hero_nobody"; }, "b.hero: unknown hero 'hero_nobody'"},
      {"unknown card", [](Dict& d) { d["a"]["units"][1]["card"] = "card_nope"; },
       "a.units[1].card: unknown card 'card_nope'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dict data = small_fight();
    row.mutate(data);
    // Must succeed even for the spoiled row: an unknown id is well formed, and only the check
    // against the loaded content can refuse it.
    FightSpec spec = spec_of(data);
    FightSpec::Result r = spec.check_content(*_runner->content().heroes(), *_runner->content().cards());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(row.message_part), std::string::npos) << r.error;
  }
  // The unspoiled fight passes, so the refusals above come from the changed ids.
  EXPECT_TRUE(spec_of(small_fight()).check_content(*_runner->content().heroes(), *_runner->content().cards()).ok);
}

// ===================================================================== the command

TEST_F(SimRunnerTest, ExamplePrintsOneSummaryLine) {
  SimRun r = run({EXAMPLE});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u);
  // regex_match needs the whole line to fit, so this also fixes the order of the keys, the spacing
  // and the absence of further fields.
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex(R"re(\{"winner": "(a|b|none)", "reason": "[a-z_:]+", "turns": \d+, )re"
                                            R"re("actions": \d+, "events_sha256": "[0-9a-f]{64}"\})re")))
      << lines[0];
}

TEST_F(SimRunnerTest, SameSeedGivesTheSameEventsAndEventsHashToTheSummary) {
  SimRun first = run({"--events", EXAMPLE});
  SimRun second = run({"--events", EXAMPLE});
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(first.out, second.out);

  std::vector<std::string> lines = lines_of(first.out);
  // The first event, the last event and the summary make three lines at the least.
  ASSERT_GE(lines.size(), 3u);
  Dict log = Dict::array();
  // Stops one short of the end because the last line is the summary, not an event. With three
  // lines, i takes the values 0 and 1.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    Dict event;
    ASSERT_TRUE(parse_dict(lines[i], event)) << lines[i];
    ASSERT_TRUE(event.contains("type"));
    log.push_back(event);
  }
  EXPECT_EQ(log[0]["type"], "combat_started");
  EXPECT_EQ(log[log.size() - 1]["type"], "combat_ended");
  Dict summary;
  ASSERT_TRUE(parse_dict(lines.back(), summary));
  // The digest is rebuilt from the printed text, so it matches only if the event lines keep every
  // value and the order in which the events were hashed.
  EXPECT_EQ(summary["events_sha256"], Hashing::sha256_hex(Hashing::canonical_json(log)));
  // Without --events the summary is the same line.
  EXPECT_EQ(run({EXAMPLE}).out, lines.back() + "\n");
}

TEST_F(SimRunnerTest, OutcomeFollowsTheFightsState) {
  FightSpec spec = spec_of(small_fight());
  FightOutcome o = _runner->fight(spec, spec.seed);
  const Dict& ended = o.events.back();
  ASSERT_EQ(ended["type"], "combat_ended");
  EXPECT_EQ(o.reason, ended["reason"]);
  const int loser = ended["loser_side"];
  // The event names the loser, so the winner is the other side: 0 gives "b", 1 gives "a", and
  // other values give "none".
  EXPECT_EQ(o.winner, loser == 0 ? "b" : loser == 1 ? "a" : "none");
  // The expected turn count is the highest turn number among the events, not the number of
  // turn_started events.
  int turns = 0;
  for (const Dict& e : o.events)
    if (e["type"] == "turn_started") turns = std::max(turns, e["turn"].get<int>());
  EXPECT_EQ(o.turns, turns);
  EXPECT_GT(o.actions, 0);
}

TEST_F(SimRunnerTest, WinnerIsTheSideWhoseHeroStands) {
  // Five 10-attack units against an empty board fell a 40-point hero in one go.
  const Dict strikers =
      Dict::parse(R"([{"card": "card_hum_militia", "attack": 10}, {"card": "card_hum_militia", "attack": 10},
      {"card": "card_hum_militia", "attack": 10}, {"card": "card_hum_militia", "attack": 10},
      {"card": "card_hum_militia", "attack": 10}])");
  // Each side gets the strong board once, so a winner tied to a fixed side would fail one of the
  // two passes.
  for (int strong = 0; strong < 2; ++strong) {
    SCOPED_TRACE(strong);
    Dict data = small_fight();
    data[FightSpec::side_name(strong)]["units"] = strikers;
    data[FightSpec::side_name(1 - strong)]["units"] = Dict::array();
    // small_fight() lets b play at random. With "first" here and a's default, both sides play by
    // the same policy.
    data["b"]["policy"] = "first";
    FightOutcome o = _runner->fight(spec_of(data), 3);
    EXPECT_EQ(o.winner, FightSpec::side_name(strong));
    EXPECT_EQ(o.reason, "hero_killed");
  }
}

TEST_F(SimRunnerTest, CommandLinePoliciesOverrideTheFile) {
  Dict random_b = small_fight();
  Dict first_b = small_fight();
  first_b["b"]["policy"] = "first";
  const FightSpec with_random = spec_of(random_b);
  const FightSpec with_first = spec_of(first_b);
  // The override is tried in both directions, "first" over "random" and "random" over "first".
  // Each must equal the fight whose file names that policy, and nullopt leaves side a alone.
  EXPECT_EQ(_runner->fight(with_random, 9, {std::nullopt, std::string("first")}).events_sha256,
            _runner->fight(with_first, 9).events_sha256);
  EXPECT_EQ(_runner->fight(with_first, 9, {std::nullopt, std::string("random")}).events_sha256,
            _runner->fight(with_random, 9).events_sha256);
}

TEST_F(SimRunnerTest, RandomPlayIsReproducibleAndFollowsTheSeed) {
  Dict data = small_fight();
  // Side b is random already, so now both sides draw on the seed.
  data["a"]["policy"] = "random";
  const FightSpec spec = spec_of(data);
  std::set<std::string> hashes;
  for (int64_t seed = 1; seed <= 6; ++seed) {
    const std::string h = _runner->fight(spec, seed).events_sha256;
    EXPECT_EQ(_runner->fight(spec, seed).events_sha256, h);
    hashes.insert(h);
  }
  // Two different digests among six seeds are enough, since some seeds may lead to the same fight.
  EXPECT_GT(hashes.size(), 1u);
}

TEST_F(SimRunnerTest, RepeatPrintsATallyOfAllFights) {
  SimRun r = run({"--repeat", "5", EXAMPLE});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u);
  // The rate depends on the machine and its load, so only its form is checked; the pattern also
  // allows an exponent such as 1.5e+03.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\{"fights": 5, "wins_a": \d+, "wins_b": \d+, )"
                                                    R"("no_winner": \d+, "fights_per_sec": [0-9.e+]+\})")))
      << lines[0];
  Dict tally;
  ASSERT_TRUE(parse_dict(lines[0], tally));
  // Each fight falls into exactly one of the three counts.
  EXPECT_EQ(tally["wins_a"].get<int>() + tally["wins_b"].get<int>() + tally["no_winner"].get<int>(), 5);

  // The tally counts the same fights as single runs with seeds seed, seed + 1, ...
  const FightSpec spec = [] {
    FightSpec s;
    s.load_file(EXAMPLE);
    return s;
  }();
  int wins_a = 0;
  // Seeds run from seed to seed + 4, and each comparison adds 1 for a win of side a.
  for (int i = 0; i < 5; ++i) wins_a += _runner->fight(spec, spec.seed + i).winner == "a";
  EXPECT_EQ(tally["wins_a"], wins_a);
}

// --repeat with --events records and hashes every fight: the tally gains the
// digest of the list of the fights' own digests (each as a single run prints
// it), and prints no event lines.
TEST_F(SimRunnerTest, RepeatWithEventsHashesEveryFight) {
  // b's policy is overridden on the command line, so the direct fights below must pass the same
  // override to reach the same digests.
  SimRun r = run({"--events", "--repeat", "4", "--policy-b", "random", EXAMPLE});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\{"fights": 4, "wins_a": \d+, "wins_b": \d+, )"
                                                    R"("no_winner": \d+, "events_sha256": "[0-9a-f]{64}", )"
                                                    R"("fights_per_sec": [0-9.e+]+\})")))
      << lines[0];
  Dict tally;
  ASSERT_TRUE(parse_dict(lines[0], tally));

  FightSpec spec;
  ASSERT_TRUE(spec.load_file(EXAMPLE).ok);
  // The digests are gathered in seed order. They are hashed as a JSON array of strings, so another
  // order would give another result.
  Dict digests = Dict::array();
  for (int i = 0; i < 4; ++i)
    digests.push_back(_runner->fight(spec, spec.seed + i, {std::nullopt, std::string("random")}).events_sha256);
  Dict single;
  ASSERT_TRUE(parse_dict(lines_of(run({"--policy-b", "random", EXAMPLE}).out).back(), single));
  // Ties the direct call to the command: the first fight of the repeat has the digest that a
  // single run prints for the file's own seed.
  EXPECT_EQ(digests[0], single["events_sha256"]);
  EXPECT_EQ(tally["events_sha256"], Hashing::sha256_hex(Hashing::canonical_json(digests)));
  // The same run twice gives the same digest; other seeds give another.
  Dict again;
  ASSERT_TRUE(parse_dict(lines_of(run({"--events", "--repeat", "4", "--policy-b", "random", EXAMPLE}).out)[0], again));
  // Only the digest is compared, not the whole line, because the line also holds the measured
  // rate.
  EXPECT_EQ(again["events_sha256"], tally["events_sha256"]);
  Dict three;
  // Three fights use the first three of the same four seeds, so the digest must depend on every
  // fight in the list and not just on the first ones.
  ASSERT_TRUE(parse_dict(lines_of(run({"--events", "--repeat", "3", "--policy-b", "random", EXAMPLE}).out)[0], three));
  EXPECT_NE(three["events_sha256"], tally["events_sha256"]);
}

TEST_F(SimRunnerTest, BadInputExitsTwoWithOneMessageAndNoOutput) {
  struct Row {
    std::vector<std::string> args;
    std::string message_part;
  };
  // The rows fail at different stages: reading the file, parsing it, checking its form, checking
  // ids against the content, and parsing the arguments. All must end with the same exit code.
  const std::vector<Row> rows = {
      {{FIXTURES + "no_such_file.json"}, "no_such_file.json: no such file"},
      {{FIXTURES + "malformed.json"}, "malformed.json: malformed JSON"},
      {{FIXTURES + "unknown_card.json"}, "b.units[0].card: unknown card 'card_no_such_card'"},
      {{FIXTURES + "unknown_hero.json"}, "a.hero: unknown hero 'hero_nobody'"},
      {{FIXTURES + "slot_out_of_range.json"}, "a.units[0].slot: 8 is out of range 0..7"},
      {{"--policy-a", "clever", EXAMPLE}, "unknown policy 'clever'"},
      {{"--bogus", EXAMPLE}, "unknown option"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    SimRun r = run(row.args);
    EXPECT_EQ(r.code, SimRunner::EXIT_BAD_INPUT);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = lines_of(r.err);
    // Exactly one line: a failure at one stage must not be followed by a second message from a
    // later one.
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(row.message_part), std::string::npos) << lines[0];
  }
}

TEST(SimRunnerContent, MissingContentFolderIsBadInput) {
  // Needs a runner of its own, since the suite's shared one already has content loaded.
  SimRunner runner;
  std::ostringstream out, err;
  const int code = runner.run({"--content", FIXTURES + "no_such_root", EXAMPLE}, out, err);
  EXPECT_EQ(code, SimRunner::EXIT_BAD_INPUT);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("content folder"), std::string::npos) << err.str();
  // A failed load must not leave the runner claiming that it has content.
  EXPECT_FALSE(runner.content_loaded());
}

TEST(SimRunnerFormat, OneLineJson) {
  // One space follows each colon and comma, none stands inside the brackets, and an empty object
  // stays {}. The patterns for the summary and tally lines rely on this spacing.
  EXPECT_EQ(SimRunner::one_line(Dict::parse(R"({"a": 1, "b": [1, {"c": "x"}], "d": {}})")),
            R"({"a": 1, "b": [1, {"c": "x"}], "d": {}})");
}
