#pragma once
// A small insertion-ordered map from text to a value, kept in one flat vector.
// Side counters hold a handful of entries and are copied with every state copy
// (bots copy states by the thousand), so one contiguous block beats a
// node-based or JSON container; lookups are linear scans, which for these
// sizes are faster than hashing and keep the order deterministic.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <typename V>
class OrderedFlatMap {
 public:
  using Entry = std::pair<std::string, V>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  const V* find(std::string_view key) const {
    for (const Entry& e : _entries)
      if (_same(e.first, key)) return &e.second;
    return nullptr;
  }
  V* find(std::string_view key) {
    for (Entry& e : _entries)
      if (_same(e.first, key)) return &e.second;
    return nullptr;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // A new key goes to the end; an existing key keeps its place.
  void set(std::string_view key, V value) {
    if (V* v = find(key)) {
      *v = std::move(value);
      return;
    }
    _entries.emplace_back(std::string(key), std::move(value));
  }
  // For keys known to be new (read from a JSON object, whose keys are unique).
  void append_unique(std::string key, V value) { _entries.emplace_back(std::move(key), std::move(value)); }

  bool erase(std::string_view key) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
      if (_same(it->first, key)) {
        _entries.erase(it);
        return true;
      }
    }
    return false;
  }
  void clear() { _entries.clear(); }
  bool empty() const { return _entries.empty(); }
  size_t size() const { return _entries.size(); }
  const_iterator begin() const { return _entries.begin(); }
  const_iterator end() const { return _entries.end(); }
  const std::vector<Entry>& entries() const { return _entries; }

  bool operator==(const OrderedFlatMap& other) const = default;

 private:
  std::vector<Entry> _entries;

  // Length and first letter before the bytes: keys of one length ("blood",
  // "heart") are common and most lookups miss several entries first.
  static bool _same(const std::string& a, std::string_view b) {
    return a.size() == b.size() &&
           (b.empty() || (a[0] == b[0] && std::char_traits<char>::compare(a.data(), b.data(), b.size()) == 0));
  }
};
