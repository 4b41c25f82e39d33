// Card valuation, the tavern schedule, joining units and strategies (builds).
#include <algorithm>
#include <cmath>
#include <set>

#include "core/text.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_valuation.h"
#include "model/bots/bot_tuning.h"
#include "model/combat/combat_catalog.h"
#include "model/data/card_database.h"
#include "model/data/elemental_fusion.h"
#include "model/data/faction_database.h"

const std::vector<int> BotValuation::TAVERN_TIER_BY_ROUND = {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6};
const std::vector<std::pair<std::string, int>> BotValuation::PLAN_REROLLS = {{"easy", 1}, {"normal", 3}, {"hard", 4}};

namespace {

// A missing key or a value that is not a list counts as not containing the card, so a build may
// leave out any of its lists.
bool list_has(const Dict& build, const char* key, const std::string& card_id) {
  const Dict& list = dict::get(build, key);
  if (!list.is_array()) return false;
  for (const Dict& entry : list)
    if (entry.is_string() && entry.get_ref<const std::string&>() == card_id) return true;
  return false;
}

// Covers both a value that is no object and an object without keys; either means that no plan is
// being followed.
bool build_empty(const StrategyBuild& build) { return !build.is_object() || build.empty(); }

CardPtr lookup_card(const std::string& id, const CombatCatalog* catalog) {
  return catalog ? catalog->get_card(id) : nullptr;
}

bool is_one_of(const std::string& label, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (label == n) return true;
  return false;
}

}  // namespace

int BotValuation::plan_rerolls(const std::string& difficulty) {
  for (const auto& [name, count] : PLAN_REROLLS)
    if (name == difficulty) return count;
  // An unlisted difficulty gets one reroll, the same as easy.
  return 1;
}

// Starts from the card's measured power and adds what the unit has gained or lost against its
// printed stats. With power 6, base 3/4, a present 5/2 and the default weights, this is 6 + 2 *
// 1.0 - 2 * 0.5 = 7. Without a measured power the plain unit value is used.
double BotValuation::unit_worth(const CombatUnit* unit, const BotTuning& tuning) {
  if (!unit || !unit->is_alive() || !unit->card_data) return 0.0;
  const CardData* card = unit->card_data.get();
  const double power = tuning.card_power(card);
  if (power < 0.0) return AIPolicy::unit_value(unit);
  const double worth = power + (unit->attack - card->base_attack) * tuning.w_attack() +
                       (unit->health - card->base_health) * tuning.w_health();
  // The floor keeps a badly worn living unit above the 0 given to a dead or missing one.
  return std::max(0.5, worth);
}

// Effect and trigger must belong to the same ability: a gold effect on some other trigger does not
// make an income card.
bool BotValuation::income_card(const CardData* card) {
  if (!card) return false;
  for (const AbilityData& a : card->abilities) {
    const std::string effect = a.get_effect_label();
    if (effect != "ADD_GOLD" && effect != "GIVE_GOLD") continue;
    const std::string trigger = a.get_trigger_label();
    for (const char* t : INCOME_TRIGGERS)
      if (trigger == t) return true;
  }
  return false;
}

// Only a smart caller sees the measured power, and a power of 0 is used as it is. Everyone else,
// and any card without an entry, gets the estimate from stats and abilities.
double BotValuation::card_value(const CardData* card, bool smart, const BotTuning& tuning) {
  if (!card) return 0.0;
  if (smart) {
    const double power = tuning.card_power(card);
    if (power >= 0.0) return power;
  }
  return card_value(card);
}

double BotValuation::card_value(const CardData* card) {
  if (!card) return 0.0;
  // The unit lives only inside this call, so it may point at the record without owning it.
  const CombatUnit unit = CombatUnit::from_card_data(CardPtr(CardPtr(), card));
  double v = AIPolicy::unit_value(&unit);
  // Bonuses add up over all abilities, and one ability can earn both kinds. A trigger of
  // ON_STORE_START with ADD_GOLD of 2 adds 3.0 + 0.6 * 2 = 4.2 to the body's value.
  for (const AbilityData& a : card->abilities) {
    const std::string trigger = a.get_trigger_label();
    if (is_one_of(trigger, {"ON_STORE_START", "ON_BUY_PHASE_START", "ON_BUY_START", "ON_PHASE_END", "ON_BUY_PHASE_END"}))
      v += 3.0;
    else if (is_one_of(trigger, {"ON_KILL", "ON_TAKE_DAMAGE", "ON_ANY_DEATH", "ON_KILL_CREATURE", "ON_ANY_DEATH_CREATURE"}))
      v += 1.5;
    const std::string effect = a.get_effect_label();
    if (effect == "ADD_GOLD" || effect == "GIVE_GOLD") v += 0.6 * a.effect_value;
  }
  return v;
}

// Entry 0 belongs to round 1, and rounds outside the table use its nearest end. With
// TAVERN_TIER_BY_ROUND, round 4 wants tier 2, round 8 tier 4 and round 20 still tier 6. The empty
// table is handled first because clamp needs a range of at least one.
int BotValuation::tavern_tier_wanted(int round_no, const std::vector<int>& table) {
  if (table.empty()) return 1;
  const int n = static_cast<int>(table.size());
  return table[static_cast<size_t>(std::clamp(round_no, 1, n) - 1)];
}

bool BotValuation::tavern_early(int round_no, int tavern_tier) { return tavern_tier > tavern_tier_wanted(round_no); }

bool BotValuation::upgrade_first(int round_no, int tavern_tier, int units, int gold, int cost,
                             const std::vector<int>& table, int min_units) {
  const int wanted = tavern_tier_wanted(round_no, table);
  if (gold < cost || tavern_tier >= wanted) return false;
  // One tier behind, the bot waits until it has min_units; two or more behind, it upgrades
  // whatever the board. If tier 3 is wanted, a tavern at 1 goes ahead at once, while one at 2
  // needs the units.
  return units >= min_units || tavern_tier + 1 < wanted;
}

// Below tier 3 a defender is wanted only when the caller plans for one and the board has reached
// FIRST_DEFENDER_UNITS.
int BotValuation::defenders_wanted(int tavern_tier, int units, bool plan) {
  if (tavern_tier >= 5) return 3;
  if (tavern_tier >= 3) return 2;
  return plan && units >= FIRST_DEFENDER_UNITS ? 1 : 0;
}

std::string BotValuation::bot_fusion(const std::string& id_a, const std::string& id_b) {
  return ElementalFusion::result_id_for_cards(id_a, id_b);
}

// The order matters: only the first card's abilities are searched, and the second is the one
// tested against the filter. An ability whose filter rejects it does not end the search. Filters
// other than the two machine ones accept any card.
bool BotValuation::bot_graft(const std::string& id_a, const std::string& id_b, const CombatCatalog* catalog) {
  if (id_a == id_b) return false;
  const CardPtr a = lookup_card(id_a, catalog);
  const CardPtr b = lookup_card(id_b, catalog);
  if (!a || !b) return false;
  for (const AbilityData& ability : a->abilities) {
    if (ability.get_effect_label() != "GRAFT_ALLIES") continue;
    const std::string filter = text::trim(ability.filter);
    if (filter == "no_tag:machine" && b->has_tag("machine")) continue;
    if (filter == "tag:machine" && !b->has_tag("machine")) continue;
    return true;
  }
  return false;
}

// True when the card brings an element the board lacks. A card with X and Y helps a board that has
// only X. With no elements on the board there is nothing to complete, so the answer is false.
bool BotValuation::fusion_need(const std::string& card_id, const std::vector<std::string>& board_ids) {
  const std::vector<std::string> own = ElementalFusion::elements_of(card_id);
  if (own.empty()) return false;
  std::set<std::string> board;
  for (const std::string& id : board_ids)
    for (const std::string& e : ElementalFusion::elements_of(id)) board.insert(e);
  if (board.empty()) return false;
  return std::any_of(own.begin(), own.end(), [&](const std::string& e) { return board.count(e) == 0; });
}

double BotValuation::tier_fade(int card_tier, int tavern_tier) {
  // A card one tier below the tavern is not faded yet. In a tavern of tier 5, a tier 2 card loses
  // max(0, 5 - 1 - 2) = 2 steps of TIER_FADE.
  return TIER_FADE * std::max(0, tavern_tier - 1 - card_tier);
}

double BotValuation::build_bonus(const StrategyBuild& build, const std::string& card_id, int card_tier, int tavern_tier,
                             int copies) {
  if (build_empty(build)) return 0.0;
  double bonus = 0.0;
  // Core is tested first, so a card named in both lists gets the core bonus.
  if (list_has(build, "core", card_id))
    bonus = BUILD_CORE_BONUS + BUILD_CORE_PER_TIER * card_tier;
  else if (list_has(build, "support", card_id))
    bonus = BUILD_SUPPORT_BONUS + BUILD_SUPPORT_PER_TIER * card_tier;
  else
    return 0.0;
  // Each copy multiplies the bonus by the factor once more; with no copies it stays whole.
  bonus *= std::pow(BUILD_COPY_FACTOR, std::max(0, copies));
  // Cards of a low tier count for less as the tavern grows: tier 1 in a tavern of tier 3 gives 2 /
  // 4 = 0.5. The result is capped at 1 and never falls below BUILD_MIN_TIER_FACTOR.
  const double tier_factor = static_cast<double>(card_tier + 1) / static_cast<double>(tavern_tier + 1);
  return bonus * std::max(BUILD_MIN_TIER_FACTOR, std::min(1.0, tier_factor));
}

bool BotValuation::in_build(const StrategyBuild& build, const std::string& card_id) {
  if (build_empty(build)) return false;
  return list_has(build, "core", card_id) || list_has(build, "support", card_id);
}

// Cards owned weigh twice as much as cards on offer, and copies count once. Two copies of a core
// card and one support card on the board give 2 + 1 = 3, and another core card in the shop makes
// it 4.
double BotValuation::build_fit(const StrategyBuild& build, const std::string& hero_id,
                           const std::vector<std::string>& board_ids, const std::vector<std::string>& shop_ids) {
  if (!build.is_object()) return 0.0;
  double fit = 0.0;
  std::set<std::string> seen;
  for (const std::string& id : board_ids) {
    if (!seen.insert(id).second) continue;
    if (list_has(build, "core", id))
      fit += 2.0;
    else if (list_has(build, "support", id))
      fit += 1.0;
  }
  // Cleared between the lists, so a card both owned and on offer counts in each.
  seen.clear();
  for (const std::string& id : shop_ids) {
    if (!seen.insert(id).second) continue;
    if (list_has(build, "core", id))
      fit += 1.0;
    else if (list_has(build, "support", id))
      fit += 0.5;
  }
  // The hero can strengthen a build that already fits but cannot select one without any matching
  // card.
  if (fit > 0.0 && !hero_id.empty() && list_has(build, "heroes", hero_id)) fit += 0.5;
  return fit;
}

StrategyBuild BotValuation::adapt_build(const std::vector<StrategyBuild>& builds, const std::string& faction,
                                    const std::string& hero_id, const std::vector<std::string>& board_ids,
                                    const std::vector<std::string>& shop_ids, const StrategyBuild& current) {
  // Strategy files may name a faction by its older capitalised name.
  const std::string own_faction = FactionDatabase::resolve_in(nullptr, faction);
  const StrategyBuild* best = nullptr;
  double best_fit = 0.0;
  for (const StrategyBuild& build : builds) {
    if (!build.is_object()) continue;
    const std::string build_faction = text::trim(dict_str(build, "faction", ""));
    // A build without a faction is open to all; otherwise both names are resolved before they are
    // compared.
    if (!build_faction.empty() && FactionDatabase::resolve_in(nullptr, build_faction) != own_faction) continue;
    const double fit = build_fit(build, hero_id, board_ids, shop_ids);
    // Strictly greater, starting from 0: a build with no fit is never chosen, and on a tie the
    // earlier one in the list stays.
    if (fit > best_fit) {
      best = &build;
      best_fit = fit;
    }
  }
  const StrategyBuild keep = current.is_object() ? current : Dict::object();
  if (!best || best_fit < BUILD_COMMIT_FIT) return keep;
  // The current plan is scored again on today's board and shop, so it loses its hold as its cards
  // disappear. A rival build takes over only once it leads by at least BUILD_SWITCH_MARGIN, which
  // stops the bot from swinging between two similar plans.
  if (!build_empty(keep) && build_fit(keep, hero_id, board_ids, shop_ids) + BUILD_SWITCH_MARGIN > best_fit) return keep;
  return *best;
}

