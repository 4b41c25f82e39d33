#pragma once
// The hero catalogue. Heroes are kept as their raw objects from the hero file,
// because their skills travel as objects through the player state, the shop
// rules and the combat model; HeroData records are made on demand.
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/data/hero_data.h"

class RandomSource;
class FactionDatabase;
class I18nManager;

using HeroEntry = Dict;  // one hero object of the hero file
using HeroSkill = Dict;  // one skill object of a hero's skill tree

class HeroDatabase {
 public:
  static constexpr const char* DEFAULT_PATH = "data/heroes.json";
  static constexpr const char* RANDOM_ID = "random";
  static constexpr const char* PORTRAIT_DIR = "assets/images/heroes/";
  static constexpr int DEFAULT_HEALTH = 40;

  // Empty until a file is loaded. Hero factions resolve through factions (the
  // built-in factions when null).
  explicit HeroDatabase(const FactionDatabase* factions = nullptr) : _factions(factions) {}
  void set_factions(const FactionDatabase* factions) { _factions = factions; }
  const FactionDatabase* factions() const { return _factions; }

  // Empties the table, then reads the file; a failed load leaves no heroes.
  void load_database_from_json(const std::string& file_path);
  // Replaces the table and writes the file (packaged JSON, whole or not at all).
  bool save_heroes_array(const std::vector<HeroEntry>& heroes, const std::string& file_path);

  // Deep copies, so callers may change what they get; an unknown id gives an empty object.
  HeroEntry get_hero(const std::string& id) const;
  std::vector<HeroEntry> get_all_heroes() const;
  // The table itself: an object of id -> HeroEntry in file order.
  const Dict& all_heroes() const { return _heroes; }

  std::vector<HeroData> get_all_hero_data() const;
  // The heroes a draft offers and a random pick or a bot draws from: every
  // hero but the story-only ones.
  std::vector<HeroData> drawable_hero_data() const;
  static bool is_drawable(const Dict& hero);
  // Outside a match (a match draws its random hero from its own stream).
  // taken: a hero another seat already has, left out unless it is the only one.
  std::string random_hero_id(RandomSource& random, const std::string& taken = "") const;
  std::string resolve_random(const std::string& hero_id, RandomSource& random, const std::string& taken = "") const;
  // The entry's portrait, else the packaged default for the id; "" for an empty id.
  std::string portrait_path(const std::string& id) const;

  // The hero's faction resolves through factions (the built-in factions when
  // null); index only serves the messages.
  static std::optional<HeroData> create_hero_from_dictionary(const Dict& data, const FactionDatabase* factions,
                                                             int index = -1);
  // The record of a hero of this catalogue; none for an unknown id.
  std::optional<HeroData> hero_data(const std::string& id) const {
    return create_hero_from_dictionary(get_hero(id), _factions);
  }
  static int active_ability_cost_of(const Dict& hero);

  // Texts read from i18n; without it, or for keys it lacks, the fallbacks apply.
  static std::string hero_name(const I18nManager* i18n, const std::string& hero_id);
  static std::string hero_description(const I18nManager* i18n, const std::string& hero_id);
  static std::string skill_name(const I18nManager* i18n, const HeroSkill& skill);
  static std::string skill_text(const I18nManager* i18n, const HeroSkill& skill);
  static std::string skill_tooltip(const I18nManager* i18n, const HeroSkill& skill);

 private:
  bool read_entries(const std::string& file_path);

  const FactionDatabase* _factions = nullptr;
  Dict _heroes = Dict::object();
};
