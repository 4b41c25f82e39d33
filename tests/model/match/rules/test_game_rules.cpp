/*
 * Checks how GameRules turns JSON into match rules: which values are taken, cut, clamped or
 * replaced by defaults, and which of these cases log a warning. Tests go in either through
 * load_file, with fixture or scratch files, or through from_dict with JSON parsed in place.
 * Results are read through the getters, or whole rule sets are compared through to_dict. A
 * LogCapture is created before the load so that its messages can be checked. The last tests hold
 * the packaged rules file to the built-in defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/match/rules/game_rules.h"

namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(QUORVAL_FIXTURES) + "/rules/";

Dict parse(const std::string& json) {
  Dict out;
  // An EXPECT, because the fatal ASSERT macros need a function that returns void. After bad JSON
  // the test is marked failed but goes on with whatever out holds.
  EXPECT_TRUE(parse_dict(json, out)) << json;
  return out;
}

// Key order does not matter for a rules file, and 30 and 30.0 are the same number.
void expect_same_rules(const GameRules& actual, const GameRules& expected) {
  EXPECT_EQ(Hashing::sorted(actual.to_dict()), Hashing::sorted(expected.to_dict()));
}

// The numbers are written out on purpose of comparison: a check against GameRules() would follow a
// changed default silently, while these fail until they are updated too.
void expect_default_match_rules(const GameRules& rules) {
  EXPECT_EQ(rules.starting_gold(), 0);
  EXPECT_EQ(rules.starting_income(), 5);
  EXPECT_EQ(rules.income_per_round(), 1);
  EXPECT_EQ(rules.tavern_upgrade_costs(), (std::vector<int>{0, 5, 7, 9, 12, 15}));
  EXPECT_EQ(rules.hero_xp_thresholds(), (std::vector<int>{0, 0, 6, 16, 28, 42, 58, 76, 96, 120, 150}));
  EXPECT_DOUBLE_EQ(rules.timers_buy_phase_sec(), 30.0);
  // Follows from the table lengths: six upgrade costs give six tiers, and eleven thresholds,
  // indexed 0 to 10, give level 10.
  EXPECT_EQ(rules.max_tavern_tier(), 6);
  EXPECT_EQ(rules.max_hero_level(), 10);
}

class GameRulesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quorval_rules_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& body) const {
    const std::string path = (dir / name).string();
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of this
    // statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  fs::path dir;
};

// ---------------------------------------------------------------- bad files

TEST_F(GameRulesFileTest, MissingFileGivesTheDefaultsQuietly) {
  LogCapture log;
  const GameRules rules = GameRules::load_file((dir / "absent.json").string());
  EXPECT_FALSE(rules.file_read());
  expect_default_match_rules(rules);
  expect_same_rules(rules, GameRules());
  // An absent file is a normal case and logs no warning, unlike a file that exists but cannot be
  // used.
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(GameRulesFileTest, UnparsableFilesGiveTheDefaultsWithAWarning) {
  // Four ways to hold no object: cut-off JSON, valid JSON of another type, no text at all, and a
  // bare null.
  const std::vector<std::string> files{FIXTURES + "truncated.json", FIXTURES + "not_object.json",
                                       write("empty.json", ""), write("null.json", "null")};
  for (const std::string& path : files) {
    // Created anew for each file, so a message from an earlier one cannot satisfy the check.
    LogCapture log;
    const GameRules rules = GameRules::load_file(path);
    EXPECT_FALSE(rules.file_read()) << path;
    expect_same_rules(rules, GameRules());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "GameRules: " + path + " is not a JSON object; using the default rules."))
        << path;
  }
}

TEST_F(GameRulesFileTest, UnreadableFileWarnsWithItsPath) {
  const std::string path = write("locked.json", R"({"starting_gold": 7})");
  // Removing the permissions does not hinder TearDown, since deleting a file depends on the rights
  // of its directory.
  fs::permissions(path, fs::perms::none);
  // A privileged user such as root can read the file despite its mode. The failure under test
  // cannot be produced then, so the test is skipped.
  if (FileIO::read(path).ok) GTEST_SKIP() << "permissions do not stop this user from reading";
  LogCapture log;
  const GameRules rules = GameRules::load_file(path);
  EXPECT_FALSE(rules.file_read());
  // The file says 7, so the default 0 shows that nothing of it was used.
  EXPECT_EQ(rules.starting_gold(), 0);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "PlayerState: failed to open " + path + "."));
}

TEST_F(GameRulesFileTest, WrongTypesFallBackForThatKeyAlone) {
  LogCapture log;
  const GameRules rules = GameRules::load_file(FIXTURES + "wrong_types.json");
  // Wrong types in single keys do not count as a failed read; file_read tells only whether an
  // object came in.
  ASSERT_TRUE(rules.file_read());
  // The good keys of the same file are taken.
  EXPECT_EQ(rules.income_per_round(), 2);
  EXPECT_EQ(rules.max_match_rounds(), 60);
  EXPECT_EQ(rules.rating_start_mmr(), 1200);
  EXPECT_DOUBLE_EQ(rules.timers_strike_turn_sec(), 12.0);
  // Each bad one takes its default.
  EXPECT_EQ(rules.starting_gold(), 0);
  EXPECT_EQ(rules.starting_income(), 5);  // null counts as missing
  EXPECT_EQ(rules.fatigue_step(), 3);
  EXPECT_EQ(rules.tavern_upgrade_costs(), GameRules::DEFAULT_TAVERN_UPGRADE_COSTS);
  EXPECT_EQ(rules.hero_xp_thresholds(), GameRules::DEFAULT_HERO_XP_THRESHOLDS);
  EXPECT_TRUE(rules.comeback_loss_gold().empty());
  EXPECT_DOUBLE_EQ(rules.timers_buy_phase_sec(), 30.0);
  EXPECT_EQ(rules.rating_k(), 32);
  // The warning list below names rank_divisions as a whole, not one of its members, and both of
  // its values are at their defaults.
  EXPECT_EQ(rules.rank_divisions_per_league(), 3);
  EXPECT_EQ(rules.rank_divisions_top_step(), 100);
  EXPECT_FALSE(rules.royale_rate_vs_bots());
  EXPECT_DOUBLE_EQ(rules.royale_bot_weight(), 0.25);
  EXPECT_EQ(rules.balance_version(), "");

  // A nested value is reported by its dotted path, such as "timers.buy_phase_sec". The text is
  // matched together with the file name, so rewording the message means changing this test.
  for (const char* key : {"starting_gold", "fatigue_step", "tavern_upgrade_costs", "hero_xp_thresholds",
                          "comeback_loss_gold", "timers.buy_phase_sec", "rating.k", "rank_divisions",
                          "royale.bot_weight", "royale.rate_vs_bots", "balance_version"}) {
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             std::string("GameRules: ") + key + " in rules.json has the wrong type; using the default."))
        << key;
  }
  // Null counts as missing, and a missing key is filled in without a type warning.
  EXPECT_FALSE(log.contains(LogLevel::Warning, "GameRules: starting_income"));
}

// ---------------------------------------------------------------- floors and clamps

TEST(GameRulesValues, FloorsAndClampsOfSingleValues) {
  using Get = std::function<double(const GameRules&)>;
  // One key is set per case, or two where one stands in for the other, and only the getter named
  // in the case is checked.
  struct Case {
    const char* json;
    Get get;
    double expected;
  };
  // Whole-number rules drop the fraction (12.9 gives 12) and stop at the largest int instead of
  // overflowing (1e30 gives 2147483647). Other values are held to a range: a rating k of 0 becomes
  // 1 and 500 becomes 128. solo.qualifying_games takes the rating value, here 5, unless it has its
  // own, here 2. mirror_heroes is switched off by a real false alone; the text "false" and the
  // number 0 leave it on.
  const std::vector<Case> cases{
      {R"({"starting_gold": -4})", [](const GameRules& r) { return r.starting_gold(); }, 0},
      {R"({"starting_gold": 12.9})", [](const GameRules& r) { return r.starting_gold(); }, 12},
      {R"({"starting_gold": 1e30})", [](const GameRules& r) { return r.starting_gold(); }, 2147483647},
      {R"({"starting_income": -1})", [](const GameRules& r) { return r.starting_income(); }, 0},
      {R"({"income_per_round": -1})", [](const GameRules& r) { return r.income_per_round(); }, 0},
      {R"({"starting_skill_points": -2})", [](const GameRules& r) { return r.starting_skill_points(); }, 0},
      {R"({"skill_points_per_level": -2})", [](const GameRules& r) { return r.skill_points_per_level(); }, 0},
      {R"({"max_match_rounds": 0})", [](const GameRules& r) { return r.max_match_rounds(); }, 0},
      {R"({"max_match_rounds": -5})", [](const GameRules& r) { return r.max_match_rounds(); }, 0},
      {R"({"fatigue_from_round": -5})", [](const GameRules& r) { return r.fatigue_from_round(); }, 0},
      {R"({"fatigue_step": 0})", [](const GameRules& r) { return r.fatigue_step(); }, 0},
      {R"({"comeback_gold": -8})", [](const GameRules& r) { return r.comeback_gold(); }, 0},
      {R"({"comeback_min_hero_level": -1})", [](const GameRules& r) { return r.comeback_min_hero_level(); }, 0},
      {R"({"comeback_min_loss": -1})", [](const GameRules& r) { return r.comeback_min_loss(); }, 0},
      {R"({"timers": {"buy_phase_sec": 2}})", [](const GameRules& r) { return r.timers_buy_phase_sec(); }, 5.0},
      {R"({"timers": {"buy_phase_sec": 45.5}})", [](const GameRules& r) { return r.timers_buy_phase_sec(); }, 45.5},
      {R"({"timers": {"strike_turn_sec": 1}})", [](const GameRules& r) { return r.timers_strike_turn_sec(); }, 3.0},
      {R"({"timers": {"first_strike_bonus_sec": -3}})",
       [](const GameRules& r) { return r.timers_first_strike_bonus_sec(); }, 0.0},
      {R"({"rating": {"start_mmr": -10}})", [](const GameRules& r) { return r.rating_start_mmr(); }, 0},
      {R"({"rating": {"qualifying_games": -1}})", [](const GameRules& r) { return r.rating_qualifying_games(); }, 0},
      {R"({"rating": {"qualifying_games": 5}})", [](const GameRules& r) { return r.solo_qualifying_games(); }, 5},
      {R"({"rating": {"qualifying_games": 5}, "solo": {"qualifying_games": 2}})",
       [](const GameRules& r) { return r.solo_qualifying_games(); }, 2},
      {R"({"solo": {"qualifying_games": -2}})", [](const GameRules& r) { return r.solo_qualifying_games(); }, 0},
      {R"({"rank_divisions": {"per_league": 0}})", [](const GameRules& r) { return r.rank_divisions_per_league(); }, 1},
      {R"({"rank_divisions": {"per_league": 9}})", [](const GameRules& r) { return r.rank_divisions_per_league(); }, 5},
      {R"({"rank_divisions": {"top_step": 4}})", [](const GameRules& r) { return r.rank_divisions_top_step(); }, 10},
      {R"({"rating": {"k": 0}})", [](const GameRules& r) { return r.rating_k(); }, 1},
      {R"({"rating": {"k": 500}})", [](const GameRules& r) { return r.rating_k(); }, 128},
      {R"({"rating": {"calibration_k": 129}})", [](const GameRules& r) { return r.rating_calibration_k(); }, 128},
      {R"({"rating": {"calibration_games": 101}})",
       [](const GameRules& r) { return r.rating_calibration_games(); }, 100},
      {R"({"royale": {"bot_mmr": 9000}})", [](const GameRules& r) { return r.royale_bot_mmr(); }, 5000},
      {R"({"royale": {"bot_weight": 1.5}})", [](const GameRules& r) { return r.royale_bot_weight(); }, 1.0},
      {R"({"royale": {"humans_only_share": -0.5}})",
       [](const GameRules& r) { return r.royale_humans_only_share(); }, 0.0},
      {R"({"royale": {"rate_vs_bots": true}})", [](const GameRules& r) { return r.royale_rate_vs_bots(); }, 1},
      {R"({"mirror_heroes": false})", [](const GameRules& r) { return r.mirror_heroes(); }, 0},
      {R"({"mirror_heroes": "false"})", [](const GameRules& r) { return r.mirror_heroes(); }, 1},
      {R"({"mirror_heroes": 0})", [](const GameRules& r) { return r.mirror_heroes(); }, 1},
      {R"({})", [](const GameRules& r) { return r.mirror_heroes(); }, 1},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_DOUBLE_EQ(c.get(GameRules::from_dict(parse(c.json))), c.expected) << c.json;
  }
}

TEST(GameRulesValues, TavernUpgradeCostsAreCompletedToSixTiers) {
  struct Case {
    const char* json;
    std::vector<int> costs;
    int max_tier;
  };
  // Missing entries are filled from the default at the same position: [0, 4] keeps its two values
  // and takes 7, 9, 12 and 15 from positions 2 to 5. Longer lists stay whole. Fractions are cut
  // toward zero, so -2.5 becomes -2 and not -3. One entry that is no number discards the entire
  // list, which is why [0, "4"] gives 5 at position 1.
  const std::vector<Case> cases{
      {R"({"tavern_upgrade_costs": [0, 4]})", {0, 4, 7, 9, 12, 15}, 6},
      {R"({"tavern_upgrade_costs": []})", {0, 5, 7, 9, 12, 15}, 6},
      {R"({"tavern_upgrade_costs": [0, 1, 2, 3, 4, 5, 6, 7]})", {0, 1, 2, 3, 4, 5, 6, 7}, 8},
      {R"({"tavern_upgrade_costs": [0, 5, -1]})", {0, 5, -1, 9, 12, 15}, 6},  // negative blocks that tier
      {R"({"tavern_upgrade_costs": [0.0, 5.8, -2.5]})", {0, 5, -2, 9, 12, 15}, 6},
      {R"({"tavern_upgrade_costs": "5,7,9"})", {0, 5, 7, 9, 12, 15}, 6},
      {R"({"tavern_upgrade_costs": [0, "4"]})", {0, 5, 7, 9, 12, 15}, 6},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const GameRules rules = GameRules::from_dict(parse(c.json));
    EXPECT_EQ(rules.tavern_upgrade_costs(), c.costs) << c.json;
    // The top tier is the number of costs after filling up. A tier blocked by a negative cost
    // still counts: [0, 5, -1] gives 6.
    EXPECT_EQ(rules.max_tavern_tier(), c.max_tier) << c.json;
  }
}

TEST(GameRulesValues, HeroXpThresholdsNeedThreeEntries) {
  struct Case {
    const char* json;
    std::vector<int> thresholds;
    int max_level;
  };
  const std::vector<int> defaults = GameRules::DEFAULT_HERO_XP_THRESHOLDS;
  // Unlike the tavern costs, a short list is not filled up: with fewer than three entries the
  // whole default replaces it. An object keyed by level is refused as well.
  const std::vector<Case> cases{
      {R"({"hero_xp_thresholds": [0, 5]})", defaults, 10},
      {R"({"hero_xp_thresholds": []})", defaults, 10},
      {R"({"hero_xp_thresholds": [0, 0, 10]})", {0, 0, 10}, 2},
      {R"({"hero_xp_thresholds": [0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]})",
       {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10},
      {R"({"hero_xp_thresholds": {"2": 6}})", defaults, 10},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const GameRules rules = GameRules::from_dict(parse(c.json));
    EXPECT_EQ(rules.hero_xp_thresholds(), c.thresholds) << c.json;
    // The index of an entry is its level, so three thresholds reach level 2. The level stops at
    // 10: fourteen entries would reach 13, yet the list itself is kept uncut.
    EXPECT_EQ(rules.max_hero_level(), c.max_level) << c.json;
  }
}

TEST(GameRulesValues, SkillPointListsAndComebackGold) {
  LogCapture log;
  const GameRules rules = GameRules::from_dict(
      parse(R"({"skill_points_by_level": [0, 1, -3, 2.7], "comeback_loss_gold": [2, -1, 6.5]})"));
  // Here a negative count is raised to 0 and 2.7 is cut to 2, whereas the loss table below keeps
  // its -1.
  EXPECT_EQ(rules.skill_points_by_level(), (std::vector<int>{0, 1, 0, 2}));
  // The loss table is taken as written, only cut to whole numbers.
  EXPECT_EQ(rules.comeback_loss_gold(), (std::vector<int>{2, -1, 6}));
  EXPECT_EQ(log.count(LogLevel::Warning), 1);  // only the missing rank_tiers
}

TEST(GameRulesValues, TimersObjectIsHandedOnOnlyWhenItIsAnObject) {
  // timers is the object expected to be handed on as written, while buy, strike and bonus are what
  // the getters make of it.
  struct Case {
    const char* json;
    bool is_object;
    Dict timers;
    double buy;
    double strike;
    double bonus;
  };
  // A missing timers key still counts as an object, an empty one. Only a present value of another
  // type, such as 45, turns the flag off, and even then timers() gives an empty object and the
  // getters their defaults.
  const std::vector<Case> cases{
      {R"({})", true, Dict::object(), 30.0, 10.0, 5.0},
      {R"({"timers": {}})", true, Dict::object(), 30.0, 10.0, 5.0},
      {R"({"timers": {"buy_phase_sec": 2}})", true, {{"buy_phase_sec", 2}}, 5.0, 10.0, 5.0},
      {R"({"timers": 45})", false, Dict::object(), 30.0, 10.0, 5.0},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const GameRules rules = GameRules::from_dict(parse(c.json));
    EXPECT_EQ(rules.timers_is_object(), c.is_object) << c.json;
    // The raw object is not clamped: a buy phase of 2 stays 2 here, although its getter reports
    // the floor of 5.0.
    EXPECT_EQ(rules.timers(), c.timers) << c.json;
    EXPECT_DOUBLE_EQ(rules.timers_buy_phase_sec(), c.buy) << c.json;
    EXPECT_DOUBLE_EQ(rules.timers_strike_turn_sec(), c.strike) << c.json;
    EXPECT_DOUBLE_EQ(rules.timers_first_strike_bonus_sec(), c.bonus) << c.json;
  }
}

TEST(GameRulesValues, RankTiersAreTakenOnlyWhenValid) {
  const std::vector<RankTier> custom{{"wood", 0}, {"stone", 500}, {"iron", 900}};
  struct Case {
    const char* json;
    std::vector<RankTier> tiers;
    bool warns;
  };
  // A list is valid when it is not empty, its first minimum is 0, the minimums rise strictly, each
  // is a number, and each id is text that is not blank after trimming. Minimums are cut to whole
  // numbers, so 900.5 matches the 900 of custom. One bad entry rejects the entire list, not just
  // that tier.
  const std::vector<Case> cases{
      {R"({"rank_tiers": [{"id": "wood", "min_mmr": 0}, {"id": " stone ", "min_mmr": 500}, {"id": "iron", "min_mmr": 900.5}]})",
       custom, false},
      {R"({"rank_tiers": [{"id": "wood"}, {"id": "stone", "min_mmr": 500}, {"id": "iron", "min_mmr": 900}]})", custom,
       false},  // a missing minimum is 0
      {R"({"rank_tiers": [{"id": "wood", "min_mmr": 100}, {"id": "stone", "min_mmr": 500}]})",
       GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": [{"id": "wood", "min_mmr": 0}, {"id": "stone", "min_mmr": 500}, {"id": "iron", "min_mmr": 500}]})",
       GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": [{"id": "wood", "min_mmr": 0}, {"id": "  ", "min_mmr": 500}]})",
       GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": [{"id": "wood", "min_mmr": 0}, "stone"]})", GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": [{"id": "wood", "min_mmr": 0}, {"id": "stone", "min_mmr": "500"}]})",
       GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": [{"id": 5, "min_mmr": 0}]})", GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": []})", GameRules::DEFAULT_RANK_TIERS, true},
      {R"({"rank_tiers": {"bronze": 0}})", GameRules::DEFAULT_RANK_TIERS, true},
      {R"({})", GameRules::DEFAULT_RANK_TIERS, true},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const GameRules rules = GameRules::from_dict(parse(c.json));
    EXPECT_EQ(rules.rank_tiers(), c.tiers) << c.json;
    // An absent list warns like an invalid one, so even rules from an empty object log this
    // message.
    EXPECT_EQ(log.contains(LogLevel::Warning, "GameRules: invalid rank_tiers in rules.json; using the default leagues."),
              c.warns)
        << c.json;
  }
}

TEST(GameRulesValues, BalanceVersionIsTrimmed) {
  LogCapture log;
  // Inside the raw string the \n is two characters that the JSON parser turns into a line break,
  // so the trimming is tested on more than blanks.
  EXPECT_EQ(GameRules::from_dict(parse(R"({"balance_version": "  2024.3b \n"})")).balance_version(), "2024.3b");
  EXPECT_EQ(GameRules().balance_version(), "");
}

TEST(GameRulesValues, NonObjectDataGivesTheDefaults) {
  // All four are valid JSON, so parse succeeds and it is from_dict that has to refuse them.
  for (const char* json : {"[]", "3", "\"rules\"", "null"}) {
    LogCapture log;
    const GameRules rules = GameRules::from_dict(parse(json));
    EXPECT_FALSE(rules.file_read()) << json;
    expect_same_rules(rules, GameRules());
  }
}

// ---------------------------------------------------------------- the packaged file

TEST(GameRulesPackaged, PackagedFileLoadsQuietlyAndHoldsEveryKeyAtItsDefault) {
  const std::string path = std::string(QUORVAL_CONTENT) + "/data/rules.json";
  LogCapture log;
  const GameRules rules = GameRules::load_file(path);
  EXPECT_TRUE(rules.file_read());
  // Stricter than counting warnings: a line of any level fails the test, and the first one is
  // printed.
  EXPECT_TRUE(log.lines().empty()) << (log.lines().empty() ? "" : log.lines().front().text);
  expect_default_match_rules(rules);
  // The balance label is the one value allowed to differ from the defaults, so it is copied over
  // before comparing.
  Dict labelled = GameRules().to_dict();
  labelled["balance_version"] = rules.balance_version();
  // The label passes through from_dict so that both sides are GameRules objects built the same
  // way.
  expect_same_rules(rules, GameRules::from_dict(labelled));

  // Every key is written out, none more: the file equals the full default
  // table but for the balance label the pack ships, which the version line shows.
  const FileReadResult file = FileIO::read(path);
  ASSERT_TRUE(file.ok);
  EXPECT_FALSE(rules.balance_version().empty());
  // This compares the raw file, not the loaded rules. A key left out of the file would be filled
  // with its default on loading and pass the check above; here it shows, as does an extra key.
  EXPECT_EQ(Hashing::sorted(parse(file.data)), Hashing::sorted(labelled));
}

TEST(GameRulesPackaged, ThePackagedFileReadsWithoutWarnings) {
  LogCapture log;
  // The path is built from RULES_PATH, so this also proves that the constant, joined to the
  // content directory, leads to a readable rules file.
  const GameRules rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
  EXPECT_TRUE(rules.file_read());
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

}  // namespace
