#pragma once
// One card of the catalogue. The catalogue hands out shared read-only records
// (CardPtr); code that changes per-instance values works on its own copy.
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/data/ability_data.h"
#include "model/data/card_ptr.h"

class FactionDatabase;
class I18nManager;

class CardData {
 public:
  // Older capitalised faction names that files and configurations may still carry.
  static constexpr const char* FACTION_HUMANS = "Humans";
  static constexpr const char* FACTION_EVOLPHS = "Evolphs";
  static constexpr const char* FACTION_UNDEADS = "Undeads";
  static constexpr const char* FACTION_ELEMENTALS = "Elementals";
  static constexpr const char* FACTION_NEUTRAL = "Neutral";
  static const std::vector<std::string> INNATE_STATUS_KEYS;  // "ranged", "long_distance"
  static const std::vector<std::string> UNIT_KEYWORDS;       // the sixteen unit keywords

  std::string id;
  std::string card_name;
  std::string faction = FACTION_NEUTRAL;
  int tier = 1;
  int cost = 0;
  int base_attack = 0;
  int base_health = 1;
  int max_health = 1;
  std::vector<std::string> tags;
  int xp_bounty = 10;
  int copies_per_player = 5;
  bool is_unique = false;
  bool one_on_board = false;
  int copies_per_match = 0;
  bool is_consumable = false;
  bool not_sold_in_tavern = false;
  int max_attacks = 1;
  std::vector<Dict> poison_stacks;
  int blood_cost = 0;
  std::vector<AbilityData> abilities;
  std::string sound_drop;
  std::string sound_hit;
  std::string sound_death;
  Dict attack_vfx = Dict::object();

  // Against the given faction catalogue; the built-in factions without one.
  bool is_faction_valid(const FactionDatabase* factions) const;
  // The texts of "card.<id>.name" / "card.<id>.lore" in i18n; the name falls
  // back to the designer's name, then the id.
  std::string get_display_name(const I18nManager* i18n) const;
  std::string get_lore_text(const I18nManager* i18n) const;
  bool has_tag(const std::string& tag) const;
  bool has_keyword_status(const std::string& status) const;
  bool is_ranged() const;

  static bool is_innate_status(const std::string& status);
  static std::string normalize_tag(const std::string& tag);
};

