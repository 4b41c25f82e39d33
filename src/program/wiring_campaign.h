#pragma once
// The campaign's services (progress, reward catalogue, story engine) and how
// the program connects them: the story scene's screen, the way back after a
// story battle, the result of a battle, the hero's loadout on the battle's
// board, and the toasts of a granted ability and a save that failed.
#include <functional>
#include <memory>
#include <string>

#include "core/dict.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/campaign/campaign_screen_services.h"
#include "screens/shell/scene_services.h"
#include "screens/table/phase_flow.h"
#include "services/match/game_manager_links.h"

class ArtManager;
class AudioManager;
class FrameClock;
class UIAssetManager;
class UISettings;
class NotificationManager;
class PhaseFlowServices;
class RandomSource;
class SceneManager;
class Services;

class ProgramCampaign : public CampaignReturns, public CampaignResults, public StoryCampaign {
 public:
  struct Setup {
    Services* content = nullptr;
    RandomSource* random = nullptr;
    FrameClock* frames = nullptr;
    SceneManager* scenes = nullptr;
    NotificationManager* notices = nullptr;
    PhaseFlowServices* match = nullptr;
    std::string user_data;
    // The card art the world map's creatures show, and the card inspection they open.
    ArtManager* card_art = nullptr;
    std::function<void(const std::string& card_id)> inspect_card;
    // The story music and voice; none: silent.
    AudioManager* audio = nullptr;
    UIAssetManager* assets = nullptr;
    UISettings* ui_settings = nullptr;
  };
  explicit ProgramCampaign(const Setup& setup);
  ~ProgramCampaign() override;

  CampaignState& state() { return *_state; }
  StoryEngine& engine() { return *_engine; }
  const CampaignRewards& rewards() const { return _rewards; }
  CampaignScreenServices screen_services();

  // The story battle's match with the campaign hero's worn allies on its board
  // (the worn skills the match reads through equipped_skills).
  Dict with_loadout(const Dict& config) const;

  bool take_open_map_after_match() override;
  std::string consume_pending_return_node() override;
  // The match screen's game over of a campaign battle: the result, its gold and offer, saved.
  void record_combat_result(bool won, const std::string& hero) override;
  // A story battle's tavern gold and the effects of its fallen cards.
  int campaign_gold() const override;
  void set_campaign_gold(int gold) override;
  void apply_effects(const Dict& effects) override;
  void save_progress() override;
  std::vector<Dict> equipped_skills(const std::string& hero) const override;

  // The packaged file of a data path; "" when the path would leave the content root.
  static std::string content_file(const std::string& relative);

 private:
  Setup _setup;
  CampaignRewards _rewards;
  std::unique_ptr<CampaignState> _state;
  std::unique_ptr<StoryEngine> _engine;
  // Goes first, before the progress: the screens' token that it still lives.
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
