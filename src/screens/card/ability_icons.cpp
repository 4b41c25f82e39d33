/*
 * Turns trigger, effect and hero skill names into pictures and short value texts. A name is
 * normalised, looked up in a table that gives an icon stem, and the stem is loaded from disk once
 * and kept in a cache shared by all callers. Status effects and hero skills first try more
 * specific art, from the asset manager or the skill's own files, and drop back to the stem icons.
 * Names without a table entry end at the fallback icon, so a null picture means that the fallback
 * could not be loaded either.
 */
#include "screens/card/ability_icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <set>

#include "core/paths.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/data/ability_data.h"
#include "model/data/ability_text.h"
#include "model/data/status_catalog.h"
#include "screens/card/card_art_manager.h"
#include "services/app/ui_asset_manager.h"

namespace {

using Rows = std::vector<std::pair<const char*, std::vector<const char*>>>;

// Inverts the rows from one stem with many keys to one stem per key. Since emplace does not
// overwrite, a key listed twice keeps the stem of its first row.
std::map<std::string, std::string> by_key(const Rows& rows) {
  std::map<std::string, std::string> out;
  for (const auto& [stem, keys] : rows)
    for (const char* key : keys) out.emplace(key, stem);
  return out;
}

// The two hero triggers borrow the effect pictures of hero damage and healing.
const Rows TRIGGER_ROWS = {
    {"when_death", {"ON_DEATH", "ON_DEATH_CREATURE"}},
    {"when_any_death", {"ON_ANY_DEATH", "ON_ANY_DEATH_CREATURE"}},
    {"when_attack", {"ON_ATTACK"}},
    {"when_kill", {"ON_KILL", "ON_KILL_CREATURE", "ON_ALLY_KILL"}},
    {"when_take_damage", {"ON_TAKE_DAMAGE"}},
    {"when_damage", {"ON_SURVIVE_DAMAGE"}},
    {"when_combat_start", {"ON_BATTLE_START", "ON_COMBAT_START"}},
    {"when_turn_start", {"ON_TURN_START"}},
    {"when_buy_start", {"ON_STORE_START", "ON_BUY_PHASE_START", "ON_BUY_START"}},
    {"when_buy_end", {"ON_BUY_PHASE_END", "ON_PHASE_END", "ON_STORE_END"}},
    {"when_play", {"ON_PLAY", "ON_SPAWN", "ON_ALLY_SUMMONED"}},
    {"when_strike_end", {"ON_STRIKE_END"}},
    {"when_combat_end", {"ON_COMBAT_PHASE_END"}},
    {"when_hero", {"ON_HERO_ABILITY"}},
    {"when_strike",
     {"ON_STRIKE", "ON_FRIENDLY_STRIKE", "ON_CLEAVE_OR_FRIENDLY_STRIKE", "ON_STEALTH_ATTACK", "ON_ALLY_STEALTH_ATTACK"}},
    {"when_passive", {"PASSIVE"}},
    {"what_hero_damage", {"ON_HERO_DAMAGED"}},
    {"what_hero_heal", {"ON_HERO_HEALED"}},
};

// The status effects are listed under what_buff although effect_texture tries badge art for them
// first; this entry is what shows when the badge has no art.
const Rows EFFECT_ROWS = {
    {"what_damage", {"DEAL_DAMAGE", "OVERFLOW_STRIKE", "SACRIFICE_STRUCK"}},
    {"what_heal", {"HEAL"}},
    {"what_buff",
     {"BUFF_STATS", "ADD_STATS", "ADD_STATS_TO_ALLIES", "MODIFY_STAT", "ADD_MAX_HP", "GRANT_ATTACK", "APPLY_STATUS",
      "GRAFT_STRUCK", "COMBAT_BUFF", "COMBAT_STATUS"}},
    {"what_gold", {"ADD_GOLD", "GIVE_GOLD", "SELL_VALUE", "UPGRADE_DISCOUNT", "BUY_DISCOUNT"}},
    {"what_summon", {"SUMMON", "SPAWN_TOKEN", "JOIN_SQUAD", "ADD_CREATURES"}},
    {"what_transform", {"TRANSFORM", "TRANSFORM_INTO_VICTIM", "HASTEN_GROWTH"}},
    {"what_kill", {"KILL"}},
    {"what_mutate", {"MUTATE_SELF", "MUTATE_ALLIES", "DRAFT_MUTATIONS"}},
    {"what_devour", {"DEVOUR_ALLY", "DEVOUR_STRUCK", "DEVOUR_SOUL", "RETURN_FED"}},
    {"what_shield_break", {"SCORCH_DEFENDERS", "DOUBLE_DAMAGE_VS_DEFENDERS", "COMBAT_LOSE_STATUS"}},
    {"what_hero_heal", {"HEAL_HERO_MAX_HP", "POISON_HEALS_HERO"}},
    {"what_hero_damage", {"ALLY_DEATH_HITS_HERO"}},
    {"what_enthrall", {"ENTHRALL_VICTIM"}},
    {"what_halve", {"HALVE_OTHERS_HEALTH"}},
};

// Checked before the effect table for hero skills. Stems starting with "status:" name a badge
// rather than an icon file; the bare prefix means that the badge comes from the skill's
// string_value.
const Rows HERO_SKILL_ROWS = {
    {"what_damage",
     {"DEAL_DAMAGE", "AOE_DAMAGE", "DAMAGE_RANDOM_ENEMY", "DAMAGE_RANDOM_ENEMY_BY_HEAL", "EXPLODE_ON_FRIENDLY_FIRE",
      "HEART_RELEASE", "SPELL_ECHO"}},
    {"what_hero_damage", {"SELF_DAMAGE_AOE", "HEART_CHARGE", "BLOOD_PRICE"}},
    {"what_kill", {"SACRIFICE_OPPOSITE"}},
    {"what_heal", {"HEAL", "HEAL_ALL", "OVERHEAL_MAX_HP", "HEAL_TEMPER", "HEAL_MOST_WOUNDED"}},
    {"what_hero_heal", {"HEAL_HERO", "HEAL_HERO_IF_BELOW"}},
    {"what_devour", {"SACRIFICE_HEAL_HERO", "SACRIFICE_HEAL_MAX", "LETHAL_REDIRECT"}},
    {"what_shield_break", {"LETHAL_GUARD"}},
    {"what_buff",
     {"ADD_STATS", "ADD_MAX_HP", "ADD_ATTACK", "BUFF_RANDOM_ALLY", "BUFF_OTHER_ALLIES", "BUFF_SURVIVORS",
      "BUFF_FACTION", "BUFF_TAGGED", "BUFF_PURCHASED", "BUY_STATS", "SPELL_POWER", "SKELETON_UPGRADE",
      "COMBAT_BUFF_KILLER", "BUFF_ALL", "BUFF_KILLER", "HEART_BLAZE", "HEART_ASH", "GRANT_ATTACK", "LEGION_ATTACK",
      "BUFF_WEAKEST", "GROW_ALL"}},
    {"what_gold",
     {"ADD_GOLD", "ADD_INCOME", "SELL_BONUS", "SELL_UNIT", "OVERHEAL_TO_GOLD", "TAVERN_DISCOUNT", "FREE_REROLL",
      "HERO_PAY_GOLD", "CREDIT", "INTEREST", "GOLD_HOARD"}},
    {"what_summon",
     {"SUMMON", "SUMMON_COPY", "MACHINE_SCRAP", "SUMMON_FILL", "SUMMON_SQUAD", "SUMMON_RANDOM", "SUMMON_IN_PLACE",
      "SUMMON_OR_BUFF", "SUMMON_RANDOM_SLOT", "HERO_PAY_SUMMON", "LEGION_RAISE", "LEGION_FILL"}},
    {"what_mutate", {"MUTATE"}},
    {"what_enthrall", {"STEAL_UNIT"}},
    {"status:",
     {"APPLY_STATUS", "BUFF_STATUS", "GRANT_COMBAT_STATUS", "COMBAT_STATUS_STRONGEST", "APPLY_STATUS_ALL",
      "STATUS_RANDOM_ALLY"}},
    {"status:poison", {"SUMMON_STATUS"}},
    {"status:drowned",
     {"DROWN_ATTACK_DECAY", "DROWN_KILLER_IF_DEFENDER", "DROWN_NO_RETALIATION", "DROWN_ALL_ENEMIES", "DROWN_SPLASH",
      "DROWN_RANDOM_ENEMY"}},
    {"status:invisible", {"STEALTH_GROWTH", "STEALTH_AMBUSH"}},
};

std::string upper_trim(const std::string& s) { return text::upper(text::trim(s)); }

// The canonical name wins. The name as given is a second chance for keys that the table lists but
// that normalising turns into something it does not.
std::string lookup(const std::map<std::string, std::string>& table, const std::string& canonical,
                   const std::string& as_given) {
  if (auto it = table.find(canonical); it != table.end()) return it->second;
  if (auto it = table.find(as_given); it != table.end()) return it->second;
  return AbilityIcons::FALLBACK_STEM;
}

// Stem -> loaded icon (a null image when neither the icon nor the fallback loads).
std::map<std::string, QImage>& stem_cache() {
  // A std::map keeps its elements in place when others are added, which texture_for_stem relies on
  // when it hands out pointers to the images.
  static std::map<std::string, QImage> cache;
  return cache;
}

// Renders at a size that fits 128 by 128 in proportion: a default size of 64 by 32 becomes 128 by
// 64. A file that states no usable size is drawn as a square.
QImage load_svg(const QString& file) {
  QSvgRenderer svg(file);
  if (!svg.isValid()) return QImage();
  QSize size = svg.defaultSize();
  if (size.isEmpty()) size = QSize(128, 128);
  size.scale(128, 128, Qt::KeepAspectRatio);
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before the drawing is blended onto
  // it.
  img.fill(Qt::transparent);
  QPainter p(&img);
  svg.render(&p);
  return img;
}

// A PNG is preferred to an SVG of the same name, and one that exists but cannot be decoded still
// lets the SVG be tried. Both end in the premultiplied format. A null image means that neither was
// usable.
QImage load_stem_file(const std::string& stem) {
  if (!ArtManager::is_valid_id(stem)) return QImage();
  const std::string base = Paths::content_path(std::string(AbilityIcons::ICON_DIR) + stem);
  const QString png = QString::fromStdString(base + ".png");
  if (QFileInfo(png).isFile()) {
    QImage img(png);
    if (!img.isNull()) return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const QString svg = QString::fromStdString(base + ".svg");
  if (QFileInfo(svg).isFile()) return load_svg(svg);
  return QImage();
}

// Fits the picture within a square of the given side, enlarging small art as well as shrinking
// large art.
QImage fitted(const QImage& img, int side) {
  if (img.isNull()) return img;
  return img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Expects the canonical effect key, not the raw label.
bool is_status_effect(const std::string& canonical) {
  return canonical == "APPLY_STATUS" || canonical == "COMBAT_STATUS";
}

}  // namespace

// Built from the rows on the first call and reused from then on; the two tables below work the
// same way.
const std::map<std::string, std::string>& AbilityIcons::trigger_table() {
  static const auto table = by_key(TRIGGER_ROWS);
  return table;
}

const std::map<std::string, std::string>& AbilityIcons::effect_table() {
  static const auto table = by_key(EFFECT_ROWS);
  return table;
}

const std::map<std::string, std::string>& AbilityIcons::hero_skill_table() {
  static const auto table = by_key(HERO_SKILL_ROWS);
  return table;
}

// The set removes stems shared between the tables and returns them in alphabetical order. Status
// stems are left out because they stand for badges, not for files in the icon folder. The three
// initial stems are those the code uses directly, whatever the tables hold.
std::vector<std::string> AbilityIcons::file_stems() {
  std::set<std::string> stems = {FALLBACK_STEM, ARROW_DOWN_STEM, "what_buff"};
  for (const Rows* rows : {&TRIGGER_ROWS, &EFFECT_ROWS, &HERO_SKILL_ROWS})
    for (const auto& row : *rows)
      if (!text::starts_with(row.first, STATUS_PREFIX)) stems.insert(row.first);
  return {stems.begin(), stems.end()};
}

std::string AbilityIcons::trigger_stem(const std::string& trigger) {
  return lookup(trigger_table(), AbilityText::trigger_key(trigger), upper_trim(trigger));
}

std::string AbilityIcons::effect_stem(const std::string& effect) {
  return lookup(effect_table(), AbilityText::effect_key(effect), upper_trim(effect));
}

// Gives a stem for the skill's effect, falling back to the effect table when the hero table lacks
// it. The result may be a "status:" stem, which has to be resolved through badge_art and not
// through texture_for_stem.
std::string AbilityIcons::hero_skill_stem(const Dict& skill) {
  const std::string effect = upper_trim(dict_str(skill, "effect"));
  auto it = hero_skill_table().find(effect);
  if (it == hero_skill_table().end()) return effect_stem(effect);
  if (it->second != STATUS_PREFIX) return it->second;
  // "status:" alone: the badge the payload names, up to its first ':' (poison:2 gives poison).
  const std::string payload = text::trim(dict_str(skill, "string_value"));
  // Without a ':' find returns npos and substr takes the whole payload. An empty payload leaves
  // the bare prefix.
  return std::string(STATUS_PREFIX) + payload.substr(0, payload.find(':'));
}

// The pointer refers to the cache entry and stays valid until the cache is cleared; copy the image
// to keep it longer. It is null only when neither the icon nor the fallback loads, and an empty
// stem asks for the fallback.
const QImage* AbilityIcons::texture_for_stem(const std::string& stem_in) {
  const std::string stem = stem_in.empty() ? FALLBACK_STEM : stem_in;
  auto& cache = stem_cache();
  auto it = cache.find(stem);
  if (it == cache.end()) {
    QImage img = load_stem_file(stem);
    // A missing icon is stored as a copy of the fallback under its own stem, so the disk is tried
    // once per stem. The recursion ends after one step because the inner call asks for the
    // fallback itself. A null result is cached too.
    if (img.isNull() && stem != FALLBACK_STEM) {
      const QImage* fb = texture_for_stem(FALLBACK_STEM);
      if (fb) img = *fb;
    }
    it = cache.emplace(stem, img).first;
  }
  return it->second.isNull() ? nullptr : &it->second;
}

const QImage* AbilityIcons::trigger_texture(const std::string& trigger) { return texture_for_stem(trigger_stem(trigger)); }

// Returns a null image when there is no badge, no asset manager or no such asset, and callers then
// choose an icon instead. The art is scaled anew on each call, as only stem icons are cached here.
QImage AbilityIcons::badge_art(const std::string& badge, UIAssetManager* assets) {
  if (badge.empty() || !assets) return QImage();
  const std::string key = StatusCatalog::asset_key(badge);
  if (!assets->has_asset(key)) return QImage();
  UIAssetManager::Texture tex = assets->get_texture(key);
  return tex ? fitted(*tex, STATUS_ART_PX) : QImage();
}

// Returns an image by value, unlike trigger_texture, because badge art is a scaled copy that no
// cache holds. For effects other than the two status ones the payload is not used.
QImage AbilityIcons::effect_texture(const std::string& effect, const std::string& payload, UIAssetManager* assets) {
  if (is_status_effect(AbilityText::effect_key(effect))) {
    QImage art = badge_art(StatusCatalog::badge_key(payload), assets);
    if (!art.isNull()) return art;
  }
  const QImage* img = texture_for_stem(effect_stem(effect));
  return img ? *img : QImage();
}

// Collects candidate paths in order of preference and returns the first that loads. An id of
// "camp_gold" adds assets/images/skills/camp_gold.png and then assets/images/ui/rewards/gold.png,
// the 5 being the length of "camp_".
QImage AbilityIcons::hero_skill_art(const Dict& skill) {
  std::vector<std::string> files;
  files.push_back(text::trim(dict_str(skill, "icon_path")));
  const std::string id = text::trim(dict_str(skill, "id"));
  if (ArtManager::is_valid_id(id)) {
    files.push_back("assets/images/skills/" + id + ".png");
    if (text::starts_with(id, "camp_")) files.push_back("assets/images/ui/rewards/" + id.substr(5) + ".png");
  }
  for (const std::string& f : files) {
    if (f.empty()) continue;
    if (UIAssetManager::Texture tex = AssetLoader::load_texture(f)) return *tex;
  }
  return QImage();
}

QImage AbilityIcons::hero_skill_texture(const Dict& skill, UIAssetManager* assets) {
  // 1. Art files: the skill's own path, its packaged skill art, campaign reward art.
  QImage art = hero_skill_art(skill);
  if (!art.isNull()) return art;
  // 2-5. The stem of the effect: badge art for status stems, else an icon.
  const std::string effect = upper_trim(dict_str(skill, "effect"));
  auto it = hero_skill_table().find(effect);
  // Goes through effect_texture rather than the stem alone, so that COMBAT_STATUS, which the hero
  // table lacks, can still get its badge art.
  if (it == hero_skill_table().end()) return effect_texture(effect, dict_str(skill, "string_value"), assets);
  std::string stem = hero_skill_stem(skill);
  // Cutting off the prefix leaves the badge name, so "status:poison" asks for the art of poison.
  if (text::starts_with(stem, STATUS_PREFIX)) {
    QImage art = badge_art(StatusCatalog::badge_key(stem.substr(std::string(STATUS_PREFIX).size())), assets);
    if (!art.isNull()) return art;
    // A status stem has no icon file, so keeping it would end in the generic fallback; the buff
    // icon is used instead.
    stem = "what_buff";
  }
  const QImage* img = texture_for_stem(stem);
  return img ? *img : QImage();
}

// Zero counts as positive, and a side that is zero is left out: 2 and 0 give "+2", 0 and 3 give
// "+3", 2 and -1 give "+2/-1". Two zeros give "+0", which value_text avoids by returning early.
std::string AbilityIcons::compact_stats(int attack_bonus, int health_bonus) {
  auto sign = [](int v) { return (v >= 0 ? "+" : "") + std::to_string(v); };
  if (health_bonus == 0) return sign(attack_bonus);
  if (attack_bonus == 0) return sign(health_bonus);
  return sign(attack_bonus) + "/" + sign(health_bonus);
}

// An empty result tells the chip to show no number. Stat buffs are signed pairs, a maximum health
// bonus of 3 reads "+3", and other effects show the bare number, so 3 damage reads "3".
std::string AbilityIcons::value_text(const AbilityData* ability) {
  if (!ability) return "";
  const std::string effect = AbilityText::effect_key(ability->get_effect_label());
  if (effect == "BUFF_STATS") {
    // The pair is worked out from both the payload and the number, so a buff whose effect_value is
    // zero can still have a text; this is why the zero check comes after this branch.
    const auto [atk, hp] = CombatEffects::stat_pair(ability->string_value, ability->effect_value);
    return atk == 0 && hp == 0 ? "" : compact_stats(atk, hp);
  }
  if (ability->effect_value == 0) return "";
  if (effect == "ADD_MAX_HP") return compact_stats(0, ability->effect_value);
  return std::to_string(ability->effect_value);
}

// Invalidates every pointer that texture_for_stem and trigger_texture have returned.
void AbilityIcons::reset_cache_for_tests() { stem_cache().clear(); }
