/*
 * Keeps an ordered list of faction dictionaries and, beside it, a set of their ids for membership
 * tests. Whatever replaces the list must finish with rebuild_ids(), or the two disagree. Lookups
 * by name first pass through resolve_id(), which tries the set, the older names and then the list
 * with its localised names. The text manager is held as a plain pointer and must outlive its use
 * here.
 */
#include "model/data/faction_database.h"

#include "model/data/json_array_file.h"

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"

namespace {

const std::vector<std::pair<std::string, std::string>>& legacy_names() {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"Humans", "humans"},         {"Evolphs", "evolphs"}, {"Undeads", "undeads"},
      {"Elementals", "elementals"}, {"Neutral", "neutral"},
  };
  return names;
}

std::string name_key(const std::string& id) { return text::fmt("faction.%s.name", {id}); }

// The id of a faction object as the list keeps it: text, trimmed.
std::string entry_id(const Dict& entry) {
  // A numeric id is accepted as its text; any other kind gives "", which callers treat as having
  // no id.
  const Dict& v = dict::get(entry, "id");
  if (!v.is_string() && !v.is_number()) return "";
  return text::trim(dict::to_str(v));
}

}  // namespace

FactionDatabase::FactionDatabase(const I18nManager* i18n) : _i18n(i18n) {
  use_builtin();
  rebuild_ids();
}

const std::vector<std::string>& FactionDatabase::builtin_ids() {
  static const std::vector<std::string> ids = {"humans", "evolphs", "undeads", "elementals", "neutral"};
  return ids;
}

std::string FactionDatabase::legacy_name_id(const std::string& name) {
  for (const auto& [legacy, id] : legacy_names()) {
    if (legacy == name) return id;
  }
  return "";
}

// Fills the list only; the id set stays stale until the caller runs rebuild_ids().
void FactionDatabase::use_builtin() {
  _factions.clear();
  for (const std::string& id : builtin_ids()) {
    Dict entry = Dict::object();
    entry["id"] = id;
    entry["selectable"] = id != NEUTRAL_ID;
    _factions.push_back(std::move(entry));
  }
}

void FactionDatabase::rebuild_ids() {
  _ids.clear();
  for (const Dict& f : _factions) {
    // Repeated ids collapse in the set but stay in the list, where get_faction() finds the first.
    std::string id = entry_id(f);
    if (!id.empty()) _ids.insert(id);
  }
}

void FactionDatabase::load_from_json(const std::string& file_path) {
  // read_entries() appends, so the list has to be emptied first.
  _factions.clear();
  if (!read_entries(file_path)) {
    use_builtin();
    rebuild_ids();
    return;
  }
  // A readable array without one usable entry, such as [] or [{}], also falls back to the built-in
  // factions.
  if (_factions.empty()) use_builtin();
  rebuild_ids();
  Log::info(text::fmt("FactionDatabase: Loaded %d factions from '%s'.", {std::to_string(_factions.size()), file_path}));
}

bool FactionDatabase::read_entries(const std::string& file_path) {
  if (!FileIO::exists(file_path)) {
    Log::error(text::fmt("FactionDatabase: JSON not found at '%s'.", {file_path}));
    return false;
  }
  FileReadResult file = FileIO::read(file_path);
  if (!file.ok) {
    Log::error(text::fmt("FactionDatabase: Failed to open '%s' (error %s).",
                         {file_path, std::to_string(JsonArrayFile::open_error(file_path, file))}));
    return false;
  }
  Dict root;
  if (!parse_dict(file.data, root) || !root.is_array()) {
    Log::error(text::fmt("FactionDatabase: Expected a JSON array at root of '%s'.", {file_path}));
    return false;
  }
  for (const Dict& element : root) {
    // Elements that are no object or have no id are skipped without a message and do not fail the
    // load.
    if (!element.is_object()) continue;
    std::string id = entry_id(element);
    if (id.empty()) continue;
    Dict entry = element;
    // The trimmed text id and an explicit "selectable" replace what was read; other keys are kept,
    // so a later save writes the normalised form.
    entry["id"] = id;
    entry["selectable"] = dict_bool(element, "selectable", true);
    _factions.push_back(std::move(entry));
  }
  return true;
}

bool FactionDatabase::save_to_json(const std::string& file_path) const {
  Dict list = Dict::array();
  for (const Dict& f : _factions) list.push_back(f);
  int error = 0;
  if (!FileIO::write_atomic(file_path, Hashing::packaged_json(list), &error)) {
    Log::error(text::fmt("FactionDatabase: Failed to write '%s' (error %s).", {file_path, std::to_string(error)}));
    return false;
  }
  return true;
}

void FactionDatabase::set_factions(const std::vector<Dict>& factions) {
  _factions.clear();
  for (const Dict& f : factions) {
    // Unlike a load, this keeps entries as given and has no built-in fallback: the list may end up
    // empty, and an object without an id stays in it though the set omits it.
    if (f.is_object()) _factions.push_back(f);
  }
  rebuild_ids();
}

std::string FactionDatabase::resolve_id(const std::string& raw) const {
  std::string value = text::trim(raw);
  if (value.empty()) return "";
  // Exact ids go first, so a listed id wins over an older name spelled the same.
  if (_ids.count(value)) return value;
  std::string legacy = legacy_name_id(value);
  // Returned without checking the list, so "Humans" gives "humans" even when no such faction is
  // loaded; is_valid() makes that check.
  if (!legacy.empty()) return legacy;

  std::string lowered = text::lower(value);
  const I18nManager* i18n = _i18n;
  for (const Dict& f : _factions) {
    std::string id = entry_id(f);
    if (id.empty()) continue;
    // Only the input is lowered, so an id containing capitals matches in its exact case alone.
    if (id == value || id == lowered) return id;
    // Localised names are compared with case, and the first match in list order wins.
    if (i18n && i18n->text(name_key(id)) == value) return id;
  }
  // An unknown name comes back trimmed, not empty, so a non-empty answer does not prove that the
  // faction exists.
  return value;
}

bool FactionDatabase::is_valid(const std::string& raw) const {
  std::string id = resolve_id(raw);
  return !id.empty() && _ids.count(id) > 0;
}

Dict FactionDatabase::get_faction(const std::string& raw) const {
  std::string id = resolve_id(raw);
  if (id.empty()) return Dict::object();
  for (const Dict& f : _factions) {
    // Compares through entry_id() because set_factions() may have stored ids untrimmed or as
    // numbers.
    if (entry_id(f) == id) return f;
  }
  return Dict::object();
}

std::string FactionDatabase::get_display_name(const std::string& raw) const {
  Dict faction = get_faction(raw);
  // A name that resolves to no faction stands in for the id as given, both in the text key and in
  // the answer without texts.
  std::string id = faction.empty() ? raw : entry_id(faction);
  const I18nManager* i18n = _i18n;
  if (!i18n) return id;
  return i18n->t(name_key(id), Dict::object(), id);
}

std::vector<std::string> FactionDatabase::get_ids() const {
  std::vector<std::string> ids;
  // Entries without an id give "", so positions match all_factions().
  for (const Dict& f : _factions) ids.push_back(entry_id(f));
  return ids;
}

std::vector<Dict> FactionDatabase::get_selectable_factions() const {
  std::vector<Dict> out;
  for (const Dict& f : _factions) {
    // A missing key counts as selectable, which matters for entries from set_factions(), where it
    // is not filled in.
    if (dict_bool(f, "selectable", true)) out.push_back(f);
  }
  return out;
}

std::string FactionDatabase::resolve_random(const std::string& faction_id, RandomSource& random) const {
  // Only the exact text "random" draws; anything else is returned unresolved and uses no random
  // number.
  return faction_id == RANDOM_ID ? random_selectable_id(random) : faction_id;
}

std::string FactionDatabase::random_selectable_id(RandomSource& random) const {
  std::vector<Dict> choices = get_selectable_factions();
  // Also keeps the range below from becoming 0 to -1; with the built-in list four factions are
  // selectable and the range is 0 to 3.
  if (choices.empty()) return NO_SELECTABLE_FALLBACK;
  auto pick = random.range(0, static_cast<int64_t>(choices.size()) - 1);
  return entry_id(choices[static_cast<size_t>(pick)]);
}

namespace {
const FactionDatabase& builtin_database() {
  // Made without texts, so it resolves ids and older names but no localised ones.
  static const FactionDatabase db;
  return db;
}
}  // namespace

const FactionDatabase& FactionDatabase::or_builtin(const FactionDatabase* db) { return db ? *db : builtin_database(); }
