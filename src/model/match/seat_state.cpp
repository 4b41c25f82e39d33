/*
 * Answers questions about one seat and writes it out as a dictionary. Costs, skill lists and the
 * blood-price lookup are worked out afresh on each call from the hero's skills and the economy
 * counters, so an answer holds only until the seat changes. The shop arithmetic is left to
 * ShopRules and the tier table to GameRules; the code here supplies the seat's numbers and reads
 * the results.
 */
#include "model/match/seat_state.h"

#include <algorithm>

#include "core/dict.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/match/rules/game_rules.h"
#include "model/match/rules/shop_rules.h"

namespace {

// Gaps are not counted: a row of "a", "", "b" gives 2 although it has three slots.
int filled(const std::vector<std::string>& row) {
  return static_cast<int>(std::count_if(row.begin(), row.end(), [](const std::string& id) { return !id.empty(); }));
}

// Empty ids are written too, so in the shop rows an array position stays the slot number.
Dict ids_array(const std::vector<std::string>& ids) {
  Dict out = Dict::array();
  for (const std::string& id : ids) out.push_back(id);
  return out;
}

}  // namespace

// Settings that compiled but are not valid count as none. The null test has to come first, as it
// guards the dereference.
bool HeroComeback::empty() const { return !settings || !settings->valid; }

Dict HeroComeback::to_dict() const { return empty() ? Dict::object() : settings->record(); }

HeroComeback HeroComeback::from_dict(const Dict& d) {
  HeroComeback out;
  if (d.is_object() && !d.empty()) out.settings = CompiledSkill::compile(d);
  return out;
}

// Two empty values are equal whatever their settings hold, so a null handle matches an invalid
// one. Only two valid settings are compared by content.
bool HeroComeback::operator==(const HeroComeback& other) const {
  if (empty() || other.empty()) return empty() == other.empty();
  return CompiledSkill::same(settings, other.settings);
}

int SeatRows::general_count() const { return filled(general); }
int SeatRows::racial_count() const { return filled(racial); }

// Matching skills add up: values 1 and 2 give 3, and no match gives 0. The skill handles are
// dereferenced unchecked, so hero.skills must hold no null.
int SeatState::modifier(const std::string& effect) const {
  int total = 0;
  for (const SkillHandle& skill : hero.skills)
    if (skill->trigger_raw == "MODIFIER" && skill->fx_effect == effect) total += skill->value_int;
  return total;
}

// This gives a price, not permission: ask may_upgrade first, as the view's quotes do.
int SeatState::effective_upgrade_cost() const {
  return ShopRules::effective_upgrade_cost(economy.upgrade_cost, modifier("TAVERN_DISCOUNT"));
}

// The number of costs in the table is the top tier, so six entries mean tier 6. The floor of 1
// keeps an empty table from giving tier 0, below the tier a seat starts with.
int SeatState::max_tavern_tier(const GameRules& rules) const {
  return std::max(1, static_cast<int>(rules.tavern_upgrade_costs().size()));
}

// A negative stored cost rules the upgrade out even below the top tier. Gold is not looked at
// here.
bool SeatState::may_upgrade(const GameRules& rules) const {
  return economy.tavern_tier < max_tavern_tier(rules) && economy.upgrade_cost >= 0;
}

// The rule is only asked whether this reroll is free; any answer other than 0 becomes the fixed
// REROLL_COST.
int SeatState::reroll_cost() const {
  return ShopRules::reroll_cost(economy.free_rerolls_used, modifier("FREE_REROLL")) == 0 ? 0 : ShopRules::REROLL_COST;
}

std::vector<SkillHandle> SeatState::passives() const {
  std::vector<SkillHandle> out;
  for (const SkillHandle& skill : hero.skills)
    if (skill->type_raw == "passive") out.push_back(skill);
  return out;
}

// Compares the phase as written in the entry, so an active with no phase is not found under a
// named one. The fight's branch of usable_skills goes by usable_phase instead for that reason.
std::vector<SkillHandle> SeatState::actives(const std::string& phase) const {
  std::vector<SkillHandle> out;
  for (const SkillHandle& skill : hero.skills)
    if (skill->type_raw == "active" && skill->phase_raw == phase) out.push_back(skill);
  return out;
}

// Gathers the phase's candidates first, then drops those that cannot be used. The ids keep the
// order of hero.skills, and an id carried by two entries is listed once.
std::vector<std::string> SeatState::usable_skills(const std::string& phase) const {
  std::vector<std::string> out;
  const std::vector<std::string>& used = hero.used_skills;
  // A buy-phase cast takes the entries written for the buy phase; a fight
  // takes every active whose phase reads as the fight's (none written is the fight's).
  std::vector<SkillHandle> candidates;
  if (phase == CombatRules::PHASE_COMBAT) {
    for (const SkillHandle& skill : hero.skills)
      if (skill->valid && !skill->passive && skill->usable_phase == phase) candidates.push_back(skill);
  } else {
    candidates = actives(phase);
  }
  for (const SkillHandle& skill : candidates) {
    const std::string& id = skill->id_raw;
    if (id.empty() || !skill->valid) continue;
    if (std::find(used.begin(), used.end(), id) != used.end()) continue;
    // Only skills with this cooldown look at the recharge counter, kept in the tally under the
    // prefix plus the id. A key never counted reads as 0, so a skill without a counter is ready.
    if (skill->cooldown == CombatRules::COOLDOWN_EVERY_OTHER_BUY &&
        economy.tally.get(std::string(CombatRules::SKILL_RECHARGE_PREFIX) + id) > 0)
      continue;
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

// The first blood-price passive decides alone: with 2 uses allowed and 2 used, 0 are left and the
// answer is null, without trying a later one.
SkillHandle SeatState::blood_price_skill() const {
  for (const SkillHandle& skill : passives()) {
    if (!skill->record().is_object() || skill->fx_effect != "BLOOD_PRICE") continue;
    if (ShopRules::blood_price_uses(skill->record()) - economy.blood_price_used <= 0) return nullptr;
    return skill;
  }
  return nullptr;
}

// Follows the board's order with duplicates kept and gaps left out, so an index here is not a
// slot.
std::vector<std::string> SeatState::board_ids() const {
  std::vector<std::string> ids;
  ids.reserve(board.size());
  for (const CombatUnit& u : board) ids.push_back(u.card_id);
  return ids;
}

// Searches by the slot field because the board holds no gaps: units in slots 0 and 3 sit at
// indexes 0 and 1. The pointer leads into the board, so adding or removing units can invalidate
// it.
const CombatUnit* SeatState::unit_at(int slot) const {
  for (const CombatUnit& u : board)
    if (u.slot == slot) return &u;
  return nullptr;
}

// The key names are shared with the seat views, which write through this method. next_instance and
// revision are not written, so seats differing only in those give equal dictionaries.
Dict SeatState::to_dict() const {
  Dict d = Dict::object();
  d["index"] = index;
  d["name"] = name;
  d["faction"] = faction;
  d["alive"] = alive;
  d["ended_turn"] = ended_turn;
  d["placement"] = placement;
  Dict e = Dict::object();
  e["gold"] = economy.gold;
  e["income"] = economy.income;
  e["income_bonus"] = economy.income_bonus;
  e["income_growth"] = economy.income_growth;
  e["buy_phases_started"] = economy.buy_phases_started;
  e["tavern_tier"] = economy.tavern_tier;
  e["upgrade_cost"] = economy.upgrade_cost;
  e["frozen"] = economy.frozen;
  e["free_rerolls_used"] = economy.free_rerolls_used;
  e["blood_price_used"] = economy.blood_price_used;
  e["buy_discount_used"] = economy.buy_discount_used;
  e["tally"] = economy.tally.to_dict();
  d["economy"] = std::move(e);
  Dict h = Dict::object();
  h["hero_id"] = hero.hero_id;
  h["hp"] = hero.hp;
  h["max_hp"] = hero.max_hp();
  h["level"] = hero.level;
  h["xp"] = hero.xp;
  h["total_xp"] = hero.total_xp;
  h["xp_earned"] = hero.xp_earned;
  h["skill_points"] = hero.skill_points;
  h["unlocked"] = ids_array(hero.unlocked_ids);
  h["used_skills"] = ids_array(hero.used_skills);
  h["offers"] = ids_array(hero.offers);
  d["hero"] = std::move(h);
  d["racial"] = ids_array(rows.racial);
  d["general"] = ids_array(rows.general);
  Dict units = Dict::array();
  for (const CombatUnit& u : board) units.push_back(u.to_dict());
  d["board"] = std::move(units);
  Dict s = Dict::object();
  s["gold_spent"] = stats.gold_spent;
  s["units_bought"] = stats.units_bought;
  s["cards_sold"] = stats.cards_sold;
  s["rerolls"] = stats.rerolls;
  s["upgrades"] = stats.upgrades;
  s["fights_won"] = stats.fights_won;
  s["fights_lost"] = stats.fights_lost;
  s["damage_dealt"] = stats.damage_dealt;
  s["damage_taken"] = stats.damage_taken;
  s["blood_paid"] = stats.blood_paid;
  d["stats"] = std::move(s);
  // Just the key of the unit concerned, or null; the options are written separately, under the
  // view's "choice".
  d["pending"] = pending ? Dict(pending->instance_key) : Dict(nullptr);
  // The streams are told apart by position alone: pool, mutation, board.
  d["rng"] = Dict::array({pool_rng.state(), mutation_rng.state(), board_rng.state()});
  return d;
}
