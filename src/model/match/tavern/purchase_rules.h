#pragma once
// The purchase arithmetic of the local player's tavern, on a plain view of
// the player's board: where a bought card goes (a squad to join, a free
// slot), what it costs in gold and hit points after the guild and blood-price
// discounts, and whether the player can pay. Slots that a purchase in flight
// already holds count as taken, so two purchases never aim at one free slot.
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/card_ptr.h"

// One slot of the player's board as the shop sees it; no card: empty.
struct BoardSlot {
  CardPtr card;
  std::string instance_key;
  int health = 0;
  int stack_count = 1;
  bool empty() const { return !card; }
};
using BoardView = std::vector<BoardSlot>;

struct PurchaseQuote {
  int gold_price = 0;   // gold to spend, after both discounts
  int blood_price = 0;  // hit points to pay, the blood-price discount included
  int guild_discount = 0;
  int blood_discount = 0;
  std::string error;  // "", "not_enough_gold", "not_enough_hp" or "blood_price_fatal"
  bool ok() const { return error.empty(); }
};

class PurchaseRules {
 public:
  static constexpr const char* BLOOD_PRICE_FATAL = "blood_price_fatal";
  static std::vector<CardPtr> board_cards(const BoardView& board);
  static std::vector<std::string> board_card_ids(const BoardView& board);
  static bool is_reserved(const std::vector<int>& reserved, int slot);
  // Empty slots no purchase in flight holds, in slot order.
  static std::vector<int> free_slots(const BoardView& board, const std::vector<int>& reserved);
  static int first_free_slot(const BoardView& board, const std::vector<int>& reserved);
  // The preferred slot when it is free, else the first free slot; -1 for none.
  static int target_slot(const BoardView& board, int preferred_slot, const std::vector<int>& reserved);
  // The squad a bought copy joins, as a board slot, or -1: none for a unique
  // card or a consumable; the preferred slot when it holds the same card;
  // none while a free slot is left; else the first living card of the same id.
  static int squad_slot(const CardData* card, const BoardView& board, int preferred_slot,
                        const std::vector<int>& reserved);
  // blood_skill is the blood-price skill when blood price is armed and uses
  // are left, else an empty object.
  static PurchaseQuote quote(const CardData* card, const std::vector<CardPtr>& board_cards, bool discount_used,
                             const Dict& blood_skill, int gold, int hero_hp);
  // The card and the player resolve to the same faction id, which is neither
  // empty nor neutral: such a card is bought as a copy and its offer stays.
  static bool same_faction(const CardData* card, const std::string& player_faction);
};
