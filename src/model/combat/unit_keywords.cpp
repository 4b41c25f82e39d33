/*
 * Looks up and edits the entries of one block, where positions below _tag_count are tags and the
 * rest are statuses. Lookups read the block through _list() and, for interned keys, consult the
 * bit masks first, so an absent one costs no scan. Edits take the block from _own(), then bring
 * the count and masks in line with it. A mask out of step with the block would make lookups miss
 * entries that are there.
 */
#include "model/combat/unit_keywords.h"

#include <algorithm>
#include <iterator>

namespace {

// Whether the entry holds the key: an interned key by its index alone, any
// other by its text (an interned text never equals one that is not).
bool holds(const UnitKeywords::Entry& e, std::string_view key, int bit) {
  if (bit >= 0) return e.first.bit() == bit;
  return e.first.bit() < 0 && e.first == key;
}

}  // namespace

// A stored zero still counts as present. Setting "poison" (bit 9) to 0 sets bit 9 of
// _status_present and clears it in _status_true.
void UnitKeywords::_note_status(int bit, const StatusValue& value) {
  if (bit < 0) return;
  _status_present |= 1u << bit;
  if (value.truthy())
    _status_true |= 1u << bit;
  else
    _status_true &= ~(1u << bit);
}

// May replace the block, so a reference taken from _list() earlier can go stale. Positions stay
// valid, because the copy keeps the order.
std::vector<UnitKeywords::Entry>& UnitKeywords::_own() {
  if (!_entries) {
    // Room for a unit's usual few keywords and markers, so the first hits of
    // a fight do not grow the block one entry at a time.
    _entries = std::make_shared<std::vector<Entry>>();
    _entries->reserve(FIRST_CAPACITY);
  } else if (_entries.use_count() > 1) {
    _entries = std::make_shared<std::vector<Entry>>(*_entries);
  }
  return *_entries;
}

std::vector<std::string> UnitKeywords::tag_list() const {
  std::vector<std::string> out;
  out.reserve(_tag_count);
  for (const std::string_view tag : tags()) out.emplace_back(tag);
  return out;
}

bool UnitKeywords::has_tag(std::string_view tag) const {
  const int bit = key_bit(tag);
  if (bit >= 0) return has_tag_bit(bit);
  const std::vector<Entry>& list = _list();
  for (size_t i = 0; i < _tag_count; ++i)
    if (holds(list[i], tag, bit)) return true;
  return false;
}

bool UnitKeywords::add_tag(std::string_view tag) {
  const int bit = key_bit(tag);
  if (bit >= 0 ? has_tag_bit(bit) : has_tag(tag)) return false;
  std::vector<Entry>& list = _own();
  // Inserting at the boundary shifts the statuses up: with 2 tags and 3 statuses the new tag takes
  // position 2 and the statuses move from 2-4 to 3-5.
  list.emplace(list.begin() + _tag_count, StatusKey(tag, bit), StatusValue{});
  ++_tag_count;
  if (bit >= 0) _tag_mask |= 1u << bit;
  return true;
}

bool UnitKeywords::remove_tag(std::string_view tag) {
  // An interned key absent from the mask is in no entry.
  const int bit = key_bit(tag);
  if (bit >= 0 && !has_tag_bit(bit)) return false;
  for (size_t i = 0; i < _tag_count; ++i) {
    if (holds(_list()[i], tag, bit)) {
      std::vector<Entry>& list = _own();
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      --_tag_count;
      if (bit >= 0) _tag_mask &= ~(1u << bit);
      return true;
    }
  }
  return false;
}

size_t UnitKeywords::_status_index(std::string_view key, int bit) const {
  if (bit >= 0 && !((_status_present >> bit) & 1u)) return NONE;
  const std::vector<Entry>& list = _list();
  // Starts past the tags, since the same key may be both a tag and a status.
  for (size_t i = _tag_count; i < list.size(); ++i)
    if (holds(list[i], key, bit)) return i;
  return NONE;
}

// The pointer leads into the block, so it holds only until the next change to this store.
const StatusValue* UnitKeywords::find_status(std::string_view key, int bit) const {
  const size_t at = _status_index(key, bit);
  return at == NONE ? nullptr : &_list()[at].second;
}

void UnitKeywords::set_status(std::string_view key, StatusValue value) {
  const int bit = key_bit(key);
  _note_status(bit, value);
  if (const size_t at = _status_index(key, bit); at != NONE) {
    // An unchanged value leaves a shared block shared.
    if (_list()[at].second != value) _own()[at].second = value;
    return;
  }
  _own().emplace_back(StatusKey(key, bit), value);
}

// Skips the lookup, so the key must be absent. With a duplicate, find_status would see only the
// first entry.
void UnitKeywords::append_status_unique(std::string_view key, StatusValue value) {
  const int bit = key_bit(key);
  _note_status(bit, value);
  _own().emplace_back(StatusKey(key, bit), value);
}

void UnitKeywords::restore(std::span<const std::string_view> tags,
                           std::span<const std::pair<std::string_view, StatusValue>> statuses, size_t spare) {
  *this = UnitKeywords();
  if (tags.empty() && statuses.empty()) return;
  auto block = std::make_shared<std::vector<Entry>>();
  std::vector<Entry>& list = *block;
  // With 3 tags, 4 statuses and 2 spare this reserves 9; smaller totals get FIRST_CAPACITY.
  list.reserve(std::max(FIRST_CAPACITY, tags.size() + statuses.size() + spare));
  for (const std::string_view tag : tags) {
    if (tag.empty()) continue;
    const int bit = key_bit(tag);
    if (bit >= 0) {
      if (has_tag_bit(bit)) continue;
      _tag_mask |= 1u << bit;
    } else {
      bool held = false;
      // Scans the local list because _entries stays null until the end, where has_tag would find
      // nothing.
      for (size_t i = 0; i < _tag_count && !held; ++i) held = holds(list[i], tag, bit);
      if (held) continue;
    }
    list.emplace_back(StatusKey(tag, bit), StatusValue{});
    ++_tag_count;
  }
  for (const auto& [key, value] : statuses) {
    const int bit = key_bit(key);
    _note_status(bit, value);
    list.emplace_back(StatusKey(key, bit), value);
  }
  _entries = std::move(block);
}

bool UnitKeywords::erase_status(std::string_view key) {
  const int bit = key_bit(key);
  if (bit >= 0 && !status_bit_present(bit)) return false;
  const size_t at = _status_index(key, bit);
  if (at == NONE) return false;
  std::vector<Entry>& list = _own();
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  if (bit >= 0) {
    _status_present &= ~(1u << bit);
    _status_true &= ~(1u << bit);
  }
  return true;
}
