/*
 * Changes and searches the vector that holds a unit's tags in its first _tag_count entries and its
 * statuses behind them. Three bit masks mirror the interned keys, and has_tag answers those from
 * the mask alone, so a change to the entries must update count and masks with them. Other keys
 * have no bit and are found by scanning their section.
 */
#include "combat/unit_keywords.h"

#include <iterator>


void UnitKeywords::_note_status(std::string_view key, const StatusValue& value) {
  const int bit = key_bit(key);
  if (bit < 0) return;
  // Presence and truth are separate: setting "poisoned" (bit 17) to 0 sets its present bit and
  // clears its true bit.
  _status_present |= 1u << bit;
  if (value.truthy())
    _status_true |= 1u << bit;
  else
    _status_true &= ~(1u << bit);
}

std::vector<std::string> UnitKeywords::tag_list() const {
  std::vector<std::string> out;
  out.reserve(_tag_count);
  for (const std::string& tag : tags()) out.push_back(tag);
  return out;
}

bool UnitKeywords::has_tag(std::string_view tag) const {
  const int bit = key_bit(tag);
  if (bit >= 0) return has_tag_bit(bit);
  for (size_t i = 0; i < _tag_count; ++i)
    if (_entries[i].first == tag) return true;
  return false;
}

bool UnitKeywords::add_tag(std::string_view tag) {
  if (has_tag(tag)) return false;
  // Inserts at the boundary between the sections: with two tags and three statuses the new tag
  // takes index 2 and the statuses move up one.
  _entries.emplace(_entries.begin() + _tag_count, std::string(tag), StatusValue{});
  ++_tag_count;
  const int bit = key_bit(tag);
  if (bit >= 0) _tag_mask |= 1u << bit;
  return true;
}

bool UnitKeywords::remove_tag(std::string_view tag) {
  for (size_t i = 0; i < _tag_count; ++i) {
    if (_entries[i].first == tag) {
      _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
      // Without this step the first status would be read as a tag.
      --_tag_count;
      const int bit = key_bit(tag);
      if (bit >= 0) _tag_mask &= ~(1u << bit);
      return true;
    }
  }
  return false;
}

const StatusValue* UnitKeywords::find_status(std::string_view key, int bit) const {
  if (bit >= 0 && !((_status_present >> bit) & 1u)) return nullptr;
  for (size_t i = _tag_count; i < _entries.size(); ++i)
    if (_entries[i].first == key) return &_entries[i].second;
  return nullptr;
}

void UnitKeywords::set_status(std::string_view key, StatusValue value) {
  _note_status(key, value);
  if (const StatusValue* v = find_status(key)) {
    *const_cast<StatusValue*>(v) = value;
    return;
  }
  _entries.emplace_back(std::string(key), value);
}

void UnitKeywords::append_status_unique(std::string key, StatusValue value) {
  _note_status(key, value);
  // Nothing checks for duplicates here; a repeated key would be stored twice.
  _entries.emplace_back(std::move(key), value);
}

bool UnitKeywords::erase_status(std::string_view key) {
  for (size_t i = _tag_count; i < _entries.size(); ++i) {
    if (_entries[i].first == key) {
      _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
      const int bit = key_bit(key);
      if (bit >= 0) {
        _status_present &= ~(1u << bit);
        _status_true &= ~(1u << bit);
      }
      return true;
    }
  }
  return false;
}
