/*
 * Keeps a row of offers as a vector of optionals, where an empty optional is an empty slot.
 * Lookups hand out pointers into that vector, so these hold only until the slot is emptied or the
 * row is resized. Offers enter through put and leave through take, clear or a shrinking resize;
 * the others never shift to close a gap.
 */
#include "model/match/tavern/shop_row.h"

#include <algorithm>

// A negative count gives a row without slots, where valid_slot refuses every index.
ShopRow::ShopRow(int slot_count) : _slots(static_cast<size_t>(std::max(0, slot_count))) {}

void ShopRow::set_max_slots(int count) { _slots.resize(static_cast<size_t>(std::max(0, count))); }

const ShopOffer* ShopRow::offer_at(int index) const {
  if (!valid_slot(index)) return nullptr;
  const auto& slot = _slots[static_cast<size_t>(index)];
  return slot ? &*slot : nullptr;
}

ShopOffer* ShopRow::offer_at(int index) {
  if (!valid_slot(index)) return nullptr;
  auto& slot = _slots[static_cast<size_t>(index)];
  return slot ? &*slot : nullptr;
}

int ShopRow::slot_of(int offer_id) const {
  for (int i = 0; i < max_slots(); ++i) {
    const ShopOffer* offer = offer_at(i);
    if (offer && offer->offer_id == offer_id) return i;
  }
  return -1;
}

bool ShopRow::is_empty() const { return offer_count() == 0; }

int ShopRow::offer_count() const {
  return static_cast<int>(std::count_if(_slots.begin(), _slots.end(), [](const auto& s) { return s.has_value(); }));
}

std::vector<bool> ShopRow::occupied() const {
  std::vector<bool> flags;
  flags.reserve(_slots.size());
  for (const auto& slot : _slots) flags.push_back(slot.has_value());
  return flags;
}

std::vector<const ShopOffer*> ShopRow::offers() const {
  std::vector<const ShopOffer*> list;
  for (const auto& slot : _slots)
    if (slot) list.push_back(&*slot);
  return list;
}

bool ShopRow::put(int index, ShopOffer offer) {
  if (!valid_slot(index) || !offer.card) return false;
  auto& slot = _slots[static_cast<size_t>(index)];
  if (slot) return false;
  slot = std::move(offer);
  return true;
}

std::optional<ShopOffer> ShopRow::take(int index) {
  if (!valid_slot(index)) return std::nullopt;
  std::optional<ShopOffer> offer;
  // Swapping with an empty optional really empties the slot; moving from it would leave it
  // engaged, holding a moved-from offer.
  offer.swap(_slots[static_cast<size_t>(index)]);
  return offer;
}

void ShopRow::clear() {
  for (auto& slot : _slots) slot.reset();
}
