/*
 * Derives a card's tavern levels from its cost and tier, decides what counts as a unit and what is
 * on sale, and selects a faction's racial row. The shop level takes the higher of tier and cost
 * level, while the racial level goes by a set tier alone, so one card can have two different
 * levels. The functions keep no state and accept null cards.
 */
#include "model/data/tavern_cards.h"

#include <algorithm>

#include "core/text.h"
#include "model/data/card_data.h"
#include "model/data/faction_database.h"

namespace {
bool blank(const std::string& s) { return text::trim(s).empty(); }
}  // namespace

// The bounds are inclusive: cost 8 gives level 2, cost 9 gives 3, and anything above 20 gives 6.
int TavernCards::shop_level_from_cost(int cost) {
  if (cost <= 6) return 1;
  if (cost <= 8) return 2;
  if (cost <= 10) return 3;
  if (cost <= 14) return 4;
  if (cost <= 20) return 5;
  return 6;
}

int TavernCards::shop_level(const CardData* card) {
  if (card == nullptr) return MIN_LEVEL;
  const int by_cost = shop_level_from_cost(card->cost);
  if (card->tier < 1) return by_cost;
  // A tier can raise the level but not pull it below what the cost says: tier 2 at cost 12 gives
  // max(2, 4) = 4, where racial_level gives 2.
  return std::clamp(std::max(card->tier, by_cost), MIN_LEVEL, MAX_LEVEL);
}

int TavernCards::racial_level(const CardData* card) {
  if (card == nullptr) return MIN_LEVEL;
  if (card->tier >= 1) return std::clamp(card->tier, MIN_LEVEL, MAX_LEVEL);
  return shop_level(card);
}

bool TavernCards::is_valid_unit(const CardData* card) {
  return card != nullptr && !blank(card->id) && !card->is_consumable && card->base_health > 0;
}

bool TavernCards::is_shoppable(const CardData* card) {
  // A card without copies for a player is off sale even when it is not flagged as unsold.
  if (card == nullptr || card->not_sold_in_tavern || card->copies_per_player <= 0) return false;
  if (card->is_consumable) return !blank(card->id);
  return is_valid_unit(card);
}

std::vector<CardPtr> TavernCards::racial_cards(const std::vector<CardPtr>& cards, const std::string& faction_id,
                                               int tavern_tier, int max_count,
                                               const std::function<std::string(const std::string&)>& resolve_faction) {
  std::vector<CardPtr> out;
  // The neutral cards are the general row's; they never form a racial row,
  // however the caller spelled the word.
  const std::string wanted = text::trim(faction_id);
  if (wanted.empty() || text::lower(wanted) == FactionDatabase::NEUTRAL_ID) return out;
  const int cap = std::clamp(tavern_tier, MIN_LEVEL, MAX_LEVEL);

  for (const CardPtr& card : cards) {
    const CardData* c = card.get();
    if (!is_valid_unit(c) || c->not_sold_in_tavern || c->copies_per_player <= 0) continue;
    const std::string key = resolve_faction ? resolve_faction(c->faction) : c->faction;
    // The wanted id was trimmed but kept its case, so it has to equal the resolved faction
    // exactly.
    if (key != wanted || racial_level(c) > cap) continue;
    out.push_back(card);
  }
  // Stable, so cards equal in level, cost and name keep the catalogue order
  // on every machine.
  std::stable_sort(out.begin(), out.end(), [](const CardPtr& a, const CardPtr& b) {
    const int level_a = racial_level(a.get());
    const int level_b = racial_level(b.get());
    if (level_a != level_b) return level_a < level_b;
    if (a->cost != b->cost) return a->cost < b->cost;
    return a->card_name < b->card_name;
  });
  // The weakest cards stand first, so the cut takes them from the front: 10 cards with max_count 8
  // lose the first 2, and the rest stay in ascending order. A max_count of 0 empties the row.
  if (max_count >= 0 && out.size() > static_cast<size_t>(max_count)) {
    out.erase(out.begin(), out.end() - max_count);
  }
  return out;
}
