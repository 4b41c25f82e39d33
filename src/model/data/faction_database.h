#pragma once
// The factions: their ids, display order and whether a player may pick them.
// Any way of naming a faction (id, older capitalised name, other case,
// localised name) resolves to its id here. The list is never empty after a
// load: a missing or useless file gives the five built-in factions.
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"

class RandomSource;
class I18nManager;

class FactionDatabase {
 public:
  static constexpr const char* DEFAULT_PATH = "data/factions.json";
  static constexpr const char* RANDOM_ID = "random";
  static constexpr const char* NEUTRAL_ID = "neutral";
  // Answer of random_selectable_id when nothing is selectable: the default
  // player faction in its older spelling, which resolve_id maps to "humans".
  static constexpr const char* NO_SELECTABLE_FALLBACK = "Humans";

  // Starts with the built-in factions; load_from_json replaces them. i18n
  // (may be null) names the factions and resolves their localised names.
  explicit FactionDatabase(const I18nManager* i18n = nullptr);
  void set_texts(const I18nManager* i18n) { _i18n = i18n; }
  const I18nManager* texts() const { return _i18n; }

  void load_from_json(const std::string& file_path);
  // Writes the list as packaged JSON (tabs, sorted keys, final newline), whole or not at all.
  bool save_to_json(const std::string& file_path) const;
  // Replaces the list with copies of the given faction objects (non-objects are dropped).
  void set_factions(const std::vector<Dict>& factions);

  std::string resolve_id(const std::string& raw) const;
  bool is_valid(const std::string& raw) const;
  // The first faction with the resolved id, or an empty object.
  Dict get_faction(const std::string& raw) const;
  std::string get_display_name(const std::string& raw) const;
  std::vector<std::string> get_ids() const;
  std::vector<Dict> get_selectable_factions() const;
  // Outside a match (a match draws its random faction from its own stream).
  std::string resolve_random(const std::string& faction_id, RandomSource& random) const;
  std::string random_selectable_id(RandomSource& random) const;

  const std::vector<Dict>& all_factions() const { return _factions; }

  // The given catalogue, or without one the built-in factions (which also
  // know the older capitalised names).
  static const FactionDatabase& or_builtin(const FactionDatabase* db);
  static std::string resolve_in(const FactionDatabase* db, const std::string& raw) {
    return or_builtin(db).resolve_id(raw);
  }
  static bool is_valid_in(const FactionDatabase* db, const std::string& raw) { return or_builtin(db).is_valid(raw); }

  static const std::vector<std::string>& builtin_ids();
  // Older capitalised name -> id ("Humans" -> "humans"), exact case; "" when it is none.
  static std::string legacy_name_id(const std::string& name);

 private:
  // Appends the file's factions; false (after logging why) when the file is unusable.
  bool read_entries(const std::string& file_path);
  void use_builtin();
  void rebuild_ids();

  std::vector<Dict> _factions;
  std::set<std::string> _ids;
  const I18nManager* _i18n = nullptr;
};
