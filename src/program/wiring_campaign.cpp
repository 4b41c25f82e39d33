/*
 * Owns the campaign's progress and story engine and stands between them, the screens and the
 * match. The constructor builds rewards, state and engine in that order, then hands this object to
 * the switcher and the match as their campaign callbacks; the destructor takes those pointers
 * back. A story battle leaves through start_battle, which adds the hero's allies to the config,
 * and its result, gold and effects come back through the overrides into the one shared
 * CampaignState.
 */
#include "program/wiring_campaign.h"

#include <algorithm>
#include <limits>

#include "core/paths.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/campaign/story_flowchart_ui.h"
#include "screens/campaign/story_scene_ui.h"
#include "screens/campaign/world_map_ui.h"
#include "screens/card/card_art_manager.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/audio_manager.h"
#include "services/app/services.h"
#include "services/app/ui_settings.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it

std::string ProgramCampaign::content_file(const std::string& relative) {
  if (!Paths::is_safe_relative(relative)) return "";
  return Paths::content_path(relative);
}

// The state keeps a pointer to _rewards and the engine one to _state, so each must exist before
// the next is made. The member order in the class matches this, and destruction runs the other way
// round.
ProgramCampaign::ProgramCampaign(const Setup& setup) : _setup(setup), _rewards(content_file(CampaignRewards::DATA_PATH)) {
  CampaignStateSetup state;
  state.save_path = Paths::join(setup.user_data, CampaignState::SAVE_PATH);
  state.rewards = &_rewards;
  RandomSource* random = setup.random;
  // The pointer is copied out because the lambda outlives the setup reference. With no random
  // source every seed is 0.
  state.seed_source = [random] { return random ? random->next_u64() : 0; };
  _state = std::make_unique<CampaignState>(state);
  StoryEngineSetup story;
  story.content_file = &ProgramCampaign::content_file;
  story.state = _state.get();
  story.i18n = setup.content ? setup.content->i18n() : nullptr;
  _engine = std::make_unique<StoryEngine>(story);

  const I18nManager* i18n = story.i18n;
  NotificationManager* notices = setup.notices;
  // The handler captures plain pointers, not this or setup. The fallback line has the id already
  // filled in, so a missing translation still names the ability.
  _state->ability_granted.connect([i18n, notices](const std::string& id) {
    if (!notices) return;
    const std::string fallback = text::replace_all("New ability unlocked: %s", "%s", id);
    const std::string line = i18n ? i18n->t("ui.campaign.ability_unlocked", Dict{{"id", id}}, fallback) : fallback;
    notices->show_info(QString::fromStdString(line), 2.0);
  });
  _state->save_failed.connect([i18n, notices](const std::string&) {
    if (!notices) return;
    const std::string fallback = "Campaign progress could not be saved.";
    notices->show_warning(QString::fromStdString(i18n ? i18n->t("ui.campaign.save_failed", Dict::object(), fallback) : fallback), 4.0);
  });

  // Each factory calls screen_services() when its screen is made, so a screen gets a newly filled
  // bundle, not one frozen at start-up.
  if (setup.scenes) {
    setup.scenes->set_campaign_returns(this);
    setup.scenes->register_screen("StorySceneUI", [this] { return new StorySceneUI(screen_services()); });
    setup.scenes->register_screen("WorldMapUI", [this] { return new WorldMapUI(screen_services()); });
    setup.scenes->register_screen("StoryFlowchartUI", [this] { return new StoryFlowchartUI(screen_services()); });
  }
  // The match services and the game manager behind them each take their own link to the campaign,
  // and the manager may be absent.
  if (setup.match) setup.match->set_campaign(this);
  if (setup.match && setup.match->match()) setup.match->match()->set_story_campaign(this);
}

// The switcher and the match hold raw pointers to this object, so both must still be alive here to
// have them cleared. Without this they would call into a destroyed campaign.
ProgramCampaign::~ProgramCampaign() {
  if (_setup.scenes) _setup.scenes->set_campaign_returns(nullptr);
  if (_setup.match) _setup.match->set_campaign(nullptr);
  if (_setup.match && _setup.match->match()) _setup.match->match()->set_story_campaign(nullptr);
}

// Fills the links that a campaign screen works with. Most are raw pointers into this object or the
// program, and an optional service that is absent leaves its callback empty, so a screen has to
// check before calling.
CampaignScreenServices ProgramCampaign::screen_services() {
  CampaignScreenServices s;
  s.state = _state.get();
  s.engine = _engine.get();
  s.rewards = &_rewards;
  s.i18n = _setup.content ? _setup.content->i18n() : nullptr;
  s.frames = _setup.frames;
  s.scenes = _setup.scenes;
  s.notices = _setup.notices;
  if (_setup.content && _setup.content->heroes())
    for (const HeroData& hero : _setup.content->heroes()->get_all_hero_data()) s.heroes.push_back(hero.id);
  if (_setup.content) {
    s.cards = _setup.content->cards();
    s.factions = _setup.content->factions();
  }
  if (ArtManager* art = _setup.card_art)
    s.card_art = [art](const std::string& id) {
      // Only art that the manager already has is taken; a placeholder or no texture gives a null
      // QImage, which the screen can tell from a real picture.
      ArtTexture tex = art->peek_card_art(id);
      return tex && !tex->placeholder ? tex->image : QImage();
    };
  s.inspect_card = _setup.inspect_card;
  AudioManager* audio = _setup.audio;
  UIAssetManager* assets = _setup.assets;
  if (audio && assets)
    s.play_music = [audio, assets](const std::string& key) {
      if (std::shared_ptr<AudioStream> stream = assets->get_audio(key)) audio->play_music(stream);
    };
  // The setting is read at each call, so a change made while a story screen is open counts at
  // once.
  if (UISettings* settings = _setup.ui_settings) s.story_voice = [settings] { return settings->story_voice(); };
  // An empty path is the request to stop the current voice line.
  if (audio) s.play_voice = [audio](const std::string& path) {
    if (path.empty()) audio->stop_voice();
    else audio->play_voice(path);
  };
  // As the last member, _alive is destroyed before the engine, the state and the rewards, so the
  // token is released while they are still whole.
  s.progress_alive = _alive;
  SceneManager* scenes = _setup.scenes;
  s.start_battle = [this, scenes](const Dict& config) {
    if (scenes) scenes->start_game(with_loadout(config));
  };
  return s;
}

// Works on a copy, so the caller's config keeps its own board. A hero outside the campaign gets
// the config back unchanged.
Dict ProgramCampaign::with_loadout(const Dict& config) const {
  Dict out = config;
  const std::string hero = dict_str(config, "campaign_hero");
  if (!CampaignRewards::is_campaign_hero(hero)) return out;
  Dict board = dict_arr(out, "player_board");
  // Allies go behind the cards the config already placed, in equipped order, until the board is
  // full. With one free slot and two allies, the first is added and the second is dropped without
  // notice.
  for (const std::string& card : _rewards.equipped_allies(hero, *_state))
    if (board.size() < StoryEngine::BOARD_CAP) board.push_back(card);
  out["player_board"] = board;
  return out;
}

// The guard keeps ordinary heroes from picking up campaign skills: they get an empty list.
std::vector<Dict> ProgramCampaign::equipped_skills(const std::string& hero) const {
  if (!CampaignRewards::is_campaign_hero(hero)) return {};
  return _rewards.equipped_skills(hero, *_state);
}

void ProgramCampaign::record_combat_result(bool won, const std::string& hero) { _state->record_combat_result(won, hero); }

// The stored amount is compared as 64 bits before it is narrowed, so it cannot wrap: with a 32-bit
// int, 3000000000 reads as 2147483647, and -5 reads as 0.
int ProgramCampaign::campaign_gold() const {
  return static_cast<int>(std::clamp<int64_t>(_state->campaign_gold, 0, std::numeric_limits<int>::max()));
}

// Changes the progress in memory only; writing it to disk is left to save_progress.
void ProgramCampaign::set_campaign_gold(int gold) { _state->campaign_gold = std::max(0, gold); }

void ProgramCampaign::apply_effects(const Dict& effects) { _state->apply_effects(effects); }

void ProgramCampaign::save_progress() { _state->save_progress(); }

// Reading clears the flag, so one finished battle opens the map once and a second call returns
// false.
bool ProgramCampaign::take_open_map_after_match() {
  const bool open = _state->open_map_after_match;
  _state->open_map_after_match = false;
  return open;
}

std::string ProgramCampaign::consume_pending_return_node() { return _state->consume_pending_return_node(); }
