#pragma once
// The campaign heroes' reward catalogue: the rewards, the gold a story battle
// pays, the slots per kind, who may be offered what and the drawing of an
// offer, and a hero's loadout as skills and ally cards for a battle. One
// catalogue is loaded by its owner and shared read-only.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dict.h"
#include "model/campaign/campaign_state.h"

class I18nManager;

class CampaignRewards {
 public:
  static constexpr const char* DATA_PATH = "data/campaign/rewards.json";
  static inline const std::vector<std::string> HEROES = {"kyle", "lina"};
  static inline const std::vector<std::string> SLOT_KINDS = {"active", "passive", "item", "ally"};

  CampaignRewards() = default;
  // Reads the catalogue at path (a missing or broken file leaves it empty,
  // with a warning); an empty catalogue is looked for there again at every
  // later query, so a file that turns up later is read.
  explicit CampaignRewards(const std::string& path) : _path(path) { reload(path); }

  bool reload(const std::string& path);
  void set_data(const Dict& catalogue);

  const Dict& data() const;
  Dict all_rewards() const { return dict_arr(data(), "rewards"); }
  Dict get_reward(const std::string& reward_id) const;
  std::string kind_of(const std::string& reward_id) const;
  std::string name_of(const std::string& reward_id, const I18nManager* i18n) const;
  std::string description_of(const std::string& reward_id, const I18nManager* i18n) const;
  int gold_per_win() const { return dict_int(data(), "gold_per_win", 0); }
  int gold_per_loss() const { return dict_int(data(), "gold_per_loss", 0); }
  int slot_count(const std::string& kind, const CampaignState& state) const;
  int chapter_index(const std::string& chapter_id) const;
  bool is_eligible(const std::string& reward_id, const std::string& hero, const CampaignState& state) const;
  std::vector<std::string> roll_choices(const std::string& hero, const CampaignState& state, const UniformDraw& draw) const;
  std::vector<Dict> equipped_skills(const std::string& hero, const CampaignState& state) const;
  std::vector<std::string> equipped_allies(const std::string& hero, const CampaignState& state) const;

  static bool is_campaign_hero(const std::string& hero);
  static bool is_slot_kind(const std::string& kind);

 private:
  // Filled on first need; the catalogue is shared read-only once read.
  std::string _path;
  mutable Dict _data = Dict::object();
  mutable std::unordered_map<std::string, size_t> _index;  // reward id -> position in "rewards"
  void read_into(const std::string& path) const;
  void index_data() const;
};
