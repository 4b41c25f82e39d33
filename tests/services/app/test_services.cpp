/*
 * Starts the whole Services object on the packaged content and a throwaway user folder, then asks
 * it for cards, heroes, factions and texts. The fixture points the global Paths at both folders
 * before a test and clears them afterwards, so Services is built inside the test body, once the
 * paths are set. In the language test two Services objects share nothing but the settings.cfg in
 * that folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/config_file.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "services/app/services.h"

namespace fs = std::filesystem;

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id gives test processes running side by side a folder each.
    user_dir = fs::temp_directory_path() / ("quorval_services_" + std::to_string(::getpid()));
    fs::remove_all(user_dir);
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(user_dir.string());
  }
  void TearDown() override {
    fs::remove_all(user_dir);
    Paths::set_user_data("");
    Paths::set_content("");
  }
  fs::path user_dir;
};

TEST_F(ServicesTest, StartLoadsThePackagedContentAndInstallsIt) {
  Services s;
  s.start();
  ASSERT_NE(s.cards(), nullptr);
  EXPECT_GE(s.cards()->all_cards().size(), 48u);
  EXPECT_GE(s.heroes()->get_all_hero_data().size(), 12u);
  // Cards carry resolved faction ids, so old capitalised names compare equal.
  EXPECT_EQ(s.factions()->resolve_id("Humans"), "humans");
  for (const auto& card : s.cards()->all_cards()) EXPECT_TRUE(card->is_faction_valid(s.factions())) << card->id;
  EXPECT_FALSE(s.start_summary().empty());
}

TEST_F(ServicesTest, LanguageOptionIsSavedAndKeptOnTheNextStart) {
  {
    // The inner scope ends this Services before settings.cfg is read below.
    Services s;
    s.start("en");
    EXPECT_EQ(s.i18n()->current_language(), "en");
  }
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(Paths::user_path("settings.cfg")), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.get_str("ui", "language"), "en");
  Services again;
  again.start();
  EXPECT_EQ(again.i18n()->current_language(), "en");
  again.i18n()->switch_language("ru");
  // Comparing with the raw key catches a name that comes back untranslated.
  EXPECT_NE(again.factions()->get_display_name("humans"), "faction.humans.name");
}
