/*
 * Checks that the hero database loads, queries, draws from and saves lists of heroes given as
 * JSON, and turns entries into records and display texts. Each test builds its own database, fills
 * it from a fixture file or by saving a list into a temporary folder, then compares ids, records
 * and log messages. Ids are compared in table order, so these checks cover position as well as
 * content. Text tests call static functions with either a null locale manager or one opened on the
 * fixture locale, which must outlive the calls that take its raw pointer.
 */
#include <gtest/gtest.h>

#include "data_test_support.h"
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/random_source.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"

namespace fs = std::filesystem;

namespace {

// Ends with a slash so that tests can append a bare file name. The expected log messages are built
// from the same concatenation, so a change in its spelling changes both sides together.
const std::string FIXTURES = std::string(QUORVAL_FIXTURES) + "/heroes/";

// Keeps the order of get_all_heroes, which lets a comparison with a vector catch a hero that moved
// as well as one that is lost or repeated.
std::vector<std::string> ids_of(const HeroDatabase& db) {
  std::vector<std::string> ids;
  for (const HeroEntry& hero : db.get_all_heroes()) ids.push_back(dict_str(hero, "id"));
  return ids;
}

// GoogleTest builds a new object of this class for each test, so the log and the folder are not
// shared between tests.
class HeroDatabaseTest : public ::testing::Test {
 protected:
  // The process id and the test name go into the folder name, so test processes running side by
  // side do not meet in one folder. Removing it first clears what an interrupted run with the same
  // name may have left, because files from there could change what a test finds.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("quorval_heroes_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Runs after a fatal ASSERT in the test body too, so a failed test does not leave its folder
  // behind.
  void TearDown() override { fs::remove_all(dir); }

  // Opens the fixture locale with Russian as the system language. The settings path lies in the
  // test's own folder, where no file exists yet, so no saved choice competes with that language.
  // The caller owns the manager and has to keep it while using the pointer from get().
  std::unique_ptr<I18nManager> install_locale() {
    auto i18n = data_test::make_i18n(FIXTURES + "locale", (dir / "settings.cfg").string(), SystemLocale{"ru", "ru_RU"});
    return i18n;
  }

  // A member rather than a local, so it exists before the test body starts and the messages of the
  // first load are there to compare.
  LogCapture log;
  fs::path dir;
};

}  // namespace

// The later copy of a repeated id takes over the content but not the place: hero_twice stays
// second although its winning entry sits at index 6.
TEST_F(HeroDatabaseTest, LoadSkipsBadEntriesAndALaterDuplicateOverwritesInPlace) {
  HeroDatabase db;
  const std::string path = FIXTURES + "heroes.json";
  db.load_database_from_json(path);
  EXPECT_EQ(ids_of(db), (std::vector<std::string>{"hero_knight", "hero_twice", "hero_plain"}));
  // The whole list is compared, so an extra warning, a missing one or another order fails the
  // test. The index in each message is the position in the file, with skipped entries counted.
  EXPECT_EQ(log.texts(LogLevel::Warning),
            (std::vector<std::string>{"HeroDatabase: Skipping non-object entry at index 3.",
                                      "HeroDatabase: Entry at index 4 missing 'id'; skipping.",
                                      "HeroDatabase: Entry at index 5 missing 'id'; skipping.",
                                      "HeroDatabase: Duplicate hero id 'hero_twice' at index 6; overwriting."}));
  // The count is of heroes held after the load, so overwriting hero_twice does not raise it to 4.
  EXPECT_TRUE(log.contains(LogLevel::Info, "HeroDatabase: Loaded 3 heroes from '" + path + "'."));

  HeroEntry twice = db.get_hero("hero_twice");
  EXPECT_EQ(dict_int(twice, "starting_health"), 33);
  EXPECT_FALSE(twice.contains("portrait_path"));  // the earlier entry is replaced whole
  EXPECT_EQ(twice["extra"], (Dict{{"kept", {1, 2}}}));
  EXPECT_EQ(dict_str(db.get_hero("hero_knight"), "id"), "hero_knight");  // stored trimmed
  // Ids are trimmed when stored but not when looked up, so the padded spelling finds nothing and
  // gives an empty entry.
  EXPECT_TRUE(db.get_hero(" hero_knight ").empty());
}

// A failed load has to empty the table, not keep the heroes of the load before it.
TEST_F(HeroDatabaseTest, UnusableFilesLeaveNoHeroes) {
  const std::string missing = (dir / "missing.json").string();
  struct Case {
    std::string path;
    std::string message;
  };
  // Each path fails at a different step. The folder exists, so it gets past the not-found check
  // and fails on opening. A file holding JSON null is reported as a parse failure, while a valid
  // object gets the message about the root type.
  const std::vector<Case> cases = {
      {missing, "HeroDatabase: JSON file not found at '" + missing + "'."},
      {dir.string(), "HeroDatabase: Failed to open '" + dir.string() + "' (error 21)."},
      {FIXTURES + "empty.json", "HeroDatabase: JSON file '" + FIXTURES + "empty.json' is empty."},
      {FIXTURES + "malformed.json", "HeroDatabase: Failed to parse JSON from '" + FIXTURES + "malformed.json'."},
      {FIXTURES + "null.json", "HeroDatabase: Failed to parse JSON from '" + FIXTURES + "null.json'."},
      {FIXTURES + "root_object.json",
       "HeroDatabase: Expected a JSON array at root of '" + FIXTURES + "root_object.json'."},
  };
  for (const auto& c : cases) {
    // Without this the error list would still hold the messages of earlier cases, and the exact
    // comparison below would fail.
    log.clear();
    HeroDatabase db;
    // Fills the table first. On a fresh database the check for emptiness would pass even if a
    // failed load left the old heroes in place.
    db.load_database_from_json(FIXTURES + "heroes.json");
    ASSERT_FALSE(db.all_heroes().empty());
    db.load_database_from_json(c.path);
    EXPECT_TRUE(db.all_heroes().empty()) << c.path;
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{c.message}) << c.path;
    RandomSource random;
    // A draw from an empty table gives an empty id.
    EXPECT_EQ(db.random_hero_id(random), "");
  }
}

TEST_F(HeroDatabaseTest, HeroRecordsReadHealthFactionAndActiveCost) {
  struct Case {
    const char* name;
    Dict data;
    int health;
    std::string faction;
    int cost;
  };
  // The passive skill in tier 1 is passed over and the search goes on to tier 2. The type is
  // matched without regard to case or outer spaces, so " ACTIVE " counts. Its cost of 2 wins over
  // an active_ability_cost of 5.
  const Dict tier2_active = {{"tier_1", {{{"id", "a"}, {"type", "passive"}, {"cost", 1}}}},
                             {"tier_2", {{{"id", "b"}, {"type", " ACTIVE "}, {"cost", 2}}}}};
  // An active skill that names no cost leaves the entry's own active_ability_cost in force: 5 when
  // given, 0 when that is missing as well.
  const Dict costless_active = {{"tier_1", {{{"id", "a"}, {"type", "active"}}}}};
  // A tier that is not a list and a list item that is not an object are stepped over, so the
  // search still reaches skill "c" and its cost of 4.
  const Dict odd_tiers = {{"tier_1", "not a list"}, {"tier_2", {7, {{"id", "c"}, {"type", "active"}, {"cost", 4}}}}};
  // starting_health is used whenever it is present, and a result of zero or less becomes 40. So a
  // start of 0 with a maximum of 25 gives 40, not 25. Text is read as a number and cut, "28.9" to
  // 28. A known faction takes its lower-case id, an unknown one keeps its spelling, and a blank
  // one becomes "neutral".
  const std::vector<Case> cases = {
      {"max only", {{"id", "h"}, {"max_health", 30}}, 30, "neutral", 0},
      {"starting zero", {{"id", "h"}, {"starting_health", 0}, {"max_health", 25}}, 40, "neutral", 0},
      {"neither", {{"id", "h"}}, 40, "neutral", 0},
      {"starting wins", {{"id", "h"}, {"starting_health", 35}, {"max_health", 25}}, 35, "neutral", 0},
      {"negative", {{"id", "h"}, {"max_health", -3}}, 40, "neutral", 0},
      {"text health", {{"id", "h"}, {"max_health", "28.9"}}, 28, "neutral", 0},
      {"faction name", {{"id", "h"}, {"faction", " Humans "}}, 40, "humans", 0},
      {"blank faction", {{"id", "h"}, {"faction", "  "}}, 40, "neutral", 0},
      {"unknown faction", {{"id", "h"}, {"faction", "Gnomes"}}, 40, "Gnomes", 0},
      {"tier 2 active", {{"id", "h"}, {"active_ability_cost", 5}, {"skills", tier2_active}}, 40, "neutral", 2},
      {"active without cost", {{"id", "h"}, {"active_ability_cost", 5}, {"skills", costless_active}}, 40, "neutral", 5},
      {"active without any cost", {{"id", "h"}, {"skills", costless_active}}, 40, "neutral", 0},
      {"odd tiers", {{"id", "h"}, {"skills", odd_tiers}}, 40, "neutral", 4},
      {"skills not object", {{"id", "h"}, {"active_ability_cost", 3}, {"skills", "x"}}, 40, "neutral", 3},
      {"no active",
       {{"id", "h"}, {"active_ability_cost", 6}, {"skills", {{"tier_1", Dict::array()}}}},
       40,
       "neutral",
       6},
  };
  for (const auto& c : cases) {
    auto hero = HeroDatabase::create_hero_from_dictionary(c.data, 0);
    // Has to be fatal, since the lines below dereference the result.
    ASSERT_TRUE(hero) << c.name;
    EXPECT_EQ(hero->id, "h") << c.name;
    EXPECT_EQ(hero->max_health, c.health) << c.name;
    EXPECT_EQ(hero->faction, c.faction) << c.name;
    EXPECT_EQ(hero->active_ability_cost, c.cost) << c.name;
  }
}

// Two refusals with different messages: an empty object or array is an empty dictionary, while an
// entry with content but no usable id is a missing id. Blank text and an object both count as no
// id. The last argument only shows up here as the index in the message.
TEST_F(HeroDatabaseTest, HeroRecordsRefuseEmptyObjectsAndMissingIds) {
  EXPECT_FALSE(HeroDatabase::create_hero_from_dictionary(Dict::object(), nullptr, 4));
  EXPECT_FALSE(HeroDatabase::create_hero_from_dictionary(Dict::array(), nullptr, 5));
  EXPECT_FALSE(HeroDatabase::create_hero_from_dictionary(Dict{{"id", "  "}}, nullptr, 6));
  EXPECT_FALSE(HeroDatabase::create_hero_from_dictionary(Dict{{"id", Dict::object()}}, nullptr, 7));
  EXPECT_EQ(log.texts(LogLevel::Warning),
            (std::vector<std::string>{"HeroDatabase: Empty hero dictionary at index 4.",
                                      "HeroDatabase: Empty hero dictionary at index 5.",
                                      "HeroDatabase: Hero entry at index 6 missing 'id'; skipping.",
                                      "HeroDatabase: Hero entry at index 7 missing 'id'; skipping."}));

  HeroDatabase db;
  // An unknown id gives an empty result, even on a database that was never loaded.
  EXPECT_FALSE(db.hero_data("nobody"));
}

TEST_F(HeroDatabaseTest, QueriesHandOutCopiesAndRecords) {
  HeroDatabase db;
  db.load_database_from_json(FIXTURES + "heroes.json");
  // The entry is changed after it is fetched, then fetched again. The second fetch still reads 30,
  // so a caller cannot alter the table through what it was handed.
  HeroEntry copy = db.get_hero("hero_knight");
  copy["max_health"] = 1;
  EXPECT_EQ(dict_int(db.get_hero("hero_knight"), "max_health"), 30);

  std::vector<HeroData> records = db.get_all_hero_data();
  // Fatal, because the checks below index into the vector.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].id, "hero_knight");
  EXPECT_EQ(records[0].faction, "humans");
  EXPECT_EQ(records[0].active_ability_cost, 2);
  // This 33 is the starting_health of the later hero_twice entry, so records are built from the
  // overwritten content.
  EXPECT_EQ(records[1].max_health, 33);

  RandomSource random(3);
  std::set<std::string> seen;
  // With even draws, the chance that 100 of them miss one of three heroes is about 3 * (2/3)^100,
  // small enough to ignore. The set comparison also shows that RANDOM_ID itself never comes back
  // as a hero.
  for (int i = 0; i < 100; ++i) seen.insert(db.resolve_random(HeroDatabase::RANDOM_ID, random));
  EXPECT_EQ(seen, (std::set<std::string>{"hero_knight", "hero_twice", "hero_plain"}));
  EXPECT_EQ(db.resolve_random("hero_plain", random), "hero_plain");

  // A hero another seat has is left out of the draw, unless nothing else is left.
  seen.clear();
  // The third argument names the hero to leave out. It affects the draw alone: a concrete id
  // passed as the first argument comes back even when it equals the excluded one.
  for (int i = 0; i < 100; ++i) seen.insert(db.resolve_random(HeroDatabase::RANDOM_ID, random, "hero_twice"));
  EXPECT_EQ(seen, (std::set<std::string>{"hero_knight", "hero_plain"}));
  EXPECT_EQ(db.resolve_random("hero_twice", random, "hero_twice"), "hero_twice") << "a chosen hero is kept";
}

TEST_F(HeroDatabaseTest, PortraitPaths) {
  HeroDatabase db;
  // Saving also replaces the table in memory, which makes it a short way to set up heroes without
  // a fixture file.
  db.save_heroes_array({Dict{{"id", "hero_a"}, {"portrait_path", "  custom/a.png "}}, Dict{{"id", "hero_b"}}},
                       (dir / "heroes.json").string());
  // A stored path is trimmed and used. Without one the path is built from the id alone, so an
  // unknown hero gets a path too, and only the empty id gives an empty one.
  EXPECT_EQ(db.portrait_path("hero_a"), "custom/a.png");
  EXPECT_EQ(db.portrait_path("hero_b"), "assets/images/heroes/hero_b.png");
  EXPECT_EQ(db.portrait_path("hero_unknown"), "assets/images/heroes/hero_unknown.png");
  EXPECT_EQ(db.portrait_path(""), "");
}

TEST_F(HeroDatabaseTest, HeroAndSkillTextsWithoutLocale) {
  EXPECT_EQ(HeroDatabase::hero_name(nullptr, "hero_knight"), "hero_knight");
  EXPECT_EQ(HeroDatabase::hero_description(nullptr, "hero_knight"), "");
  // The value is text with a fraction and is cut, not rounded: "2.75" shows as 2. With no name to
  // put first, the tooltip is the skill text without a leading line break.
  HeroSkill skill = {{"id", "knight_t1_1"}, {"effect", "ADD_GOLD"}, {"value", "2.75"}};
  EXPECT_EQ(HeroDatabase::skill_name(nullptr, skill), "");
  EXPECT_EQ(HeroDatabase::skill_text(nullptr, skill), "ADD_GOLD 2");
  EXPECT_EQ(HeroDatabase::skill_tooltip(nullptr, skill), "ADD_GOLD 2");
}

TEST_F(HeroDatabaseTest, HeroAndSkillTextsFromTheLocale) {
  auto i18n = install_locale();
  EXPECT_EQ(HeroDatabase::hero_name(i18n.get(), "hero_knight"), "Рыцарь");
  EXPECT_EQ(HeroDatabase::hero_description(i18n.get(), "hero_knight"), "Защитник королевства.");
  // A hero with no text in the locale gets its id as the name, the same result as with no manager.
  EXPECT_EQ(HeroDatabase::hero_name(i18n.get(), "hero_nameless"), "hero_nameless");

  struct Case {
    HeroSkill skill;
    std::string name;
    std::string text;
    std::string tooltip;
  };
  // Values are cut to whole numbers, so "3.9" and 1.5 fill the text as 3 and 1, and a missing
  // value counts as 0. A skill without a text in the locale shows its effect and value instead.
  // The tooltip joins name and text with "\r\n", or is the text alone when there is no name.
  const std::vector<Case> cases = {
      {{{"id", "knight_t1_1"}, {"value", "3.9"}, {"value2", 1.5}, {"combat_blood_buff", 2}},
       "Закалка",
       "Даёт 3 и 1, кровь 2.",
       "Закалка\r\nДаёт 3 и 1, кровь 2."},
      {{{"id", "knight_t1_1"}}, "Закалка", "Даёт 0 и 0, кровь 0.", "Закалка\r\nДаёт 0 и 0, кровь 0."},
      {{{"id", "camp_banner"}, {"effect", "GOLD"}, {"value", 4}}, "Знамя", "GOLD 4", "Знамя\r\nGOLD 4"},
      {{{"id", "camp_named"}, {"effect", "X"}}, "Своё имя", "X 0", "Своё имя\r\nX 0"},
      {{{"id", "plain_skill"}, {"effect", "HEAL_HERO"}, {"value", 5}}, "", "HEAL_HERO 5", "HEAL_HERO 5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeroDatabase::skill_name(i18n.get(), c.skill), c.name) << c.skill.dump();
    EXPECT_EQ(HeroDatabase::skill_text(i18n.get(), c.skill), c.text) << c.skill.dump();
    EXPECT_EQ(HeroDatabase::skill_tooltip(i18n.get(), c.skill), c.tooltip) << c.skill.dump();
  }
}

// A text with plural forms takes the form of its value, in each language's rules.
TEST_F(HeroDatabaseTest, SkillTextTakesThePluralFormOfItsValue) {
  auto i18n = install_locale();
  struct Case {
    const char* lang;
    int value;
    std::string text;
  };
  // In Russian 21 takes the same form as 1, 3 has its own form, and 5 and 12 share the third
  // although 12 ends in 2. In English 0 takes the plural form like 3.
  const std::vector<Case> cases = {
      {"en", 1, "Gain 1 charge."},       {"en", 3, "Gain 3 charges."},     {"en", 0, "Gain 0 charges."},
      {"ru", 1, "Получите 1 заряд."},    {"ru", 3, "Получите 3 заряда."},  {"ru", 5, "Получите 5 зарядов."},
      {"ru", 21, "Получите 21 заряд."},  {"ru", 12, "Получите 12 зарядов."},
  };
  for (const Case& c : cases) {
    // One manager serves all cases, so the language has to be set before each text is read.
    // Passing false keeps the switch out of the settings file.
    i18n->switch_language(c.lang, false);
    HeroSkill skill = {{"id", "tally_t1"}, {"value", c.value}};
    EXPECT_EQ(HeroDatabase::skill_text(i18n.get(), skill), c.text) << c.lang << " " << c.value;
  }
}

TEST_F(HeroDatabaseTest, SaveDropsEntriesWithoutIdAndWritesPackagedJson) {
  HeroDatabase db;
  db.load_database_from_json(FIXTURES + "heroes.json");
  // The "saved" folder does not exist yet, so this save also has to create the parent folder.
  const std::string out = (dir / "saved" / "heroes.json").string();
  // Of the five entries, the one without an id and the one that is no object are dropped. The id "
  // hero_b " is trimmed, which makes it equal to the last entry's id.
  std::vector<HeroEntry> heroes = {
      {{"id", " hero_b "}, {"zeta", 1}, {"alpha", {{"y", 2}, {"x", 1}}}},
      {{"name", "no id"}},
      Dict("not an object"),
      {{"id", "hero_a"}, {"max_health", 20}},
      {{"id", "hero_b"}, {"max_health", 25}},
  };
  ASSERT_TRUE(db.save_heroes_array(heroes, out));
  // The number is of entries written to the file. Both hero_b entries are in it, so it says 3
  // while the table ends up with 2 heroes.
  EXPECT_TRUE(log.contains(LogLevel::Info, "HeroDatabase: Saved 3 heroes to '" + out + "'."));
  // The table follows the saved list; a repeated id keeps the later copy in the first one's place.
  EXPECT_EQ(ids_of(db), (std::vector<std::string>{"hero_b", "hero_a"}));
  EXPECT_EQ(dict_int(db.get_hero("hero_b"), "max_health"), 25);

  FileReadResult written = FileIO::read(out);
  ASSERT_TRUE(written.ok);
  // The file keeps the repeated id; it is the table that folds repeats into one. The first id is
  // expected in its trimmed form.
  Dict expected = {{{"id", "hero_b"}, {"zeta", 1}, {"alpha", {{"y", 2}, {"x", 1}}}},
                   {{"id", "hero_a"}, {"max_health", 20}},
                   {{"id", "hero_b"}, {"max_health", 25}}};
  EXPECT_EQ(written.data, Hashing::packaged_json(expected));
  // "alpha" was given after "id", so finding it earlier in the file shows that the keys were
  // sorted on writing.
  EXPECT_LT(written.data.find("\"alpha\""), written.data.find("\"id\""));  // keys sorted

  // Loading the written file folds the two hero_b entries just as saving did, so both ways lead to
  // the same table.
  HeroDatabase reloaded;
  reloaded.load_database_from_json(out);
  EXPECT_EQ(ids_of(reloaded), (std::vector<std::string>{"hero_b", "hero_a"}));
}

TEST_F(HeroDatabaseTest, SaveFailureIsReportedAndTheTableKeepsWhatItHeld) {
  // A plain file stands where the output path needs a folder. This makes the write fail without
  // relying on file permissions, which would not stop a privileged user.
  const std::string blocker = (dir / "blocker").string();
  ASSERT_TRUE(FileIO::write_atomic(blocker, "x"));
  const std::string out = blocker + "/heroes.json";
  HeroDatabase db;
  // Gives the table known content, so the last check can tell a kept table from an emptied one.
  ASSERT_TRUE(db.save_heroes_array({Dict{{"id", "hero_old"}}}, (dir / "heroes.json").string()));
  EXPECT_FALSE(db.save_heroes_array({Dict{{"id", "hero_new"}}}, out));
  EXPECT_TRUE(log.contains(LogLevel::Error, "HeroDatabase: Failed to write '" + out + "' (error 20)."));
  // The table may change only once the write has succeeded. Otherwise memory would hold hero_new
  // while no file does.
  EXPECT_EQ(ids_of(db), std::vector<std::string>{"hero_old"});
}

TEST_F(HeroDatabaseTest, StoryOnlyHeroesAreFoundButNeverDrawn) {
  HeroDatabase db;
  db.save_heroes_array({Dict{{"id", "hero_a"}, {"faction", "humans"}},
                        Dict{{"id", "hero_story"}, {"faction", "humans"}, {"story_only", true}},
                        Dict{{"id", "hero_b"}, {"faction", "undeads"}, {"story_only", false}}},
                       (dir / "heroes.json").string());
  ASSERT_EQ(ids_of(db), (std::vector<std::string>{"hero_a", "hero_story", "hero_b"})) << "the file keeps every hero";
  // Looking a hero up by id ignores the story_only flag; the flag matters for the drawable list
  // and for draws.
  const std::optional<HeroData> story = db.hero_data("hero_story");
  ASSERT_TRUE(story.has_value());
  EXPECT_TRUE(story->story_only);
  std::vector<std::string> drawn;
  // The drawable list keeps table order with the story hero taken out. A story_only of false
  // counts the same as no flag at all.
  for (const HeroData& h : db.drawable_hero_data()) drawn.push_back(h.id);
  EXPECT_EQ(drawn, (std::vector<std::string>{"hero_a", "hero_b"}));
  RandomSource random(5);
  std::set<std::string> seen;
  // Over 200 draws the story hero must not turn up once, and both of the others must.
  for (int i = 0; i < 200; ++i) seen.insert(db.random_hero_id(random));
  EXPECT_EQ(seen, (std::set<std::string>{"hero_a", "hero_b"}));
  EXPECT_EQ(db.random_hero_id(random, "hero_a"), "hero_b") << "the story hero never stands in for a taken one";

  // With the taken hero the only drawable one, it is drawn again rather than nothing.
  db.save_heroes_array({Dict{{"id", "hero_a"}}, Dict{{"id", "hero_story"}, {"story_only", true}}},
                       (dir / "heroes.json").string());
  EXPECT_EQ(db.random_hero_id(random, "hero_a"), "hero_a");
  // The excluded hero is not in the pool to begin with, so the exclusion changes nothing and
  // hero_a is drawn.
  EXPECT_EQ(db.random_hero_id(random, "hero_story"), "hero_a");
}
