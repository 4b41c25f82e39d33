#pragma once
// What the campaign's screens use, owned by the program and handed down.
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class CampaignState;
class CampaignRewards;
class StoryEngine;
class I18nManager;
class FrameClock;
class SceneManager;
class NotificationManager;

struct CampaignScreenServices {
  CampaignState* state = nullptr;
  StoryEngine* engine = nullptr;
  const CampaignRewards* rewards = nullptr;
  const I18nManager* i18n = nullptr;
  FrameClock* frames = nullptr;
  SceneManager* scenes = nullptr;
  NotificationManager* notices = nullptr;
  // The hero catalogue's ids in order (a battle's empty heroes).
  std::vector<std::string> heroes;
  // Starts a story battle's match; none: the switcher's start_game.
  std::function<void(const Dict& config)> start_battle;

  std::string t(const std::string& key, const std::string& fallback, const Dict& values = Dict::object()) const;
};
