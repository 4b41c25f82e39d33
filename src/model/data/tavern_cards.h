#pragma once
// What a card record says about its place in the tavern: its shop and racial
// levels, whether it is a unit and whether it is sold, and a faction's racial
// row. The card catalogue answers its own queries here and the shop rules
// use the same definitions, so the record layer needs nothing above it.
#include <functional>
#include <string>
#include <vector>

#include "model/data/card_ptr.h"

class TavernCards {
 public:
  static constexpr int MIN_LEVEL = 1;
  static constexpr int MAX_LEVEL = 6;

  static int shop_level_from_cost(int cost);
  static int shop_level(const CardData* card);
  static int racial_level(const CardData* card);
  static bool is_valid_unit(const CardData* card);
  static bool is_shoppable(const CardData* card);
  // The racial row's candidates: the faction's tavern units up to the tier,
  // ordered by (racial level, cost, name) and cut to the strongest max_count
  // (no cut when max_count is negative). resolve_faction maps a card's raw
  // faction to the id compared with faction_id; none compares the raw text.
  static std::vector<CardPtr> racial_cards(
      const std::vector<CardPtr>& cards, const std::string& faction_id, int tavern_tier, int max_count = 8,
      const std::function<std::string(const std::string&)>& resolve_faction = nullptr);
};
