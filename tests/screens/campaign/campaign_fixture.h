#pragma once
// A campaign of the test fixtures in a folder of its own: the reward
// catalogue, the progress saved there and the story engine, whose packaged
// files are looked up by the given function.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/log.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/campaign/campaign_screen_services.h"

inline std::string campaign_fixture(const std::string& name) {
  return std::string(QUORVAL_FIXTURES) + "/campaign/" + name;
}

struct CampaignFixture {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorval_campaign_ui_" + std::to_string(::getpid()) + "_" + std::to_string(++counter()));
  LogCapture quiet;
  CampaignRewards rewards;
  std::unique_ptr<CampaignState> state;
  std::unique_ptr<StoryEngine> engine;

  static int& counter() {
    static int n = 0;
    return n;
  }
  CampaignFixture(const std::string& rewards_file, std::function<std::string(const std::string&)> content_file) {
    rewards.reload(rewards_file);
    std::filesystem::create_directories(dir);
    CampaignStateSetup cs;
    cs.save_path = (dir / CampaignState::SAVE_PATH).string();
    cs.rewards = &rewards;
    cs.seed_source = [] { return 3; };
    state = std::make_unique<CampaignState>(cs);
    StoryEngineSetup es;
    es.state = state.get();
    es.content_file = std::move(content_file);
    engine = std::make_unique<StoryEngine>(es);
  }
  ~CampaignFixture() { std::filesystem::remove_all(dir); }

  // The campaign part of the screens' services.
  CampaignScreenServices campaign_services() {
    CampaignScreenServices s;
    s.state = state.get();
    s.engine = engine.get();
    s.rewards = &rewards;
    return s;
  }
};
