/*
 * Loads the hero file into one id-keyed table of raw objects, writes it back, and derives records,
 * random picks and display texts from it. Loading trims ids and bounds skill numbers before an
 * entry is stored. Records are built afresh from the raw objects on each call, and their factions
 * resolve through a pointer the catalogue holds but does not own. The text functions are static
 * and take the id or skill directly, so they work without a loaded table.
 */
#include "model/data/hero_database.h"

#include <algorithm>

#include "model/data/json_array_file.h"

#include <cerrno>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/data/content_limits.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"

namespace {

// Marks a missing number with a value no real entry is expected to hold, so that a stated 0 or
// negative number stays distinct from a missing one.
constexpr int64_t ABSENT = std::numeric_limits<int64_t>::min();
// The order matters to active_ability_cost_of, which takes the first active skill it meets from
// tier_1 upwards.
const char* const TIER_KEYS[] = {"tier_1", "tier_2", "tier_3"};

// The trimmed id of an object; only texts and numbers count as ids.
std::string entry_id(const Dict& entry) {
  const Dict& v = dict::get(entry, "id");
  // A numeric id becomes text, so 7 is stored under "7"; a missing id, a bool or an object gives
  // "", which callers treat as no id.
  if (!v.is_string() && !v.is_number()) return "";
  return text::trim(dict::to_str(v));
}

// A whole number under key, or ABSENT when the key is missing or holds no number.
int64_t number_or_absent(const Dict& d, const char* key) { return dict_int64(d, key, ABSENT); }

// Health and costs share the bound of every content number.
int clamp_int(int64_t v) {
  // The clamp must come before the narrowing cast, or a large 64-bit number could turn into an
  // unrelated int.
  content_limits::clamp_into(v, -content_limits::VALUE_LIMIT, content_limits::VALUE_LIMIT);
  return static_cast<int>(v);
}

// A null manager and a missing key both give "", so callers need only one test before using their
// fallback.
std::string lookup(const I18nManager* i18n, const std::string& key, const Dict& params = Dict::object()) {
  return i18n ? i18n->text(key, params) : std::string();
}

// Keeps a hero's skill numbers within bounds, with a warning for each that was
// not: beyond them they would overflow the fight's sums or size its loops.
void bound_skill_values(HeroEntry& hero, const std::string& hero_id) {
  // The contains test comes first because operator[] on a mutable object would add an empty
  // "skills" key to heroes without one.
  Dict* skills = hero.contains("skills") ? &hero["skills"] : nullptr;
  if (!skills || !skills->is_object()) return;
  for (const char* tier : TIER_KEYS) {
    if (!skills->contains(tier) || !(*skills)[tier].is_array()) continue;
    for (Dict& skill : (*skills)[tier]) {
      if (!skill.is_object()) continue;
      // The effect is trimmed and upper-cased for the limit lookup only; the skill keeps its own
      // spelling.
      const int64_t count_limit = content_limits::count_limit(text::upper(text::trim(dict_str(skill, "effect"))));
      for (const char* key : {"value", "value2", "cost", "combat_blood_buff"}) {
        if (!skill.contains(key) || !skill[key].is_number()) continue;
        int64_t v = dict::to_int(skill[key], 0);
        // Only "value" can have the tighter count limit. With a count limit of 10, a "value" of 50
        // becomes 10, while a "cost" of 50 is held only to VALUE_LIMIT.
        const int64_t hi = (count_limit > 0 && std::string_view(key) == "value") ? count_limit : content_limits::VALUE_LIMIT;
        // Fractions stay as written; only their magnitude is bounded.
        if (!content_limits::clamp_into(v, -content_limits::VALUE_LIMIT, hi)) continue;
        skill[key] = v;
        Log::warning(text::fmt("HeroDatabase: Hero '%s' skill '%s' %s is out of range; clamped to %s.",
                               {hero_id, dict_str(skill, "id"), key, std::to_string(v)}));
      }
    }
  }
}

}  // namespace

void HeroDatabase::load_database_from_json(const std::string& file_path) {
  _heroes = Dict::object();
  // The table was emptied just above, so returning here leaves the catalogue empty rather than
  // holding the previous file's heroes.
  if (!read_entries(file_path)) return;
  Log::info(text::fmt("HeroDatabase: Loaded %d heroes from '%s'.", {std::to_string(_heroes.size()), file_path}));
}

// Returns false only when the file cannot be read as an array. Bad entries are skipped with a
// warning, so true can still mean an empty table.
bool HeroDatabase::read_entries(const std::string& file_path) {
  Dict root;
  if (!JsonArrayFile::read("HeroDatabase", file_path, root)) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string index = std::to_string(i);
    if (!root[i].is_object()) {
      Log::warning(text::fmt("HeroDatabase: Skipping non-object entry at index %d.", {index}));
      continue;
    }
    std::string id = entry_id(root[i]);
    if (id.empty()) {
      Log::warning(text::fmt("HeroDatabase: Entry at index %d missing 'id'; skipping.", {index}));
      continue;
    }
    HeroEntry entry = root[i];
    // Writes the trimmed text id back, so the table key and the entry's own "id" agree: " knight "
    // is stored as "knight" in both.
    entry["id"] = id;
    bound_skill_values(entry, id);
    if (_heroes.contains(id)) {
      Log::warning(text::fmt("HeroDatabase: Duplicate hero id '%s' at index %d; overwriting.", {id, index}));
    }
    _heroes[id] = std::move(entry);  // a repeated id keeps the first one's place
  }
  return true;
}

// Builds the new table and the file's array side by side from the same entries. Entries that are
// not objects or have no usable id are dropped from both without a message. If an id repeats, the
// array holds each copy and the table the last one, which is also what loading that file would
// keep.
bool HeroDatabase::save_heroes_array(const std::vector<HeroEntry>& heroes, const std::string& file_path) {
  // The table takes the list only once it is on disk, so a failed write
  // leaves the running game with what the file still holds.
  Dict table = Dict::object();
  Dict written = Dict::array();
  for (const HeroEntry& hero : heroes) {
    if (!hero.is_object()) continue;
    std::string id = entry_id(hero);
    if (id.empty()) continue;
    HeroEntry entry = hero;
    entry["id"] = id;
    // Copied here, because the next line moves the entry away.
    table[id] = entry;
    written.push_back(std::move(entry));
  }
  int error = 0;
  if (!FileIO::write_atomic(file_path, Hashing::packaged_json(written), &error)) {
    Log::error(text::fmt("HeroDatabase: Failed to write '%s' (error %s).", {file_path, std::to_string(error)}));
    return false;
  }
  _heroes = std::move(table);
  Log::info(text::fmt("HeroDatabase: Saved %d heroes to '%s'.", {std::to_string(written.size()), file_path}));
  return true;
}

HeroEntry HeroDatabase::get_hero(const std::string& id) const {
  auto it = _heroes.find(id);
  // The empty object for an unknown id makes create_hero_from_dictionary return nothing, which is
  // how hero_data reports an unknown hero.
  return it == _heroes.end() ? Dict::object() : *it;
}

std::vector<HeroEntry> HeroDatabase::get_all_heroes() const {
  std::vector<HeroEntry> out;
  out.reserve(_heroes.size());
  for (const auto& [id, hero] : _heroes.items()) out.push_back(hero);
  return out;
}

std::vector<HeroData> HeroDatabase::get_all_hero_data() const {
  std::vector<HeroData> out;
  int index = 0;
  for (const auto& [id, hero] : _heroes.items()) {
    if (auto record = create_hero_from_dictionary(hero, _factions, index)) out.push_back(std::move(*record));
    // Counts entries that gave no record too, so the index in a warning is the entry's place in
    // the table.
    ++index;
  }
  return out;
}

std::vector<HeroData> HeroDatabase::drawable_hero_data() const {
  std::vector<HeroData> out = get_all_hero_data();
  // remove_if keeps the order of the heroes that stay, so the draft list follows the table.
  out.erase(std::remove_if(out.begin(), out.end(), [](const HeroData& h) { return h.story_only; }), out.end());
  return out;
}

// A hero without the flag is drawable.
bool HeroDatabase::is_drawable(const Dict& hero) { return !dict_bool(hero, "story_only", false); }

// Draws from the drawable heroes other than taken. With heroes a and b and a taken, the result is
// b; with a alone, it is a again. An empty result means that no hero can be drawn.
std::string HeroDatabase::random_hero_id(RandomSource& random, const std::string& taken) const {
  std::vector<std::string> ids;
  for (const auto& [id, hero] : _heroes.items())
    if (is_drawable(hero) && id != taken) ids.push_back(id);
  // This must be settled before the draw, since an empty list would ask for a range from 0 to -1.
  if (ids.empty()) {
    const auto it = _heroes.find(taken);
    return !taken.empty() && it != _heroes.end() && is_drawable(*it) ? taken : "";
  }
  return ids[static_cast<size_t>(random.range(0, static_cast<int64_t>(ids.size()) - 1))];
}

std::string HeroDatabase::resolve_random(const std::string& hero_id, RandomSource& random,
                                         const std::string& taken) const {
  // Any id but RANDOM_ID passes through unchecked, even one the table does not hold, and uses no
  // random number.
  return hero_id == RANDOM_ID ? random_hero_id(random, taken) : hero_id;
}

std::string HeroDatabase::portrait_path(const std::string& id) const {
  std::string path = text::trim(dict_str(get_hero(id), "portrait_path"));
  // An unknown id also gets a default path, such as "assets/images/heroes/knight.png" for
  // "knight"; whether the file exists is not checked.
  if (path.empty() && !id.empty()) path = std::string(PORTRAIT_DIR) + id + ".png";
  return path;
}

std::optional<HeroData> HeroDatabase::create_hero_from_dictionary(const Dict& data, const FactionDatabase* factions,
                                                                 int index) {
  const std::string where = std::to_string(index);
  if (!data.is_object() || data.empty()) {
    Log::warning(text::fmt("HeroDatabase: Empty hero dictionary at index %d.", {where}));
    return std::nullopt;
  }
  HeroData hero;
  hero.id = entry_id(data);
  if (hero.id.empty()) {
    Log::warning(text::fmt("HeroDatabase: Hero entry at index %d missing 'id'; skipping.", {where}));
    return std::nullopt;
  }
  int64_t health = number_or_absent(data, "starting_health");
  // max_health is read only when starting_health is absent. A starting_health of 0 beside a
  // max_health of 50 therefore gives DEFAULT_HEALTH, not 50.
  if (health == ABSENT) health = number_or_absent(data, "max_health");
  hero.max_health = health == ABSENT || health <= 0 ? DEFAULT_HEALTH : clamp_int(health);

  // A blank faction counts as absent, so every hero carries a resolved id.
  std::string faction = text::trim(dict_str(data, "faction"));
  hero.faction = FactionDatabase::resolve_in(factions, faction.empty() ? "Neutral" : faction);
  hero.active_ability_cost = active_ability_cost_of(data);
  hero.story_only = !is_drawable(data);
  return hero;
}

// The first active skill decides. If the hero states 3 and that skill costs 5, the result is 5; if
// the skill has no cost, it is 3, and later active skills are not consulted.
int HeroDatabase::active_ability_cost_of(const Dict& hero) {
  int64_t stated = number_or_absent(hero, "active_ability_cost");
  int fallback = stated == ABSENT ? 0 : clamp_int(stated);
  const Dict& skills = dict::get(hero, "skills");
  if (!skills.is_object()) return fallback;
  for (const char* tier : TIER_KEYS) {
    const Dict& list = dict::get(skills, tier);
    if (!list.is_array()) continue;
    for (const Dict& skill : list) {
      if (!skill.is_object()) continue;
      if (text::lower(text::trim(dict_str(skill, "type"))) != "active") continue;
      int64_t cost = number_or_absent(skill, "cost");
      return cost == ABSENT ? fallback : clamp_int(cost);
    }
  }
  return fallback;
}

std::string HeroDatabase::hero_name(const I18nManager* i18n, const std::string& hero_id) {
  std::string name = lookup(i18n, text::fmt("hero.%s.name", {hero_id}));
  // Shows the id itself when there is no translation, so the name is empty only for an empty id.
  return name.empty() ? hero_id : name;
}

std::string HeroDatabase::hero_description(const I18nManager* i18n, const std::string& hero_id) {
  return lookup(i18n, text::fmt("hero.%s.description", {hero_id}));
}

std::string HeroDatabase::skill_name(const I18nManager* i18n, const HeroSkill& skill) {
  std::string id = dict_str(skill, "id");
  std::string name = lookup(i18n, text::fmt("skill.%s.name", {id}));
  if (name.empty() && text::starts_with(id, "camp_")) {
    // The 5 is the length of "camp_": "camp_fire" without a name of its own is looked up as
    // "campaign.reward.fire.name".
    name = lookup(i18n, text::fmt("campaign.reward.%s.name", {id.substr(5)}));
  }
  return name;
}

// Fills the skill's numbers into its translated text. Without a text, the effect and value stand
// in, such as "DRAW 2".
std::string HeroDatabase::skill_text(const I18nManager* i18n, const HeroSkill& skill) {
  int64_t value = dict_int64(skill, "value", 0);
  Dict params = Dict::object();
  params["value"] = value;
  params["value2"] = dict_int64(skill, "value2", 0);
  params["combat_blood_buff"] = dict_int64(skill, "combat_blood_buff", 0);
  std::string key = text::fmt("skill.%s.text", {dict_str(skill, "id")});
  std::string body = lookup(i18n, key, params);
  // A text with "|"-separated forms reads its number in place ("1 charge",
  // "3 charges"): the form follows the skill's value.
  if (body.find('|') != std::string::npos) return i18n->plural(key, value, params);
  if (!body.empty()) return body;
  return dict_str(skill, "effect") + " " + std::to_string(value);
}

std::string HeroDatabase::skill_tooltip(const I18nManager* i18n, const HeroSkill& skill) {
  std::string name = skill_name(i18n, skill);
  std::string body = skill_text(i18n, skill);
  // A skill without a name shows its text alone, with no blank first line.
  return name.empty() ? body : name + "\r\n" + body;
}
