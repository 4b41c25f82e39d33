#pragma once
// One tavern row as the match screen shows it: a grid of slots, each empty or
// holding one offer. The rows belong to the shop; the screen draws them and
// names an offer by its row and slot, or by the offer id, which stays the same
// while the offer sits in the row (the screen's card widget keeps it).
#include <optional>
#include <string>
#include <vector>

#include "model/data/card_ptr.h"

struct ShopOffer {
  int offer_id = 0;
  CardPtr card;
  // Hidden while an online purchase of it waits for the server's answer.
  bool hidden = false;
};

class ShopRow {
 public:
  static constexpr int DEFAULT_SLOTS = 8;

  explicit ShopRow(int slot_count = DEFAULT_SLOTS);

  int max_slots() const { return static_cast<int>(_slots.size()); }
  // Fewer slots drop the offers past the end; the caller returns them first.
  void set_max_slots(int count);

  bool valid_slot(int index) const { return index >= 0 && index < max_slots(); }
  const ShopOffer* offer_at(int index) const;
  ShopOffer* offer_at(int index);
  // The slot of an offer id, -1 when it is not in this row.
  int slot_of(int offer_id) const;
  bool is_empty() const;
  int offer_count() const;
  std::vector<bool> occupied() const;
  std::vector<const ShopOffer*> offers() const;  // in slot order

  // Puts a card into an empty slot; false for a taken or missing slot or no card.
  bool put(int index, ShopOffer offer);
  // Takes the offer out of its slot.
  std::optional<ShopOffer> take(int index);
  void clear();

 private:
  std::vector<std::optional<ShopOffer>> _slots;
};
