/*
 * Turns card records, skill objects and plain numbers into shop prices, limits and error codes,
 * holding no state between calls. The helpers at the top set the shared conventions: much of the
 * arithmetic is done in 64 bits and saturated to int, and a card's passives are searched by effect
 * label. initial_pool builds the stock that return_to_pool later refills, in place, up to a
 * capacity map of the same shape. Discounts and sell values both start from passive_value, while
 * unlock_entries and counts_as_active work together through the twin_of key.
 */
#include "model/match/rules/shop_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/text.h"
#include "model/data/card_data.h"
#include "model/data/faction_database.h"
#include "model/data/tavern_cards.h"

namespace {

constexpr int MIN_LEVEL = TavernCards::MIN_LEVEL;
constexpr int MAX_LEVEL = TavernCards::MAX_LEVEL;

// Data files can carry any number; sums and products are done wide and
// brought back into int range rather than overflowing.
int saturate(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The lower bound is applied last, so it wins if the bounds ever cross.
int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

// A skill's "value" as the shop reads it: as text, then as a real, then cut
// toward zero; anything that is not a number reads as 0.
int whole_from_text(const Dict& v) {
  const Dict as_text = dict::to_str(v);
  const double real = dict::to_double(as_text, 0.0);
  return saturate(dict::to_int(Dict(real), 0));
}

// The first matching passive decides, and its value is raised to at least 0. That leaves -1 free
// to mean no card or no such passive, so callers can tell a real 0 from an absent effect.
int passive_value(const CardData* card, const std::string& effect, bool normalize_effect) {
  if (card == nullptr) return -1;
  for (const AbilityData& ability : card->abilities) {
    if (ability.get_trigger_label() != "PASSIVE") continue;
    const std::string label =
        normalize_effect ? text::upper(text::trim(ability.get_effect_label())) : ability.get_effect_label();
    if (label == effect) return std::max(0, ability.effect_value);
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- levels

int ShopRules::general_max_level(int tavern_tier) {
  // With a base of 1 the level equals the tavern tier, held within MIN_LEVEL and MAX_LEVEL.
  return saturate(clamp64(int64_t{GENERAL_BASE_MAX_LEVEL} + tavern_tier - 1, MIN_LEVEL, MAX_LEVEL));
}

int ShopRules::general_slot_count(int tavern_tier) {
  // Tier 1 gives 3 slots and each tier adds one, until tier 6 reaches the cap of 8.
  return saturate(clamp64(int64_t{2} + tavern_tier, 3, GENERAL_SLOT_MAX));
}

// The last slot in use is preferred, then the leftmost free one. With a count of 4 and only slot 3
// occupied, the answer is 0.
int ShopRules::general_offer_slot(const std::vector<bool>& occupied, int count) {
  // A count larger than the vector is cut to its size, which keeps every index below in range.
  const int n = saturate(std::min<int64_t>(count, static_cast<int64_t>(occupied.size())));
  if (n <= 0) return -1;
  if (!occupied[n - 1]) return n - 1;
  for (int i = 0; i < n; ++i) {
    if (!occupied[i]) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- pool

CardPool ShopRules::initial_pool(const std::vector<CardPtr>& cards, int seats) {
  CardPool pool;
  const int64_t players = std::max(1, seats);
  for (const CardPtr& card : cards) {
    const CardData* c = card.get();
    if (!is_shoppable(c)) continue;
    const std::string id = text::trim(c->id);
    // A record carries the faction its catalogue resolved: only older spellings are left to fold.
    if (id.empty() || FactionDatabase::resolve_in(nullptr, c->faction) != FactionDatabase::NEUTRAL_ID) continue;
    // One entry per id: a repeated record must not double the copies.
    if (pool.count(id) != 0) continue;
    // A per-match count overrides the per-player one. Otherwise 3 copies per player at 4 seats
    // give 12, and a seat count below 1 is taken as 1.
    const int64_t copies = c->copies_per_match > 0 ? c->copies_per_match : int64_t{c->copies_per_player} * players;
    pool[id] = saturate(copies);
  }
  return pool;
}

void ShopRules::return_to_pool(CardPool& pool, const CardPool& capacity, const std::string& card_id, int copies) {
  if (copies <= 0) return;
  auto it = pool.find(text::trim(card_id));
  // An id the pool never held is ignored, so returning a card cannot add a new entry to the stock.
  if (it == pool.end()) return;
  const int64_t raised = int64_t{it->second} + copies;
  auto cap = capacity.find(it->first);
  // An id without a capacity entry has no upper limit. With a capacity of 10, returning 3 copies
  // to 9 gives 10, while a pool already at 12 stays at 12.
  const int64_t limit = cap == capacity.end() ? raised : cap->second;
  // Giving copies back never takes any away, even from a pool already above its start.
  it->second = saturate(std::max<int64_t>(it->second, std::min(limit, raised)));
}

// ---------------------------------------------------------------- economy

int ShopRules::upgrade_cost_for(const std::vector<int>& costs, int tier) {
  // Must come before the clamp: on an empty table size() - 1 would wrap round to a huge index.
  if (costs.empty()) return 0;
  // Tiers outside the table use its nearest end, so with costs 0, 5, 7, 9, 12, 15 a tier of 9
  // costs 15.
  return costs[std::clamp<size_t>(static_cast<size_t>(std::max(0, tier)), 0, costs.size() - 1)];
}

// A negative cost also comes out as 0, so the mark of a closed tier does not survive this call.
int ShopRules::effective_upgrade_cost(int cost, int tavern_discount) { return std::max(0, cost - tavern_discount); }

int ShopRules::max_hero_level(const std::vector<int>& thresholds, int hard_cap) {
  // The size is made signed before subtracting, so an empty table gives -1 and then level 1. Entry
  // 0 is not a level of its own: 11 entries make 10 levels.
  const int64_t levels = std::max<int64_t>(1, static_cast<int64_t>(thresholds.size()) - 1);
  return saturate(std::min<int64_t>(hard_cap, levels));
}

int ShopRules::xp_to_next(const std::vector<int>& thresholds, int level, int hard_cap) {
  const int top = max_hero_level(thresholds, hard_cap);
  auto at = [&thresholds](int64_t i) -> int64_t {
    if (thresholds.empty()) return 0;
    return thresholds[static_cast<size_t>(clamp64(i, 0, static_cast<int64_t>(thresholds.size()) - 1))];
  };
  // At the top level the last step is reported again. With thresholds ending 96, 120, 150 and a
  // top level of 10, level 10 gives 150 - 120 = 30.
  const int64_t from = level >= top ? int64_t{top} - 1 : level;
  // A flat or falling table still gives a step of at least 1.
  return saturate(std::max<int64_t>(1, at(from + 1) - at(from)));
}

int ShopRules::fatigue_damage(int round_number, int from_round, int step) {
  if (from_round <= 0 || step <= 0 || round_number < from_round) return 0;
  // The starting round already hurts: from round 20 with step 3, round 20 deals 3 and round 22
  // deals 9.
  return saturate((int64_t{round_number} - from_round + 1) * step);
}

Dict ShopRules::comeback_passive(int hero_level, int gold, int min_level) {
  return comeback_passive(hero_level, gold, min_level, Dict::object());
}

Dict ShopRules::comeback_passive(int hero_level, int gold, int min_level, const Dict& hero_comeback, int min_loss,
                                 const std::vector<int>& loss_gold) {
  if (hero_level < min_level) return Dict::object();
  Dict passive;
  // The hero's own passive takes precedence over the general rule and applies even when gold is 0.
  if (hero_comeback.is_object() && !hero_comeback.empty()) {
    passive = hero_comeback;
  } else if (gold > 0 || !loss_gold.empty()) {
    passive = Dict::object();
    passive["id"] = COMEBACK_SKILL_ID;
    passive["type"] = "passive";
    passive["effect"] = "COMEBACK_GOLD";
    // When a loss table is present it carries the payout, so the flat value is set to 0.
    passive["value"] = loss_gold.empty() ? gold : 0;
  } else {
    return Dict::object();
  }
  // Set for both sources, so a hero's own trigger and min_loss are overwritten in the copy.
  passive["trigger"] = "COMEBACK";
  passive["min_loss"] = std::max(0, min_loss);
  if (!loss_gold.empty()) passive["loss_gold"] = loss_gold;
  return passive;
}

int ShopRules::reroll_cost(int free_rerolls_used, int free_reroll_charges) {
  return free_rerolls_used < free_reroll_charges ? 0 : REROLL_COST;
}

// ---------------------------------------------------------------- discounts

Dict ShopRules::blood_price_skill(const std::vector<Dict>& passives) {
  for (const Dict& p : passives) {
    // The effect is checked to be a string before it is compared, and the first match wins.
    if (p.is_object() && dict::get(p, "effect").is_string() && dict_str(p, "effect") == "BLOOD_PRICE") return p;
  }
  return Dict::object();
}

Dict ShopRules::blood_price_skill(const Dict& passives) {
  if (!passives.is_array()) return Dict::object();
  return blood_price_skill(std::vector<Dict>(passives.begin(), passives.end()));
}

int ShopRules::blood_price_discount(const Dict& skill, int cost) {
  if (!skill.is_object() || skill.empty()) return 0;
  // The discount stays between 0 and the cost: a value of 5 on a cost of 3 takes off 3.
  return std::max(0, std::min(whole_from_text(dict::get(skill, "value")), cost));
}

int ShopRules::blood_price_uses(const Dict& skill) {
  if (!skill.is_object() || skill.empty()) return 0;
  return std::max(0, whole_from_text(dict::get(skill, "value2")));
}

int ShopRules::buy_discount_of(const CardData* card) {
  // Turns the -1 of a missing passive into no discount.
  return std::max(0, passive_value(card, "BUY_DISCOUNT", true));
}

int ShopRules::guild_discount(const CardData* card, const std::vector<CardPtr>& board_cards, bool used) {
  if (card == nullptr || card->is_consumable || used) return 0;
  int best = 0;
  // Discounts on the board do not add up: cards giving 1 and 2 take off 2, limited to the card's
  // cost.
  for (const CardPtr& board_card : board_cards) best = std::max(best, buy_discount_of(board_card.get()));
  return std::max(0, std::min(best, card->cost));
}

bool ShopRules::pays_blood(const CardData* card) { return card != nullptr && card->blood_cost > 0; }

// ---------------------------------------------------------------- purchase checks

std::string ShopRules::afford_error(const CardData* card, int gold, int hero_hp) {
  if (card == nullptr) return "";
  // Gold is tested first, so a buyer short of both gold and hit points is told about the gold.
  if (gold < card->cost) return "not_enough_gold";
  // A purchase may never bring the hero to 0 hit points.
  if (pays_blood(card) && hero_hp <= card->blood_cost) return "not_enough_hp";
  return "";
}

bool ShopRules::can_afford(const CardData* card, int gold, int hero_hp) {
  return afford_error(card, gold, hero_hp).empty();
}

std::string ShopRules::board_limit_error(const CardData* card, const std::vector<std::string>& board_card_ids) {
  if (card == nullptr || !card->one_on_board) return "";
  const std::string id = text::trim(card->id);
  for (const std::string& on_board : board_card_ids) {
    if (text::trim(on_board) == id) return "one_on_board";
  }
  return "";
}

// ---------------------------------------------------------------- hero skills

std::vector<Dict> ShopRules::unlock_entries(const Dict& skill) {
  std::vector<Dict> entries{skill};
  const Dict& twin = dict::get(skill, "phase_twin");
  if (twin.is_object() && !twin.empty()) {
    Dict face = twin;
    face["type"] = "active";
    face["cost"] = 0;
    // Links the second face to its parent skill; counts_as_active skips entries with this key
    // filled, so the pair uses one active place.
    face["twin_of"] = dict_str(skill, "id");
    entries.push_back(std::move(face));
  }
  return entries;
}

bool ShopRules::counts_as_active(const Dict& skill) {
  return text::lower(text::trim(dict_str(skill, "type"))) == "active" && dict_str(skill, "twin_of").empty();
}

// ---------------------------------------------------------------- selling

int ShopRules::card_sell_value(const CardData* card) {
  if (card == nullptr) return SELL_PRICE;
  const int fixed = passive_value(card, "SELL_VALUE", false);
  // A fixed value of 0 is honoured here, below the usual minimum of SELL_PRICE.
  if (fixed >= 0) return fixed;
  // Integer division cuts toward zero; for the negative costs where that
  // differs from floor the result is SELL_PRICE either way.
  return std::max(SELL_PRICE, card->cost / 3);
}

int ShopRules::sell_price(const CardData* card, int bonus, int creatures) {
  // The bonus is added once per sale, not per creature: a value of 2 with 3 creatures and a bonus
  // of 1 gives 7.
  const int64_t price = int64_t{card_sell_value(card)} * std::max(1, creatures) + bonus;
  // A negative sell bonus may shrink a sale, never turn it into a charge.
  return saturate(std::max<int64_t>(0, price));
}
