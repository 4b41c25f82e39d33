/*
 * Draws cards from a pool of copy counts by walking the candidates until a random ticket falls
 * inside one card's share. One path looks ids up and filters them on each draw, while the seeded
 * path takes a prepared card list. Both lower the pool's count for the card they return.
 */
#include "model/match/tavern/pool_draw.h"

#include "core/random_source.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"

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
  // Leaving before the picker runs means a draw with no candidates uses up no random number.
  if (tickets <= 0) return nullptr;
  int64_t ticket = pick ? pick(0, tickets - 1) : 0;
  // A picker answering out of range still lands on a real ticket.
  if (ticket < 0 || ticket >= tickets) ticket = 0;
  for (const auto& [id, copies] : list) {
    // Tickets count from 0: with copies 3 and 2, ticket 2 takes the first card, while ticket 3
    // becomes 0 and takes the second.
    if (ticket < copies) {
      --pool[id];
      return lookup(id);
    }
    ticket -= copies;
  }
  return nullptr;
}

std::vector<CardPtr> PoolDraw::neutral_shop_cards(const CardDatabase& cards) {
  std::vector<CardPtr> out;
  for (const CardPtr& c : cards.all_cards())
    if (CardDatabase::is_shoppable(c.get()) && CardDatabase::is_neutral(c.get())) out.push_back(c);
  return out;
}

// Neither faction nor shoppability is checked here, so the list must already be filtered; its
// order also decides which card a given roll lands on.
CardPtr PoolDraw::draw_seeded(const std::vector<CardPtr>& cards, CardPool& pool, int tier_limit, DetRng& rng) {
  std::vector<std::pair<const CardPtr*, int>> kept;
  int64_t total = 0;
  for (const CardPtr& c : cards) {
    if (!c || c->tier > tier_limit) continue;
    auto it = pool.find(c->id);
    if (it == pool.end() || it->second <= 0) continue;
    kept.emplace_back(&c, it->second);
    total += it->second;
  }
  if (total <= 0) return nullptr;
  int64_t roll = rng.randi_range(1, total);
  for (const auto& [card, weight] : kept) {
    roll -= weight;
    if (roll <= 0) {
      --pool[(*card)->id];
      return *card;
    }
  }
  return nullptr;
}
