#pragma once
// What the campaign's screens use, owned by the program and handed down.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"

class CardDatabase;
class FactionDatabase;
class CampaignState;
class CampaignRewards;
class StoryEngine;
class I18nManager;
class FrameClock;
class SceneManager;
class NotificationManager;

struct CampaignScreenServices {
  static constexpr const char* STORY_MUSIC = "bgm_story";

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
  // The card and faction catalogues the world map's creatures come from.
  const CardDatabase* cards = nullptr;
  const FactionDatabase* factions = nullptr;
  // A card's art as it is at hand (none: the default medallion), and the
  // card inspection popup for a card (none: nothing opens).
  std::function<QImage(const std::string& card_id)> card_art;
  std::function<void(const std::string& card_id)> inspect_card;
  // Plays the UI asset of that key as music when it names audio, cross-fading
  // from what plays (nothing when that track already plays); none: no music.
  std::function<void(const std::string& asset_key)> play_music;
  // The story voice: whether the player wants it, and its player (a packaged
  // path; an empty one stops the line). None: no voice.
  std::function<bool()> story_voice;
  std::function<void(const std::string& path)> play_voice;
  // Expires when the progress above goes (the program's end may free it
  // before the screens); while it is not expired the screens may still let
  // go of the progress's signals. None given: they never do, and their
  // listeners check that the screen still exists.
  std::weak_ptr<const void> progress_alive;

  std::string t(const std::string& key, const std::string& fallback, const Dict& values = Dict::object()) const;
};
