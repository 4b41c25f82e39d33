#pragma once
// The tavern's arithmetic in one place: offer rows, the shared pool, upgrade
// costs, hero levels, fatigue, the comeback passive, discounts, purchase
// checks, hero-skill unlocks and sell prices. The player, the bots and the
// prediction of online intents all compute these values here so they agree.
// Every function is pure; a nullptr card means "no card" and gives the
// documented value.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/card_ptr.h"
#include "model/data/tavern_cards.h"

// Card id -> copies left. A sorted map, so walking the pool never depends on
// the order the catalogue happened to list its cards.
using CardPool = std::map<std::string, int>;

class ShopRules {
 public:
  static constexpr int REROLL_COST = 1;
  static constexpr int SELL_PRICE = 1;
  static constexpr int RACIAL_SLOT_COUNT = 8;
  static constexpr int GENERAL_SLOT_MAX = 8;
  static constexpr int GENERAL_BASE_MAX_LEVEL = 1;
  static constexpr int MAX_ACTIVE_SKILLS = 3;
  static constexpr const char* COMEBACK_SKILL_ID = "rule_comeback";

  // Levels and offers (the card records' own tavern queries).
  static int shop_level_from_cost(int cost) { return TavernCards::shop_level_from_cost(cost); }
  static int shop_level(const CardData* card) { return TavernCards::shop_level(card); }
  static int racial_level(const CardData* card) { return TavernCards::racial_level(card); }
  static bool is_valid_unit(const CardData* card) { return TavernCards::is_valid_unit(card); }
  static bool is_shoppable(const CardData* card) { return TavernCards::is_shoppable(card); }
  static std::vector<CardPtr> racial_cards(
      const std::vector<CardPtr>& cards, const std::string& faction_id, int tavern_tier, int max_count = 8,
      const std::function<std::string(const std::string&)>& resolve_faction = nullptr) {
    return TavernCards::racial_cards(cards, faction_id, tavern_tier, max_count, resolve_faction);
  }
  static int general_max_level(int tavern_tier);
  static int general_slot_count(int tavern_tier);
  // occupied[i] is true when general slot i holds an offer; -1 means no slot.
  static int general_offer_slot(const std::vector<bool>& occupied, int count);

  // The match's shared pool of neutral cards.
  static CardPool initial_pool(const std::vector<CardPtr>& cards, int seats);
  static void return_to_pool(CardPool& pool, const CardPool& capacity, const std::string& card_id,
                             int copies = 1);

  // Economy, heroes and fatigue.
  static int upgrade_cost_for(const std::vector<int>& costs, int tier);
  // The price of the next tier: the cost less the tavern discount skills, never below 0.
  static int effective_upgrade_cost(int cost, int tavern_discount);
  static int max_hero_level(const std::vector<int>& thresholds, int hard_cap = 10);
  static int xp_to_next(const std::vector<int>& thresholds, int level, int hard_cap = 10);
  static int fatigue_damage(int round_number, int from_round, int step);
  // The comeback passive for a hero level, or an empty object below min_level
  // or when there is nothing to pay.
  static Dict comeback_passive(int hero_level, int gold, int min_level);
  static Dict comeback_passive(int hero_level, int gold, int min_level, const Dict& hero_comeback, int min_loss = 0,
                               const std::vector<int>& loss_gold = {});
  static int reroll_cost(int free_rerolls_used, int free_reroll_charges);

  // Blood price and discounts.
  static Dict blood_price_skill(const std::vector<Dict>& passives);
  static Dict blood_price_skill(const Dict& passives);  // a Dict array of passives
  static int blood_price_discount(const Dict& skill, int cost);
  static int blood_price_uses(const Dict& skill);
  static int buy_discount_of(const CardData* card);
  static int guild_discount(const CardData* card, const std::vector<CardPtr>& board_cards, bool used);
  static bool pays_blood(const CardData* card);

  // Purchase checks; the codes are shown as "ui.combat.reject.<code>".
  static std::string afford_error(const CardData* card, int gold, int hero_hp);
  static bool can_afford(const CardData* card, int gold, int hero_hp);
  static std::string board_limit_error(const CardData* card, const std::vector<std::string>& board_card_ids);

  // Hero skills.
  static std::vector<Dict> unlock_entries(const Dict& skill);
  static bool counts_as_active(const Dict& skill);

  // Selling.
  static int card_sell_value(const CardData* card);
  static int sell_price(const CardData* card, int bonus, int creatures = 1);
};
