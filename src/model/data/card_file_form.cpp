/*
 * Brings card objects into the one form in which they are stored and edited. Reading a file and
 * producing its text both pass every card through the same normalisation, so either direction
 * gives whole numbers, clean tags, a tier within bounds and matching attack and health fields.
 * Reading reports a missing file, an unreadable one and content that is not an array as separate
 * faults.
 */
#include "model/data/card_file_form.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "model/data/card_data.h"
#include "model/data/json_array_file.h"

namespace {

// The engine's approximate comparison: within 0.00001, or that share of the
// number's own size for large ones.
bool near_whole(double x, double& whole) {
  // The size limit stays below the largest int64_t, about 9.22e18, so the cast in make_integral
  // cannot overflow. NaN and infinity are left as they are.
  if (!std::isfinite(x) || std::fabs(x) >= 9.0e18) return false;
  whole = std::round(x);
  // 3.000001 becomes 3 and 2.5 stays. The tolerance grows with the number: at 60000.4 it is about
  // 0.6, so the value becomes 60000.
  return std::fabs(x - whole) < std::max(0.00001, 0.00001 * std::fabs(x));
}

void make_integral(Dict& v) {
  if (v.is_number_float()) {
    double whole = 0;
    if (near_whole(v.get<double>(), whole)) v = static_cast<int64_t>(whole);
  } else if (v.is_array() || v.is_object()) {
    for (auto& child : v) make_integral(child);
  }
}

// A value taken as text, as the editor shows it.
std::string tag_text(const Dict& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number() || v.is_boolean()) return v.dump();
  return "";
}

int64_t int_of_first(const Dict& card, const char* first, const char* second, int64_t fallback) {
  for (const char* key : {first, second}) {
    const Dict& v = dict::get(card, key);
    // A null, list or object under the first key is passed over in favour of the second key.
    if (v.is_number() || v.is_boolean() || v.is_string()) return dict::to_int(v, fallback);
  }
  return fallback;
}

}  // namespace

const std::vector<std::string>& CardFileForm::legacy_text_fields() {
  static const std::vector<std::string> keys = {
      "ability_description", "ability_description_ru", "ability_en", "ability_ru", "raw_ability", "lore",
      "lore_description",    "lore_en",                "lore_description_ru",       "lore_ru",    "name_en",
      "name_ru"};
  return keys;
}

Dict CardFileForm::integral_numbers(const Dict& value) {
  Dict copy = value;
  make_integral(copy);
  return copy;
}

Dict CardFileForm::normalize_tags(const Dict& raw) {
  Dict out = Dict::array();
  if (!raw.is_array()) return out;
  std::set<std::string> seen;
  for (const Dict& element : raw) {
    const std::string tag = CardData::normalize_tag(tag_text(element));
    // insert reports whether the tag was new, so the first of several equal tags keeps its place
    // and the order is preserved.
    if (tag.empty() || !seen.insert(tag).second) continue;
    out.push_back(tag);
  }
  return out;
}

Dict CardFileForm::normalize_card(const Dict& raw) {
  // Anything that is not an object is treated as an empty card and comes out with default values.
  Dict card = integral_numbers(raw.is_object() ? raw : Dict::object());
  for (const std::string& key : legacy_text_fields()) card.erase(key);
  const Dict& stored_tier = dict::get(card, "tier");
  const int64_t tier = stored_tier.is_null() ? MIN_TIER : dict::to_int(stored_tier, MIN_TIER);
  card["tier"] = std::clamp<int64_t>(tier, MIN_TIER, MAX_TIER);
  card["tags"] = normalize_tags(dict::get(card, "tags"));
  // "attack" wins over "base_attack", while CardDatabase looks at them the other way round.
  // Writing the result to both keys makes the two readings agree.
  const int64_t attack = int_of_first(card, "attack", "base_attack", 0);
  card["attack"] = attack;
  card["base_attack"] = attack;
  const int64_t health = int_of_first(card, "health", "base_health", 1);
  card["health"] = health;
  card["base_health"] = health;
  // Health sets the maximum as well, so a different "max_health" in the input is replaced.
  card["max_health"] = health;
  return card;
}

std::string CardFileForm::file_text(const std::vector<Dict>& cards) {
  Dict list = Dict::array();
  for (const Dict& card : cards) list.push_back(normalize_card(card));
  return Hashing::packaged_json(list);
}

CardFileForm::ReadResult CardFileForm::read(const std::string& path) {
  ReadResult out;
  // A folder in the file's place exists but is not readable: replacing it
  // would lose whatever it holds.
  if (!FileIO::exists(path)) {
    out.fault = Fault::MISSING;
    return out;
  }
  FileReadResult file = FileIO::read(path);
  if (!file.ok) {
    out.fault = Fault::UNREADABLE;
    out.error = JsonArrayFile::open_error(path, file);
    return out;
  }
  Dict root;
  // Text that does not parse and valid JSON of another shape share one fault.
  if (!parse_dict(file.data, root) || !root.is_array()) {
    out.fault = Fault::NOT_ARRAY;
    return out;
  }
  for (const Dict& entry : root)
    if (entry.is_object()) out.cards.push_back(normalize_card(entry));
  return out;
}
