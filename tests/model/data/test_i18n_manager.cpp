/*
 * Checks how the locale manager finds languages, looks texts up, picks and saves the current
 * language, and writes edited texts back to disk. Most tests build a manager on a fixture folder
 * plus a settings file in a temporary folder, then act on it and compare texts, signals, log
 * messages and files. Building a second manager on the same paths stands for a restart and shows
 * what was really saved. Tests that save texts work on a copy of the fixture folder, so the
 * fixtures stay as they are for the other tests.
 */
#include <gtest/gtest.h>

#include "data_test_support.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "model/data/i18n_manager.h"

namespace fs = std::filesystem;

namespace {

// Ends with a slash, so a folder name can follow directly. The warnings compared below contain the
// full path built from it.
const std::string LOCALES = std::string(QUORVAL_FIXTURES) + "/locale/";

std::string read_file(const fs::path& path) {
  FileReadResult r = FileIO::read(path.string());
  return r.data;
}

// ASSERT macros need a function that returns void, so a parse failure is recorded with EXPECT and
// the caller goes on with the content of out.
Dict read_json(const fs::path& path) {
  Dict out;
  EXPECT_TRUE(parse_dict(read_file(path), out)) << path;
  return out;
}

// Key order does not matter to these checks.
std::string canon(const Dict& d) { return Hashing::canonical_json(d); }

// Keeps the list's order, so comparing the result also checks the sorting of languages.
std::vector<std::string> codes_of(const std::vector<LanguageInfo>& list) {
  std::vector<std::string> out;
  for (const auto& l : list) out.push_back(l.code);
  return out;
}

// Holds the captured log and a private folder for each test. The settings file and any copied
// locale live in that folder and go away with it.
class I18nTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterized tests contain slashes, which would turn one folder name into nested
    // folders.
    for (char& c : name)
      if (c == '/') c = '_';
    dir = fs::temp_directory_path() / ("quorval_i18n_" + std::to_string(::getpid()) + "_" + name);
    // Clears leftovers first. An old settings file here would be read as a saved language and
    // change which one a manager starts with.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Gives the path and creates nothing. Tests that need a saved choice write the file before they
  // build the manager.
  std::string settings() const { return (dir / "settings.cfg").string(); }

  // A writable copy of a fixture folder, for the tests that save.
  std::string copy_locale(const std::string& folder) {
    // The target is the same on each call and existing files are not overwritten, so a second copy
    // in one test would throw. Call it once per test.
    fs::path target = dir / "locale";
    fs::copy(LOCALES + folder, target, fs::copy_options::recursive);
    return target.string();
  }

  // Managers made in one test share one settings file, so a later one sees what an earlier one
  // saved. The system locale only matters while that file holds no usable language.
  std::unique_ptr<I18nManager> make(const std::string& locale_dir, SystemLocale sys = {"en", "en_US"}) {
    return data_test::make_i18n(locale_dir, settings(), sys);
  }

  LogCapture log;
  fs::path dir;
};

// ---- lookup ----

TEST_F(I18nTest, LookupFillsPlaceholdersAndTReturnsTheKeyWhenMissing) {
  auto i18n = make(LOCALES + "full", {"ru", "ru_RU"});
  ASSERT_EQ(i18n->current_language(), "ru");
  EXPECT_EQ(i18n->text("ui.menu.greet", {{"name", "Ада"}}), "Привет, Ада!");
  EXPECT_EQ(i18n->t("ui.menu.greet", {{"name", "Ада"}}), "Привет, Ада!");

  // The same manager goes on in another language at once; false leaves the settings file alone.
  i18n->switch_language("en", false);
  EXPECT_EQ(i18n->text("ui.menu.greet", {{"name", "Ada"}}), "Hello, Ada!");
  // A number stored in a table is read as text.
  EXPECT_EQ(i18n->text("ui.gold"), "12");

  EXPECT_EQ(i18n->text("ui.nowhere"), "");
  EXPECT_EQ(i18n->t("ui.nowhere"), "ui.nowhere");
  // The third argument of t is a template for a missing key. It is filled in like a stored text,
  // so n = 3 turns "{n} left" into "3 left" and the key is not shown.
  EXPECT_EQ(i18n->t("ui.nowhere", {{"n", 3}}, "{n} left"), "3 left");
}

TEST_F(I18nTest, FallbackRunsCurrentThenRussianThenEnglishThenKey) {
  // German is neither of the two fallback languages, so each step of the chain can be told apart.
  auto i18n = make(LOCALES + "full", {"de", "de_DE"});
  ASSERT_EQ(i18n->current_language(), "de");
  struct Case {
    std::string key;
    std::string expected_text;
  };
  // An expected empty string means that no language in the chain has a usable text: has_key is
  // then false and t gives the key. No parameters are passed, so "{name}" stays in the result.
  const std::vector<Case> cases = {
      {"ui.menu.greet", "Hallo, {name}!"},  // the current language has it
      {"ui.only_ru", "Только по-русски"},    // German lacks it
      {"ui.both", "Оба"},                    // Russian comes before English
      {"ui.empty_in_ru", "English only"},    // empty in Russian falls through
      {"ui.empty_de", ""},                   // empty in German, absent elsewhere
      {"ui.nowhere", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(i18n->text(c.key), c.expected_text) << c.key;
    // Without a code has_key follows the same chain as text, so it is true for a key that German
    // itself lacks.
    EXPECT_EQ(i18n->has_key(c.key), !c.expected_text.empty()) << c.key;
    EXPECT_EQ(i18n->t(c.key), c.expected_text.empty() ? c.key : c.expected_text) << c.key;
  }
  // With a code, only that language's own table counts.
  EXPECT_TRUE(i18n->has_key("ui.only_ru", "ru"));
  EXPECT_FALSE(i18n->has_key("ui.only_ru", "de"));
  // An empty text in a language's own table counts as no text, just as it does in the fallback
  // chain.
  EXPECT_FALSE(i18n->has_key("ui.empty_in_ru", "ru"));
  EXPECT_FALSE(i18n->has_key("ui.only_ru", "xx"));
  // get_text_in does not fall back to another language, and it returns the stored template with
  // its placeholders unfilled.
  EXPECT_EQ(i18n->get_text_in("de", "ui.only_ru"), "");
  EXPECT_EQ(i18n->get_text_in("de", "ui.menu.greet"), "Hallo, {name}!");
}

// Uses plain TEST because format is static and needs no manager, folder or log.
TEST(I18nFormat, FillsPlaceholdersInParameterOrder) {
  struct Case {
    std::string tmpl;
    Dict params;
    std::string expected;
  };
  // Placeholders without a parameter stay as written, and a parameter name outside braces is left
  // alone. Numbers and booleans are turned into text. The two cases with a and b in opposite order
  // give different results, so they depend on Dict keeping insertion order. Parameters that are an
  // array change nothing.
  const std::vector<Case> cases = {
      {"{a} and {a}", {{"a", "x"}}, "x and x"},
      {"{a} {missing}", {{"a", 1}}, "1 {missing}"},
      {"no braces {", Dict::object(), "no braces {"},
      {"plain text", {{"plain", "changed"}}, "plain text"},
      {"{n} gold", {{"n", -42}}, "-42 gold"},
      {"{x}", {{"x", 1.5}}, "1.5"},
      {"{x}", {{"x", true}}, "true"},
      // Text put in for one parameter is searched by the ones after it, not before.
      {"{a}", {{"a", "{b}"}, {"b", "deep"}}, "deep"},
      {"{a}", {{"b", "deep"}, {"a", "{b}"}}, "{b}"},
      {"{a}", Dict::array({1, 2}), "{a}"},
  };
  for (const auto& c : cases) EXPECT_EQ(I18nManager::format(c.tmpl, c.params), c.expected) << c.tmpl;
}

TEST_F(I18nTest, PluralFormsFollowTheSlavicAndTheTwoFormRules) {
  auto i18n = make(LOCALES + "full", {"ru", "ru_RU"});
  struct Case {
    int64_t n;
    std::string russian;
    std::string english;
  };
  // Russian goes by the last digits and ignores the sign: 1 but not 11, then 2 to 4 but not 12 to
  // 14, then the rest. So -21 goes with 1, and 112 goes with 5. English uses the singular for
  // exactly 1, so -1 and 21 are plural. INT64_MIN has no positive counterpart in int64_t, so
  // negating it directly would overflow; it ends in 8 and takes the third form.
  const std::vector<Case> cases = {
      {1, "1 боец", "1 fighter"},
      {21, "21 боец", "21 fighters"},
      {-21, "-21 боец", "-21 fighters"},
      {-1, "-1 боец", "-1 fighters"},
      {2, "2 бойца", "2 fighters"},
      {3, "3 бойца", "3 fighters"},
      {4, "4 бойца", "4 fighters"},
      {22, "22 бойца", "22 fighters"},
      {104, "104 бойца", "104 fighters"},
      {0, "0 бойцов", "0 fighters"},
      {5, "5 бойцов", "5 fighters"},
      {11, "11 бойцов", "11 fighters"},
      {12, "12 бойцов", "12 fighters"},
      {14, "14 бойцов", "14 fighters"},
      {111, "111 бойцов", "111 fighters"},
      {112, "112 бойцов", "112 fighters"},
      {INT64_MIN, std::to_string(INT64_MIN) + " бойцов", std::to_string(INT64_MIN) + " fighters"},
  };
  for (const auto& c : cases) EXPECT_EQ(i18n->plural("unit.count", c.n), c.russian) << c.n;
  i18n->switch_language("en", false);
  for (const auto& c : cases) EXPECT_EQ(i18n->plural("unit.count", c.n), c.english) << c.n;

  // A given "n" is replaced by the number; one form is taken whole; a missing key gives the key.
  EXPECT_EQ(i18n->plural("unit.count", 1, {{"n", 99}}), "1 fighter");
  // A text without separate plural forms is returned as it stands, whatever the number.
  EXPECT_EQ(i18n->plural("ui.both", 5), "Both (story)");
  EXPECT_EQ(i18n->plural("ui.nowhere", 5), "ui.nowhere");
}

// ---- languages ----

TEST_F(I18nTest, LanguageListPutsRussianFirstThenCodesInOrder) {
  auto i18n = make(LOCALES + "full");
  std::vector<LanguageInfo> list = i18n->languages();
  // en.meta.json and readme.txt are not languages; ko comes from a story file only.
  EXPECT_EQ(codes_of(list), (std::vector<std::string>{"ru", "de", "en", "ja", "ko", "zh_CN", "zh_TW"}));
  std::vector<std::string> names;
  for (const auto& l : list) names.push_back(l.name);
  // ko has no locale file to give it a name, so its code is shown instead.
  EXPECT_EQ(names, (std::vector<std::string>{"Русский", "Deutsch", "English", "日本語", "ko", "简体中文", "繁體中文"}));
  EXPECT_TRUE(i18n->has_language("ko"));
  EXPECT_FALSE(i18n->has_language("en.meta"));
  // The message lists the codes in the same order as languages().
  EXPECT_TRUE(log.contains(LogLevel::Info, "I18nManager: 7 languages (ru, de, en, ja, ko, zh_CN, zh_TW)."));
}

TEST_F(I18nTest, StoryOverlayWinsAndCanAddALanguage) {
  auto i18n = make(LOCALES + "full", {"ru", "ru_RU"});
  EXPECT_EQ(i18n->get_text_in("ru", "story.char.elder"), "Старейшина");
  // en.json has its own "Both" for this key, and the text from the story file replaces it in the
  // table.
  EXPECT_EQ(i18n->get_text_in("en", "ui.both"), "Both (story)");
  EXPECT_EQ(i18n->get_text_in("en", "story.char.elder"), "The Elder");
  EXPECT_EQ(i18n->get_text_in("ko", "story.char.elder"), "장로");
  // The story file's "_meta" is dropped, not taken as a text or as the name.
  EXPECT_FALSE(i18n->get_table("en").contains("_meta"));
  // Index 2 is English in the order ru, de, en. Its name still comes from the main file although
  // the story file has a "_meta" of its own.
  EXPECT_EQ(i18n->languages()[2].name, "English");
  i18n->switch_language("ko", false);
  // Korean exists through its story file alone, yet it can be made the current language like the
  // others.
  EXPECT_EQ(i18n->text("story.char.elder"), "장로");
  EXPECT_EQ(i18n->text("ui.both"), "Оба");  // ko has no such text: Russian next
}

TEST_F(I18nTest, MalformedFilesAreSkippedWithTheirWarnings) {
  // Each bad file is judged by itself. Russian keeps its main file when its story file is
  // unusable, and English, left with nothing, drops out of the list.
  auto i18n = make(LOCALES + "broken", {"ru", "ru_RU"});
  EXPECT_TRUE(log.contains(LogLevel::Warning, "I18nManager: " + LOCALES + "broken/en.json is not a JSON object."));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "I18nManager: " + LOCALES + "broken/de.json is not a JSON object."));
  EXPECT_TRUE(
      log.contains(LogLevel::Warning, "I18nManager: story locale " + LOCALES + "broken/story/ru.json is not a JSON object."));
  // The broken German file is left out; its story file alone makes the language.
  std::vector<LanguageInfo> list = i18n->languages();
  EXPECT_EQ(codes_of(list), (std::vector<std::string>{"ru", "de"}));
  // The name would have come from the skipped main file, so the code takes its place.
  EXPECT_EQ(list[1].name, "de");
  EXPECT_EQ(i18n->text("ui.ok"), "Готово");
  EXPECT_EQ(i18n->get_text_in("de", "ui.ok"), "Fertig");
}

// A missing folder is logged as an error but the manager still works: lookups find nothing, and t
// hands back keys so that there is something to show.
TEST_F(I18nTest, MissingLocaleFolderGivesNoLanguagesAndKeysBack) {
  std::string missing = (dir / "no_such_folder").string();
  auto i18n = make(missing);
  EXPECT_TRUE(log.contains(LogLevel::Error, "I18nManager: locale folder " + missing + " is missing."));
  EXPECT_TRUE(i18n->languages().empty());
  EXPECT_EQ(i18n->current_language(), "en");
  EXPECT_EQ(i18n->text("ui.ok"), "");
  EXPECT_EQ(i18n->t("ui.ok"), "ui.ok");
}

TEST_F(I18nTest, DefaultLanguageFollowsTheSystemLocale) {
  struct Case {
    std::string folder;
    SystemLocale sys;
    std::string expected;
  };
  // Taiwan, Hong Kong and Hant names lead to zh_TW, other Chinese ones to zh_CN. A language with
  // no table gives Russian, and English when Russian is missing too, as in "en_only". An empty
  // system locale ends at Russian in the same way.
  const std::vector<Case> cases = {
      {"full", {"zh", "zh_TW"}, "zh_TW"},
      {"full", {"zh", "zh_HK"}, "zh_TW"},
      {"full", {"zh", "zh-Hant"}, "zh_TW"},
      {"full", {"zh", "zh_CN"}, "zh_CN"},
      {"full", {"zh", "zh"}, "zh_CN"},
      {"ru_en", {"zh", "zh_HK"}, "ru"},
      {"ru_en", {"zh", "zh_CN"}, "ru"},
      {"full", {"de", "de_DE"}, "de"},
      {"full", {"ja", "ja_JP"}, "ja"},
      {"ru_en", {"fr", "fr_FR"}, "ru"},
      {"en_only", {"fr", "fr_FR"}, "en"},
      {"full", {"", ""}, "ru"},
  };
  for (const auto& c : cases) {
    // All cases use the same settings path. If starting up saved the chosen language, the next
    // case would read it back and ignore its own system locale.
    auto i18n = make(LOCALES + c.folder, c.sys);
    EXPECT_EQ(i18n->current_language(), c.expected) << c.folder << " " << c.sys.full_name;
    EXPECT_EQ(i18n->default_language(), c.expected) << c.folder << " " << c.sys.full_name;
  }
  // Choosing at start-up saves nothing.
  EXPECT_FALSE(fs::exists(settings()));
}

TEST(I18nSystemLocale, ParsesLocaleNames) {
  struct Case {
    std::string raw;
    std::string language;
    std::string full_name;
  };
  // The name is cut at "." or "@". The language is the part before "_" or "-" in lower case, while
  // the full name keeps its spelling, so "RU_ru.KOI8-R" gives "ru" and "RU_ru". C and POSIX stand
  // for English. A blank name stays empty, which leaves the choice to the default rules.
  const std::vector<Case> cases = {
      {"zh_TW.UTF-8", "zh", "zh_TW"}, {"de_DE@euro", "de", "de_DE"}, {"pt-BR", "pt", "pt-BR"},
      {"RU_ru.KOI8-R", "ru", "RU_ru"}, {"C", "en", "en"},             {"POSIX", "en", "en"},
      {"C.UTF-8", "en", "en"},         {"", "", ""},                   {"  ", "", ""},
  };
  for (const auto& c : cases) {
    SystemLocale sys = SystemLocale::from_name(c.raw);
    EXPECT_EQ(sys.language, c.language) << c.raw;
    EXPECT_EQ(sys.full_name, c.full_name) << c.raw;
  }
}

// ---- the saved language ----

TEST_F(I18nTest, LanguageIsKeptAcrossRestartsAndOnlyItsKeyIsRewritten) {
  {
    // The inner block closes the stream, so the text is on disk before the manager reads the file.
    // The other sections are there to show that saving leaves them alone.
    std::ofstream out(settings());
    out << "[display]\nfullscreen=true\nscale=1.25\n\n[ui]\nlanguage=\"ru\"\ntheme=\"dark\"\n\n[audio]\nmusic=70\n";
  }
  auto first = make(LOCALES + "full", {"en", "en_US"});
  EXPECT_EQ(first->current_language(), "ru");  // the saved choice beats the system's

  std::vector<std::string> heard;
  // Connected after construction, so the list starts with the first explicit switch and not with
  // the choice made at start-up.
  first->language_changed.connect([&](const std::string& code) { heard.push_back(code); });
  first->switch_language("ja");

  ConfigFile cfg;
  ASSERT_EQ(cfg.load(settings()), ConfigFile::LoadStatus::Ok);
  // Sections and keys have to keep their order and values; only the language may differ from what
  // was written above.
  EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"display", "ui", "audio"}));
  EXPECT_EQ(cfg.keys("display"), (std::vector<std::string>{"fullscreen", "scale"}));
  EXPECT_TRUE(cfg.get_bool("display", "fullscreen"));
  EXPECT_DOUBLE_EQ(cfg.get_double("display", "scale"), 1.25);
  EXPECT_EQ(cfg.get_str("ui", "language"), "ja");
  EXPECT_EQ(cfg.get_str("ui", "theme"), "dark");
  EXPECT_EQ(cfg.get_int("audio", "music"), 70);

  // Same paths and system locale as the first manager, so "ja" can only come from the settings
  // file.
  auto second = make(LOCALES + "full", {"en", "en_US"});
  EXPECT_EQ(second->current_language(), "ja");

  // Not persisted: the file keeps "ja". The signal fires also for the same code.
  first->switch_language("de", false);
  first->switch_language("de", false);
  ConfigFile again;
  again.load(settings());
  EXPECT_EQ(again.get_str("ui", "language"), "ja");

  // An unknown code takes the default, and that is what gets saved.
  first->switch_language("xx");
  // "en" is the default here because the system locale is en_US and the folder has an English
  // table.
  EXPECT_EQ(first->current_language(), "en");
  again.load(settings());
  EXPECT_EQ(again.get_str("ui", "language"), "en");
  // One signal for each of the four switches, saved or not. The unknown "xx" is reported as "en",
  // the language really taken.
  EXPECT_EQ(heard, (std::vector<std::string>{"ja", "de", "de", "en"}));
}

TEST_F(I18nTest, SavedLanguageWithoutTableGivesDefaultAndIsNotRewritten) {
  const std::string original = "[ui]\nlanguage=\"fr\"\n";
  // The temporary stream is destroyed at the end of this statement, which writes the file out
  // before the manager is built.
  std::ofstream(settings()) << original;
  auto i18n = make(LOCALES + "full", {"de", "de_DE"});
  EXPECT_EQ(i18n->current_language(), "de");
  // Compared byte for byte: falling back to another language must not overwrite the saved choice,
  // which would become valid again once a French table exists.
  EXPECT_EQ(read_file(settings()), original);
}

TEST_F(I18nTest, MissingSettingsFileIsCreatedOnPersistedSwitch) {
  auto i18n = make(LOCALES + "full");
  // Leaving out the second argument means the choice is saved. No settings file exists at this
  // point, so the save has to create it.
  i18n->switch_language("ru");
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(settings()), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.get_str("ui", "language"), "ru");
}

// ---- signals and fonts ----

TEST_F(I18nTest, EachLanguageSwitchedToGivesItsFallbackFont) {
  auto i18n = make(LOCALES + "full", {"ru", "ru_RU"});
  int reloads = 0;
  // Connected after the first load, so only later reloads are counted.
  i18n->locale_reloaded.connect([&] { ++reloads; });

  struct Case {
    std::string lang;
    std::string font;
  };
  // The order matters: English comes right after zh_TW, so its empty result shows that the
  // previous language's font is dropped and not carried over.
  const std::vector<Case> cases = {
      {"ja", "assets/fonts/NotoSansJP-VF.ttf"},    {"ko", "assets/fonts/NotoSansKR-VF.ttf"},
      {"zh_CN", "assets/fonts/NotoSansSC-VF.ttf"}, {"zh_TW", "assets/fonts/NotoSansTC-VF.ttf"},
      {"en", ""},                                  {"ru", ""},
  };
  for (const auto& c : cases) {
    i18n->switch_language(c.lang, false);
    EXPECT_EQ(i18n->cjk_font(), c.font) << c.lang;
  }

  i18n->switch_language("ja", false);
  i18n->reload();
  // The count is 1 after all the switches, so switching a language does not fire locale_reloaded;
  // the explicit reload does.
  EXPECT_EQ(reloads, 1);
  // Reloading keeps the current language and its font.
  EXPECT_EQ(i18n->cjk_font(), "assets/fonts/NotoSansJP-VF.ttf");
  EXPECT_EQ(I18nManager::interface_fonts().size(), 8u);
  EXPECT_EQ(I18nManager::interface_fonts().front(), "assets/fonts/Manrope-Variable.ttf");
}

// ---- editing ----

TEST_F(I18nTest, SetTextAndSaveWriteTheLocaleAndReviewFiles) {
  // Saving writes into the locale folder, so the test needs a copy it may change.
  std::string locale = copy_locale("full");
  auto i18n = make(locale, {"ru", "ru_RU"});
  std::vector<std::string> heard;
  i18n->language_changed.connect([&](const std::string& code) { heard.push_back(code); });

  i18n->set_text("en", "ui.new", "Fresh text");
  i18n->set_text("en", "ui.menu.greet", "   ");  // blank removes
  EXPECT_EQ(i18n->get_text_in("en", "ui.new"), "Fresh text");
  EXPECT_FALSE(i18n->get_table("en").contains("ui.menu.greet"));
  i18n->switch_language("en", false);
  // Removing the English text does not leave a gap: the lookup goes on to Russian and fills the
  // name there.
  EXPECT_EQ(i18n->text("ui.menu.greet", {{"name", "Ada"}}), "Привет, Ada!");  // lookup changed at once
  // The switch above has already signalled. Clearing the list leaves just what saving sends.
  heard.clear();

  ASSERT_TRUE(i18n->save_language("en"));
  // Saving sends the code of the saved language, so listeners can redraw texts that were edited.
  EXPECT_EQ(heard, (std::vector<std::string>{"en"}));

  std::string written = read_file(fs::path(locale) / "en.json");
  Dict file = read_json(fs::path(locale) / "en.json");
  EXPECT_EQ(written, Hashing::packaged_json(file));  // tabs, sorted keys, final newline
  // rfind with position 0 tests whether the text starts with this. "_meta" comes first because an
  // underscore sorts before lower-case letters.
  EXPECT_EQ(written.rfind("{\n\t\"_meta\": {\n\t\t\"language\": \"en\",", 0), 0u) << written;
  EXPECT_EQ(canon(file["_meta"]), canon(Dict{{"language", "en"}, {"name", "English"}}));
  EXPECT_EQ(file["ui.new"], "Fresh text");
  EXPECT_FALSE(file.contains("ui.menu.greet"));
  // Story texts stay in their story file: the locale file keeps its own.
  EXPECT_EQ(file["ui.both"], "Both");
  EXPECT_FALSE(file.contains("story.char.elder"));
  // The fixture holds a number here. Texts are kept as strings once loaded, so the saved file has
  // "12" in quotes.
  EXPECT_EQ(file["ui.gold"], "12");

  Dict review = read_json(fs::path(locale) / "en.meta.json");
  // An edited key is marked as reviewed and not machine-made. The removed key gets the same marks
  // and keeps its existing note, while the untouched ui.both stays as it was.
  EXPECT_EQ(canon(review["ui.new"]), canon(Dict{{"machine", false}, {"reviewed", true}}));
  EXPECT_EQ(canon(review["ui.menu.greet"]), canon(Dict{{"machine", false}, {"reviewed", true}, {"note", "check tone"}}));
  EXPECT_EQ(canon(review["ui.both"]), canon(Dict{{"machine", true}, {"reviewed", false}}));
  EXPECT_EQ(read_file(fs::path(locale) / "en.meta.json"), Hashing::packaged_json(review));

  // Nothing pending: a second save leaves the review file as it is.
  std::string review_text = read_file(fs::path(locale) / "en.meta.json");
  // A Russian edit is pending now, and saving English must not take it for one of its own.
  i18n->set_text("ru", "ui.new", "Новое");
  ASSERT_TRUE(i18n->save_language("en"));
  EXPECT_EQ(read_file(fs::path(locale) / "en.meta.json"), review_text);
  // No review file for Russian, and none is made.
  ASSERT_TRUE(i18n->save_language("ru"));
  EXPECT_FALSE(fs::exists(fs::path(locale) / "ru.meta.json"));

  // What was saved is what a fresh start reads.
  auto fresh = make(locale, {"en", "en_US"});
  EXPECT_EQ(fresh->get_text_in("en", "ui.new"), "Fresh text");
  // en.json still says "Both" after the save, and the story text goes on top again at start.
  EXPECT_EQ(fresh->get_text_in("en", "ui.both"), "Both (story)");
  EXPECT_EQ(fresh->get_text_in("ru", "ui.new"), "Новое");
}

TEST_F(I18nTest, EditedStoryTextIsSavedAndNewLanguageGetsItsOwnFile) {
  std::string locale = copy_locale("full");
  auto i18n = make(locale);
  // Unlike an untouched story text, an edited one is written to the main locale file.
  i18n->set_text("en", "story.char.elder", "The Old One");
  i18n->set_text("pt", "ui.ok", "Pronto");
  // The new pt is sorted in among the other codes and not appended, so zh_TW stays last.
  EXPECT_EQ(i18n->languages().back().code, "zh_TW");
  EXPECT_TRUE(i18n->has_language("pt"));
  ASSERT_TRUE(i18n->save_language("en"));
  ASSERT_TRUE(i18n->save_language("pt"));

  EXPECT_EQ(read_json(fs::path(locale) / "en.json")["story.char.elder"], "The Old One");
  Dict pt = read_json(fs::path(locale) / "pt.json");
  // A language made by an edit has no name yet, so its code is saved as the name.
  EXPECT_EQ(canon(pt), canon(Dict{{"_meta", {{"language", "pt"}, {"name", "pt"}}}, {"ui.ok", "Pronto"}}));
  EXPECT_FALSE(fs::exists(fs::path(locale) / "pt.meta.json"));
  auto fresh = make(locale);
  EXPECT_TRUE(fresh->has_language("pt"));
}

TEST_F(I18nTest, BadEditsAreRefused) {
  std::string locale = copy_locale("full");
  auto i18n = make(locale);
  struct Case {
    std::string lang;
    std::string key;
    std::string warning;
  };
  // The language code becomes part of a file name, so path characters and the ".meta" ending of
  // review files are refused. "_meta" is refused as a key because it holds the language's own data
  // in the file. An empty code or key leaves two spaces in the message where the value would
  // stand.
  const std::vector<Case> cases = {
      {"../outside", "ui.ok", "I18nManager: ../outside is not a language code."},
      {"en.meta", "ui.ok", "I18nManager: en.meta is not a language code."},
      {"", "ui.ok", "I18nManager:  is not a language code."},
      {"en", "_meta", "I18nManager: _meta is not a text key."},
      {"en", "", "I18nManager:  is not a text key."},
  };
  for (const auto& c : cases) {
    log.clear();
    i18n->set_text(c.lang, c.key, "value");
    EXPECT_TRUE(log.contains(LogLevel::Warning, c.warning)) << c.lang << "/" << c.key;
  }
  // A refused edit must not create a language on the way; compare set_text with "pt" above, which
  // does.
  EXPECT_EQ(codes_of(i18n->languages()), (std::vector<std::string>{"ru", "de", "en", "ja", "ko", "zh_CN", "zh_TW"}));
  EXPECT_FALSE(i18n->get_table("en").contains("_meta"));
  EXPECT_FALSE(i18n->get_table("en").contains(""));
  EXPECT_FALSE(i18n->save_language("xx"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "I18nManager: no language xx to save."));
  EXPECT_FALSE(fs::exists(fs::path(locale) / "xx.json"));
  // The locale folder is dir/locale, so "../outside" would have ended up as this file.
  EXPECT_FALSE(fs::exists(dir / "outside.json"));
}

TEST_F(I18nTest, FailedSaveKeepsTheEditsPending) {
  std::string locale = copy_locale("full");
  auto i18n = make(locale);
  i18n->set_text("en", "ui.new", "Fresh text");

  // A folder in the way of the file makes the write fail.
  fs::path target = fs::path(locale) / "en.json";
  fs::remove(target);
  // The folder is given content because a file cannot replace a folder that is not empty.
  fs::create_directories(target / "blocker");
  int changes = 0;
  i18n->language_changed.connect([&](const std::string&) { ++changes; });
  EXPECT_FALSE(i18n->save_language("en"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "I18nManager: cannot write " + target.string() + "."));
  // A failed save sends no signal, since nothing on disk changed.
  EXPECT_EQ(changes, 0);
  // The review file must not mark a text as reviewed when the text itself was not written.
  EXPECT_EQ(read_json(fs::path(locale) / "en.meta.json").count("ui.new"), 0u);

  fs::remove_all(target);
  ASSERT_TRUE(i18n->save_language("en"));
  EXPECT_EQ(changes, 1);
  // The retry marks ui.new without a new set_text, so the pending edit survived the failed save.
  EXPECT_EQ(canon(read_json(fs::path(locale) / "en.meta.json")["ui.new"]), canon(Dict{{"machine", false}, {"reviewed", true}}));
}

TEST_F(I18nTest, ReloadDropsUnsavedEdits) {
  std::string locale = copy_locale("full");
  auto i18n = make(locale);
  // Taken before the edit, to compare with the file after the later save.
  std::string review_before = read_file(fs::path(locale) / "en.meta.json");
  i18n->set_text("en", "ui.both", "Changed");
  i18n->reload();
  EXPECT_EQ(i18n->get_text_in("en", "ui.both"), "Both (story)");
  ASSERT_TRUE(i18n->save_language("en"));
  // Reloading forgets the list of pending keys along with the text. Otherwise this save would mark
  // ui.both as reviewed though its text never changed.
  EXPECT_EQ(read_file(fs::path(locale) / "en.meta.json"), review_before);
  // The file keeps its own "Both": neither the dropped edit nor the story text shown in the table
  // is written over it.
  EXPECT_EQ(read_json(fs::path(locale) / "en.json")["ui.both"], "Both");
}

}  // namespace
