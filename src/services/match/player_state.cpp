/*
 * Keeps the player's own seat in one SeatView and announces its changes through its own signals
 * and the event bus. A match start fills the view from the rules, predictions and fight events
 * then move single figures, and a server state overwrites the fields it carries. The maximum hit
 * points are not stored: the view holds only a bonus, and the hero's base is added on each
 * reading. Bus signals are skipped when there is no bus, while the object's own signals still go
 * out.
 */
#include "services/match/player_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/log.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/match/rules/shop_rules.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"

namespace {

// One shared empty set, so links() can return a reference even when none has been given.
const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}

// A server value as a whole number: numbers only, fractions cut toward
// zero, held within the bounds every count of the game keeps; any other kind
// counts as missing.
std::optional<int> whole_value(const Dict& v) {
  const auto n = dict::whole_in(v, -sat::LIMIT, sat::LIMIT);
  return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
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
  _view.own.economy.upgrade_cost = ShopRules::upgrade_cost_for(rules().tavern_upgrade_costs(), tavern_tier());
}

PlayerState::~PlayerState() = default;

void PlayerState::set_hero_manager(HeroManager* heroes) { _heroes = heroes; }

const MatchLinks& PlayerState::links() const { return _links ? *_links : no_links(); }

// ---------------------------------------------------------------- rules

const GameRules& PlayerState::rules() const {
  static const GameRules built_in;
  return _rules ? *_rules : built_in;
}

// ---------------------------------------------------------------- match and rounds

void PlayerState::start_match(std::shared_ptr<const GameRules> rules) {
  // The rules go in first because the reset reads the starting gold, income and upgrade cost from
  // them. A null pointer falls back to the built-in rules.
  _rules = std::move(rules);
  reset_match_state();
}

void PlayerState::reset_match_state() {
  // Read before the view is replaced, since the signals at the end report both the old and the new
  // value.
  const int hp_before = current_hp();
  const int xp_before = current_xp();
  _view = SeatView{};
  _opponent_seat = -1;
  SeatEconomy& e = _view.own.economy;
  const GameRules& r = rules();
  e.gold = r.starting_gold();
  e.income = r.starting_income();
  e.upgrade_cost = ShopRules::upgrade_cost_for(r.tavern_upgrade_costs(), 1);
  _view.own.hero.hp = DEFAULT_HERO_HP;
  reset_skill_progression();
  emit_tavern_economy();
  emit_gold();
  Q_EMIT hp_changed(hp_before, current_hp(), get_max_hp());
  Q_EMIT xp_changed(xp_before, current_xp(), max_xp());
}

// ---------------------------------------------------------------- gold and tavern

SeatQuotes PlayerState::quotes() const {
  // Live quotes win when the links can give them; otherwise the ones last taken from a server
  // state are returned.
  if (std::optional<SeatQuotes> live = links().quotes()) return *std::move(live);
  return _view.quotes;
}

void PlayerState::emit_tavern_economy() {
  if (_bus) Q_EMIT _bus->tavern_economy_changed(current_upgrade_cost(), is_shop_frozen());
}

void PlayerState::emit_gold() {
  if (_bus) Q_EMIT _bus->gold_changed(PLAYER_ID, gold());
}

// Shows an expected result ahead of the server's word. Each signal goes out only if its value
// really moved, so repeating the same prediction is silent.
void PlayerState::show_predicted(int gold_shown, bool frozen) {
  SeatEconomy& e = _view.own.economy;
  if (e.gold != gold_shown) {
    e.gold = gold_shown;
    emit_gold();
  }
  if (e.frozen != frozen) {
    e.frozen = frozen;
    emit_tavern_economy();
  }
}

// ---------------------------------------------------------------- hit points

int PlayerState::hero_base_max_hp() const {
  if (_heroes && _heroes->player_hero) return _heroes->player_hero->max_health;
  return DEFAULT_HERO_HP;
}

int PlayerState::get_max_hp() const { return hero_base_max_hp() + max_hp_bonus(); }

std::string PlayerState::selected_hero_id() const {
  if (_heroes && _heroes->player_hero) return _heroes->player_hero->id;
  return "";
}

// Stores and announces the value as given: the callers here hold it at 0 or more, and the end of
// the game is decided in show_hp, not here.
void PlayerState::set_hp(int new_hp) {
  const int old = current_hp();
  _view.own.hero.hp = new_hp;
  if (_bus) Q_EMIT _bus->hero_health_changed(true, new_hp);
  Q_EMIT hp_changed(old, new_hp, get_max_hp());
}

void PlayerState::show_hp(int hp) {
  const int before = current_hp();
  hp = std::max(0, hp);
  if (hp == before) return;
  set_hp(hp);
  // Raised only on the step from above 0 down to 0, so further damage at 0 does not repeat it. The
  // links can hold it back when elimination is settled elsewhere.
  if (before > 0 && hp == 0 && !links().defers_player_elimination()) Q_EMIT game_over(false);
}

// Applies one fight event to the shown figures. A missing hit point number falls back to the
// current one and a missing amount to 0, so an incomplete event of those kinds changes nothing.
void PlayerState::show_fight_event(const Dict& event) {
  const std::string type = dict_str(event, "type");
  // A fight's event may come from the server: its numbers are held to what
  // the game counts in, and what they add to saturates.
  auto number = [&event](const char* key, int fallback) {
    return static_cast<int>(dict::whole_in(dict::get(event, key), -sat::LIMIT, sat::LIMIT).value_or(fallback));
  };
  const int amount = number("amount", 0);
  SeatEconomy& e = _view.own.economy;
  if (type == CombatEvent::HERO_DAMAGED || type == CombatEvent::HERO_HEALED) {
    show_hp(number("hp", current_hp()));
  } else if (type == CombatEvent::HERO_MAX_HP_CHANGED) {
    // Kept as the difference from the hero's base: with a base of 30 and a reported maximum of 35
    // the bonus is 5, and get_max_hp() gives 35 again.
    _view.own.hero.max_hp_bonus = sat::sub(number("max_hp", get_max_hp()), hero_base_max_hp());
    const int hp = number("hp", current_hp());
    // show_hp is silent when the hit points stay the same, so in that case the signal is sent
    // directly to carry the new maximum.
    if (hp != current_hp()) show_hp(hp);
    else Q_EMIT hp_changed(hp, hp, get_max_hp());
  } else if (type == CombatEvent::GOLD_GRANTED || type == CombatEvent::GOLD_SPENT) {
    // A grant adds the amount as it is. Spending counts a negative amount as 0 and stops at 0
    // gold: 5 spent from 3 leaves 0.
    const int gold_shown =
        type == CombatEvent::GOLD_GRANTED ? sat::add(e.gold, amount) : std::max(0, sat::sub(e.gold, std::max(0, amount)));
    if (gold_shown != e.gold) {
      e.gold = gold_shown;
      emit_gold();
    }
  } else if (type == CombatEvent::INCOME_GRANTED) {
    if (amount == 0) return;
    // Both income figures move by the same amount; the gold in hand stays as it is.
    e.income_bonus = sat::add(e.income_bonus, amount);
    e.income = sat::add(e.income, amount);
    emit_tavern_economy();
  } else if (type == CombatEvent::TALLY_CHANGED) {
    e.tally.set(dict_str(event, "key"), dict_int(event, "total", 0));
  } else if (type == CombatEvent::SKILL_USED) {
    mark_skill_used(dict_str(event, "skill_id"));
  }
}

// ---------------------------------------------------------------- experience

int PlayerState::current_xp() const {
  // At the highest level the stored experience is ignored and max_xp() is reported instead.
  return hero_level() >= get_max_hero_level() ? max_xp() : _view.own.hero.xp;
}

int PlayerState::get_xp_to_next_level() const {
  return ShopRules::xp_to_next(rules().hero_xp_thresholds(), hero_level(), MAX_HERO_LEVEL);
}

int PlayerState::get_max_hero_level() const { return ShopRules::max_hero_level(rules().hero_xp_thresholds(), MAX_HERO_LEVEL); }

int PlayerState::skill_points_for_level(int level) const { return rules().skill_points_for_level(level); }

// ---------------------------------------------------------------- tally

int PlayerState::tally_value(const std::string& key) const {
  // The tally counts wider than an int, so a total beyond the int range is held at its end instead
  // of wrapping.
  return static_cast<int>(std::clamp<int64_t>(tally().get(key), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}


// ---------------------------------------------------------------- server state

void PlayerState::apply_server_state(const Dict& state) {
  // Anything but a record leaves the whole view untouched.
  if (!state.is_object()) {
    Log::warning("PlayerState: a buy state that is not a record was ignored.");
    return;
  }
  apply_server_economy(state);
  apply_server_skills(state);
  apply_server_hero(state);
}

// A key that is missing or of the wrong type keeps its present value, so a partial state is
// enough.
void PlayerState::apply_server_economy(const Dict& state) {
  SeatEconomy& e = _view.own.economy;
  if (auto v = server_int(state, "gold"); v && *v != e.gold) {
    e.gold = *v;
    emit_gold();
  }
  if (auto v = server_int(state, "income")) e.income = *v;
  if (auto v = server_int(state, "income_bonus")) e.income_bonus = *v;
  if (auto v = server_int(state, "income_growth")) e.income_growth = *v;
  bool tier_rose = false;
  if (auto v = server_int(state, "tavern_tier")) {
    const int tier = std::max(1, *v);
    // Compared before the new tier is stored. A rise from 2 to 4 gives one tavern_upgraded with 4,
    // sent last, when the cost, frozen flag and quotes of the same state are already in place.
    tier_rose = tier > e.tavern_tier;
    e.tavern_tier = tier;
  }
  if (auto v = server_int(state, "upgrade_cost")) e.upgrade_cost = *v;
  if (auto v = server_bool(state, "frozen")) e.frozen = *v;
  if (auto v = server_int(state, "free_rerolls_used")) e.free_rerolls_used = std::max(0, *v);
  if (auto v = server_int(state, "blood_price_used")) e.blood_price_used = std::max(0, *v);
  if (auto v = server_bool(state, "buy_discount_used")) e.buy_discount_used = *v;
  if (const Dict& q = dict::get(state, "quotes"); q.is_object()) _view.quotes = SeatQuotes::from_dict(q);
  emit_tavern_economy();
  if (tier_rose && _bus) Q_EMIT _bus->tavern_upgraded(e.tavern_tier);
}

void PlayerState::apply_server_skills(const Dict& state) {
  SeatHero& h = _view.own.hero;
  if (auto v = server_int(state, "skill_points"); v && *v != h.skill_points) {
    h.skill_points = std::max(0, *v);
    Q_EMIT skill_points_changed(h.skill_points);
  }
  unlock_from_server(state);
  const Dict& used = dict::get(state, "used_skills");
  // The list replaces the old one as a whole: an empty array clears it, a missing key keeps it.
  // Entries that are not strings or are blank after trimming are dropped.
  if (used.is_array()) {
    h.used_skills.clear();
    for (const Dict& id : used) {
      if (!id.is_string()) continue;
      std::string trimmed = text::trim(id.get<std::string>());
      if (!trimmed.empty()) h.used_skills.push_back(std::move(trimmed));
    }
  }
  const Dict& counters = dict::get(state, "tally");
  // Unlike the used skills, the tally is merged: counters the state does not name keep their
  // totals.
  if (counters.is_object()) {
    SeatTally& tally = _view.own.economy.tally;
    for (const auto& [key, value] : counters.items()) {
      if (auto n = whole_value(value)) tally.set(key, *n);
    }
  }
  Q_EMIT skill_cooldowns_reset();
}

void PlayerState::apply_server_hero(const Dict& state) {
  SeatHero& h = _view.own.hero;
  // Set before the hit points, so that the hp_changed sent for them already carries the new
  // maximum.
  if (auto v = server_int(state, "hero_max_hp")) h.max_hp_bonus = *v - hero_base_max_hp();
  // A fall to 0 here ends nothing: the server decides an online match.
  if (auto v = server_int(state, "hero_hp"); v && *v != h.hp) set_hp(std::max(0, *v));
  // Taken before the experience and level change, because current_xp() depends on both.
  const int before = current_xp();
  if (auto v = server_int(state, "total_xp")) h.total_xp = std::max(0, *v);
  if (auto v = server_int(state, "xp")) h.xp = std::max(0, *v);
  if (auto v = server_int(state, "level")) {
    // Holding the level within 1 and the maximum also bounds the loop below, whatever number
    // arrives.
    const int level = std::clamp(*v, 1, MAX_HERO_LEVEL);
    // Each level gained is announced by itself, with the stored level already raised: going from 2
    // to 4 sends 3, then 4.
    while (h.level < level) {
      ++h.level;
      Q_EMIT level_up(h.level);
    }
    // Matters only for a lower level, which is taken over without a level_up.
    h.level = level;
  }
  Q_EMIT xp_changed(before, current_xp(), max_xp());
}
