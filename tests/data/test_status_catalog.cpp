/*
 * Checks how raw status names become badge keys and how keys become display names. Names are
 * looked up through the I18nManager registered in Content, with built-in names and then
 * capitalised words behind it. Content is shared between tests, so the fixture clears it after
 * each one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/content.h"
#include "data/i18n_manager.h"
#include "data/status_catalog.h"

namespace {

// The process id in the settings path keeps test processes running at the same time from sharing
// one settings file. The system locale is set explicitly, so the language does not depend on the
// machine.
std::unique_ptr<I18nManager> make_locale(const std::string& lang) {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_FIXTURES) + "/cards/locale";
  setup.settings_path =
      (std::filesystem::temp_directory_path() / ("quorval_status_" + std::to_string(::getpid()) + ".cfg")).string();
  setup.system_locale = SystemLocale{lang, lang};
  return std::make_unique<I18nManager>(setup);
}

class StatusCatalogTest : public ::testing::Test {
 protected:
  // The tests register a raw pointer to a manager they own themselves, so it must not stay
  // registered for the next test.
  void TearDown() override { Content::clear(); }
};

}  // namespace

TEST_F(StatusCatalogTest, BadgeKeyMapsSynonymsAndHidesInternalStatuses) {
  // An empty result means no badge. Input is trimmed and matched without regard to case, a
  // trailing amount is dropped (blood_cost_3 gives blood_cost), and unknown names pass through.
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
  EXPECT_EQ(StatusCatalog::display_name("defender"), "Defender");
  EXPECT_EQ(StatusCatalog::display_name("cannot_attack"), "Cannot Attack");
  EXPECT_EQ(StatusCatalog::display_name("some_new_status"), "Some New Status");
  EXPECT_EQ(StatusCatalog::display_name("x"), "X");
}

TEST_F(StatusCatalogTest, DisplayNamePrefersLocaleTextThenBuiltinNameOfTheLanguage) {
  auto russian = make_locale("ru");
  Content::set_i18n(russian.get());
  ASSERT_EQ(russian->current_language(), "ru");
  EXPECT_EQ(StatusCatalog::display_name("defender"), "Страж");       // the table's text
  EXPECT_EQ(StatusCatalog::display_name("vampirism"), "Вампиризм");  // built-in Russian
  EXPECT_EQ(StatusCatalog::display_name("odd_marker"), "Odd Marker");

  auto english = make_locale("en");
  // Replaces the Russian manager, which stays alive until the test ends.
  Content::set_i18n(english.get());
  ASSERT_EQ(english->current_language(), "en");
  EXPECT_EQ(StatusCatalog::display_name("defender"), "Страж");  // found through the fallback chain
  EXPECT_EQ(StatusCatalog::display_name("vampirism"), "Vampirism");
}
