/*
 * Holds the campaign progress in memory and moves it to and from one JSON save file. Story code
 * changes it through the setters and apply_effects and asks about it with meets_requires; those
 * calls touch only memory until something calls save_progress. A battle is bracketed by a
 * snapshot: remember_before_combat takes it, record_combat_result drops it and pays out,
 * abandon_campaign_combat puts it back, and load_save does the same for a battle that was cut
 * short. Checkpoints use the same kind of snapshot, stored by chapter and node. Offers and slots
 * come from the reward catalogue, which may be absent.
 */
#include "model/campaign/campaign_state.h"

#include <algorithm>
#include <random>

#include "core/damaged_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/text.h"
#include "model/campaign/campaign_rewards.h"

namespace {

// Each member of an object (nothing for anything else), key and value.
template <typename F>
void each_member(const Dict& d, F f) {
  if (!d.is_object()) return;
  for (auto it = d.begin(); it != d.end(); ++it) f(it.key(), it.value());
}

const char* const DEFAULT_NODE = "prologue_start";
const char* const DEFAULT_CHAPTER = "prologue";
const char* const DEFAULT_LOCATION = "loc_oakhaven";
const char* const OLD_LOCATION = "loc_village";
const char* const STORY_CHARACTERS[] = {"kyle", "lina", "garrick", "torin", "elara", "oswin"};
const char* const REL_PREFIX = "rel_";
const char* const ALIVE_PREFIX = "alive_";

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

void append_unique(std::vector<std::string>& list, const std::string& id) {
  if (!contains(list, id)) list.push_back(id);
}

Dict to_array(const std::vector<std::string>& list) {
  Dict out = Dict::array();
  for (const std::string& s : list) out.push_back(s);
  return out;
}

// Elements that are not strings are dropped without a word, so a half-broken list from a save
// keeps its readable part.
std::vector<std::string> texts_of(const Dict& arr) {
  std::vector<std::string> out;
  if (!arr.is_array()) return out;
  for (const Dict& v : arr)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// An object of arrays of texts, each array read element by element.
Dict lists_object(const Dict& v) {
  Dict out = Dict::object();
  if (!v.is_object()) return out;
  for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = to_array(texts_of(it.value()));
  return out;
}

Dict object_or_empty(const Dict& v) { return v.is_object() ? v : Dict::object(); }

bool is_number(const Dict& v) { return v.is_number(); }

// Both sides as real numbers for the ordering operators; texts holding a
// number count too, anything else does not compare.
bool as_real(const Dict& v, double& out) {
  if (v.is_number()) {
    out = v.get<double>();
    return true;
  }
  // true counts as 1 here, so a flag holding true passes ">=" with 1, although same_value does not
  // hold true equal to 1.
  if (v.is_boolean()) {
    out = v.get<bool>() ? 1.0 : 0.0;
    return true;
  }
  if (v.is_string()) {
    const std::string s = text::trim(v.get<std::string>());
    if (s.empty()) return false;
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so only a text read to its end counts:
    // "3" gives 3, "3x" is refused.
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
  }
  return false;
}

// Numbers by value whatever their kind; otherwise only values of one kind are equal.
bool same_value(const Dict& a, const Dict& b) {
  if (is_number(a) && is_number(b)) return a.get<double>() == b.get<double>();
  return a == b;
}

}  // namespace

// The defaults go in before the load, so a missing or unreadable save leaves a complete new
// campaign. Construction may also write the file, when load_save finds an interrupted battle.
CampaignState::CampaignState(CampaignStateSetup setup)
    : save_path(std::move(setup.save_path)), _rewards(setup.rewards), _seed_source(std::move(setup.seed_source)) {
  reset_progress_fields();
  fill_defaults();
  load_save();
}

// Leaves discovered_nodes alone, so what the player has found survives a restart of the campaign;
// wipe_all_including_discovery is the reset that clears it. The emptied fields are not yet a valid
// start: fill_defaults has to follow.
void CampaignState::reset_progress_fields() {
  current_node_id = DEFAULT_NODE;
  current_chapter_id = DEFAULT_CHAPTER;
  unlocked_locations.clear();
  unlocked_chapters.clear();
  story_flags = Dict::object();
  relationships = Dict::object();
  characters_alive = Dict::object();
  kyle_campaign_abilities.clear();
  campaign_cards.clear();
  campaign_gold = 0;
  hero_rewards = Dict::object();
  hero_loadout = Dict::object();
  pending_reward = Dict::object();
  chapter_outcomes = Dict::object();
  checkpoints = Dict::object();
  newly_unlocked_locations.clear();
  pending_return_node.clear();
  pending_return_node_win.clear();
  pending_return_node_lose.clear();
}

// Fills a field only when it is empty as a whole: with one death recorded, the other characters
// are not added. It can therefore follow a load without overwriting what was read, and load_save
// calls it on each way out.
void CampaignState::fill_defaults() {
  if (story_flags.empty()) story_flags = Dict{{"kyle_alignment", "idealist"}};
  if (characters_alive.empty())
    for (const char* id : STORY_CHARACTERS) characters_alive[id] = true;
  if (unlocked_locations.empty()) unlocked_locations = {DEFAULT_LOCATION};
  if (unlocked_chapters.empty()) unlocked_chapters = {DEFAULT_CHAPTER};
  if (contains(unlocked_locations, OLD_LOCATION)) append_unique(unlocked_locations, DEFAULT_LOCATION);
}

// ---- flags, relationships, characters

void CampaignState::set_flag(const std::string& flag, const Dict& value) {
  if (flag.empty()) return;
  // Stored before the signal goes out, so a listener that reads the state sees the new value. The
  // setters below keep the same order, and none of them saves.
  story_flags[flag] = value;
  flag_changed.emit(flag, value);
}

Dict CampaignState::get_flag(const std::string& flag, const Dict& def) const {
  if (flag.empty() || !story_flags.contains(flag)) return def;
  return story_flags[flag];
}

bool CampaignState::has_flag(const std::string& flag) const { return !flag.empty() && story_flags.contains(flag); }

// The type of delta decides. A number is added to the current number, or to 0 when the flag is
// absent or not a number, and the sum is stored as a real. A text is appended, and a current value
// that is not text is written out first: 3 and "a" give "3a". Anything else replaces the value.
void CampaignState::add_flag(const std::string& flag, const Dict& delta) {
  if (flag.empty()) return;
  const Dict current = get_flag(flag, Dict());
  Dict next;
  if (delta.is_number()) {
    const double base = current.is_number() ? current.get<double>() : 0.0;
    next = base + delta.get<double>();
  } else if (delta.is_string()) {
    const std::string base = current.is_null() ? "" : current.is_string() ? current.get<std::string>() : current.dump();
    next = base + delta.get<std::string>();
  } else {
    next = delta;
  }
  story_flags[flag] = next;
  flag_changed.emit(flag, next);
}

void CampaignState::set_relationship(const std::string& id, int64_t value) {
  if (id.empty()) return;
  relationships[id] = value;
  // Relationships share the flag signal under a prefixed name, so lina is announced as rel_lina,
  // the same name meets_requires tests.
  flag_changed.emit(REL_PREFIX + id, Dict(value));
}

void CampaignState::add_relationship(const std::string& id, int64_t delta) {
  if (id.empty()) return;
  set_relationship(id, get_relationship(id) + delta);
}

int64_t CampaignState::get_relationship(const std::string& id, int64_t def) const {
  if (id.empty() || !relationships.contains(id)) return def;
  return dict::to_int(relationships[id], def);
}

void CampaignState::set_character_alive(const std::string& id, bool alive) {
  if (id.empty()) return;
  characters_alive[id] = alive;
  flag_changed.emit(ALIVE_PREFIX + id, Dict(alive));
}

bool CampaignState::is_character_alive(const std::string& id, bool def) const {
  if (id.empty() || !characters_alive.contains(id)) return def;
  return dict::to_bool(characters_alive[id], def);
}

void CampaignState::grant_ability(const std::string& id) {
  if (id.empty() || has_ability(id)) return;
  kyle_campaign_abilities.push_back(id);
  ability_granted.emit(id);
}

bool CampaignState::has_ability(const std::string& id) const { return contains(kyle_campaign_abilities, id); }

void CampaignState::grant_card(const std::string& id) {
  if (!id.empty()) append_unique(campaign_cards, id);
}

// ---- locations, chapters, discovery

void CampaignState::unlock_location(const std::string& id) {
  if (id.empty() || is_location_unlocked(id)) return;
  unlocked_locations.push_back(id);
  append_unique(newly_unlocked_locations, id);
  location_unlocked.emit(id);
}

void CampaignState::mark_location_visited(const std::string& id) {
  std::erase(newly_unlocked_locations, id);
}

bool CampaignState::is_location_unlocked(const std::string& id) const { return contains(unlocked_locations, id); }

void CampaignState::unlock_chapter(const std::string& id) {
  if (id.empty() || is_chapter_unlocked(id)) return;
  unlocked_chapters.push_back(id);
  chapter_unlocked.emit(id);
}

bool CampaignState::is_chapter_unlocked(const std::string& id) const { return contains(unlocked_chapters, id); }

// An outcome has to be a text with something in it, so set_chapter_outcome with an empty outcome
// leaves the chapter unfinished.
bool CampaignState::is_chapter_finished(const std::string& id) const {
  if (id.empty() || !chapter_outcomes.contains(id)) return false;
  const Dict& v = chapter_outcomes[id];
  return v.is_string() && !v.get<std::string>().empty();
}

void CampaignState::set_chapter_outcome(const std::string& chapter_id, const std::string& outcome_id) {
  if (!chapter_id.empty()) chapter_outcomes[chapter_id] = outcome_id;
}

void CampaignState::discover_node(const std::string& chapter_id, const std::string& node_id) {
  if (chapter_id.empty() || node_id.empty()) return;
  // operator[] creates the chapter's entry as null when it is absent, and the next line turns that
  // into a list. Nodes keep the order in which they were found.
  Dict& list = discovered_nodes[chapter_id];
  if (!list.is_array()) list = Dict::array();
  for (const Dict& v : list)
    if (v == node_id) return;
  list.push_back(node_id);
}

bool CampaignState::is_node_discovered(const std::string& chapter_id, const std::string& node_id) const {
  return contains(get_discovered_nodes(chapter_id), node_id);
}

std::vector<std::string> CampaignState::get_discovered_nodes(const std::string& chapter_id) const {
  if (chapter_id.empty() || !discovered_nodes.contains(chapter_id)) return {};
  return texts_of(discovered_nodes[chapter_id]);
}

// ---- checkpoints

Dict CampaignState::snapshot() const {
  // Gold, rewards, loadout, outcomes and discoveries are left out, so going back to a checkpoint
  // keeps them. A field added here needs its counterpart in put_back.
  return Dict{{"story_flags", story_flags},
              {"relationships", relationships},
              {"characters_alive", characters_alive},
              {"kyle_campaign_abilities", to_array(kyle_campaign_abilities)},
              {"campaign_cards", to_array(campaign_cards)},
              {"unlocked_locations", to_array(unlocked_locations)},
              {"unlocked_chapters", to_array(unlocked_chapters)}};
}

// Fields absent from the snapshot become empty, except the two unlock lists, which then keep their
// current content. Values are assigned directly, so no flag or unlock signal goes out.
void CampaignState::put_back(const Dict& snap) {
  story_flags = object_or_empty(dict::get(snap, "story_flags"));
  relationships = object_or_empty(dict::get(snap, "relationships"));
  characters_alive = object_or_empty(dict::get(snap, "characters_alive"));
  kyle_campaign_abilities = texts_of(dict::get(snap, "kyle_campaign_abilities"));
  campaign_cards = texts_of(dict::get(snap, "campaign_cards"));
  if (dict::get(snap, "unlocked_locations").is_array()) unlocked_locations = texts_of(snap["unlocked_locations"]);
  if (dict::get(snap, "unlocked_chapters").is_array()) unlocked_chapters = texts_of(snap["unlocked_chapters"]);
}

void CampaignState::save_checkpoint(const std::string& chapter_id, const std::string& node_id) {
  if (chapter_id.empty() || node_id.empty()) return;
  Dict& chapter = checkpoints[chapter_id];
  if (!chapter.is_object()) chapter = Dict::object();
  chapter[node_id] = snapshot();
}

bool CampaignState::has_checkpoint(const std::string& chapter_id, const std::string& node_id) const {
  const Dict& chapter = dict::get(checkpoints, chapter_id);
  return chapter.is_object() && chapter.contains(node_id);
}

// A missing checkpoint changes nothing and returns false. On success the position moves as well,
// but the file is written only by a later save.
bool CampaignState::restore_checkpoint(const std::string& chapter_id, const std::string& node_id) {
  const Dict& point = dict::get(dict::get(checkpoints, chapter_id), node_id);
  if (!point.is_object()) return false;
  const Dict copy = point;
  put_back(copy);
  current_chapter_id = chapter_id;
  current_node_id = node_id;
  return true;
}

// ---- story battles

void CampaignState::remember_before_combat(const std::string& node_id) {
  // What changes after this call is what abandoning takes back, so it has to come before the
  // battle's own effects. Node and gold are added by hand, since snapshot() holds neither.
  before_combat = snapshot();
  before_combat["node"] = node_id;
  before_combat["gold"] = campaign_gold;
}

void CampaignState::begin_campaign_combat(const std::string& return_node, const std::string& win_node,
                                          const std::string& lose_node) {
  pending_return_node = text::trim(return_node);
  pending_return_node_win = text::trim(win_node);
  pending_return_node_lose = text::trim(lose_node);
  // Counts as lost until record_combat_result says otherwise; consume_pending_return_node picks
  // its node by this value.
  last_combat_won = false;
}

void CampaignState::abandon_campaign_combat() {
  // Outside a battle before_combat is empty, and put_back would take that as an order to clear the
  // flags, relationships, abilities and cards.
  if (is_in_campaign_combat()) {
    const Dict snap = before_combat;
    put_back(snap);
    if (snap.contains("gold")) campaign_gold = dict::to_int(snap["gold"], campaign_gold);
    const std::string node = dict_str(snap, "node");
    if (!node.empty()) current_node_id = node;
  }
  before_combat = Dict::object();
  pending_return_node.clear();
  pending_return_node_win.clear();
  pending_return_node_lose.clear();
  open_map_after_match = true;
  save_progress();
}

void CampaignState::record_combat_result(bool won, const std::string& hero) {
  last_combat_won = won;
  // The snapshot goes first, so the save below records the battle as over and the next load does
  // not undo it.
  before_combat = Dict::object();
  // Without a campaign hero nothing is paid and nothing written: the cleared
  // snapshot reaches the file with the story scene's next save.
  if (!_rewards || !_rewards->is_campaign_hero(hero)) return;
  {
    const int64_t gold = won ? _rewards->gold_per_win() : _rewards->gold_per_loss();
    campaign_gold += std::max<int64_t>(0, gold);
    if (won) {
      // Without a seed source the engine starts from 0, and the same state then gives the same
      // offer after each win.
      std::mt19937_64 engine(_seed_source ? _seed_source() : 0);
      UniformDraw draw = [&engine](int64_t lo, int64_t hi) {
        if (hi <= lo) return lo;
        // Maps the raw number onto lo to hi inclusive: for 0 to 3 the remainder by 4 is 0, 1, 2 or
        // 3.
        return lo + static_cast<int64_t>(engine() % static_cast<uint64_t>(hi - lo + 1));
      };
      const std::vector<std::string> offer = _rewards->roll_choices(hero, *this, draw);
      // A new offer replaces one not yet claimed; with nothing eligible the earlier one stays.
      // Gold and offer go into the same save, so both can survive a restart before the choice is
      // made.
      if (!offer.empty()) pending_reward = Dict{{"hero", hero}, {"choices", to_array(offer)}, {"gold", gold}};
    }
  }
  save_progress();
}

// Works once per battle, since the targets are cleared as they are read. The node for the actual
// result comes first, then the general one. After a win with neither a win node nor a general one,
// the lose node is used; an empty result means none was given.
std::string CampaignState::consume_pending_return_node() {
  const std::string general = pending_return_node, win = pending_return_node_win, lose = pending_return_node_lose;
  pending_return_node.clear();
  pending_return_node_win.clear();
  pending_return_node_lose.clear();
  if (last_combat_won && !win.empty()) return win;
  if (!last_combat_won && !lose.empty()) return lose;
  if (last_combat_won && !general.empty()) return general;
  if (!lose.empty()) return lose;
  return general;
}

// ---- effects and requirements

void CampaignState::apply_effects(const Dict& effects) {
  // The order is fixed by the code, not by the data: set comes before add, so setting x to 2 and
  // adding 3 gives 5, and revive comes after kill, so an id in both ends alive. Parts of the wrong
  // type are skipped. Nothing is saved here.
  if (!effects.is_object() || effects.empty()) return;
  auto object = [&effects](const char* key) -> const Dict* {
    const Dict& v = dict::get(effects, key);
    return v.is_object() ? &v : nullptr;
  };
  auto array = [&effects](const char* key) -> const Dict* {
    const Dict& v = dict::get(effects, key);
    return v.is_array() ? &v : nullptr;
  };
  auto one_id = [&effects](const char* key) {
    const Dict& v = dict::get(effects, key);
    return v.is_string() ? text::trim(v.get<std::string>()) : std::string();
  };
  if (const Dict* set = object("set"))
    for (auto it = set->begin(); it != set->end(); ++it) set_flag(it.key(), it.value());
  if (const Dict* add = object("add"))
    for (auto it = add->begin(); it != add->end(); ++it) add_flag(it.key(), it.value());
  if (const Dict* rel = object("relationships"))
    for (auto it = rel->begin(); it != rel->end(); ++it) add_relationship(it.key(), dict::to_int(it.value(), 0));
  if (const Dict* kill = array("kill"))
    for (const Dict& id : *kill)
      if (id.is_string()) set_character_alive(id.get<std::string>(), false);
  if (const Dict* revive = array("revive"))
    for (const Dict& id : *revive)
      if (id.is_string()) set_character_alive(id.get<std::string>(), true);
  // Each of these four takes one id as text, trimmed; a list under the same key is ignored.
  if (const std::string id = one_id("unlock_location"); !id.empty()) unlock_location(id);
  if (const std::string id = one_id("unlock_chapter"); !id.empty()) unlock_chapter(id);
  if (const std::string id = one_id("grant_ability"); !id.empty()) grant_ability(id);
  if (const std::string id = one_id("grant_card"); !id.empty()) grant_card(id);
}

// Every condition has to hold, and no conditions at all means yes. A key beginning with rel_ or
// alive_ reads a relationship or a character, so a plain flag with such a name cannot be tested
// here.
bool CampaignState::meets_requires(const Dict& reqs) const {
  if (!reqs.is_object()) return true;
  for (auto it = reqs.begin(); it != reqs.end(); ++it) {
    const std::string& key = it.key();
    Dict tested;
    if (text::starts_with(key, REL_PREFIX)) {
      // 4 here and 6 below are the lengths of the two prefixes and must change with them: rel_lina
      // becomes lina.
      tested = get_relationship(key.substr(4));
    } else if (text::starts_with(key, ALIVE_PREFIX)) {
      tested = is_character_alive(key.substr(6));
    } else if (has_flag(key)) {
      tested = story_flags[key];
    }
    // A flag that was never set fails whatever the operator, so even "!=" does not hold for it. An
    // absent relationship or character is tested with its default value instead.
    if (tested.is_null()) return false;
    const Dict& expected = it.value();
    bool holds;
    if (expected.is_object()) {
      const std::string op = dict_str(expected, "op", "==");
      const Dict& value = expected.contains("value") ? expected["value"] : dict::get(expected, "val");
      if (op == ">=" || op == "<=" || op == ">" || op == "<") {
        double a = 0, b = 0;
        // Sides that are not numbers never satisfy an ordering.
        if (!as_real(tested, a) || !as_real(value, b)) return false;
        holds = op == ">=" ? a >= b : op == "<=" ? a <= b : op == ">" ? a > b : a < b;
      } else if (op == "!=") {
        holds = !same_value(tested, value);
      } else {
        holds = same_value(tested, value);
      }
    } else {
      holds = same_value(tested, expected);
    }
    if (!holds) return false;
  }
  return true;
}

void CampaignState::start_chapter(const std::string& chapter_id, const std::string& start_node) {
  if (chapter_id.empty()) return;
  current_chapter_id = chapter_id;
  current_node_id = start_node;
  unlock_chapter(chapter_id);
  save_progress();
}

void CampaignState::reset_campaign_progress() {
  reset_progress_fields();
  fill_defaults();
  save_progress();
}

void CampaignState::wipe_all_including_discovery() {
  // Cleared before the reset, because the reset is what writes the file.
  discovered_nodes = Dict::object();
  reset_campaign_progress();
}

// ---- the file

Dict CampaignState::to_save() const {
  return Dict{{"version", SAVE_VERSION},
              {"current_node_id", current_node_id},
              {"current_chapter_id", current_chapter_id},
              {"unlocked_locations", to_array(unlocked_locations)},
              {"unlocked_chapters", to_array(unlocked_chapters)},
              {"story_flags", story_flags},
              {"relationships", relationships},
              {"characters_alive", characters_alive},
              {"kyle_campaign_abilities", to_array(kyle_campaign_abilities)},
              {"campaign_cards", to_array(campaign_cards)},
              {"campaign_gold", campaign_gold},
              {"hero_rewards", hero_rewards},
              {"hero_loadout", hero_loadout},
              {"pending_reward", pending_reward},
              {"discovered_nodes", discovered_nodes},
              {"chapter_outcomes", chapter_outcomes},
              {"checkpoints", checkpoints},
              {"newly_unlocked_locations", to_array(newly_unlocked_locations)},
              {"before_combat", is_in_campaign_combat() ? before_combat : Dict::object()}};
}

// The methods of this class ignore the result, so save_failed is how a failed write becomes known
// outside.
bool CampaignState::save_progress() {
  if (_damaged_in_place) {
    // A damaged save that could not be moved aside is not written over.
    save_failed.emit(save_path);
    return false;
  }
  int error = 0;
  if (!FileIO::write_atomic(save_path, to_save().dump(1, '\t') + "\n", &error)) {
    Log::warning(text::fmt("CampaignState: cannot write %s", {save_path}));
    save_failed.emit(save_path);
    return false;
  }
  save_written.emit();
  return true;
}

// Each field is brought to its expected type: relationships become whole numbers, characters true
// or false, and outcomes that are not text are dropped. A damaged member therefore costs only
// itself. Absent unlock lists get the start values here, while present but empty ones are left to
// fill_defaults.
void CampaignState::read_save(const Dict& d) {
  current_node_id = dict_str(d, "current_node_id", DEFAULT_NODE);
  current_chapter_id = dict_str(d, "current_chapter_id", DEFAULT_CHAPTER);
  unlocked_locations = d.contains("unlocked_locations") ? texts_of(d["unlocked_locations"])
                                                        : std::vector<std::string>{DEFAULT_LOCATION};
  unlocked_chapters =
      d.contains("unlocked_chapters") ? texts_of(d["unlocked_chapters"]) : std::vector<std::string>{DEFAULT_CHAPTER};
  story_flags = object_or_empty(dict::get(d, "story_flags"));
  relationships = Dict::object();
  each_member(dict::get(d, "relationships"), [this](const std::string& id, const Dict& v) { relationships[id] = dict::to_int(v, 0); });
  characters_alive = Dict::object();
  each_member(dict::get(d, "characters_alive"),
              [this](const std::string& id, const Dict& v) { characters_alive[id] = dict::to_bool(v, true); });
  kyle_campaign_abilities = texts_of(dict::get(d, "kyle_campaign_abilities"));
  campaign_cards = texts_of(dict::get(d, "campaign_cards"));
  campaign_gold = dict_int64(d, "campaign_gold", 0);
  hero_rewards = lists_object(dict::get(d, "hero_rewards"));
  hero_loadout = Dict::object();
  each_member(dict::get(d, "hero_loadout"),
              [this](const std::string& hero, const Dict& slots) { hero_loadout[hero] = lists_object(slots); });
  pending_reward = object_or_empty(dict::get(d, "pending_reward"));
  discovered_nodes = lists_object(dict::get(d, "discovered_nodes"));
  chapter_outcomes = Dict::object();
  each_member(dict::get(d, "chapter_outcomes"), [this](const std::string& id, const Dict& v) {
    if (v.is_string()) chapter_outcomes[id] = v;
  });
  checkpoints = object_or_empty(dict::get(d, "checkpoints"));
  newly_unlocked_locations = texts_of(dict::get(d, "newly_unlocked_locations"));
  before_combat = object_or_empty(dict::get(d, "before_combat"));
}

// Returns true only for a save read whole; a salvaged one is loaded but still gives false.
bool CampaignState::load_save() {
  const FileReadResult file = FileIO::read(save_path, MAX_SAVE_BYTES);
  Dict data;
  const bool whole = file.ok && parse_dict(file.data, data) && data.is_object();
  if (!whole) {
    if (!file.exists) {
      fill_defaults();
      return false;
    }
    // Never written over: the damaged save is kept whole beside it and what
    // of it still reads goes on.
    Dict kept;
    const bool readable = file.ok && salvage_dict(file.data, kept) && kept.is_object() && !kept.empty();
    const std::string aside = DamagedFile::keep_aside(save_path);
    // An empty name means the move failed, and save_progress then refuses to write for as long as
    // the flag stands.
    _damaged_in_place = aside.empty();
    Log::warning(text::fmt("CampaignState: %s is damaged; kept as %s",
                           {save_path, aside.empty() ? "nothing (it could not be moved)" : aside}));
    if (aside.empty() || !readable) {
      fill_defaults();
      return false;
    }
    data = std::move(kept);
  }
  read_save(data);
  if (is_in_campaign_combat()) {
    // A story battle was interrupted: it counts as not fought.
    abandon_campaign_combat();
    // abandon_campaign_combat asks for the map after the match, but a fresh load has no match to
    // return from, so the request is taken back.
    open_map_after_match = false;
  }
  if (contains(unlocked_locations, OLD_LOCATION)) append_unique(unlocked_locations, DEFAULT_LOCATION);
  // A save without a version counts as version 1. Below 2 the first chapter is added, even where
  // the save lists other chapters.
  if (dict_int(data, "version", 1) < 2) append_unique(unlocked_chapters, DEFAULT_CHAPTER);
  fill_defaults();
  return whole;
}

// ---- rewards and loadout

std::vector<std::string> CampaignState::owned_rewards(const std::string& hero) const {
  return texts_of(dict::get(hero_rewards, hero));
}

std::vector<std::string> CampaignState::equipped_rewards(const std::string& hero, const std::string& kind) const {
  return texts_of(dict::get(dict::get(hero_loadout, hero), kind));
}

bool CampaignState::is_equipped(const std::string& hero, const std::string& reward_id) const {
  if (!_rewards) return false;
  return contains(equipped_rewards(hero, _rewards->kind_of(reward_id)), reward_id);
}

bool CampaignState::equip_reward(const std::string& hero, const std::string& reward_id) {
  if (!_rewards || hero.empty()) return false;
  const std::string kind = _rewards->kind_of(reward_id);
  if (!contains(owned_rewards(hero), reward_id) || !CampaignRewards::is_slot_kind(kind)) return false;
  std::vector<std::string> worn = equipped_rewards(hero, kind);
  if (contains(worn, reward_id)) return true;
  // With one slot and one reward worn, 1 >= 1 refuses; nothing is taken off to make room.
  if (static_cast<int>(worn.size()) >= _rewards->slot_count(kind, *this)) return false;
  worn.push_back(reward_id);
  // The hero's whole loadout is copied, changed in one kind and stored back, so the other kinds
  // keep their rewards.
  Dict loadout = object_or_empty(dict::get(hero_loadout, hero));
  loadout[kind] = to_array(worn);
  hero_loadout[hero] = loadout;
  save_progress();
  return true;
}

// The reward stays owned and can be equipped again. Slots are not counted, so this also works when
// a hero wears more than the count now allows.
void CampaignState::unequip_reward(const std::string& hero, const std::string& reward_id) {
  if (!_rewards || hero.empty()) return;
  const std::string kind = _rewards->kind_of(reward_id);
  std::vector<std::string> worn = equipped_rewards(hero, kind);
  if (!contains(worn, reward_id)) return;
  std::erase(worn, reward_id);
  Dict loadout = object_or_empty(dict::get(hero_loadout, hero));
  loadout[kind] = to_array(worn);
  hero_loadout[hero] = loadout;
  save_progress();
}

bool CampaignState::claim_reward(const std::string& reward_id) {
  if (!has_pending_reward() || reward_id.empty()) return false;
  if (!contains(texts_of(dict::get(pending_reward, "choices")), reward_id)) return false;
  const std::string hero = dict_str(pending_reward, "hero");
  // Cleared before anything is handed out, because equip_reward below saves: the file then never
  // shows the reward owned with its offer still open.
  pending_reward = Dict::object();
  const std::string kind = _rewards ? _rewards->kind_of(reward_id) : std::string();
  // Only a catalogue can give this kind, so _rewards is not null inside the branch. The gold is
  // credited and not recorded as owned.
  if (kind == "gold") {
    campaign_gold += std::max<int64_t>(0, dict_int64(_rewards->get_reward(reward_id), "amount", 0));
  } else if (!hero.empty()) {
    std::vector<std::string> owned = owned_rewards(hero);
    append_unique(owned, reward_id);
    // Stored before equip_reward, which refuses a reward the hero does not own.
    hero_rewards[hero] = to_array(owned);
    equip_reward(hero, reward_id);  // stays in stock when its slots are full
  }
  save_progress();
  return true;
}
