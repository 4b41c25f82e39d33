/*
 * Checks how RoyaleConfig::from_dict turns a loosely typed Dict into seats, a log path and bot
 * specs, and how RoyaleNames builds and translates bot names. The config tests compare the
 * returned object with literal values; the name test sets up an I18nManager over a temporary
 * folder and feeds it two texts by hand. Log's hooks and echo are shared by the whole process, so
 * a test that changes them puts them back before it ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/log.h"
#include "model/data/i18n_manager.h"
#include "model/royale/royale_config.h"
#include "model/royale/royale_names.h"

namespace {

TEST(RoyaleConfig, SeatCountIsClampedAndPlayerCountWins) {
  struct Case {
    Dict config;
    int seats;
  } cases[] = {{Dict{{"player_count", 1}}, 2},
               {Dict{{"player_count", 500}}, 100},
               {Dict::object(), 10},
               {Dict{{"max_players", 7}}, 7},
               {Dict{{"player_count", 4}, {"max_players", 7}}, 4},
               {Dict{{"player_count", "12"}}, 12}};
  for (const Case& c : cases) {
    const RoyaleConfig r = RoyaleConfig::from_dict(c.config);
    EXPECT_EQ(r.lobby_size, c.seats) << c.config.dump();
    // One seat belongs to the player, so 100 seats give 99 bots.
    EXPECT_EQ(static_cast<int>(r.bots.size()), c.seats - 1);
  }
}

TEST(RoyaleConfig, LogPathStaysInsideTheUserDataFolder) {
  std::vector<std::string> warnings;
  // The hook holds a reference to the local vector and must be removed before the test returns. It
  // stores messages of every level, so a case that expects no warning fails on any log line.
  const int hook = Log::add_hook([&](LogLevel, const std::string& m) { warnings.push_back(m); });
  Log::set_echo(false);
  // An empty path is a valid value and stays empty without a warning, while a missing key gives
  // the default. "logs/../../x.json" begins inside the folder and climbs out, so looking at the
  // first segment is not enough.
  struct Case {
    Dict value;
    std::string path;
    bool warns;
  } cases[] = {{"logs/royale.json", "logs/royale.json", false},
               {"", "", false},
               {"../outside.json", RoyaleConfig::DEFAULT_LOG_PATH, true},
               {"logs/../../x.json", RoyaleConfig::DEFAULT_LOG_PATH, true},
               {"/etc/passwd", RoyaleConfig::DEFAULT_LOG_PATH, true},
               {"file:///tmp/x.json", RoyaleConfig::DEFAULT_LOG_PATH, true},
               {"C:\\temp\\x.json", RoyaleConfig::DEFAULT_LOG_PATH, true},
               {42, RoyaleConfig::DEFAULT_LOG_PATH, true}};
  for (const Case& c : cases) {
    warnings.clear();
    const RoyaleConfig r = RoyaleConfig::from_dict(Dict{{"log_path", c.value}});
    EXPECT_EQ(r.log_path, c.path) << c.value.dump();
    EXPECT_EQ(!warnings.empty(), c.warns) << c.value.dump();
  }
  EXPECT_EQ(RoyaleConfig::from_dict(Dict::object()).log_path, RoyaleConfig::DEFAULT_LOG_PATH);
  Log::remove_hook(hook);
  Log::set_echo(true);
}

TEST(RoyaleConfig, OpponentSpecsAndTheFirstBotsFallbacks) {
  // The bare 5 is not an object but still takes up its position, which is why "Zed" lands on bot 2
  // and not bot 1.
  const Dict config{{"player_count", 4},
                    {"ai_difficulty", " Hard "},
                    {"enemy_faction", "undead"},
                    {"enemy_hero", "h1"},
                    {"opponents", Dict::array({Dict::object(), 5, Dict{{"name", " Zed "}, {"difficulty", "EASY"}}})}};
  const RoyaleConfig r = RoyaleConfig::from_dict(config);
  ASSERT_EQ(r.bots.size(), 3u);
  EXPECT_EQ(r.bots[0].faction, "undead");
  EXPECT_EQ(r.bots[0].hero, "h1");
  EXPECT_EQ(r.bots[0].difficulty, "hard");
  // enemy_faction reaches the first bot alone; the second stays empty.
  EXPECT_EQ(r.bots[1].faction, "");
  EXPECT_EQ(r.bots[1].name, "Bone Broker");
  EXPECT_EQ(r.bots[2].name, "Zed");
  EXPECT_EQ(r.bots[2].difficulty, "easy");
}

TEST(RoyaleNames, DefaultNamesOfAFullMatchAndTheirTranslations) {
  EXPECT_EQ(RoyaleNames::default_name(0), "Ashen Warden");
  EXPECT_EQ(RoyaleNames::default_name(19), "Thorn Consul");
  EXPECT_EQ(RoyaleNames::default_name(20), "Ashen Warden 2");
  EXPECT_EQ(RoyaleNames::default_name(40), "Ashen Warden 3");
  // Twenty names repeat with a number from the second lap on: 98 % 20 picks name 18 and 98 / 20 +
  // 1 gives 5. Index 98 is the last bot of a 100-seat match.
  EXPECT_EQ(RoyaleNames::default_name(98), "Storm Cantor 5");

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorval_royale_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Gone when the test ends, after the language service that may write in it.
  struct RemoveAfter {
    std::filesystem::path dir;
    ~RemoveAfter() {
      // With an error code a failed removal does not throw, which inside a destructor would end
      // the program.
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remove_after{dir};
  I18nSetup setup;
  setup.locale_dir = (dir / "none").string();
  setup.settings_path = (dir / "settings.cfg").string();
  setup.system_locale = SystemLocale{"en", "en_GB"};
  Log::set_echo(false);
  I18nManager i18n(setup);
  Log::set_echo(true);
  i18n.set_text("en", "ui.bot_name.ashen_warden", "Warden of Ash");
  i18n.set_text("en", "ui.bot_name.iron_herald", "Herald");
  i18n.switch_language("en", false);
  EXPECT_EQ(RoyaleNames::localized("Ashen Warden 2", &i18n), "Warden of Ash 2");
  EXPECT_EQ(RoyaleNames::localized("Iron Herald", &i18n), "Herald");
  // The trailing number is split off only behind a known bot name, so a player's own name passes
  // through whole.
  EXPECT_EQ(RoyaleNames::localized("Some Player 3", &i18n), "Some Player 3");
  EXPECT_EQ(RoyaleNames::localized("Bone Broker 4", &i18n), "Bone Broker 4");  // no text: the base and its number
  EXPECT_EQ(RoyaleNames::localized("Copy: Bone Broker", &i18n), "Copy: Bone Broker");
}

}  // namespace
