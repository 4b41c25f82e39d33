#pragma once
// The vocabulary of visual effects and the rules that turn a combat fact into
// one. Every resolver applies its rules in a fixed order and the first match
// wins; an effect authored in the card data overrides the defaults where a
// resolver accepts one. Pure functions apart from the element lookup.
#include <string>
#include <vector>

#include "core/dict.h"

// What the effect player plays: an effect id ("" for an authored effect), the
// scene path and the spawn type. The empty record means no effect.
struct ResolvedEffect {
  std::string id;
  std::string path;
  std::string position;

  bool empty() const { return path.empty(); }
  Dict to_dict() const;
  bool operator==(const ResolvedEffect& o) const {
    return id == o.id && path == o.path && position == o.position;
  }
};

class VFXDefaults {
 public:
  static constexpr const char* LIBRARY_DIR = "assets/vfx/library/";
  static constexpr int HEAVY_DAMAGE_THRESHOLD = 8;

  // The 38 effect ids of the catalogue, each with the spawn type its resolvers use.
  struct Entry {
    const char* id;
    const char* position;
  };
  static const std::vector<Entry>& catalogue();
  static bool is_known_id(const std::string& effect_id);

  static std::string library_path(const std::string& effect_id);
  static ResolvedEffect effect(const std::string& effect_id, const std::string& position);
  // An authored record {"path", "position"}; empty when the path is blank or the record malformed.
  static ResolvedEffect authored_or_empty(const Dict& authored);

  static ResolvedEffect resolve_strike(const std::vector<std::string>& keywords, const Dict& authored = Dict(),
                                       int damage_amount = 0);
  static ResolvedEffect resolve_damage(const std::string& kind, int amount = 0);
  static ResolvedEffect resolve_vampirism();
  static ResolvedEffect resolve_heal();
  static ResolvedEffect resolve_poison_applied();
  static ResolvedEffect resolve_carapace_break();
  static ResolvedEffect resolve_stats_change(int attack_delta = 0, int health_delta = 0);
  static ResolvedEffect resolve_status(const std::string& status);
  static ResolvedEffect resolve_projectile(const std::string& effect_name, const std::string& status,
                                           const std::vector<std::string>& keywords, const std::string& faction,
                                           const std::string& card_id = "");
  static ResolvedEffect resolve_essence_projectile(const std::string& card_id);
  static ResolvedEffect resolve_death();
  static ResolvedEffect resolve_summon();
  static ResolvedEffect resolve_ability_fx(const Dict& authored = Dict(), bool is_support = false);
  static ResolvedEffect resolve_gold();

  // A spawn type as the player uses it: trimmed and upper-cased.
  static std::string normalise_position(const std::string& position);

 private:
  static bool has_keyword(const std::vector<std::string>& keywords, const char* word);
};
