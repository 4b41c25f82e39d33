#pragma once
// The two small pictures of an ability (its trigger, "when", and its effect,
// "what"), the icon of a hero skill, and the short number beside an ability
// chip. Constant tables and static functions; each icon stem is read from
// disk once per run, hits and misses alike, and kept.
#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class AbilityData;
class UIAssetManager;

class AbilityIcons {
 public:
  AbilityIcons() = delete;

  static constexpr const char* ICON_DIR = "assets/icons/abilities/";
  static constexpr const char* FALLBACK_STEM = "fallback";
  static constexpr const char* ARROW_DOWN_STEM = "chip_arrow_down";
  static constexpr const char* STATUS_PREFIX = "status:";
  static constexpr int STATUS_ART_PX = 64;

  // Key (canonical or alias) -> icon stem.
  static const std::map<std::string, std::string>& trigger_table();
  static const std::map<std::string, std::string>& effect_table();
  // Hero-skill effect -> stem; "status:<badge>" names a status badge, "status:" the skill's own.
  static const std::map<std::string, std::string>& hero_skill_table();
  // Every stem that names an icon file: the tables' stems, the fallback and the chip arrow.
  static std::vector<std::string> file_stems();

  static std::string trigger_stem(const std::string& trigger);
  static std::string effect_stem(const std::string& effect);
  // The stem a hero skill falls back on when it has no art of its own
  // (fields read: effect, string_value); "status:<badge>" for a badge.
  static std::string hero_skill_stem(const Dict& skill);

  // The icon of a stem, the fallback icon in place of a missing one, nullptr
  // when even that is missing. A stem that is not a plain lower-case name is
  // treated as missing. The pointer stays valid for the whole run.
  static const QImage* texture_for_stem(const std::string& stem);
  static const QImage* trigger_texture(const std::string& trigger);
  // Status effects (APPLY_STATUS, COMBAT_STATUS) show the status's badge art
  // of the asset table when it has one; everything else the effect's stem.
  static QImage effect_texture(const std::string& effect, const std::string& payload = "",
                               UIAssetManager* assets = nullptr);
  // The skill's own icon_path, its packaged skill art, campaign reward art,
  // then the stem of its effect (badge art for status effects); null image
  // when nothing is found, not even the fallback.
  static QImage hero_skill_texture(const Dict& skill, UIAssetManager* assets = nullptr);
  // Only the art files of that order (icon_path, packaged skill art, campaign
  // reward art): null when the skill has no picture of its own.
  static QImage hero_skill_art(const Dict& skill);
  static const QImage* arrow_down_texture() { return texture_for_stem(ARROW_DOWN_STEM); }
  static const QImage* fallback_texture() { return texture_for_stem(FALLBACK_STEM); }

  static std::string value_text(const AbilityData* ability);
  static std::string compact_stats(int attack_bonus, int health_bonus);

  // Tests: forget the cached stems so a changed icon folder is read again.
  static void reset_cache_for_tests();

 private:
  static QImage badge_art(const std::string& badge_key, UIAssetManager* assets);
};
