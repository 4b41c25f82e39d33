/*
 * Draws a random eligible card from a pool, weighted by its remaining copies, and takes the drawn
 * copy out.
 */
#include "match/shop/pool_draw.h"

#include "core/random_source.h"
#include "data/card_database.h"

std::vector<std::pair<std::string, int>> PoolDraw::entries(const CardPool& pool, const CardLookup& lookup,
                                                           int tier_limit) {
  std::vector<std::pair<std::string, int>> list;
  if (!lookup) return list;
  for (const auto& [id, copies] : pool) {
    if (copies <= 0) continue;
    const CardPtr card = lookup(id);
    if (!card || card->tier > tier_limit) continue;
    if (!ShopRules::is_shoppable(card.get()) || !CardDatabase::is_neutral(card.get())) continue;
    list.emplace_back(id, copies);
  }
  return list;
}

CardPtr PoolDraw::draw(CardPool& pool, const CardLookup& lookup, int tier_limit, const Picker& pick) {
  const auto list = entries(pool, lookup, tier_limit);
  int64_t tickets = 0;
  for (const auto& entry : list) tickets += entry.second;
  // An empty or fully filtered pool ends here with null and no copy removed.
  if (tickets <= 0) return nullptr;
  int64_t ticket = pick ? pick(0, tickets - 1) : RandomSource::range(0, tickets - 1);
  // A picker answering out of range still lands on a real ticket.
  if (ticket < 0 || ticket >= tickets) ticket = 0;
  // With copies 3 and 2 the tickets run 0 to 4: ticket 3 is not below 3, becomes 0 and lands on
  // the second card.
  for (const auto& [id, copies] : list) {
    if (ticket < copies) {
      --pool[id];
      return lookup(id);
    }
    ticket -= copies;
  }
  return nullptr;
}
