/*
 * Checks the two steps from a raw status id to a badge label: badge_key reduces the id to a badge
 * key, or to an empty string for a status that gets no badge, and display_name turns a key into
 * text. The tests of display_name run without a locale, with tables that name no badge, and with
 * tables that name some. make_locale builds the I18nManager for these, and each such test asserts
 * the current language before it compares labels.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/data/i18n_manager.h"
#include "model/data/status_catalog.h"

namespace {

std::unique_ptr<I18nManager> make_locale(const std::string& lang,
                                         const std::string& fixture = "cards") {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_FIXTURES) + "/" + fixture + "/locale";
  // The path carries the process id but no test name, so all managers built in one run share it.
  setup.settings_path =
      (std::filesystem::temp_directory_path() / ("quorval_status_" + std::to_string(::getpid()) + ".cfg")).string();
  setup.system_locale = SystemLocale{lang, lang};
  return std::make_unique<I18nManager>(setup);
}

// Holds no state; tests that need a locale build one with make_locale.
class StatusCatalogTest : public ::testing::Test {
 protected:
};

}  // namespace

TEST_F(StatusCatalogTest, BadgeKeyMapsSynonymsAndHidesInternalStatuses) {
  // Blanks are trimmed and case is ignored before the lookup. A level suffix is dropped, so
  // "blood_cost_3" and "blood_cost" share one badge, while "poisoned" stays a key of its own. An
  // unknown id passes through unchanged, so a new status still shows up; internal ones must be
  // hidden explicitly.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" Defender ", "defender"},
      {"long_distance", "ranged"},
      {"LIFESTEAL", "vampirism"},
      {" clief", "cleave"},
      {"aura_attack_2", "aura"},
      {"blood_cost_3", "blood_cost"},
      {"blood_cost", "blood_cost"},
      {"poisoned", "poisoned"},
      {"some_new_status", "some_new_status"},
      {"", ""},
      {"   ", ""},
      {"carapace_up", ""},
      {"drowned_attack_loss", ""},
      {"Token", ""},
      {"invisible_keep", ""},
      {"combat_only_swift", ""},
      {"hunger_loss_2", ""},
      {"combat_buff_attack", ""},
      {"squad_kw:defender", ""},
      {"mutation_claws", ""},
      {"limit_r_group", ""},
      {"limit_c_group", ""},
      {"aura", "aura"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(StatusCatalog::badge_key(raw), expected) << "'" << raw << "'";
}

TEST_F(StatusCatalogTest, DisplayNameWithoutLocaleUsesBuiltinEnglishOrWords) {
  // A null locale means English. "Cannot attack" with a small second word can only be the built-in
  // name, since a key turned into words gets a capital on each, as "Some New Status" does.
  EXPECT_EQ(StatusCatalog::display_name(nullptr, "defender"), "Defender");
  EXPECT_EQ(StatusCatalog::display_name(nullptr, "cannot_attack"), "Cannot attack");
  EXPECT_EQ(StatusCatalog::display_name(nullptr, "some_new_status"), "Some New Status");
  EXPECT_EQ(StatusCatalog::display_name(nullptr, "x"), "X");
}

// Tables that name no badge: every badge shows its built-in name in each language.
TEST_F(StatusCatalogTest, BuiltinNamesOfEveryBadgeInRussianAndEnglish) {
  struct Names {
    const char* key;
    const char* ru;
    const char* en;
  };
  const std::vector<Names> table = {
      {"defender", "Защитник", "Defender"},
      {"carapace", "Панцирь", "Carapace"},
      {"ranged", "Дальний бой", "Ranged"},
      {"inspiration", "Вдохновение", "Inspiration"},
      {"swift", "Порыв", "Swift"},
      {"madness", "Безумие", "Madness"},
      {"cleave", "Рассечение", "Cleave"},
      {"pierce", "Пробой", "Pierce"},
      {"vampirism", "Вампиризм", "Vampirism"},
      {"poison", "Яд", "Poison"},
      {"poisoned", "Отравлен", "Poisoned"},
      {"regeneration", "Регенерация", "Regeneration"},
      {"healer", "Лекарь", "Healer"},
      {"invisible", "Невидимость", "Invisible"},
      {"cannot_attack", "Не атакует", "Cannot attack"},
      {"machine", "Машина", "Machine"},
      {"legacy", "Наследие", "Legacy"},
      {"streak", "Ярость", "Rage"},
      {"fallen", "Павшие", "The fallen"},
      {"spilled", "Пролитая кровь", "Spilled blood"},
      {"blood_cost", "Цена крови", "Blood cost"},
      {"aura", "Аура героя", "Hero aura"},
      {"risen", "Восставший", "Risen"},
      {"legion", "Легион", "Legion"},
      {"drowned", "Утопление", "Drowned"},
      {"fused_copies", "Слияния", "Fusions"},
      {"fusion_shared", "Общие стихии", "Shared essences"},
      {"fusion_distinct", "Новые стихии", "New essences"},
      {"fusion_keywords", "Ключевые слова слияния", "Fusion keywords"},
  };
  // Every ranked badge is in the table, so none falls through to its key as words.
  for (const std::string& key : StatusCatalog::ORDER) {
    bool listed = false;
    // key is a std::string, so this compares characters and not pointers.
    for (const Names& n : table) listed = listed || key == n.key;
    EXPECT_TRUE(listed) << key;
  }

  auto russian = make_locale("ru", "status_names");
  // A borrowed pointer; the unique_ptr has to outlive its use.
  const I18nManager* texts = russian.get();
  ASSERT_EQ(russian->current_language(), "ru");
  for (const Names& n : table) EXPECT_EQ(StatusCatalog::display_name(texts, n.key), n.ru) << n.key;

  auto english = make_locale("en", "status_names");
  texts = english.get();
  ASSERT_EQ(english->current_language(), "en");
  for (const Names& n : table) EXPECT_EQ(StatusCatalog::display_name(texts, n.key), n.en) << n.key;
}

TEST_F(StatusCatalogTest, DisplayNamePrefersLocaleTextThenBuiltinNameOfTheLanguage) {
  auto russian = make_locale("ru");
  const I18nManager* texts = russian.get();
  ASSERT_EQ(russian->current_language(), "ru");
  // The built-in Russian name is "Защитник", so "Страж" can only come from the locale tables.
  EXPECT_EQ(StatusCatalog::display_name(texts, "defender"), "Страж");       // the table's text
  EXPECT_EQ(StatusCatalog::display_name(texts, "vampirism"), "Вампиризм");  // built-in Russian
  EXPECT_EQ(StatusCatalog::display_name(texts, "odd_marker"), "Odd Marker");

  auto english = make_locale("en");
  texts = english.get();
  ASSERT_EQ(english->current_language(), "en");
  // A text found through the fallback chain beats the built-in name even when it is in another
  // language: the result is "Страж", not "Defender". "vampirism" has no text in the chain, so its
  // built-in name follows the current language.
  EXPECT_EQ(StatusCatalog::display_name(texts, "defender"), "Страж");  // found through the fallback chain
  EXPECT_EQ(StatusCatalog::display_name(texts, "vampirism"), "Vampirism");
}
