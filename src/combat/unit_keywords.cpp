#include "combat/unit_keywords.h"

#include <iterator>

std::vector<std::string> UnitKeywords::tag_list() const {
  std::vector<std::string> out;
  out.reserve(_tag_count);
  for (const std::string& tag : tags()) out.push_back(tag);
  return out;
}

bool UnitKeywords::has_tag(std::string_view tag) const {
  for (size_t i = 0; i < _tag_count; ++i)
    if (_entries[i].first == tag) return true;
  return false;
}

bool UnitKeywords::add_tag(std::string_view tag) {
  if (has_tag(tag)) return false;
  _entries.emplace(_entries.begin() + _tag_count, std::string(tag), StatusValue{});
  ++_tag_count;
  return true;
}

bool UnitKeywords::remove_tag(std::string_view tag) {
  for (size_t i = 0; i < _tag_count; ++i) {
    if (_entries[i].first == tag) {
      _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
      --_tag_count;
      return true;
    }
  }
  return false;
}

const StatusValue* UnitKeywords::find_status(std::string_view key) const {
  for (size_t i = _tag_count; i < _entries.size(); ++i)
    if (_entries[i].first == key) return &_entries[i].second;
  return nullptr;
}

StatusValue* UnitKeywords::find_status(std::string_view key) {
  return const_cast<StatusValue*>(static_cast<const UnitKeywords*>(this)->find_status(key));
}

void UnitKeywords::set_status(std::string_view key, StatusValue value) {
  if (StatusValue* v = find_status(key)) {
    *v = value;
    return;
  }
  _entries.emplace_back(std::string(key), value);
}

void UnitKeywords::append_status_unique(std::string key, StatusValue value) {
  _entries.emplace_back(std::move(key), value);
}

bool UnitKeywords::erase_status(std::string_view key) {
  for (size_t i = _tag_count; i < _entries.size(); ++i) {
    if (_entries[i].first == key) {
      _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}
