/*
 * Holds what a bot keeps between buy turns and applies the rules that change it: money, hero,
 * skills, the two offer rows and the rows of its board. initialize prepares a match,
 * grant_round_income and reset_phase_uses refresh it afterwards, and the buy turn works on the
 * same fields. Offers and units are stored by card id and looked up through card_of. The faction,
 * the hero and the general cards drawn here share one generator, so reordering those calls changes
 * the outcome for a given seed.
 */
#include "ai/model/bot_buy_turn_seat.h"

#include <algorithm>

#include "combat/combat_unit.h"
#include "core/text.h"
#include "data/card_database.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "data/hero_database.h"
#include "match/shop/economy_rules.h"
#include "match/shop/pool_draw.h"

// ------------------------------------------------------------------ env

const CardDatabase* BotBuyEnv::card_db() const { return cards ? cards : Content::cards(); }
const HeroDatabase* BotBuyEnv::hero_db() const { return heroes ? heroes : Content::heroes(); }

std::string BotBuyEnv::resolve_faction(const std::string& raw) const {
  if (factions) return factions->resolve_id(raw);
  return FactionDatabase::resolve_global(raw);
}

// ------------------------------------------------------------------ set-up

std::string BotBuySeat::normalize_difficulty(const std::string& difficulty) {
  const std::string d = text::lower(text::trim(difficulty));
  for (const char* known : AIPolicy::DIFFICULTIES)
    if (d == known) return d;
  return "normal";
}

int BotBuySeat::gold_edge_for(const std::string& difficulty, int starting_income) {
  if (difficulty == "easy") return starting_income > 0 ? -1 : 0;
  if (difficulty == "hard") return 1;
  return 0;
}

int BotBuySeat::gold_edge() const { return gold_edge_for(ai_difficulty, rules.starting_income); }

void BotBuySeat::reset_economy() {
  gold = rules.starting_gold;
  income = rules.starting_income;
  _income_rounds = 0;
  tavern_tier = 1;
  skill_points = rules.starting_skill_points;
  hero_level = 1;
  hero_xp = 0;
  _board_unit_count = 0;
  _buy_actions_done = false;
  buy_turns_taken = 0;
  build = Dict::object();
  unit_board.clear();
  unlocked_skills.clear();
  used_skills.clear();
  racial_offers.clear();
  general_offers.clear();
  shop_frozen = false;
  is_alive = true;
  tavern_upgrade_costs = GameRules::upgrade_cost_table(rules.tavern_upgrade_costs);
  // Looks up the cost by tier and table, so both must be set before this.
  sync_upgrade_cost();
}

void BotBuySeat::choose_faction(const std::string& player_faction, const std::string& forced_faction) {
  const std::string forced = text::trim(forced_faction);
  if (!forced.empty()) {
    faction = env.resolve_faction(forced);
    return;
  }
  const std::string player_id = env.resolve_faction(player_faction);
  std::vector<std::string> options;
  std::vector<std::string> others;
  const FactionDatabase* db = env.factions ? env.factions : Content::factions();
  if (db) {
    for (const Dict& entry : db->get_selectable_factions()) {
      const std::string raw = text::trim(dict_str(entry, "id", ""));
      if (raw.empty()) continue;
      const std::string id = db->resolve_id(raw);
      if (id.empty() || id == "neutral") continue;
      options.push_back(id);
      if (id != player_id) others.push_back(id);
    }
  }
  // The player's own faction is picked only when nothing else is selectable: with A, B and C on
  // offer and B the player's, the draw is between A and C.
  const std::vector<std::string>& pick_from = others.empty() ? options : others;
  if (!pick_from.empty()) {
    faction = pick_from[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(pick_from.size()) - 1))];
  } else {
    faction = player_id.empty() ? "humans" : player_id;
  }
}

void BotBuySeat::initialize(const std::string& player_faction, const std::string& forced_faction,
                            const std::string& difficulty) {
  reset_economy();
  ai_difficulty = normalize_difficulty(difficulty);
  choose_faction(player_faction, forced_faction);
  // gold_edge reads ai_difficulty, and reset_economy sets income itself, so both must come before
  // this line. A starting income of 5 gives 4 on easy, 5 on normal and 6 on hard, and that edge is
  // paid again each round because grant_round_income adds to income rather than replacing it.
  income = std::max(0, rules.starting_income + gold_edge());
  _initialized = true;
}

// ------------------------------------------------------------------ rounds

void BotBuySeat::grant_round_income() {
  // The counter is read before it is raised, so the first call asks for growth with 0 past rounds.
  // Income grows before it is paid: with 5 and a growth of 1, the seat receives 6.
  income += EconomyRules::round_growth(_income_rounds, rules.income_per_round);
  ++_income_rounds;
  gold += income;
  current_upgrade_cost = EconomyRules::round_upgrade_cost(current_upgrade_cost);
}

void BotBuySeat::reset_phase_uses() {
  used_skills.clear();
  free_rerolls_used = 0;
  blood_price_used = 0;
  buy_discount_used = false;
}

void BotBuySeat::restore_carapaces() {
  for (BoardRow& row : unit_board) {
    if (!row.is_object()) continue;
    CardPtr card = card_of(text::trim(dict_str(row, "card_id", "")));
    if (!card || !card->has_tag(CombatUnit::CARAPACE_TAG)) continue;
    // A row without a statuses object gets an empty one so the flag can be stored; statuses
    // already in an object are kept.
    if (!row["statuses"].is_object()) row["statuses"] = Dict::object();
    row["statuses"][CombatUnit::CARAPACE_UP] = true;
  }
}

void BotBuySeat::bind_random_hero() {
  // A hero is bound once; later calls neither replace it nor refill its hit points.
  if (bound_hero) return;
  const HeroDatabase* heroes = env.hero_db();
  if (!heroes) return;
  std::vector<HeroData> all = heroes->get_all_hero_data();
  if (all.empty()) return;
  bound_hero = all[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(all.size()) - 1))];
  max_hero_hp = bound_hero->max_health;
  hero_hp = bound_hero->max_health;
}

// ------------------------------------------------------------------ hero, skills, economy

void BotBuySeat::add_xp(int amount) {
  if (amount <= 0) return;
  const int top = rules.max_hero_level;
  hero_xp += amount;
  // Thresholds are paid off as they are passed, and one grant may raise several levels. If the
  // next two levels need 4 and 6, a hero at 0 given 11 gains both and keeps 1. At the top level
  // the points just accumulate.
  while (hero_level < top) {
    const int need = ShopRules::xp_to_next(rules.hero_xp_thresholds, hero_level, top);
    if (hero_xp < need) break;
    hero_xp -= need;
    ++hero_level;
    skill_points += rules.skill_points_for_level ? rules.skill_points_for_level(hero_level) : 1;
  }
}

std::vector<Dict> BotBuySeat::get_unlocked_passives() const {
  std::vector<Dict> out;
  for (const HeroSkill& skill : unlocked_skills)
    if (dict_str(skill, "type", "") == "passive") out.push_back(skill);
  // The hook may change the list, so callers such as blood_price_for and fight_seat see its
  // result, while get_modifier reads unlocked_skills directly and does not.
  if (env.with_comeback) out = env.with_comeback(std::move(out), hero_level, bound_hero ? bound_hero->id : "");
  return out;
}

std::vector<Dict> BotBuySeat::get_unlocked_actives(const std::string& phase) const {
  std::vector<Dict> out;
  for (const HeroSkill& skill : unlocked_skills)
    if (dict_str(skill, "type", "") == "active" && dict_str(skill, "usable_phase", "") == phase) out.push_back(skill);
  return out;
}

void BotBuySeat::mark_skill_used(const std::string& skill_id) {
  if (skill_id.empty() || std::find(used_skills.begin(), used_skills.end(), skill_id) != used_skills.end()) return;
  used_skills.push_back(skill_id);
}

int BotBuySeat::get_modifier(const std::string& effect) const {
  int total = 0;
  for (const HeroSkill& skill : unlocked_skills)
    if (dict_str(skill, "trigger", "") == "MODIFIER" && dict_str(skill, "effect", "") == effect)
      total += dict_int(skill, "value", 0);
  return total;
}

// The number of table entries is the top tier, and an empty table means tier 1, which leaves
// nothing to upgrade to.
int BotBuySeat::get_max_tavern_tier() const { return std::max(1, static_cast<int>(tavern_upgrade_costs.size())); }

void BotBuySeat::sync_upgrade_cost() { current_upgrade_cost = ShopRules::upgrade_cost_for(tavern_upgrade_costs, tavern_tier); }

int BotBuySeat::upgrade_cost() const {
  return ShopRules::effective_upgrade_cost(current_upgrade_cost, get_modifier("TAVERN_DISCOUNT"));
}

// A cost of 0 still allows an upgrade; a negative one blocks it.
bool BotBuySeat::may_upgrade() const { return tavern_tier < get_max_tavern_tier() && current_upgrade_cost >= 0; }

int BotBuySeat::guild_discount_for(const CardData* card, const std::vector<std::string>& board_ids) const {
  std::vector<CardPtr> board_cards;
  for (const std::string& id : board_ids)
    if (CardPtr c = card_of(id)) board_cards.push_back(std::move(c));
  return ShopRules::guild_discount(card, board_cards, buy_discount_used);
}

int BotBuySeat::blood_price_for(const CardData* card, int live_hp, const std::vector<std::string>& board_ids) const {
  const HeroSkill skill = ShopRules::blood_price_skill(get_unlocked_passives());
  const int left = ShopRules::blood_price_uses(skill) - blood_price_used;
  return AIPolicy::blood_price_use(card, gold, live_hp, skill, left, board_ids);
}

// Sets the freeze only; the next unforced roll_rows acts on it and clears it.
void BotBuySeat::_maybe_freeze(const CardData* card, int hit_points) {
  if (!is_smart() || shop_frozen) return;
  if (BotBuyPlan::freeze_for(card, gold, income, hit_points, max_hero_hp)) shop_frozen = true;
}

// Checks neither the gold nor the top tier, so callers must. The tier rises before
// sync_upgrade_cost, which looks up the price by tier and thereby drops discounts granted on the
// old one.
void BotBuySeat::_upgrade_tavern(int cost) {
  gold -= cost;
  ++tavern_tier;
  income += EconomyRules::INCOME_PER_TIER;
  sync_upgrade_cost();
  announce("upgrade_tavern", Dict{{"tavern_tier", tavern_tier}, {"income", income}, {"bot_id", participant_id}});
}

// ------------------------------------------------------------------ rows

void BotBuySeat::release_general_offers() {
  for (const std::string& id : general_offers) {
    // The hook replaces the direct pool update, so a card is returned once and not twice. An id
    // the pool does not list is skipped in the direct case.
    if (env.return_to_pool) {
      env.return_to_pool(id, 1);
    } else if (env.shared_pool) {
      auto it = env.shared_pool->find(id);
      if (it != env.shared_pool->end()) ++it->second;
    }
  }
  general_offers.clear();
}

void BotBuySeat::fill_racial() {
  racial_offers.clear();
  const CardDatabase* cards = env.card_db();
  if (!cards) return;
  for (const CardPtr& c : cards->get_racial_cards_sorted(faction, ShopRules::RACIAL_SLOT_COUNT, tavern_tier))
    racial_offers.push_back(c->id);
}

const std::vector<CardPtr>& BotBuySeat::neutral_cards() {
  // The seat's own list, built again when its catalogue changes.
  const CardDatabase* cards = env.card_db();
  const size_t size = cards ? cards->all_cards().size() : 0;
  if (cards != _neutral_cards_of || size != _neutral_cards_size) {
    _neutral_cards = cards ? PoolDraw::neutral_shop_cards(*cards) : std::vector<CardPtr>{};
    _neutral_cards_of = cards;
    _neutral_cards_size = size;
  }
  return _neutral_cards;
}

bool BotBuySeat::draw_general_card() {
  if (!env.shared_pool) return false;
  const CardPtr drawn =
      PoolDraw::draw_seeded(neutral_cards(), *env.shared_pool, ShopRules::general_max_level(tavern_tier), rng);
  if (!drawn) return false;
  general_offers.push_back(drawn->id);
  return true;
}

void BotBuySeat::refresh_rows_after_upgrade(const std::function<bool()>& draw_one) {
  fill_racial();
  // Offers already in the general row stay, and at most one is added: a row of 3 with 4 slots gets
  // its fourth, a row of 1 becomes 2.
  if (static_cast<int>(general_offers.size()) < ShopRules::general_slot_count(tavern_tier) && draw_one) draw_one();
}

void BotBuySeat::roll_rows(bool force, const std::function<bool()>& draw_one) {
  fill_racial();
  // A frozen shop keeps its general row for one roll and uses the freeze up; the racial row was
  // refilled above either way.
  if (shop_frozen && !force) {
    shop_frozen = false;
    return;
  }
  release_general_offers();
  const int count = ShopRules::general_slot_count(tavern_tier);
  for (int i = 0; i < count; ++i)
    if (!draw_one || !draw_one()) break;
}

int BotBuySeat::_cheapest_offer_cost(bool racial_only) const {
  auto cheapest = [this](const std::vector<std::string>& row) {
    // -1 means no priced card was found, which also lets a cost of 0 count as a price; the last
    // line turns it into 0 for the caller.
    int best = -1;
    for (const std::string& id : row) {
      CardPtr c = card_of(id);
      if (!c || c->is_consumable) continue;
      if (best < 0 || c->cost < best) best = c->cost;
    }
    return best;
  };
  int best = cheapest(racial_offers);
  if (best < 0 && !racial_only && racial_offers.empty()) best = cheapest(general_offers);
  return std::max(0, best);
}

// ------------------------------------------------------------------ board

CardPtr BotBuySeat::card_of(const std::string& card_id) const {
  const CardDatabase* cards = env.card_db();
  return cards ? cards->get_card(card_id) : nullptr;
}

// Copies the seat into a free-standing record, so later changes on either side do not reach the
// other. The headless board is built from it. Passives come through get_unlocked_passives, so the
// comeback hook's changes are included.
RoyaleSeat BotBuySeat::fight_seat(bool is_ghost) const {
  RoyaleSeat seat = Dict::object();
  Dict units = Dict::array();
  for (const BoardRow& row : unit_board) units.push_back(row);
  seat["units"] = std::move(units);
  seat["hero_hp"] = hero_hp;
  seat["hero_max_hp"] = max_hero_hp;
  seat["hero_id"] = bound_hero ? bound_hero->id : "";
  seat["gold"] = gold;
  seat["tally"] = tally.is_object() ? tally : Dict::object();
  Dict passives = Dict::array();
  for (const Dict& p : get_unlocked_passives()) passives.push_back(p);
  seat["passives"] = std::move(passives);
  seat["is_ghost"] = is_ghost;
  seat["difficulty"] = ai_difficulty;
  seat["participant_id"] = participant_id;
  seat["name"] = display_name;
  return seat;
}

void BotBuySeat::announce(const std::string& action_type, const Dict& payload) const {
  if (env.announce) env.announce(action_type, payload);
}
