#include "services/match/player_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/combat/combat_rules.h"
#include "model/match/rules/shop_rules.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"

namespace {

const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}

// A server value as a whole number: numbers only, fractions cut toward
// zero, held within int; any other kind counts as missing.
std::optional<int> whole_value(const Dict& v) {
  constexpr int64_t LO = std::numeric_limits<int>::min();
  constexpr int64_t HI = std::numeric_limits<int>::max();
  if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    if (std::isnan(d)) return std::nullopt;
    return static_cast<int>(std::clamp(d, static_cast<double>(LO), static_cast<double>(HI)));
  }
  if (v.is_number_unsigned()) return static_cast<int>(std::min<uint64_t>(v.get<uint64_t>(), HI));
  if (v.is_number_integer()) return static_cast<int>(std::clamp<int64_t>(v.get<int64_t>(), LO, HI));
  return std::nullopt;
}

std::optional<int> server_int(const Dict& state, const char* key) { return whole_value(dict::get(state, key)); }

std::optional<bool> server_bool(const Dict& state, const char* key) {
  const Dict& v = dict::get(state, key);
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

}  // namespace

PlayerState::PlayerState(EventBus* bus, QObject* parent) : QObject(parent), _bus(bus) {
  setObjectName("PlayerState");
  if (_bus) connect(_bus, &EventBus::phase_changed, this, [this](int) { clear_phase_skill_cooldowns(); });
  load_rules_from_json();
}

PlayerState::~PlayerState() = default;

void PlayerState::set_hero_manager(HeroManager* heroes) { _heroes = heroes; }

const MatchLinks& PlayerState::links() const { return _links ? *_links : no_links(); }

// ---------------------------------------------------------------- rules

void PlayerState::load_rules_from_json() {
  load_rules(GameRules::load_file(rules_path.empty() ? Paths::content_path(GameRules::RULES_PATH) : rules_path));
}

void PlayerState::load_rules(const GameRules& rules) {
  _read_rules = rules;
  if (!rules.file_read()) {
    // Without a readable file only the economy starts over; the round limit,
    // fatigue and comeback keep what an earlier read set.
    starting_gold = DEFAULT_STARTING_GOLD;
    starting_income = DEFAULT_INCOME;
    income_per_round = DEFAULT_INCOME_PER_ROUND;
    starting_skill_points = DEFAULT_STARTING_SKILL_POINTS;
    skill_points_per_level = DEFAULT_SKILL_POINTS_PER_LEVEL;
    skill_points_by_level.clear();
    buy_phase_sec = DEFAULT_BUY_PHASE_SEC;
    tavern_upgrade_costs = DEFAULT_TAVERN_UPGRADE_COSTS;
    hero_xp_thresholds = DEFAULT_HERO_XP_THRESHOLDS;
  } else {
    starting_gold = rules.starting_gold();
    starting_income = rules.starting_income();
    income_per_round = rules.income_per_round();
    starting_skill_points = rules.starting_skill_points();
    skill_points_per_level = rules.skill_points_per_level();
    skill_points_by_level = rules.skill_points_by_level();
    max_match_rounds = rules.max_match_rounds();
    fatigue_from_round = rules.fatigue_from_round();
    fatigue_step = rules.fatigue_step();
    comeback_gold = rules.comeback_gold();
    comeback_min_hero_level = rules.comeback_min_hero_level();
    comeback_min_loss = rules.comeback_min_loss();
    comeback_loss_gold = rules.comeback_loss_gold();
    if (rules.timers_is_object()) {
      buy_phase_sec = rules.timers_buy_phase_sec();
      combat_timers = CombatTimers::from_dict(rules.timers(), combat_timers);
    }
    tavern_upgrade_costs = rules.tavern_upgrade_costs();
    hero_xp_thresholds = rules.hero_xp_thresholds();
  }
  current_upgrade_cost = ShopRules::upgrade_cost_for(tavern_upgrade_costs, tavern_tier);
  recompute_max_xp();
  emit_tavern_economy();
}

GameRules PlayerState::match_rules() const {
  // The rules read last (leagues, rating, royale keys) under the values set here.
  Dict d = _read_rules.to_dict();
  d["starting_gold"] = starting_gold;
  d["starting_income"] = starting_income;
  d["income_per_round"] = income_per_round;
  d["tavern_upgrade_costs"] = tavern_upgrade_costs;
  d["hero_xp_thresholds"] = hero_xp_thresholds;
  d["starting_skill_points"] = starting_skill_points;
  d["skill_points_per_level"] = skill_points_per_level;
  d["skill_points_by_level"] = skill_points_by_level;
  d["max_match_rounds"] = max_match_rounds;
  d["fatigue_from_round"] = fatigue_from_round;
  d["fatigue_step"] = fatigue_step;
  d["comeback_gold"] = comeback_gold;
  d["comeback_min_hero_level"] = comeback_min_hero_level;
  d["comeback_min_loss"] = comeback_min_loss;
  d["comeback_loss_gold"] = comeback_loss_gold;
  d["timers"] = Dict{{"buy_phase_sec", buy_phase_sec},
                     {"strike_turn_sec", combat_timers.strike_turn_sec},
                     {"first_strike_bonus_sec", combat_timers.first_strike_bonus_sec}};
  return GameRules::from_dict(d);
}

void PlayerState::set_fight_timers(const Dict& timers) {
  combat_timers = CombatTimers::from_dict(timers, combat_timers);
}

// ---------------------------------------------------------------- match and rounds

void PlayerState::reset_match_state() {
  tally = Dict::object();
  comeback_off = false;
  income_bonus = 0;
  income_growth = 0;
  buy_phases_started = 0;
  max_hp_bonus = 0;
  free_rerolls_used = 0;
  blood_price_used = 0;
  buy_discount_used = false;
  gold = starting_gold;
  income = starting_income;
  tavern_tier = 1;
  current_hp = DEFAULT_HERO_HP;
  current_xp = 0;
  total_xp = 0;
  xp_earned = 0;
  hero_level = 1;
  recompute_max_xp();
  is_shop_frozen = false;
  current_upgrade_cost = ShopRules::upgrade_cost_for(tavern_upgrade_costs, 1);
  reset_skill_progression();
  emit_tavern_economy();
  emit_gold();
  Q_EMIT hp_changed(current_hp, current_hp, get_max_hp());
  Q_EMIT xp_changed(0, current_xp, max_xp);
}

// ---------------------------------------------------------------- gold and tavern

void PlayerState::add_gold(int amount) {
  if (amount == 0) return;
  gold += amount;
  emit_gold();
}

int PlayerState::get_effective_upgrade_cost() const {
  return ShopRules::effective_upgrade_cost(current_upgrade_cost, get_modifier("TAVERN_DISCOUNT"));
}

void PlayerState::discount_upgrade(int amount) {
  if (amount <= 0 || current_upgrade_cost <= 0) return;
  current_upgrade_cost = std::max(0, current_upgrade_cost - amount);
  emit_tavern_economy();
}

int PlayerState::get_max_tavern_tier() const { return std::max(1, static_cast<int>(tavern_upgrade_costs.size())); }

void PlayerState::add_income_bonus(int amount) {
  if (amount == 0) return;
  income_bonus += amount;
  income += amount;
  emit_tavern_economy();
}

int PlayerState::get_reroll_cost(int base_cost) const {
  return ShopRules::reroll_cost(free_rerolls_used, get_modifier("FREE_REROLL")) == 0 ? 0 : base_cost;
}

void PlayerState::emit_tavern_economy() {
  if (_bus) Q_EMIT _bus->tavern_economy_changed(current_upgrade_cost, is_shop_frozen);
}

void PlayerState::emit_gold() {
  if (_bus) Q_EMIT _bus->gold_changed(PLAYER_ID, gold);
}

// ---------------------------------------------------------------- hit points

int PlayerState::hero_base_max_hp() const {
  if (_heroes && _heroes->player_hero) return _heroes->player_hero->max_health;
  return DEFAULT_HERO_HP;
}

int PlayerState::get_max_hp() const { return hero_base_max_hp() + max_hp_bonus; }

std::string PlayerState::selected_hero_id() const {
  if (_heroes && _heroes->player_hero) return _heroes->player_hero->id;
  return "";
}

void PlayerState::set_hp(int new_hp) {
  const int old = current_hp;
  current_hp = new_hp;
  if (_bus) Q_EMIT _bus->hero_health_changed(true, current_hp);
  Q_EMIT hp_changed(old, current_hp, get_max_hp());
}

void PlayerState::take_damage(int amount) {
  if (amount <= 0) return;
  const int before = current_hp;
  set_hp(std::max(0, current_hp - amount));
  if (before > 0 && current_hp == 0 && !links().defers_player_elimination()) Q_EMIT game_over(false);
}

void PlayerState::heal_hero(int amount) {
  if (amount <= 0) return;
  // Healing never lowers hit points that stand above the maximum.
  set_hp(std::max(current_hp, std::min(get_max_hp(), current_hp + amount)));
}

void PlayerState::add_max_hp_bonus(int amount) {
  if (amount == 0) return;
  const int before = current_hp;
  max_hp_bonus += amount;
  const int raised = amount > 0 ? current_hp + amount : current_hp;
  set_hp(std::clamp(raised, 0, std::max(0, get_max_hp())));
  // A maximum cut to nothing fells the hero as damage would.
  if (before > 0 && current_hp == 0 && !links().defers_player_elimination()) Q_EMIT game_over(false);
}

// ---------------------------------------------------------------- experience

int PlayerState::get_xp_to_next_level() const {
  return ShopRules::xp_to_next(hero_xp_thresholds, hero_level, MAX_HERO_LEVEL);
}

int PlayerState::get_max_hero_level() const { return ShopRules::max_hero_level(hero_xp_thresholds, MAX_HERO_LEVEL); }

void PlayerState::recompute_max_xp() { max_xp = get_xp_to_next_level(); }

int PlayerState::skill_points_for_level(int level) const {
  return GameRules::skill_points_for_level(skill_points_by_level, skill_points_per_level, level);
}

void PlayerState::add_xp(int amount) {
  if (amount <= 0) return;
  xp_earned += amount;
  const int top = get_max_hero_level();
  if (hero_level >= top) {
    recompute_max_xp();
    current_xp = max_xp;
    Q_EMIT xp_changed(current_xp, current_xp, max_xp);
    return;
  }
  const int before = current_xp;
  total_xp += amount;
  current_xp += amount;
  while (hero_level < top) {
    const int need = get_xp_to_next_level();
    if (current_xp < need) break;
    current_xp -= need;
    ++hero_level;
    add_skill_points(skill_points_for_level(hero_level));
    Q_EMIT level_up(hero_level);
  }
  recompute_max_xp();
  if (hero_level >= top) current_xp = max_xp;
  Q_EMIT xp_changed(before, current_xp, max_xp);
}

// ---------------------------------------------------------------- tally and fatigue

void PlayerState::add_tally(const std::string& key, int amount) {
  const int64_t total = int64_t{tally_value(key)} + amount;
  tally[key] = static_cast<int>(std::clamp<int64_t>(total, 0, std::numeric_limits<int>::max()));
}

int PlayerState::tally_value(const std::string& key) const { return dict_int(tally, key, 0); }

int PlayerState::fatigue_damage(int round_number) const {
  return ShopRules::fatigue_damage(round_number, fatigue_from_round, fatigue_step);
}

// ---------------------------------------------------------------- server state

void PlayerState::apply_server_state(const Dict& state) {
  if (!state.is_object()) {
    Log::warning("PlayerState: a buy state that is not a record was ignored.");
    return;
  }
  apply_server_economy(state);
  apply_server_skills(state);
  apply_server_hero(state);
}

void PlayerState::apply_server_economy(const Dict& state) {
  if (auto v = server_int(state, "gold"); v && *v != gold) {
    gold = *v;
    emit_gold();
  }
  if (auto v = server_int(state, "income")) income = *v;
  if (auto v = server_int(state, "income_bonus")) income_bonus = *v;
  if (auto v = server_int(state, "income_growth")) income_growth = *v;
  bool tier_rose = false;
  if (auto v = server_int(state, "tavern_tier")) {
    const int tier = std::max(1, *v);
    tier_rose = tier > tavern_tier;
    tavern_tier = tier;
  }
  if (auto v = server_int(state, "upgrade_cost")) current_upgrade_cost = *v;
  if (auto v = server_bool(state, "frozen")) is_shop_frozen = *v;
  if (auto v = server_int(state, "free_rerolls_used")) free_rerolls_used = std::max(0, *v);
  if (auto v = server_int(state, "blood_price_used")) blood_price_used = std::max(0, *v);
  if (auto v = server_bool(state, "buy_discount_used")) buy_discount_used = *v;
  emit_tavern_economy();
  if (tier_rose && _bus) Q_EMIT _bus->tavern_upgraded(tavern_tier);
}

void PlayerState::apply_server_skills(const Dict& state) {
  if (auto v = server_int(state, "skill_points"); v && *v != skill_points) {
    skill_points = std::max(0, *v);
    Q_EMIT skill_points_changed(skill_points);
  }
  unlock_from_server(state);
  const Dict& used = dict::get(state, "used_skills");
  if (used.is_array()) {
    used_skills_this_phase.clear();
    for (const Dict& id : used) {
      if (!id.is_string()) continue;
      std::string trimmed = text::trim(id.get<std::string>());
      if (!trimmed.empty()) used_skills_this_phase.push_back(std::move(trimmed));
    }
  }
  const Dict& counters = dict::get(state, "tally");
  if (counters.is_object()) {
    for (const auto& [key, value] : counters.items()) {
      if (auto n = whole_value(value)) tally[key] = *n;
    }
  }
  Q_EMIT skill_cooldowns_reset();
}

void PlayerState::apply_server_hero(const Dict& state) {
  if (auto v = server_int(state, "hero_max_hp")) max_hp_bonus = *v - hero_base_max_hp();
  // A fall to 0 here ends nothing: the server decides an online match.
  if (auto v = server_int(state, "hero_hp"); v && *v != current_hp) set_hp(std::max(0, *v));
  const int before = current_xp;
  if (auto v = server_int(state, "total_xp")) total_xp = std::max(0, *v);
  if (auto v = server_int(state, "xp")) current_xp = std::max(0, *v);
  if (auto v = server_int(state, "level")) {
    const int level = std::clamp(*v, 1, MAX_HERO_LEVEL);
    while (hero_level < level) {
      ++hero_level;
      Q_EMIT level_up(hero_level);
    }
    hero_level = level;
  }
  recompute_max_xp();
  Q_EMIT xp_changed(before, current_xp, max_xp);
}
