// The rest of a bot's buy phase: how much it wants each offer, whether to
// replace a unit or pay hit points, which mutation and hero skill to take,
// when to use the blood price, and where to aim a buy-phase hero skill.
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_purchase.h"
#include "model/bots/bot_tuning.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/data/faction_database.h"
#include "model/match/rules/shop_rules.h"

// Base worth of each mutation before choose_mutation adjusts it to the unit and the rivals. An id
// missing here counts as 1.0 through mutation_base.
const std::vector<std::pair<std::string, double>> BotPurchase::MUTATION_VALUE = {
    {"hp", 4.0},        {"atk", 4.5},          {"defender", 2.0}, {"poison", 3.0},
    {"vampirism", 2.5}, {"regeneration", 2.0}, {"carapace", 2.5}, {"inspiration", 3.5},
};
// Skills with the MODIFIER trigger gain a point only if their effect is in this list.
const std::vector<std::string> BotPurchase::USEFUL_MODIFIERS = {
    "TAVERN_DISCOUNT", "SELL_BONUS",      "SPELL_POWER",    "SKELETON_UPGRADE", "LETHAL_REDIRECT",
    "LETHAL_GUARD",    "OVERHEAL_MAX_HP", "SPELL_ECHO",     "SUMMON_STATUS",    "HEAL_TEMPER",
    "HEART_ASH",       "STEALTH_GROWTH",  "STEALTH_AMBUSH",
};
// The first effect of a pair is marked down until a skill with the second effect has been
// unlocked.
const std::vector<std::pair<std::string, std::string>> BotPurchase::MODIFIER_NEEDS = {{"HEART_ASH", "HEART_RELEASE"}};
// Any of these cards on the board makes blood_price_use pay in blood even when there is gold
// enough.
const std::vector<std::string> BotPurchase::BLOOD_PRICE_GROWERS = {"card_4012", "card_4004"};

namespace {

bool listed(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string key_of(const Dict& skill, const char* key) { return text::upper(text::trim(dict_str(skill, key, ""))); }

double mutation_base(const std::string& id) {
  for (const auto& [name, value] : BotPurchase::MUTATION_VALUE)
    if (name == id) return value;
  return 1.0;
}

// The hero record's skills tier by tier: an object of tier lists in the
// record's order, or a list of tier lists.
std::vector<const Dict*> hero_skills(const Dict& hero) {
  // The pointers lead into the hero record, so it must outlive the list. A record without usable
  // skills gives an empty list.
  std::vector<const Dict*> out;
  const Dict& tiers = dict::get(hero, "skills");
  if (!tiers.is_object() && !tiers.is_array()) return out;
  for (const Dict& tier : tiers) {
    if (!tier.is_array()) continue;
    for (const Dict& skill : tier)
      if (skill.is_object()) out.push_back(&skill);
  }
  return out;
}

// A skill bound to a faction other than the bot's own ("faction:own" binds to whoever owns it).
bool bound_elsewhere(const std::string& bound, const std::string& faction) {
  // Without a faction to compare with, no skill counts as foreign.
  if (faction.empty() || !text::starts_with(bound, "faction:")) return false;
  const std::string named = bound.substr(std::string("faction:").size());
  if (named == "own") return false;
  // A binding that names no faction counts as foreign. Otherwise both names go through the same
  // lookup, so different spellings that resolve alike still match.
  return named.empty() || FactionDatabase::resolve_in(nullptr, named) != FactionDatabase::resolve_in(nullptr, faction);
}

// The unlock rules that adjust a skill's base value; the first that applies decides.
double skill_adjustment(const Dict& skill, const std::string& faction, const std::vector<std::string>& owned) {
  const std::string trigger = key_of(skill, "trigger");
  const std::string effect = key_of(skill, "effect");
  if (bound_elsewhere(dict_str(skill, "string_value", ""), faction)) return -1.0;
  // Returning here withholds the point that ON_UNLOCK would earn below as a lasting trigger.
  if (trigger == "ON_UNLOCK" && effect == "ADD_MAX_HP") return 0.0;
  if (effect == "COMBAT_STATUS_STRONGEST") return 0.0;
  if (effect == "CREDIT") return -3.0;
  for (const auto& [needy, needed] : BotPurchase::MODIFIER_NEEDS)
    if (effect == needy && !listed(owned, needed)) return -1.0;
  double bonus = 0.0;
  static const std::vector<std::string> lasting = {"AURA",         "ON_UNLOCK",  "BUY_PHASE_START",
                                                   "COMBAT_START", "COMBAT_END", "TURN_START"};
  // MODIFIER is not among the lasting triggers, so the two bonuses cannot add up and the result is
  // 0 or 1.
  if (listed(lasting, trigger)) bonus += 1.0;
  if (trigger == "MODIFIER" && listed(BotPurchase::USEFUL_MODIFIERS, effect)) bonus += 1.0;
  return bonus;
}

}  // namespace

// Extra score for an offer that answers a rival giant. The giant measure gates everything, the
// siege bonus included.
double BotPurchase::counter_bonus(const CardData* card, double giant, const CombatUnit* poison_target, double siege,
                               int sieges_owned) {
  if (!card || giant <= 0.0) return 0.0;
  // One guard breaker is enough: once one is owned, another earns nothing here, whatever its tags.
  if (BotLayout::breaks_guard(card)) return sieges_owned == 0 ? siege * COUNTER_SIEGE_BONUS : 0.0;
  if (card->is_consumable) {
    if (BotLayout::item_status(card) != "poison" || !poison_target) return 0.0;
    // Poison is worth more on a stronger attacker, up to the cap, and is then scaled by how
    // threatening the giant is.
    return giant * std::min(COUNTER_POISON_CAP, poison_target->attack * COUNTER_POISON_PER_ATTACK);
  }
  // Poison and ranged each count as an answer, so a card with both tags earns the bonus twice.
  const int answers = (card->has_tag("poison") ? 1 : 0) + (card->has_tag("ranged") ? 1 : 0);
  return giant * COUNTER_KEYWORD_BONUS * answers;
}

// Blends value for the price with plain value, then adds or subtracts for copies, fusion,
// defenders, the build and the tavern tier. Consumables leave early with a formula of their own.
double BotPurchase::purchase_score(const CardData* card, const BotTuning& tuning,
                                const std::vector<std::string>& board_ids, int hero_missing_hp, bool smart,
                                int defender_gap, int tavern_tier, const StrategyBuild& build,
                                double counter) {
  if (!card) return BotValuation::NEG_INF;
  const int blood = std::max(0, card->blood_cost);
  const int price = std::max(0, card->cost) + blood;
  // Blood counts toward the price like gold. The floor of 1 keeps a free card from dividing by
  // zero.
  const double per_gold = 1.0 / std::max(1, price);

  if (card->is_consumable) {
    int heal = 0;
    for (const AbilityData& a : card->abilities)
      if (a.get_effect_label() == "HEAL") heal += a.effect_value;
    const double worth = BotLayout::item_value(card, static_cast<int>(board_ids.size()));
    // Only hit points the hero is actually missing count. A heal of 10 with 4 missing at price 2
    // scores 3.2 - 0.4 = 2.8.
    if (worth == 0.0) return std::min(heal, hero_missing_hp) * 0.8 - price * 0.2;
    // Blood is charged a second time by weight, on top of its share in the price. An item worth 6
    // for 3 gold scores 8 + 0.9 = 8.9 before any counter bonus.
    return worth * per_gold * 4.0 + worth * 0.15 - blood * BLOOD_HP_WEIGHT + counter;
  }

  const int copies = static_cast<int>(std::count(board_ids.begin(), board_ids.end(), card->id));
  double value = BotValuation::card_value(card, smart, tuning);
  // A second income card earns no more than the first: value it by its body.
  if (smart && copies > 0 && BotValuation::income_card(card)) value = std::min(value, tuning.stat_power(card));
  // The price divides only the first term, so among equally efficient cards the stronger one still
  // leads. A value of 12 at price 3 gives 16 + 1.8 = 17.8.
  double score = value * per_gold * 4.0 + value * 0.15;
  if (blood > 0) score -= blood * BLOOD_HP_WEIGHT;
  // Each copy on the board lowers the score, at a separate rate for cards of the build.
  score -= (BotValuation::in_build(build, card->id) ? BUILD_COPY_FADE : COPY_FADE) * copies;
  if (BotValuation::fusion_need(card->id, board_ids)) score += FUSION_PLAN_BONUS;
  if (defender_gap > 0 && card->has_tag("defender")) score += DEFENDER_MUST_BONUS;
  // A card of the build earns its bonus, but a low tier fades as the tavern
  // grows for every card, or one cheap support card fills the board.
  score += BotValuation::build_bonus(build, card->id, card->tier, tavern_tier, copies);
  score -= BotValuation::tier_fade(card->tier, tavern_tier);
  return score + counter;
}

// The hero must keep at least the HP_PAY_FLOOR share of its maximum after paying. A card without a
// blood cost passes whatever the hero's health.
bool BotPurchase::blood_purchase_ok(const CardData* card, int hero_hp, int hero_max_hp) {
  if (!card || card->blood_cost <= 0) return true;
  return hero_hp - card->blood_cost >= HP_PAY_FLOOR * hero_max_hp;
}

bool BotPurchase::worth_replacing(double weakest_value, double offer_value, const std::string& difficulty, bool plan,
                               int spare_gold) {
  // This comes before the difficulty rules, so a bot with a plan and gold to spare uses the rich
  // margin even on easy.
  if (plan && spare_gold >= RICH_GOLD) return offer_value > weakest_value * RICH_MARGIN;
  // For a weakest unit worth 10 the offer must exceed 22 on easy, 18 on normal and 15 on any other
  // difficulty. Easy also demands a plan. The added 2.0 still asks for a real gain when the
  // weakest unit is worth almost nothing.
  if (difficulty == "easy") return plan && offer_value > weakest_value * 2.0 + 2.0;
  if (difficulty == "normal") return offer_value > weakest_value * 1.6 + 2.0;
  return offer_value > weakest_value * 1.3 + 2.0;
}

std::string BotPurchase::choose_mutation(const std::vector<Dict>& options, const CombatUnit* unit, double giant,
                                      bool wants_defender) {
  std::string best;
  double best_value = 0.0;
  bool any = false;
  for (const Dict& option : options) {
    const std::string id = option.is_object() ? dict_str(option, "id", "") : dict::to_str(option);
    double value = mutation_base(id);
    if (id == "poison") value += COUNTER_KEYWORD_BONUS * giant;
    if (id == "defender" && wants_defender) value += DEFENDER_MUTATION_BONUS;
    // This replaces the value instead of lowering it, which cancels the bonuses added above for a
    // mutation the unit already has.
    if (unit && !id.empty() && unit->has_tag(id)) value = -1.0;
    if (id == "atk" && unit && unit->has_tag("inspiration")) value += 2.0;
    // The first option is taken whatever its value, so even a list of negative ones yields a
    // choice. Only an empty list leaves the result empty.
    if (!any || value > best_value) {
      best = id;
      best_value = value;
      any = true;
    }
  }
  return best;
}

// Returns the discount to take, which is also the hit points counted against the hero, or 0 to
// leave the skill unused.
int BotPurchase::blood_price_use(const CardData* card, int gold, int hero_hp, const HeroSkill& skill, int left,
                              const std::vector<std::string>& board_ids) {
  if (!card || !skill.is_object() || skill.empty() || left <= 0) return 0;
  const int discount = ShopRules::blood_price_discount(skill, card->cost);
  const int blood = std::max(0, card->blood_cost);
  // The card's own blood cost falls due as well, so both are taken off before comparing, and the
  // hero must end strictly above the floor.
  if (discount <= 0 || hero_hp - discount - blood <= BLOOD_PRICE_HP_FLOOR) return 0;
  // When gold already covers the card, blood is spent only for the sake of a grower on the board.
  if (gold >= card->cost) {
    const bool grower = std::any_of(board_ids.begin(), board_ids.end(),
                                    [](const std::string& id) { return listed(BLOOD_PRICE_GROWERS, id); });
    return grower ? discount : 0;
  }
  // Short of gold, the skill is used only if it closes the gap. At cost 5 with 3 gold, a discount
  // of 2 is taken and a discount of 1 is not.
  return gold >= card->cost - discount ? discount : 0;
}

HeroSkill BotPurchase::choose_skill_unlock(const Dict& hero, const std::vector<std::string>& unlocked_ids, int points,
                                        int active_count, const std::string& faction) {
  const std::vector<const Dict*> skills = hero_skills(hero);
  std::vector<std::string> owned;
  // The owned effects are gathered in full before scoring, because a skill may depend on one that
  // stands in a later tier.
  for (const Dict* skill : skills)
    if (listed(unlocked_ids, dict_str(*skill, "id", ""))) owned.push_back(key_of(*skill, "effect"));

  const Dict* best = nullptr;
  double best_value = 0.0;
  for (const Dict* skill : skills) {
    if (listed(unlocked_ids, dict_str(*skill, "id", ""))) continue;
    const int cost = dict_int(*skill, "cost", 0);
    if (cost > points) continue;
    const bool active = text::lower(text::trim(dict_str(*skill, "type", ""))) == "active";
    // With the active slots full, only passive skills remain eligible.
    if (active && active_count >= ShopRules::MAX_ACTIVE_SKILLS) continue;
    // Cost dominates, so the dearest affordable skill usually wins: a passive at cost 3 starts at
    // 7.5, an active at cost 2 at 5.
    double value = cost * 2.0 + (active ? 1.0 : 1.5);
    value += skill_adjustment(*skill, faction, owned);
    if (active && active_count == 0) value += FIRST_ACTIVE_BONUS;
    // The strict comparison leaves a tie with the skill listed first, that is, in the earlier
    // tier.
    if (!best || value > best_value) {
      best = skill;
      best_value = value;
    }
  }
  // The skill is returned as a copy; an empty object means nothing can be unlocked.
  return best ? *best : Dict::object();
}

// Plays the skill on a copy of the state for each legal target and keeps the one with the best
// evaluation.
TargetRef BotPurchase::choose_skill_target(const CombatState& state, int side, const HeroSkill& skill) {
  if (!CombatState::is_side(side)) return {};
  const size_t s = static_cast<size_t>(side);
  const SkillHandle compiled = CompiledSkill::compile(skill);
  const bool damages = key_of(skill, "effect") == "DEAL_DAMAGE";
  // The bar is the present position plus 0.5. If no target clears it, the default TargetRef is
  // returned.
  double best_score = AIPolicy::evaluate(state, side) + 0.5;
  TargetRef best;
  for (const TargetRef& target : CombatRules::hero_skill_targets(state, side, *compiled)) {
    const bool own_hero =
        target.is_hero() && TargetRef::value_or(target.side, -1) == side;
    // A damaging skill is never aimed at the bot's own hero.
    if (damages && own_hero) continue;
    if (CombatRules::validate_hero_skill(state, side, *compiled, target, CombatRules::PHASE_BUY) != CombatRules::OK)
      continue;

    // Every target gets a fresh copy, since executing the skill changes the state it runs on.
    CombatState trial = state.duplicate_state();
    const int hp_before = trial.hero_hp[s];
    const int gold_before = trial.gold[s];
    const int64_t debt_before = trial.counter(side, "debt");
    {
      CombatEngine engine(trial);
      engine.quiet = true;
      CombatEffects::execute_hero_skill(engine, side, *compiled, target);
    }
    const int hp_after = trial.hero_hp[s];
    // The floor applies only if the skill cost hit points, so a hero already below it may still
    // use one that costs none.
    if (hp_after < hp_before && hp_after < HP_PAY_FLOOR * trial.hero_max_hp[s]) continue;
    // New debt is set against the gold gained: 3 gold with 2 more debt counts as 1. A net loss
    // counts as 0 and adds no penalty here.
    const int64_t owed = std::max<int64_t>(0, trial.counter(side, "debt") - debt_before);
    const int64_t gained = static_cast<int64_t>(trial.gold[s]) - gold_before;
    const double score =
        AIPolicy::evaluate(trial, side) + GOLD_GAIN_WEIGHT * static_cast<double>(std::max<int64_t>(0, gained - owed));
    if (score > best_score) {
      best_score = score;
      best = target;
    }
  }
  return best;
}
