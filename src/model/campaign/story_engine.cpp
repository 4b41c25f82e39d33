/*
 * Loads chapters, story nodes and map locations from JSON into memory, then answers lookups about
 * them, some of which depend on the player's progress. reload reads the index, the chapter files
 * it names and finally the legacy file, which only fills gaps. Nodes from different chapters share
 * one id space, with a second map recording the chapter that owns each. The queries return copies,
 * and where a CampaignState is set it decides requirements, unlocks and resuming. begin_chapter is
 * the one call here that changes that state.
 */
#include "model/campaign/story_engine.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/data/i18n_manager.h"

namespace {

std::string trimmed(const Dict& d, const char* key) { return text::trim(dict_str(d, key)); }

}  // namespace

StoryEngine::StoryEngine(StoryEngineSetup setup) : _setup(std::move(setup)) { reload(); }

// Turns a content-relative path into a real one through the callback in the setup. An empty result
// stands for "no such file", and callers test for it before touching the disk.
std::string StoryEngine::content_file(const std::string& relative) const {
  const std::string rel = text::trim(relative);
  if (rel.empty() || !_setup.content_file) return "";
  return _setup.content_file(rel);
}

// Succeeds only for a non-empty JSON object, so a file holding just {} is logged and refused like
// a broken one. Callers should use out only when this returns true.
bool StoryEngine::read_object(const std::string& relative, Dict& out) const {
  const std::string path = content_file(relative);
  const FileReadResult file = path.empty() ? FileReadResult{} : FileIO::read(path);
  if (!file.ok) {
    Log::error(text::fmt("StoryEngine: failed to open %s.", {relative}));
    return false;
  }
  if (!parse_dict(file.data, out) || !out.is_object() || out.empty()) {
    Log::error(text::fmt("StoryEngine: %s root must be a JSON object.", {relative}));
    return false;
  }
  return true;
}

// Rebuilds everything from scratch, so nothing from an earlier load survives. A missing or
// unreadable index is not fatal, as the legacy file is still read.
void StoryEngine::reload() {
  _nodes.clear();
  _node_chapters.clear();
  _chapters.clear();
  _chapter_order.clear();
  _locations = Dict::object();
  _index_meta = Dict::object();
  const std::string index_file = content_file(INDEX_PATH);
  if (index_file.empty() || !FileIO::exists(index_file)) {
    Log::warning(text::fmt("StoryEngine: missing %s — falling back to legacy file only.", {INDEX_PATH}));
  } else if (Dict index; read_object(INDEX_PATH, index)) {
    _index_meta = index;
    if (index[LOCATIONS_KEY].is_object()) _locations = index[LOCATIONS_KEY];
    const Dict& chapters = dict::get(index, "chapters");
    if (chapters.is_array()) {
      for (const Dict& element : chapters) {
        if (!element.is_object()) continue;
        const std::string id = trimmed(element, "id");
        if (id.empty()) continue;
        Dict entry = element;
        // An id listed twice keeps its first place in the order, while the later entry replaces
        // the earlier one in _chapters.
        if (std::find(_chapter_order.begin(), _chapter_order.end(), id) == _chapter_order.end())
          _chapter_order.push_back(id);
        // An unimplemented chapter keeps its entry but loads no nodes. The entry is stored after
        // read_chapter because that call may add the start node and flowchart to it.
        if (dict_bool(entry, "implemented", true)) read_chapter(id, entry);
        _chapters[id] = entry;
      }
    }
  }
  read_legacy();
  Log::info(text::fmt("StoryEngine: loaded %d nodes, %d locations, %d chapters.",
                      {std::to_string(_nodes.size()), std::to_string(_locations.size()),
                       std::to_string(_chapter_order.size())}));
}

// Adds one chapter file's nodes to the shared maps and completes its index entry. Without a file
// name in the entry, chapter "two" is looked for as "chapter_two.json". On failure the entry stays
// listed, but the chapter gains no nodes.
void StoryEngine::read_chapter(const std::string& chapter_id, Dict& entry) {
  std::string file = trimmed(entry, "file");
  if (file.empty()) file = "chapter_" + chapter_id + ".json";
  const std::string relative = std::string(CAMPAIGN_DIR) + "/" + file;
  const std::string path = content_file(relative);
  if (path.empty() || !FileIO::exists(path)) {
    Log::warning(text::fmt("StoryEngine: chapter file missing: %s", {relative}));
    return;
  }
  Dict data;
  if (!read_object(relative, data)) return;
  // The index has the last word on the start node, and the chapter file's value is used only when
  // the index leaves it blank. The flowchart below works the other way: the chapter file's
  // replaces the index's.
  if (trimmed(entry, "start_node").empty() && data["start_node"].is_string()) entry["start_node"] = data["start_node"];
  const Dict& nodes = dict::get(data, "nodes");
  if (!nodes.is_object()) {
    Log::warning(text::fmt("StoryEngine: chapter '%s' has no nodes object.", {chapter_id}));
    return;
  }
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    if (it.key().empty() || !it.value().is_object()) continue;
    // A node id used by two chapters goes to the one read later, in both maps, so the node and its
    // owner stay in step.
    _nodes[it.key()] = it.value();
    _node_chapters[it.key()] = chapter_id;
  }
  if (data["flowchart"].is_object()) entry["flowchart"] = data["flowchart"];
}

// The legacy file keeps its nodes at the top level, beside one key for locations. It must be read
// after the chapters: ids already loaded are skipped, so old data never replaces newer data.
void StoryEngine::read_legacy() {
  const std::string path = content_file(LEGACY_PATH);
  if (path.empty() || !FileIO::exists(path)) return;
  Dict data;
  if (!read_object(LEGACY_PATH, data)) return;
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() == LOCATIONS_KEY) {
      if (!it.value().is_object()) continue;
      for (auto loc = it.value().begin(); loc != it.value().end(); ++loc)
        if (!_locations.contains(loc.key())) _locations[loc.key()] = loc.value();
      continue;
    }
    if (!it.value().is_object() || it.key().empty() || _nodes.count(it.key())) continue;
    _nodes[it.key()] = it.value();
    _node_chapters[it.key()] = LEGACY_CHAPTER;
  }
}

// Gives an empty object and a warning for an unknown id. Use has_story_node first where a missing
// node is an expected case.
Dict StoryEngine::get_story_node(const std::string& node_id) const {
  auto it = _nodes.find(node_id);
  if (node_id.empty() || it == _nodes.end()) {
    Log::warning(text::fmt("StoryEngine: unknown story node '%s'.", {node_id}));
    return Dict::object();
  }
  return it->second;
}

bool StoryEngine::has_story_node(const std::string& node_id) const { return _nodes.count(node_id) > 0; }

std::string StoryEngine::get_chapter_of_node(const std::string& node_id) const {
  auto it = _node_chapters.find(node_id);
  return it == _node_chapters.end() ? "" : it->second;
}

Dict StoryEngine::get_location(const std::string& location_id) const {
  const Dict& loc = dict::get(_locations, location_id);
  return loc.is_object() ? loc : Dict::object();
}

// Sorted, so the result does not depend on the order in which the index and legacy file supplied
// the locations.
std::vector<std::string> StoryEngine::get_all_location_ids() const {
  std::vector<std::string> ids;
  for (auto it = _locations.begin(); it != _locations.end(); ++it) ids.push_back(it.key());
  std::sort(ids.begin(), ids.end());
  return ids;
}

Dict StoryEngine::get_chapter(const std::string& chapter_id) const {
  auto it = _chapters.find(chapter_id);
  return it == _chapters.end() ? Dict::object() : it->second;
}

std::string StoryEngine::get_chapter_start_node(const std::string& chapter_id) const {
  return trimmed(get_chapter(chapter_id), "start_node");
}

std::vector<std::string> StoryEngine::get_chapter_node_ids(const std::string& chapter_id) const {
  std::vector<std::string> ids;
  for (const auto& [node, chapter] : _node_chapters)
    if (chapter == chapter_id) ids.push_back(node);
  return ids;  // the map keeps them sorted
}

// Gives the node to open a chapter at, or "" when its start node is unknown, even if the player is
// partway through. For start "a1" and current node "a4" in the same unfinished chapter the answer
// is "a4"; once the chapter is finished it is "a1" again.
std::string StoryEngine::chapter_entry_node(const std::string& chapter_id) const {
  std::string start = get_chapter_start_node(chapter_id);
  if (start.empty() && chapter_id == "prologue") start = "prologue_start";
  if (start.empty() || !has_story_node(start)) return "";
  const CampaignState* state = _setup.state;
  // The current node's owner is checked as well as the current chapter id, so a node belonging to
  // another chapter is not resumed here.
  if (state && state->current_chapter_id == chapter_id && get_chapter_of_node(state->current_node_id) == chapter_id &&
      !state->is_chapter_finished(chapter_id))
    return state->current_node_id;
  return start;
}

// Finds the entry node from the state first, then starts the chapter there and makes sure its map
// location is unlocked. It does not ask is_chapter_playable, so that check belongs to the caller.
// Returns "" and changes nothing without an entry node or a state.
std::string StoryEngine::begin_chapter(const std::string& chapter_id) {
  const std::string node = chapter_entry_node(chapter_id);
  if (node.empty() || !_setup.state) return "";
  _setup.state->start_chapter(chapter_id, node);
  const std::string location = get_chapter_location(chapter_id);
  if (!_setup.state->is_location_unlocked(location)) _setup.state->unlock_location(location);
  return node;
}

std::string StoryEngine::get_chapter_location(const std::string& chapter_id) const {
  const std::string loc = trimmed(get_chapter(chapter_id), "map_location");
  return loc.empty() ? DEFAULT_LOCATION : loc;
}

std::vector<std::string> StoryEngine::chapters_at_location(const std::string& location_id) const {
  std::vector<std::string> out;
  for (const std::string& id : _chapter_order)
    if (get_chapter_location(id) == location_id) out.push_back(id);
  return out;
}

// Prefers the chapter the player is in, and otherwise takes the last playable one in index order.
// With A and B playable here and the player elsewhere, the answer is B; with none playable it is
// "".
std::string StoryEngine::chapter_for_location(const std::string& location_id) const {
  std::string last;
  for (const std::string& id : chapters_at_location(location_id)) {
    if (!is_chapter_playable(id)) continue;
    if (_setup.state && _setup.state->current_chapter_id == id) return id;
    last = id;
  }
  return last;
}

// Tests run from strongest to weakest: an unlock recorded in the state wins over the index's rule,
// then "always", then the previous chapter together with the requirements. Without a state, a rule
// that needs progress cannot pass.
bool StoryEngine::is_chapter_playable(const std::string& chapter_id) const {
  auto it = _chapters.find(chapter_id);
  if (it == _chapters.end() || !dict_bool(it->second, "implemented", true)) return false;
  const CampaignState* state = _setup.state;
  if (state && state->is_chapter_unlocked(chapter_id)) return true;
  const Dict& entry = it->second;
  if (entry.contains("unlock") && !entry["unlock"].is_object()) return true;
  const Dict rule = dict_obj(entry, "unlock");
  if (dict_bool(rule, "always", false)) return true;
  const std::string after = trimmed(rule, "after_chapter");
  // A finished previous chapter is necessary but not yet enough, because requirements in the same
  // rule must hold too.
  if (!after.empty() && !(state && state->is_chapter_finished(after))) return false;
  const Dict& reqs = rule.contains("requires") ? rule["requires"] : dict::get(rule, "requires_flags");
  if (reqs.is_object()) return state && state->meets_requires(reqs);
  // With no requirements to test, a named previous chapter has already passed above. A rule that
  // names neither keeps the chapter locked.
  return !after.empty();
}

// The first variant whose requirements hold wins, so more specific variants belong earlier in the
// list. Its keys replace the node's whole values rather than merging into them: a variant with
// only a new "text" keeps the node's choices, but one with "choices" replaces the full list.
// Without a state only a variant with no requirements can match.
Dict StoryEngine::with_variant(const Dict& node) const {
  const Dict& variants = dict::get(node, "variants");
  if (!variants.is_array()) return node;
  for (const Dict& v : variants) {
    if (!v.is_object()) continue;
    const Dict reqs = v.contains("requires") ? v["requires"] : Dict::object();
    if (!reqs.is_object() || !(_setup.state ? _setup.state->meets_requires(reqs) : reqs.empty())) continue;
    Dict merged = node;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "requires") merged[it.key()] = it.value();
    return merged;
  }
  return node;
}

// Unlike with_variant, this applies each consequence that holds, in order, so their additions
// build up. Without a state, requirements are not tested and the consequences apply. The list
// itself is removed from the result, leaving plain battle settings.
Dict StoryEngine::with_consequences(const Dict& combat) const {
  Dict result = combat.is_object() ? combat : Dict::object();
  result.erase("consequences");
  const Dict& list = dict::get(combat, "consequences");
  if (!list.is_array()) return result;
  for (const Dict& c : list) {
    if (!c.is_object()) continue;
    const Dict reqs = c.contains("requires") ? c["requires"] : Dict::object();
    if (!reqs.is_object() || (_setup.state && !_setup.state->meets_requires(reqs))) continue;
    for (const char* side : {"player", "enemy"}) {
      const std::string board_key = std::string(side) + "_board";
      Dict board = dict_arr(result, board_key);
      for (const Dict& id : dict_arr(c, std::string(side) + "_add")) {
        // Additions stop at the cap: with one place free and two ids to add, the first goes in and
        // the second is dropped. A configured board already over the cap is not shortened.
        if (board.size() >= BOARD_CAP) break;
        board.push_back(dict::to_str(id));
      }
      result[board_key] = board;
    }
    Dict waves = dict_arr(result, "enemy_waves");
    for (const Dict& wave : dict_arr(c, "waves_add")) waves.push_back(wave);
    result["enemy_waves"] = waves;
    Dict fallen = dict_obj(result, "fallen_effects");
    const Dict& more = dict::get(c, "fallen_effects");
    if (more.is_object())
      for (auto it = more.begin(); it != more.end(); ++it) fallen[it.key()] = it.value();
    result["fallen_effects"] = fallen;
  }
  return result;
}

// Without a translator the fallback is shown, or the key itself when the fallback is empty, so a
// missing text remains visible.
std::string StoryEngine::t(const std::string& key, const std::string& fallback) const {
  if (!_setup.i18n) return fallback.empty() ? key : fallback;
  return _setup.i18n->t(key, Dict::object(), fallback);
}

std::string StoryEngine::resolve_node_text(const Dict& node) const {
  const std::string key = trimmed(node, "text_key");
  if (!key.empty()) return t(key, dict_str(node, "text"));
  return dict_str(node, "text");
}

// The ellipsis stands in only when the choice has neither a text key nor a "text" entry, so its
// button is not blank.
std::string StoryEngine::resolve_choice_text(const Dict& choice) const {
  const std::string key = trimmed(choice, "text_key");
  if (!key.empty()) return t(key, dict_str(choice, "text"));
  return dict::has(choice, "text") ? dict_str(choice, "text") : "…";
}

std::string StoryEngine::resolve_character_name(const Dict& node) const {
  const std::string key = trimmed(node, "character_key");
  if (!key.empty()) return t(key, dict_str(node, "character"));
  return dict_str(node, "character");
}

// Accepts both forms of data: "location_key" and "location", or "name_key" and "name". If both are
// present, "location_key" wins for the translation but "name" wins for the plain text.
std::string StoryEngine::resolve_location_name(const Dict& node) const {
  std::string key = trimmed(node, "location_key");
  if (key.empty()) key = trimmed(node, "name_key");
  const std::string plain = dict::has(node, "name") ? dict_str(node, "name") : dict_str(node, "location");
  if (!key.empty()) return t(key, plain);
  return plain;
}

// Falls back to the older "requires_flag" key. Anything that is not an object becomes an empty set
// of requirements.
Dict StoryEngine::choice_requires(const Dict& choice) {
  const Dict& r = dict::has(choice, "requires") ? choice["requires"] : dict::get(choice, "requires_flag");
  return r.is_object() ? r : Dict::object();
}

// Folds the older keys written directly on a choice into one effects object, so callers apply a
// single form. The choice itself is not changed.
Dict StoryEngine::choice_effects(const Dict& choice) {
  Dict effects = dict_obj(choice, "effects");
  const Dict set_flags = dict_obj(choice, "set_flags");
  if (!set_flags.empty()) {
    Dict set = dict_obj(effects, "set");
    // Here the older form wins on a shared key: "set" {a: 1} with "set_flags" {a: 2, b: 3} gives
    // {a: 2, b: 3}. For the two keys below the value already in effects wins.
    for (auto it = set_flags.begin(); it != set_flags.end(); ++it) set[it.key()] = it.value();
    effects["set"] = set;
  }
  for (const char* key : {"grant_ability", "unlock_location"}) {
    const std::string old_form = trimmed(choice, key);
    if (!old_form.empty() && trimmed(effects, key).empty()) effects[key] = old_form;
  }
  return effects;
}

// A path named by the node is returned without checking that the file exists. Otherwise the path
// is built from language and node id, as in "assets/audio/story/en/n1.ogg", and given only if the
// file is there. The result stays content-relative; the resolved path serves just for the check.
std::string StoryEngine::voice_path(const std::string& node_id, const Dict& node, const std::string& lang) const {
  const std::string own = trimmed(node, "voice");
  if (!own.empty()) return own;
  if (node_id.empty()) return "";
  // An explicit language comes before the translator's current one. With neither, there is no
  // folder to look in and the answer is "".
  const std::string language = !lang.empty() ? lang : _setup.i18n ? _setup.i18n->current_language() : "";
  if (language.empty()) return "";
  const std::string relative = "assets/audio/story/" + language + "/" + node_id + ".ogg";
  const std::string path = content_file(relative);
  return !path.empty() && FileIO::exists(path) ? relative : "";
}
