#pragma once
// A unit's keywords and status store in one flat block: the tag list (in the
// order gained) followed by the status entries (in the order first set).
// Both live in a single vector, so copying a unit costs one allocation for
// all of them; the two sections keep their own order. The keywords the rules
// ask about all the time (the fixed keyword order, then a few markers) are
// also kept as bit masks, so asking for one never scans the texts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A status entry is either a flag (true/false) or a whole-number counter.
struct StatusValue {
  int64_t value = 0;
  bool boolean = false;

  static StatusValue flag(bool on) { return StatusValue{on ? 1 : 0, true}; }
  static StatusValue number(int64_t n) { return StatusValue{n, false}; }
  bool truthy() const { return value != 0; }
  bool operator==(const StatusValue&) const = default;
};

// The interned keys and their lookup table, built at compile time: open
// addressing over a small table, one probe for almost every key.
namespace unit_keyword_table {

inline constexpr std::array<std::string_view, 32> KEYS = {
    "defender",     "carapace",      "ranged",    "inspiration", "swift",        "madness",
    "cleave",       "pierce",        "vampirism", "poison",      "regeneration", "healer",
    "invisible",    "cannot_attack", "machine",   "legacy",      "long_distance", "poisoned",
    "drowned",      "carapace_up",   "invisible_keep", "veiled", "adjacent_aura_attack", "adjacent_aura_health",
    "combat_buff_attack", "combat_buff_health", "combat_summon", "fallen", "spilled", "drowned_attack_loss",
    "fed",          "streak"};

inline constexpr size_t SIZE = 128;

constexpr size_t hash(std::string_view key) {
  const auto first = static_cast<unsigned char>(key.front());
  const auto last = static_cast<unsigned char>(key.back());
  const auto mid = static_cast<unsigned char>(key[key.size() / 2]);
  return (key.size() * 31 + first * 7 + last * 3 + mid) % SIZE;
}

constexpr std::array<int8_t, SIZE> build_slots() {
  std::array<int8_t, SIZE> slot{};
  for (int8_t& s : slot) s = -1;
  for (size_t i = 0; i < KEYS.size(); ++i) {
    size_t h = hash(KEYS[i]);
    while (slot[h] >= 0) h = (h + 1) % SIZE;
    slot[h] = static_cast<int8_t>(i);
  }
  return slot;
}

inline constexpr std::array<int8_t, SIZE> SLOTS = build_slots();

}  // namespace unit_keyword_table

class UnitKeywords {
 public:
  using Entry = std::pair<std::string, StatusValue>;

  // Iterates the tag section, yielding the tag texts.
  class TagRange {
   public:
    class iterator {
     public:
      using value_type = std::string;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      explicit iterator(const Entry* e) : _e(e) {}
      const std::string& operator*() const { return _e->first; }
      const std::string* operator->() const { return &_e->first; }
      iterator& operator++() {
        ++_e;
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++_e;
        return old;
      }
      bool operator==(const iterator&) const = default;

     private:
      const Entry* _e = nullptr;
    };
    TagRange(const Entry* first, size_t count) : _first(first), _count(count) {}
    iterator begin() const { return iterator(_first); }
    iterator end() const { return iterator(_first + _count); }
    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    const std::string& operator[](size_t i) const { return _first[i].first; }

   private:
    const Entry* _first;
    size_t _count;
  };

  // The interned keys, bit by bit: the fixed keyword order, then markers.
  static constexpr const std::array<std::string_view, 32>& KEYS = unit_keyword_table::KEYS;
  static_assert(KEYS.size() <= 32, "the masks hold 32 bits");
  // The key's bit, or -1 for a key that is not interned. Inline: the rules
  // ask it for every keyword question.
  static constexpr int key_bit(std::string_view key) {
    if (key.empty()) return -1;
    using namespace unit_keyword_table;
    for (size_t h = hash(key);; h = (h + 1) % SIZE) {
      const int i = SLOTS[h];
      if (i < 0) return -1;
      const std::string_view k = KEYS[static_cast<size_t>(i)];
      if (k.size() != key.size()) continue;
      size_t c = 0;
      while (c < k.size() && k[c] == key[c]) ++c;
      if (c == k.size()) return i;
    }
  }

  TagRange tags() const { return TagRange(_entries.data(), _tag_count); }
  std::vector<std::string> tag_list() const;
  bool has_tag(std::string_view tag) const;
  bool has_tag_bit(int bit) const { return (_tag_mask >> bit) & 1u; }
  // Whether the interned key is stored as a status, whatever its value.
  bool status_bit_present(int bit) const { return (_status_present >> bit) & 1u; }
  // Whether the interned key is a status whose value is not zero.
  bool status_bit_truthy(int bit) const { return (_status_true >> bit) & 1u; }
  // Appends a tag that is not there yet; answers whether it was new.
  bool add_tag(std::string_view tag);
  bool remove_tag(std::string_view tag);

  std::span<const Entry> statuses() const { return {_entries.data() + _tag_count, _entries.size() - _tag_count}; }
  size_t status_count() const { return _entries.size() - _tag_count; }
  const StatusValue* find_status(std::string_view key) const;
  // A new key goes to the end of the statuses; a known key keeps its place.
  void set_status(std::string_view key, StatusValue value);
  // For keys known to be new (read from a JSON object, whose keys are unique).
  void append_status_unique(std::string key, StatusValue value);
  bool erase_status(std::string_view key);
  void clear_statuses() {
    _entries.resize(_tag_count);
    _status_present = 0;
    _status_true = 0;
  }

  bool operator==(const UnitKeywords&) const = default;

 private:
  std::vector<Entry> _entries;
  uint32_t _tag_count = 0;
  // Bits of KEYS: stored as a tag, stored as a status, stored as a non-zero status.
  uint32_t _tag_mask = 0;
  uint32_t _status_present = 0;
  uint32_t _status_true = 0;

  void _note_status(std::string_view key, const StatusValue& value);
};
