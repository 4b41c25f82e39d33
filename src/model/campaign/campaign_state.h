#pragma once
// The player's campaign progress: where the story stands, its flags,
// relationships and living characters, unlocked places and chapters,
// discovery, checkpoints, campaign gold, the campaign heroes' rewards and
// loadout, and the before-battle snapshot of a running story battle. It reads
// its save once when made and writes it whole (atomically) on save_progress.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/signal.h"

class CampaignRewards;

// Whole numbers drawn uniformly in [lo, hi], for the reward offers.
using UniformDraw = std::function<int64_t(int64_t lo, int64_t hi)>;

struct CampaignStateSetup {
  std::string save_path;                    // the user-data file (the owner joins SAVE_PATH)
  const CampaignRewards* rewards = nullptr;  // none: no campaign hero earns anything
  // Seeds each reward offer's own generator; none: offers are drawn from seed 0.
  std::function<uint64_t()> seed_source;
};

class CampaignState {
 public:
  static constexpr const char* SAVE_PATH = "campaign_save.json";
  // No save comes near it (a whole campaign is a few kilobytes); a larger
  // file is not read.
  static constexpr size_t MAX_SAVE_BYTES = 4u << 20;
  static constexpr int SAVE_VERSION = 3;

  explicit CampaignState(CampaignStateSetup setup);

  Signal<const std::string&> ability_granted;
  Signal<const std::string&, const Dict&> flag_changed;
  Signal<const std::string&> location_unlocked;
  Signal<const std::string&> chapter_unlocked;
  Signal<> save_written;
  // The save could not be written (the path); the state stays in memory.
  Signal<const std::string&> save_failed;

  // Saved fields.
  std::string current_node_id;
  std::string current_chapter_id;
  std::vector<std::string> unlocked_locations;
  std::vector<std::string> unlocked_chapters;
  Dict story_flags = Dict::object();
  Dict relationships = Dict::object();
  Dict characters_alive = Dict::object();
  std::vector<std::string> kyle_campaign_abilities;
  std::vector<std::string> campaign_cards;
  int64_t campaign_gold = 0;
  Dict hero_rewards = Dict::object();
  Dict hero_loadout = Dict::object();
  Dict pending_reward = Dict::object();
  Dict discovered_nodes = Dict::object();
  Dict chapter_outcomes = Dict::object();
  Dict checkpoints = Dict::object();
  std::vector<std::string> newly_unlocked_locations;
  Dict before_combat = Dict::object();
  // Run-time only.
  std::string pending_return_node, pending_return_node_win, pending_return_node_lose;
  bool last_combat_won = true;
  bool open_map_after_match = false;
  std::string save_path;

  // Flags, relationships, characters, abilities, cards.
  void set_flag(const std::string& flag, const Dict& value);
  Dict get_flag(const std::string& flag, const Dict& def = false) const;
  bool has_flag(const std::string& flag) const;
  void add_flag(const std::string& flag, const Dict& delta);
  void set_relationship(const std::string& id, int64_t value);
  void add_relationship(const std::string& id, int64_t delta);
  int64_t get_relationship(const std::string& id, int64_t def = 0) const;
  void set_character_alive(const std::string& id, bool alive);
  bool is_character_alive(const std::string& id, bool def = true) const;
  void grant_ability(const std::string& id);
  bool has_ability(const std::string& id) const;
  void grant_card(const std::string& id);

  // Locations, chapters, discovery.
  void unlock_location(const std::string& id);
  void mark_location_visited(const std::string& id);
  bool is_location_unlocked(const std::string& id) const;
  void unlock_chapter(const std::string& id);
  bool is_chapter_unlocked(const std::string& id) const;
  bool is_chapter_finished(const std::string& id) const;
  void set_chapter_outcome(const std::string& chapter_id, const std::string& outcome_id);
  void discover_node(const std::string& chapter_id, const std::string& node_id);
  bool is_node_discovered(const std::string& chapter_id, const std::string& node_id) const;
  std::vector<std::string> get_discovered_nodes(const std::string& chapter_id) const;

  // Checkpoints.
  void save_checkpoint(const std::string& chapter_id, const std::string& node_id);
  bool has_checkpoint(const std::string& chapter_id, const std::string& node_id) const;
  bool restore_checkpoint(const std::string& chapter_id, const std::string& node_id);

  // Story battles.
  void remember_before_combat(const std::string& node_id);
  void begin_campaign_combat(const std::string& return_node, const std::string& win_node = "",
                             const std::string& lose_node = "");
  bool is_in_campaign_combat() const { return before_combat.is_object() && !before_combat.empty(); }
  void abandon_campaign_combat();
  void record_combat_result(bool won, const std::string& hero = "");
  std::string consume_pending_return_node();

  // Effects, requirements, chapters, the file.
  void apply_effects(const Dict& effects);
  bool meets_requires(const Dict& reqs) const;
  void start_chapter(const std::string& chapter_id, const std::string& start_node);
  void reset_campaign_progress();
  void wipe_all_including_discovery();
  bool save_progress();
  bool load_save();

  // Rewards and loadout.
  std::vector<std::string> owned_rewards(const std::string& hero) const;
  std::vector<std::string> equipped_rewards(const std::string& hero, const std::string& kind) const;
  bool is_equipped(const std::string& hero, const std::string& reward_id) const;
  bool equip_reward(const std::string& hero, const std::string& reward_id);
  void unequip_reward(const std::string& hero, const std::string& reward_id);
  bool claim_reward(const std::string& reward_id);
  bool has_pending_reward() const { return pending_reward.is_object() && !pending_reward.empty(); }

  Dict to_save() const;

 private:
  Dict snapshot() const;
  void put_back(const Dict& snap);
  void fill_defaults();
  void reset_progress_fields();
  void read_save(const Dict& data);

  const CampaignRewards* _rewards = nullptr;
  std::function<uint64_t()> _seed_source;
  bool _damaged_in_place = false;  // a damaged save that could not be moved aside
};
