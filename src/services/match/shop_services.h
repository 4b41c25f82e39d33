#pragma once
// What the tavern (ShopController) asks of the services around it: the
// driver's board (its cards and an item's targets), the match statistics and the match screen. Each
// is optional: a missing one answers as a local duel without a screen would.
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/match/tavern/purchase_rules.h"

class CombatEngine;

// The player's board as the combat driver holds it.
struct ShopBoard {

  virtual ~ShopBoard() = default;
  virtual BoardView player_board() = 0;
  // The player's slots a tavern item may aim at, sorted.
  virtual std::vector<int> consumable_target_slots(const CardPtr& card) = 0;
};

// The match statistics: rerolls sent to the server.
struct ShopStats {
  virtual ~ShopStats() = default;
  virtual void count_reroll() = 0;
};

// The match screen the tavern is shown on.
struct ShopScreen {
  virtual ~ShopScreen() = default;
  // A match screen is registered.
  virtual bool has_board() = 0;
  virtual void start_item_targeting(int offer_id, const std::vector<int>& target_slots) = 0;
  // The board's drop rules and the card's split (swap, merge, fuse, split).
  virtual bool move_board_card(int from_slot, int to_slot) = 0;
  virtual bool split_board_card(int slot) = 0;
  virtual bool prefer_tap_actions() = 0;
  virtual void show_warning(const std::string& text) = 0;
};
