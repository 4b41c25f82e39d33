/*
 * Checks that PlayerNames draws two-word names from per-language lists, falls back when a list is
 * absent, and recognises default names. source_of sorts a drawn name by language, so a test can
 * assert where the words came from without fixing which ones were drawn. The fixture class gives a
 * test a scratch directory, a seeded RandomSource and the lists of names.json. Tests that compare
 * or repeat draws pass a std::mt19937_64 of their own instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"
#include "model/data/player_names.h"

namespace fs = std::filesystem;

namespace {

const std::string NAMES = std::string(QUORVAL_FIXTURES) + "/player_names/";

// These lists mirror the fixture file. A word that names.json can yield but that is absent here
// makes source_of answer "?", so both must change together.
const std::vector<std::string> EN_ADJ = {"Bold", "Sly", "Calm"};
const std::vector<std::string> EN_NOUN = {"Fox", "Wolf", "Owl"};
const std::vector<std::string> RU_ADJ = {"Смелый", "Хитрый"};
const std::vector<std::string> RU_NOUN = {"Лис", "Волк"};

bool contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Which word lists a generated name was made from: "en", "ru", "Player" or "?".
std::string source_of(const std::string& name) {
  // The fallback is a single word, so it has to be tested before the check for two parts, which
  // would turn it into "?".
  if (name == PlayerNames::FALLBACK) return PlayerNames::FALLBACK;
  std::vector<std::string> parts = text::split(name, ' ');
  // A numbered name such as "Bold Fox 42" has three parts and lands here too, so callers cut the
  // number off first.
  if (parts.size() != 2) return "?";
  if (contains(EN_ADJ, parts[0]) && contains(EN_NOUN, parts[1])) return "en";
  if (contains(RU_ADJ, parts[0]) && contains(RU_NOUN, parts[1])) return "ru";
  return "?";
}

class PlayerNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs and tests that overlap in time out of each
    // other's files.
    dir = fs::temp_directory_path() /
          ("quorval_names_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  RandomSource random{31};
  // Loaded while the fixture object is built, before SetUp runs, so it must not depend on dir.
  const PlayerNames names = PlayerNames::load(NAMES + "names.json");
};

TEST_F(PlayerNamesTest, MissingListsFallBackToEnglishThenPlayer) {
  struct Case {
    std::string file;
    std::string lang;
    std::string source;
  };
  const std::vector<Case> cases = {
      {"names.json", "ru", "ru"},
      {"names.json", "en", "en"},
      {"names.json", "ja", "en"},  // no entry
      {"names.json", "de", "en"},  // entry is not an object
      {"names.json", "fr", "en"},  // no adjectives
      {"no_english.json", "ko", "Player"},
      {"no_english.json", "ja", "?"},  // its own lists, shown as unknown words here
      {"malformed.json", "en", "Player"},
      {"does_not_exist.json", "en", "Player"},
  };
  for (const auto& c : cases) {
    const PlayerNames from_file = PlayerNames::load(NAMES + c.file);
    // A fresh engine for each case keeps a result independent of the cases before it.
    std::mt19937_64 rng(5);
    std::string name = from_file.generate(c.lang, false, rng);
    EXPECT_EQ(source_of(name), c.source) << c.file << " " << c.lang << ": " << name;
  }
  // The table can only show "?" for this entry, as source_of knows none of its words; the exact
  // name proves that the Japanese lists were used.
  EXPECT_EQ(PlayerNames::load(NAMES + "no_english.json").generate("ja", random), "Hayai Kitsune");
}

TEST_F(PlayerNamesTest, LanguageFollowsTheGivenTexts) {
  std::mt19937_64 rng(1);
  EXPECT_EQ(source_of(names.generate("", false, rng)), "ru");  // no language: the primary one
  EXPECT_EQ(source_of(names.generate(PlayerNames::language_of(nullptr), false, rng)), "ru");

  LogCapture quiet;
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_FIXTURES) + "/locale/ru_en";
  // The settings file would lie in the directory SetUp has just emptied, so no stored choice
  // exists and the system locale decides the language.
  setup.settings_path = (dir / "settings.cfg").string();
  setup.system_locale = SystemLocale{"en", "en_GB"};
  I18nManager i18n(setup);
  ASSERT_EQ(i18n.current_language(), "en");
  EXPECT_EQ(source_of(names.generate(PlayerNames::language_of(&i18n), false, rng)), "en");
  i18n.switch_language("ru", false);
  EXPECT_EQ(source_of(names.generate(PlayerNames::language_of(&i18n), false, rng)), "ru");
}

TEST_F(PlayerNamesTest, NumberedNameEndsInTwoDigits) {
  std::set<int> numbers;
  for (uint64_t seed = 0; seed < 300; ++seed) {
    std::mt19937_64 rng(seed);
    std::string name = names.generate("en", true, rng);
    // The last blank parts the number from the words: "Bold Fox 42" splits at index 8 into "Bold
    // Fox" and "42".
    size_t blank = name.rfind(' ');
    ASSERT_NE(blank, std::string::npos) << name;
    std::string number = name.substr(blank + 1);
    ASSERT_EQ(number.size(), 2u) << name;
    // Asserted before std::stoi, which throws when the text does not start with a number.
    ASSERT_TRUE(std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) << name;
    int value = std::stoi(number);
    // The lower bound rules out a padded value such as "07", which would pass the two-digit check
    // above.
    EXPECT_GE(value, 10);
    EXPECT_LE(value, 99);
    numbers.insert(value);
    EXPECT_EQ(source_of(name.substr(0, blank)), "en") << name;
  }
  EXPECT_GT(numbers.size(), 30u);  // drawn, not a constant
}

TEST_F(PlayerNamesTest, SameSeedGivesSameName) {
  std::set<std::string> seen;
  for (uint64_t seed : {1u, 2u, 3u, 42u, 1000u}) {
    for (bool numbered : {false, true}) {
      // Each engine advances as it is drawn from, so comparing equal seeds takes separate engines,
      // not one used twice.
      std::mt19937_64 a(seed), b(seed);
      std::string first = names.generate("en", numbered, a);
      EXPECT_EQ(names.generate("en", numbered, b), first) << seed;
      // The name's prefix does not depend on whether a number follows.
      std::mt19937_64 c(seed);
      std::string plain = names.generate("en", false, c);
      EXPECT_EQ(first.substr(0, plain.size()), plain);
      seen.insert(plain);
    }
  }
  EXPECT_GT(seen.size(), 1u);
  EXPECT_EQ(source_of(names.generate("en", random)), "en");  // own generator
}

TEST_F(PlayerNamesTest, AFailedReadGivesNoListsAndReadListsKeepWhatTheyRead) {
  fs::path file = dir / "names.json";
  const PlayerNames missing = PlayerNames::load(file.string());
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.generate("en", random), "Player");

  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the next load. Opening it again truncates, so each write replaces the former text.
  std::ofstream(file) << "{\"en\": [";
  const PlayerNames broken = PlayerNames::load(file.string());
  EXPECT_FALSE(broken.loaded());
  EXPECT_EQ(broken.generate("en", random), "Player");
  std::ofstream(file) << "[\"not an object\"]";
  EXPECT_FALSE(PlayerNames::load(file.string()).loaded());

  // With one adjective and one noun the result is certain whatever the generator draws.
  std::ofstream(file) << R"({"en": {"adjectives": ["Quiet"], "nouns": ["Heron"]}})";
  const PlayerNames first = PlayerNames::load(file.string());
  EXPECT_TRUE(first.loaded());
  EXPECT_EQ(first.generate("en", random), "Quiet Heron");

  // Lists once read do not follow the file; the next read does.
  std::ofstream(file) << R"({"en": {"adjectives": ["Loud"], "nouns": ["Crow"]}})";
  EXPECT_EQ(first.generate("en", random), "Quiet Heron");
  EXPECT_EQ(PlayerNames::load(file.string()).generate("en", random), "Loud Crow");
  EXPECT_EQ(missing.generate("en", random), "Player");
}

TEST(PlayerNamesDefault, RecognisesOldDefaultNames) {
  struct Case {
    std::string name;
    bool is_default;
  };
  // Case and outer blanks are ignored. After "player" there may be digits, either directly or
  // behind one blank or underscore. A separator without digits ("player_"), two blanks ("Player
  // 7") or a trailing letter ("player 7a") makes it a chosen name.
  const std::vector<Case> cases = {
      {"", true},           {"   ", true},          {"Player", true},       {"PLAYER 7", true},
      {"player_12", true},  {"player42", true},     {"  Player 3 ", true},  {"pLaYeR", true},
      {"Player One", false}, {"Bold Player", false}, {"Player  7", false},   {"player_", false},
      {"player-5", false},  {"Players", false},     {"player 7a", false},   {"Bold Fox", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayerNames::is_default(c.name), c.is_default) << "'" << c.name << "'";
}

}  // namespace
