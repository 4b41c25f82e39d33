/*
 * Turns the rules JSON into the numbers a match runs on, falling back to defaults key by key
 * instead of rejecting the whole file. load_file parses the text, from_dict starts from a default
 * object, and read() fills it group by group. The scalar readers pass over an absent or null key
 * in silence, log a value of the wrong type, and clamp a number out of range without a log line.
 * to_dict writes the values in use back out under the same keys.
 */
#include "model/match/rules/game_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"

namespace {

constexpr int INT_TOP = std::numeric_limits<int>::max();
constexpr double REAL_TOP = std::numeric_limits<double>::max();
constexpr size_t DEFAULT_TIER_ENTRIES = 6;

void warn_wrong_type(const std::string& name) {
  Log::warning(text::fmt("GameRules: %s in rules.json has the wrong type; using the default.", {name}));
}

// Pins a 64-bit value to the int range, where a plain cast would not keep it: 3000000000 becomes
// 2147483647.
int saturate(int64_t v) {
  if (v > INT_TOP) return INT_TOP;
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The value under key; nullptr when the key is absent or null, which both
// mean "use the default" without a complaint.
const Dict* value_of(const Dict& obj, const char* key) {
  const Dict& v = dict::get(obj, key);
  return v.is_null() ? nullptr : &v;
}

std::string name_of(const std::string& section, const char* key) {
  return section.empty() ? std::string(key) : section + "." + key;
}

// Only JSON numbers count: a text or a bool where a number belongs is a
// mistake in the file, and guessing at it would hide the mistake.
bool whole_of(const Dict& v, int& out) {
  if (!v.is_number()) return false;
  out = saturate(dict::to_int(v));
  return true;
}

// The default is returned as given, without the clamp, so a caller's def has to lie between lo and
// hi already. A number from the file is clamped: with lo 1 and hi 128, 0 becomes 1 and 500 becomes
// 128.
int read_whole(const Dict& obj, const std::string& section, const char* key, int def, int lo, int hi = INT_TOP) {
  const Dict* v = value_of(obj, key);
  if (v == nullptr) return def;
  int out = def;
  if (!whole_of(*v, out)) {
    warn_wrong_type(name_of(section, key));
    return def;
  }
  return std::clamp(out, lo, hi);
}

double read_real(const Dict& obj, const std::string& section, const char* key, double def, double lo,
                 double hi = REAL_TOP) {
  const Dict* v = value_of(obj, key);
  if (v == nullptr) return def;
  if (!v->is_number()) {
    warn_wrong_type(name_of(section, key));
    return def;
  }
  return std::clamp(v->get<double>(), lo, hi);
}

bool read_bool(const Dict& obj, const std::string& section, const char* key, bool def) {
  const Dict* v = value_of(obj, key);
  if (v == nullptr) return def;
  if (!v->is_boolean()) {
    warn_wrong_type(name_of(section, key));
    return def;
  }
  return v->get<bool>();
}

// A list of whole numbers; false (out untouched) when the key is absent or
// is not such a list. One stray entry rejects the list: a list with a hole
// patched in would shift what every later entry means.
bool read_whole_list(const Dict& obj, const char* key, std::vector<int>& out) {
  const Dict* v = value_of(obj, key);
  if (v == nullptr) return false;
  std::vector<int> list;
  bool ok = v->is_array();
  if (ok) {
    for (const Dict& entry : *v) {
      int n = 0;
      if (!whole_of(entry, n)) {
        ok = false;
        break;
      }
      list.push_back(n);
    }
  }
  if (!ok) {
    warn_wrong_type(key);
    return false;
  }
  // An empty array gets here too and returns true with an empty out, so a caller that needs
  // entries has to check the length or fill the list up.
  out = std::move(list);
  return true;
}

// A nested object of the file; an empty one when absent or of another kind.
Dict section_of(const Dict& data, const char* key, bool* was_object = nullptr) {
  const Dict* v = value_of(data, key);
  // An absent or null section counts as an object here. The flag turns false just for a present
  // value of another kind, which the empty object returned in both cases would not show.
  if (was_object != nullptr) *was_object = v == nullptr || v->is_object();
  if (v == nullptr) return Dict::object();
  if (!v->is_object()) {
    warn_wrong_type(key);
    return Dict::object();
  }
  return *v;
}

// Accepts or rejects the list as a whole: out is written after the last entry has passed, so a bad
// entry anywhere leaves the caller's leagues as they were.
bool parse_rank_tiers(const Dict& v, std::vector<RankTier>& out) {
  if (!v.is_array() || v.empty()) return false;
  std::vector<RankTier> tiers;
  for (const Dict& entry : v) {
    if (!entry.is_object()) return false;
    const Dict& id = dict::get(entry, "id");
    if (!id.is_string() || text::trim(id.get<std::string>()).empty()) return false;
    RankTier tier{text::trim(id.get<std::string>()), 0};
    const Dict& min_mmr = dict::get(entry, "min_mmr");
    if (!min_mmr.is_null() && !whole_of(min_mmr, tier.min_mmr)) return false;
    // The first league has to start at 0 and each later one strictly above the one before: 0,
    // 1000, 2000 passes and 0, 1000, 1000 fails. A missing min_mmr counts as 0, so it can be left
    // out for the first entry alone.
    if (tiers.empty() ? tier.min_mmr != 0 : tier.min_mmr <= tiers.back().min_mmr) return false;
    tiers.push_back(std::move(tier));
  }
  out = std::move(tiers);
  return true;
}

Dict whole_list_dict(const std::vector<int>& list) {
  Dict out = Dict::array();
  for (int n : list) out.push_back(n);
  return out;
}

}  // namespace

GameRules::GameRules() = default;

GameRules GameRules::load_file(const std::string& path) {
  const FileReadResult file = FileIO::read(path);
  // A missing file is a normal case and gives the defaults without a warning. One that exists but
  // can't be read, or doesn't hold a JSON object, gives the same defaults and logs why.
  if (!file.exists) return GameRules();
  if (!file.ok) {
    Log::warning(text::fmt("PlayerState: failed to open %s.", {path}));
    return GameRules();
  }
  Dict data;
  if (!parse_dict(file.data, data) || !data.is_object()) {
    Log::warning(text::fmt("GameRules: %s is not a JSON object; using the default rules.", {path}));
    return GameRules();
  }
  return from_dict(data);
}

GameRules GameRules::from_dict(const Dict& data) {
  GameRules rules;
  // Data of another kind skips read() altogether, so the defaults stay and _file_read is not set
  // here.
  if (data.is_object()) rules.read(data);
  return rules;
}

void GameRules::read(const Dict& data) {
  _file_read = true;
  read_economy(data);
  read_progression(data);
  read_match_length(data);
  read_comeback(data);
  read_timers(data);
  read_rating(data);
  read_rank_tiers(data);
  read_server_keys(data);
}

void GameRules::read_economy(const Dict& data) {
  _starting_gold = read_whole(data, "", "starting_gold", DEFAULT_STARTING_GOLD, 0);
  _starting_income = read_whole(data, "", "starting_income", DEFAULT_STARTING_INCOME, 0);
  _income_per_round = read_whole(data, "", "income_per_round", DEFAULT_INCOME_PER_ROUND, 0);

  // Preset with the defaults because read_whole_list leaves the list alone when the key is absent
  // or malformed, which is also why its result can be ignored.
  std::vector<int> costs = DEFAULT_TAVERN_UPGRADE_COSTS;
  read_whole_list(data, "tavern_upgrade_costs", costs);
  _tavern_upgrade_costs = upgrade_cost_table(std::move(costs));
}

// Fills a short table up by position: four costs from the file keep their places, and the entries
// at index 4 and 5 come from the defaults. A table of six or more stays as it is.
// DEFAULT_TAVERN_UPGRADE_COSTS must hold at least DEFAULT_TIER_ENTRIES values, since it is indexed
// up to that count.
std::vector<int> GameRules::upgrade_cost_table(std::vector<int> costs) {
  for (size_t p = costs.size(); p < DEFAULT_TIER_ENTRIES; ++p) costs.push_back(DEFAULT_TAVERN_UPGRADE_COSTS[p]);
  return costs;
}

void GameRules::read_progression(const Dict& data) {
  std::vector<int> thresholds;
  _hero_xp_thresholds = DEFAULT_HERO_XP_THRESHOLDS;
  // Read into a separate list, so a well-formed but too short one can't replace the defaults set
  // above.
  if (read_whole_list(data, "hero_xp_thresholds", thresholds)) {
    if (thresholds.size() >= MIN_HERO_XP_THRESHOLDS) {
      _hero_xp_thresholds = std::move(thresholds);
    } else {
      Log::warning("GameRules: hero_xp_thresholds in rules.json needs at least 3 entries; using the default.");
    }
  }
  _starting_skill_points = read_whole(data, "", "starting_skill_points", DEFAULT_STARTING_SKILL_POINTS, 0);
  _skill_points_per_level = read_whole(data, "", "skill_points_per_level", DEFAULT_SKILL_POINTS_PER_LEVEL, 0);
  // Emptied first because a failed read leaves the list untouched. While it is empty,
  // skill_points_for_level answers the flat per-level number for every level.
  _skill_points_by_level.clear();
  if (read_whole_list(data, "skill_points_by_level", _skill_points_by_level)) {
    for (int& points : _skill_points_by_level) points = std::max(0, points);
  }
}

void GameRules::read_match_length(const Dict& data) {
  // 0 sets no limit here: RoundSettler::round_limit then takes the setup's round_limit_when_unset.
  // A negative number in the file is clamped to that same 0.
  _max_match_rounds = read_whole(data, "", "max_match_rounds", DEFAULT_MAX_MATCH_ROUNDS, 0);
  _fatigue_from_round = read_whole(data, "", "fatigue_from_round", DEFAULT_FATIGUE_FROM_ROUND, 0);
  _fatigue_step = read_whole(data, "", "fatigue_step", DEFAULT_FATIGUE_STEP, 0);
}

void GameRules::read_comeback(const Dict& data) {
  _comeback_gold = read_whole(data, "", "comeback_gold", DEFAULT_COMEBACK_GOLD, 0);
  _comeback_min_hero_level = read_whole(data, "", "comeback_min_hero_level", DEFAULT_COMEBACK_MIN_HERO_LEVEL, 0);
  _comeback_min_loss = read_whole(data, "", "comeback_min_loss", DEFAULT_COMEBACK_MIN_LOSS, 0);
  _comeback_loss_gold.clear();
  read_whole_list(data, "comeback_loss_gold", _comeback_loss_gold);
}

const Dict& GameRules::timers() const {
  // Static because a reference to it is returned, which has to outlive the call.
  static const Dict kNone = Dict::object();
  return _timers.get().is_null() ? kNone : _timers.get();
}

void GameRules::read_timers(const Dict& data) {
  bool is_object = true;
  const Dict timers = section_of(data, "timers", &is_object);
  // Kept apart from the stored section, since an absent one and a malformed one both leave an
  // empty object in _timers.
  _timers_is_object = is_object;
  _timers = timers;
  if (!is_object) return;  // the timers keep their values; nothing is handed on
  _timers_buy_phase_sec = read_real(timers, "timers", "buy_phase_sec", DEFAULT_BUY_PHASE_SEC, MIN_BUY_PHASE_SEC);
  _timers_strike_turn_sec =
      read_real(timers, "timers", "strike_turn_sec", DEFAULT_STRIKE_TURN_SEC, MIN_STRIKE_TURN_SEC);
  _timers_first_strike_bonus_sec = read_real(timers, "timers", "first_strike_bonus_sec",
                                             DEFAULT_FIRST_STRIKE_BONUS_SEC, MIN_FIRST_STRIKE_BONUS_SEC);
}

void GameRules::read_rating(const Dict& data) {
  const Dict rating = section_of(data, "rating");
  _rating_start_mmr = read_whole(rating, "rating", "start_mmr", DEFAULT_START_MMR, 0);
  _rating_qualifying_games = read_whole(rating, "rating", "qualifying_games", DEFAULT_QUALIFYING_GAMES, 0);
  _rating_k = read_whole(rating, "rating", "k", DEFAULT_RATING_K, 1, 128);
  _rating_calibration_k = read_whole(rating, "rating", "calibration_k", DEFAULT_RATING_CALIBRATION_K, 1, 128);
  _rating_calibration_games =
      read_whole(rating, "rating", "calibration_games", DEFAULT_RATING_CALIBRATION_GAMES, 0, 100);

  const Dict solo = section_of(data, "solo");
  // The solo count defaults to the rating's count just read, so the rating section has to be read
  // first: with 8 there and no solo key, solo also takes 8.
  _solo_qualifying_games = read_whole(solo, "solo", "qualifying_games", _rating_qualifying_games, 0);

  const Dict divisions = section_of(data, "rank_divisions");
  _rank_divisions_per_league = read_whole(divisions, "rank_divisions", "per_league", DEFAULT_DIVISIONS_PER_LEAGUE,
                                          MIN_DIVISIONS_PER_LEAGUE, MAX_DIVISIONS_PER_LEAGUE);
  _rank_divisions_top_step =
      read_whole(divisions, "rank_divisions", "top_step", DEFAULT_TOP_DIVISION_STEP, MIN_TOP_DIVISION_STEP);
}

void GameRules::read_rank_tiers(const Dict& data) {
  _rank_tiers = DEFAULT_RANK_TIERS;
  // An absent list fails the parse as well, since null is not an array, so unlike the other keys a
  // missing rank_tiers is logged.
  if (!parse_rank_tiers(dict::get(data, "rank_tiers"), _rank_tiers)) {
    Log::warning("GameRules: invalid rank_tiers in rules.json; using the default leagues.");
  }
}

void GameRules::read_server_keys(const Dict& data) {
  const Dict royale = section_of(data, "royale");
  _royale_rate_vs_bots = read_bool(royale, "royale", "rate_vs_bots", DEFAULT_ROYALE_RATE_VS_BOTS);
  _royale_bot_mmr = read_whole(royale, "royale", "bot_mmr", DEFAULT_ROYALE_BOT_MMR, 0, 5000);
  // Weight and share are fractions of one, so 1.5 in the file is taken as 1.0.
  _royale_bot_weight = read_real(royale, "royale", "bot_weight", DEFAULT_ROYALE_BOT_WEIGHT, 0.0, 1.0);
  _royale_humans_only_share =
      read_real(royale, "royale", "humans_only_share", DEFAULT_ROYALE_HUMANS_ONLY_SHARE, 0.0, 1.0);

  // Only an explicit false turns mirror picks off.
  const Dict& mirror = dict::get(data, "mirror_heroes");
  // A missing key, a null, the text "false" or a 0 all leave mirror picks on, and none of them is
  // logged.
  _mirror_heroes = !(mirror.is_boolean() && !mirror.get<bool>());

  // Cleared first, so a label that is absent or not a string leaves the version empty instead of
  // keeping an earlier one.
  _balance_version.clear();
  if (const Dict* label = value_of(data, "balance_version")) {
    if (label->is_string()) {
      _balance_version = text::trim(label->get<std::string>());
    } else {
      warn_wrong_type("balance_version");
    }
  }
}

int GameRules::max_tavern_tier() const {
  // One tier per entry of the cost table, so a longer list in the file raises the top tier. After
  // a read the table has at least six entries; the floor of 1 covers an empty one.
  return std::max(1, saturate(static_cast<int64_t>(_tavern_upgrade_costs.size())));
}

// The list is indexed by the level itself, so its first entry belongs to level 0. With {0, 1, 2}
// and a per_level of 3, level 2 gives 2, while level 3, past the end, gives 3. A negative level
// also gets per_level.
int GameRules::skill_points_for_level(const std::vector<int>& by_level, int per_level, int level) {
  if (level >= 0 && level < static_cast<int>(by_level.size())) return by_level[static_cast<size_t>(level)];
  return per_level;
}

int GameRules::max_hero_level() const {
  // Entry 0 belongs to the level before the first gain, so four thresholds make level 3 the
  // highest, if MAX_HERO_LEVEL allows it. The cast to a signed type comes before the subtraction:
  // an empty list then gives -1, which is clamped to 1, where size_t would wrap to a huge number.
  const int64_t levels = static_cast<int64_t>(_hero_xp_thresholds.size()) - 1;
  return static_cast<int>(std::clamp<int64_t>(levels, 1, MAX_HERO_LEVEL));
}

// Writes the values after defaults and clamps, not the text of the file, so an out-of-range number
// shows up as the one in use. A key added to one of the read methods needs its line here too, or
// it is lost on the way out.
Dict GameRules::to_dict() const {
  Dict out = Dict::object();
  out["starting_gold"] = _starting_gold;
  out["starting_income"] = _starting_income;
  out["income_per_round"] = _income_per_round;
  out["tavern_upgrade_costs"] = whole_list_dict(_tavern_upgrade_costs);
  out["hero_xp_thresholds"] = whole_list_dict(_hero_xp_thresholds);
  out["starting_skill_points"] = _starting_skill_points;
  out["skill_points_per_level"] = _skill_points_per_level;
  out["skill_points_by_level"] = whole_list_dict(_skill_points_by_level);
  out["max_match_rounds"] = _max_match_rounds;
  out["fatigue_from_round"] = _fatigue_from_round;
  out["fatigue_step"] = _fatigue_step;
  out["comeback_gold"] = _comeback_gold;
  out["comeback_min_hero_level"] = _comeback_min_hero_level;
  out["comeback_min_loss"] = _comeback_min_loss;
  out["comeback_loss_gold"] = whole_list_dict(_comeback_loss_gold);
  // Built from the three parsed numbers, so further keys of the file's section, which timers()
  // still hands on, do not appear here.
  out["timers"] = {{"buy_phase_sec", _timers_buy_phase_sec},
                   {"strike_turn_sec", _timers_strike_turn_sec},
                   {"first_strike_bonus_sec", _timers_first_strike_bonus_sec}};
  out["rating"] = {{"start_mmr", _rating_start_mmr},
                   {"qualifying_games", _rating_qualifying_games},
                   {"k", _rating_k},
                   {"calibration_k", _rating_calibration_k},
                   {"calibration_games", _rating_calibration_games}};
  out["solo"] = {{"qualifying_games", _solo_qualifying_games}};
  out["rank_divisions"] = {{"per_league", _rank_divisions_per_league}, {"top_step", _rank_divisions_top_step}};
  Dict tiers = Dict::array();
  for (const RankTier& tier : _rank_tiers) tiers.push_back({{"id", tier.id}, {"min_mmr", tier.min_mmr}});
  out["rank_tiers"] = std::move(tiers);
  out["royale"] = {{"rate_vs_bots", _royale_rate_vs_bots},
                   {"bot_mmr", _royale_bot_mmr},
                   {"bot_weight", _royale_bot_weight},
                   {"humans_only_share", _royale_humans_only_share}};
  out["mirror_heroes"] = _mirror_heroes;
  out["balance_version"] = _balance_version;
  return out;
}
