// The strategy hints in the program's own wiring: the main menu asks the game
// server for newer statistics each time it opens, the hints take them and
// keep them in the cache, and a run that does not ask reads the packaged table.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPointer>

#include "../services/app/journal_player.h"
#include "../tools/devserver/event_wait.h"
#include "core/file_io.h"
#include "dev_server.h"
#include "program_fixture.h"
#include "services/app/strategy_hints.h"

namespace {

class ProgramHints : public ProgramFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  Program::Options options(std::optional<bool> refresh) {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=" + server.base_url().toStdString()};
    o.refresh_hints = refresh;
    return o;
  }
  std::string tier_of(const std::string& card, const std::string& strategy) {
    for (const StrategyHints::Row& r : program->hints().for_card(card))
      if (r.id == strategy) return r.tier;
    return "(none)";
  }
  DevServer server;
  std::vector<std::string> played;
};

}  // namespace

TEST_F(ProgramHints, TheMainMenuTakesTheServersStatisticsAndCachesThem) {
  server.set_strategy_stats(QJsonObject{
      {"builds", QJsonObject{{"humans_shield_wall", QJsonObject{{"tier", "C"}, {"win_rate", 0.31}}}}}});
  start_program(options(true), 3);
  ASSERT_TRUE(wait_for([&] { return program->hints().fetched_at() > 0; }));
  EXPECT_TRUE(server.request_log().contains("GET /stats/strategies"));
  EXPECT_EQ(program->hints().fetched_at(), time.unix_seconds());
  EXPECT_EQ(tier_of("card_hum_militia", "humans_shield_wall"), "C");
  const FileReadResult cache = FileIO::read(Paths::user_path(StrategyHints::CACHE_PATH));
  ASSERT_TRUE(cache.ok);
  EXPECT_NE(cache.data.find("\"C\""), std::string::npos);

  // The menu opened again within the hour asks nothing more.
  const auto asked = server.request_log().count("GET /stats/strategies");
  QPointer<QWidget> first(program->scenes().current_scene());
  program->scenes().return_to_main_menu();
  step(3);
  ASSERT_TRUE(first.isNull());
  ASSERT_NE(qobject_cast<MainMenuUI*>(program->scenes().current_scene()), nullptr);
  EXPECT_EQ(server.request_log().count("GET /stats/strategies"), asked);
}

// A headless run asks no server: the hints rank by the packaged table.
TEST_F(ProgramHints, AHeadlessRunRanksByThePackagedTable) {
  start_program(options(std::nullopt), 3);
  step(5);
  EXPECT_FALSE(server.request_log().contains("GET /stats/strategies"));
  EXPECT_EQ(program->hints().fetched_at(), 0);
  const Dict packaged = [] {
    Dict d;
    const FileReadResult f = FileIO::read(Paths::content_path(StrategyHints::TIERS_PATH));
    EXPECT_TRUE(f.ok && parse_dict(f.data, d));
    return d;
  }();
  ASSERT_TRUE(packaged.contains("builds"));
  const std::string want = dict_str(packaged["builds"]["humans_shield_wall"], "tier", "");
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(tier_of("card_hum_militia", "humans_shield_wall"), want);
}
