/*
 * Holds the player's choice of play mode as a current group plus one variant position per group,
 * and translates it to and from the config file. The fixed tables of groups and seat modes decide
 * which ids count, and positions are clamped against them when set or read. Loading happens once,
 * in the constructor; after that the setters change memory only, and nothing reaches the disk
 * until save is called.
 */
#include "screens/home/home_mode_choice.h"

#include <algorithm>

#include "core/config_file.h"

// Files name these groups and variants by id, so a new order does not break them. The first group
// and the first variant of a group are what a missing or unknown choice falls back to.
const std::vector<HomeGroup>& HomeModeChoice::modes() {
  static const std::vector<HomeGroup> groups = {
      {"online", {"mp_ranked", "mp_casual", "mp_br_ranked", "mp_br_ranked_big", "mp_br_casual"}},
      {"solo", {"sr_1v1", "sp_1v1", "sr_br", "sp_br", "mp_llm"}},
      {"custom", {"mp_lobby"}},
  };
  return groups;
}

const std::vector<std::vector<std::string>>& HomeModeChoice::old_modes() {
  // Legacy files store positions in these lists, so the order of groups and ids must stay as it
  // is.
  static const std::vector<std::vector<std::string>> groups = {
      {"mp_br_ranked", "mp_br_casual", "mp_br_ranked_big"},
      {"mp_ranked", "mp_casual"},
      {"sr_br", "sp_br", "sr_1v1", "sp_1v1", "mp_llm"},
      {"mp_lobby"},
  };
  return groups;
}

std::string HomeModeChoice::rating_kind(const std::string& mode_id) {
  static const std::map<std::string, std::string> kinds = {
      {"mp_ranked", "duel"}, {"mp_br_ranked", "royale"}, {"mp_br_ranked_big", "royale"},
      {"sr_1v1", "solo"},    {"sr_br", "solo"},          {"mp_llm", "solo"},
  };
  auto it = kinds.find(mode_id);
  return it == kinds.end() ? "" : it->second;
}

// The pointer leads into a static table and stays valid for the rest of the run. A mode's presence
// here is also what lets load and set_seats accept a seat count for it.
const SeatMode* HomeModeChoice::seat_mode(const std::string& mode_id) {
  static const std::map<std::string, SeatMode> seat_modes = {
      {"sp_br", {PLAYER_COUNT_PRESETS, DEFAULT_BR_PLAYERS}},
      {"sr_br", {PLAYER_COUNT_PRESETS, 8}},
      {"mp_br_casual", {PLAYER_COUNT_PRESETS, 8}},
      {"mp_br_ranked_big", {BIG_ROOM_PRESETS, 20}},
  };
  auto it = seat_modes.find(mode_id);
  return it == seat_modes.end() ? nullptr : &it->second;
}

int HomeModeChoice::group_of(const std::string& mode_id) {
  const auto& groups = modes();
  for (size_t g = 0; g < groups.size(); ++g)
    if (std::find(groups[g].variants.begin(), groups[g].variants.end(), mode_id) != groups[g].variants.end())
      return int(g);
  return -1;
}

HomeModeChoice::HomeModeChoice(std::string path, std::string default_faction, const std::string& default_mode)
    : _path(std::move(path)), _default_faction(std::move(default_faction)) {
  load(default_mode);
}

namespace {
int index_in(const std::vector<std::string>& list, const std::string& id) {
  auto it = std::find(list.begin(), list.end(), id);
  return it == list.end() ? -1 : int(it - list.begin());
}
}  // namespace

// Expects the maps to be empty, as they are during construction. The default faction is set first
// because the early return for an unreadable file leaves it in place.
void HomeModeChoice::load(const std::string& default_mode) {
  _faction = _default_faction;
  ConfigFile cfg;
  const auto status = cfg.load(_path);
  // A file that cannot be read whole counts as none: its keys are not trusted.
  if (status != ConfigFile::LoadStatus::Ok) {
    const int g = group_of(default_mode);
    _mode = g < 0 ? 0 : g;
    if (g >= 0) _variant_of[g] = index_in(modes()[size_t(g)].variants, default_mode);
    return;
  }
  std::string group = cfg.get_str(SECTION, "group", "");
  Dict choices = cfg.get(SECTION, "choices", Dict::object());
  if (!choices.is_object()) choices = Dict::object();
  const bool legacy = cfg.has_key(SECTION, "mode") || cfg.has_key(SECTION, "variants");
  // Only the variant of the legacy file's current group is carried over. For example, mode 0 with
  // variants {"0": 2} gives "mp_br_ranked_big", which becomes group "online" with that id as its
  // choice; the other groups start on their first variant.
  if (group.empty() && legacy) {
    // The earlier layout: a legacy group index and its variant indexes.
    const int m = cfg.get_int(SECTION, "mode", 0);
    const auto& old = old_modes()[size_t(std::clamp(m, 0, int(old_modes().size()) - 1))];
    const Dict variants = cfg.get(SECTION, "variants", Dict::object());
    const int v = std::clamp(dict_int(variants.is_object() ? variants : Dict::object(), std::to_string(m), 0), 0,
                             int(old.size()) - 1);
    const std::string id = old[size_t(v)];
    const int g = group_of(id);
    if (g >= 0) {
      group = modes()[size_t(g)].id;
      choices[group] = id;
    }
  }
  _mode = 0;
  for (size_t g = 0; g < modes().size(); ++g) {
    const HomeGroup& hg = modes()[g];
    const int v = index_in(hg.variants, dict_str(choices, hg.id, ""));
    // An id the group does not have leaves no entry, which variant_index reads as position 0.
    if (v >= 0) _variant_of[int(g)] = v;
    if (hg.id == group) _mode = int(g);
  }
  const Dict seats = cfg.get(SECTION, "seats", Dict::object());
  if (seats.is_object())
    for (auto it = seats.begin(); it != seats.end(); ++it)
      if (seat_mode(it.key()) && it.value().is_number_integer() && it.value().get<int64_t>() > 0)
        _seats[it.key()] = int(std::min<int64_t>(it.value().get<int64_t>(), 1 << 20));
  set_faction(cfg.get_str(SECTION, "faction", ""));
}

void HomeModeChoice::set_mode_index(int index) { _mode = std::clamp(index, 0, int(modes().size()) - 1); }

int HomeModeChoice::variant_index(int group) const {
  group = std::clamp(group, 0, int(modes().size()) - 1);
  auto it = _variant_of.find(group);
  const int n = int(modes()[size_t(group)].variants.size());
  return it == _variant_of.end() ? 0 : std::clamp(it->second, 0, n - 1);
}

// Acts on the current group, so when both change, set_mode_index has to come first.
void HomeModeChoice::set_variant(int index) {
  _variant_of[_mode] = std::clamp(index, 0, int(group().variants.size()) - 1);
}

std::string HomeModeChoice::chosen_mode(int group) const {
  group = std::clamp(group, 0, int(modes().size()) - 1);
  return modes()[size_t(group)].variants[size_t(variant_index(group))];
}

std::string HomeModeChoice::current_mode_id() const { return chosen_mode(_mode); }

int HomeModeChoice::seats_for(const std::string& mode_id) const {
  const SeatMode* sm = seat_mode(mode_id);
  if (!sm) return 0;
  // A stored count wins even when it is not among the presets; the fallback serves only modes
  // without one.
  auto it = _seats.find(mode_id);
  return it == _seats.end() ? sm->fallback : it->second;
}

bool HomeModeChoice::set_seats(const std::string& mode_id, int seats) {
  if (!seat_mode(mode_id) || seats <= 0) return false;
  _seats[mode_id] = seats;
  return true;
}

bool HomeModeChoice::save(int* error) const {
  ConfigFile cfg;
  cfg.set(SECTION, "group", group().id);
  Dict choices = Dict::object();
  // Groups the player never touched are written too, with their first variant, so that choice is
  // fixed by id from then on. Seat counts differ: only stored ones are written, and the others
  // keep following the table's fallback.
  for (size_t g = 0; g < modes().size(); ++g) choices[modes()[g].id] = chosen_mode(int(g));
  cfg.set(SECTION, "choices", choices);
  cfg.set(SECTION, "faction", _faction);
  Dict seats = Dict::object();
  for (const auto& [mode, n] : _seats) seats[mode] = n;
  cfg.set(SECTION, "seats", seats);
  return cfg.save(_path, error);
}
