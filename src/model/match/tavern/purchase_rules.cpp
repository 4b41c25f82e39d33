/*
 * Answers where a card may go on a board and what it costs, changing nothing it is given. Slot
 * choices share one list of free slots, in which a reserved slot counts as taken. A quote carries
 * both prices and any refusal together, so the caller reads its error before taking payment.
 */
#include "model/match/tavern/purchase_rules.h"

#include <algorithm>

#include "model/data/card_data.h"
#include "model/data/faction_database.h"
#include "model/match/rules/shop_rules.h"

std::vector<CardPtr> PurchaseRules::board_cards(const BoardView& board) {
  std::vector<CardPtr> cards;
  for (const BoardSlot& slot : board)
    if (slot.card) cards.push_back(slot.card);
  return cards;
}

std::vector<std::string> PurchaseRules::board_card_ids(const BoardView& board) {
  std::vector<std::string> ids;
  for (const BoardSlot& slot : board)
    if (slot.card) ids.push_back(slot.card->id);
  return ids;
}

bool PurchaseRules::is_reserved(const std::vector<int>& reserved, int slot) {
  return std::find(reserved.begin(), reserved.end(), slot) != reserved.end();
}

// Slots come out in ascending order, which the callers rely on when they take the front one as the
// first free slot.
std::vector<int> PurchaseRules::free_slots(const BoardView& board, const std::vector<int>& reserved) {
  std::vector<int> slots;
  for (int i = 0; i < static_cast<int>(board.size()); ++i)
    if (board[static_cast<size_t>(i)].empty() && !is_reserved(reserved, i)) slots.push_back(i);
  return slots;
}

int PurchaseRules::first_free_slot(const BoardView& board, const std::vector<int>& reserved) {
  const std::vector<int> slots = free_slots(board, reserved);
  return slots.empty() ? -1 : slots.front();
}

int PurchaseRules::target_slot(const BoardView& board, int preferred_slot, const std::vector<int>& reserved) {
  const std::vector<int> slots = free_slots(board, reserved);
  if (slots.empty()) return -1;
  // With slots 1 and 4 free, a preference for 4 is kept, while 2 or -1 falls back to 1.
  if (std::find(slots.begin(), slots.end(), preferred_slot) != slots.end()) return preferred_slot;
  return slots.front();
}

int PurchaseRules::squad_slot(const CardData* card, const BoardView& board, int preferred_slot,
                              const std::vector<int>& reserved) {
  if (!card || card->is_unique || card->is_consumable) return -1;
  if (preferred_slot >= 0 && preferred_slot < static_cast<int>(board.size())) {
    const BoardSlot& there = board[static_cast<size_t>(preferred_slot)];
    if (there.card && there.card->id == card->id) return preferred_slot;
  }
  // Past this point the card was not aimed at its own kind, so it joins a squad only when no slot
  // is free; gaps that are all reserved count as a full board.
  if (first_free_slot(board, reserved) >= 0) return -1;
  for (int i = 0; i < static_cast<int>(board.size()); ++i) {
    const BoardSlot& slot = board[static_cast<size_t>(i)];
    if (slot.card && slot.card->id == card->id && slot.health > 0) return i;
  }
  return -1;
}

PurchaseQuote PurchaseRules::quote(const CardData* card, const std::vector<CardPtr>& board_cards, bool discount_used,
                                   const Dict& blood_skill, int gold, int hero_hp) {
  PurchaseQuote q;
  if (!card) return q;
  q.gold_price = card->cost;
  q.blood_price = std::max(0, card->blood_cost);
  q.guild_discount = ShopRules::guild_discount(card, board_cards, discount_used);
  // The blood-price discount is worked out on what the guild discount leaves, so the same gold is
  // not taken off twice.
  q.blood_discount = ShopRules::blood_price_discount(blood_skill, card->cost - q.guild_discount);
  // The discounts count as gold in hand for the check; the blood-price part
  // must come out of the hit points on top of the card's own blood cost.
  q.error = ShopRules::afford_error(card, gold + q.guild_discount + q.blood_discount, hero_hp - q.blood_discount);
  // A card costing 5 gold and no blood, with a guild discount of 1 and a blood discount of 2, ends
  // at 2 gold and 2 blood.
  q.gold_price -= q.guild_discount + q.blood_discount;
  q.blood_price += q.blood_discount;
  // The blood-price part may not be the payment that empties the hero either,
  // also for a card that has no blood cost of its own.
  if (q.error.empty() && q.blood_discount > 0 && hero_hp <= q.blood_price) q.error = BLOOD_PRICE_FATAL;
  return q;
}

bool PurchaseRules::same_faction(const CardData* card, const std::string& player_faction) {
  if (!card) return false;
  // Both are ids their catalogue resolved: only older spellings are left to fold.
  const std::string card_id = FactionDatabase::resolve_in(nullptr, card->faction);
  // The empty check stops two factions that both resolve to nothing from counting as equal, and
  // neutral cards never match, even for a neutral player.
  return !card_id.empty() && card_id != FactionDatabase::NEUTRAL_ID &&
         card_id == FactionDatabase::resolve_in(nullptr, player_faction);
}
