#pragma once
// A unit's keywords and status store in one flat block: the tag list (in the
// order gained) followed by the status entries (in the order first set).
// Both live in a single vector, shared between copies until one of them
// changes (copy on write): a bot's scratch copy of a board, made for every
// action it scores, copies no keyword texts; the two sections keep their own
// order. The keywords the rules
// ask about all the time (the fixed keyword order, then a few markers) are
// also kept as bit masks, so asking for one never scans the texts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <memory>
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

// The interned keys and their lookup table by length, built at compile time.
namespace unit_keyword_table {

inline constexpr std::array<std::string_view, 32> KEYS = {
    "defender",     "carapace",      "ranged",    "inspiration", "swift",        "madness",
    "cleave",       "pierce",        "vampirism", "poison",      "regeneration", "healer",
    "invisible",    "cannot_attack", "machine",   "legacy",      "long_distance", "poisoned",
    "drowned",      "carapace_up",   "invisible_keep", "veiled", "adjacent_aura_attack", "adjacent_aura_health",
    "combat_buff_attack", "combat_buff_health", "combat_summon", "fallen", "spilled", "drowned_attack_loss",
    "fed",          "streak"};

inline constexpr size_t MAX_LENGTH = 20;
inline constexpr size_t PER_LENGTH = 10;

// The keys' indices grouped by length, -1 after the last of each length.
struct ByLength {
  std::array<std::array<int8_t, PER_LENGTH>, MAX_LENGTH + 1> at{};
  bool fits = true;
};

constexpr ByLength build_by_length() {
  ByLength t{};
  for (auto& row : t.at)
    for (int8_t& i : row) i = -1;
  for (size_t i = 0; i < KEYS.size(); ++i) {
    const size_t n = KEYS[i].size();
    if (n == 0 || n > MAX_LENGTH) {
      t.fits = false;
      continue;
    }
    size_t free = 0;
    while (free < PER_LENGTH && t.at[n][free] >= 0) ++free;
    if (free == PER_LENGTH) {
      t.fits = false;
      continue;
    }
    t.at[n][free] = static_cast<int8_t>(i);
  }
  return t;
}

inline constexpr ByLength BY_LENGTH = build_by_length();
static_assert(BY_LENGTH.fits, "every key fits the length table");

// The key's index in KEYS, or -1 for a key that is not interned.
constexpr int bit_of(std::string_view key) {
  if (key.empty() || key.size() > MAX_LENGTH) return -1;
  // Only the few keys of the same length are compared, first and last
  // letters first.
  for (const int8_t i : BY_LENGTH.at[key.size()]) {
    if (i < 0) return -1;
    const std::string_view k = KEYS[static_cast<size_t>(i)];
    if (k.front() != key.front() || k.back() != key.back()) continue;
    size_t c = 1;
    while (c < k.size() && k[c] == key[c]) ++c;
    if (c == k.size()) return i;
  }
  return -1;
}

}  // namespace unit_keyword_table

// The key of a tag or status entry: its text and, for an interned key, its
// index in the table, so lookups of interned keys compare one number. Texts
// up to INLINE bytes live in the key itself (every interned key, the hurt
// markers "combat_only_hurt_t<turn>", the fight-only markers), so setting
// one allocates nothing; longer texts go to the heap.
class StatusKey {
 public:
  static constexpr size_t INLINE = 32;

  StatusKey() = default;
  explicit StatusKey(std::string_view text) : StatusKey(text, unit_keyword_table::bit_of(text)) {}
  // For a text whose bit_of the caller already holds.
  StatusKey(std::string_view text, int bit) : _size(static_cast<uint32_t>(text.size())), _bit(bit) { _fill(text); }
  StatusKey(const StatusKey& other) : _size(other._size), _bit(other._bit) { _fill(other.view()); }
  StatusKey(StatusKey&& other) noexcept : _store(other._store), _size(other._size), _bit(other._bit) {
    other._size = 0;
    other._bit = -1;
  }
  StatusKey& operator=(const StatusKey& other) {
    if (this != &other) {
      StatusKey copy(other);
      swap(copy);
    }
    return *this;
  }
  StatusKey& operator=(StatusKey&& other) noexcept {
    swap(other);
    return *this;
  }
  ~StatusKey() {
    if (_on_heap()) delete[] _store.heap;
  }
  void swap(StatusKey& other) noexcept {
    std::swap(_store, other._store);
    std::swap(_size, other._size);
    std::swap(_bit, other._bit);
  }

  std::string_view view() const { return {_on_heap() ? _store.heap : _store.chars, _size}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // The index in unit_keyword_table::KEYS, or -1.
  int bit() const { return _bit; }

  bool operator==(const StatusKey& other) const { return _bit == other._bit && view() == other.view(); }
  friend bool operator==(const StatusKey& key, std::string_view text) { return key.view() == text; }
  friend std::ostream& operator<<(std::ostream& out, const StatusKey& key) { return out << key.view(); }

 private:
  union Store {
    char chars[INLINE];
    char* heap;
  } _store{};  // zeroed, so a copy of a short key never reads unset bytes
  uint32_t _size = 0;
  int32_t _bit = -1;

  bool _on_heap() const { return _size > INLINE; }
  void _fill(std::string_view text) {
    char* out = _store.chars;
    if (_on_heap()) out = _store.heap = new char[text.size()];
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
  }
};

class UnitKeywords {
 public:
  using Entry = std::pair<StatusKey, StatusValue>;

  // Iterates the tag section, yielding the tag texts.
  class TagRange {
   public:
    class iterator {
     public:
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      explicit iterator(const Entry* e) : _e(e) {}
      std::string_view operator*() const { return _e->first.view(); }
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
    std::string_view operator[](size_t i) const { return _first[i].first.view(); }

   private:
    const Entry* _first;
    size_t _count;
  };

  // The interned keys, bit by bit: the fixed keyword order, then markers.
  static constexpr const std::array<std::string_view, 32>& KEYS = unit_keyword_table::KEYS;
  static_assert(KEYS.size() <= 32, "the masks hold 32 bits");
  // The key's bit, or -1 for a key that is not interned. Inline: the rules
  // ask it for every keyword question.
  static constexpr int key_bit(std::string_view key) { return unit_keyword_table::bit_of(key); }

  TagRange tags() const { return TagRange(_list().data(), _tag_count); }
  std::vector<std::string> tag_list() const;
  bool has_tag(std::string_view tag) const;
  bool has_tag_bit(int bit) const { return (_tag_mask >> bit) & 1u; }
  // The bits of KEYS held as tags, and stored as statuses.
  uint32_t tag_mask() const { return _tag_mask; }
  uint32_t status_mask() const { return _status_present; }
  // Whether the interned key is stored as a status, whatever its value.
  bool status_bit_present(int bit) const { return (_status_present >> bit) & 1u; }
  // Whether the interned key is a status whose value is not zero.
  bool status_bit_truthy(int bit) const { return (_status_true >> bit) & 1u; }
  // Appends a tag that is not there yet; answers whether it was new.
  bool add_tag(std::string_view tag);
  bool remove_tag(std::string_view tag);

  std::span<const Entry> statuses() const { return {_list().data() + _tag_count, _list().size() - _tag_count}; }
  size_t status_count() const { return _list().size() - _tag_count; }
  const StatusValue* find_status(std::string_view key) const { return find_status(key, key_bit(key)); }
  // The same for a key whose bit (key_bit) the caller already holds.
  const StatusValue* find_status(std::string_view key, int bit) const;
  // A new key goes to the end of the statuses; a known key keeps its place.
  void set_status(std::string_view key, StatusValue value);
  // For keys known to be new (read from a JSON object, whose keys are unique).
  void append_status_unique(std::string_view key, StatusValue value);
  bool erase_status(std::string_view key);
  // The whole store of a unit being restored, in one block with room for
  // spare more entries: its tags (empty and repeated ones passed over), then
  // its statuses (keys unique). Replaces whatever it held.
  void restore(std::span<const std::string_view> tags,
               std::span<const std::pair<std::string_view, StatusValue>> statuses, size_t spare);
  // Room for n entries, tags and statuses together (a unit being restored).
  void reserve(size_t n) {
    if (n > 0) _own().reserve(n);
  }
  void clear_statuses() {
    if (status_count() > 0) _own().resize(_tag_count);
    _status_present = 0;
    _status_true = 0;
  }

  // By content: copies that share the block and equal blocks compare alike.
  bool operator==(const UnitKeywords& other) const {
    return _tag_count == other._tag_count && _tag_mask == other._tag_mask &&
           _status_present == other._status_present && _status_true == other._status_true &&
           (_entries == other._entries || _list() == other._list());
  }

 private:
  // Null while empty. Never changed while another copy holds it: every
  // change goes through _own().
  std::shared_ptr<std::vector<Entry>> _entries;
  uint32_t _tag_count = 0;
  // Bits of KEYS: stored as a tag, stored as a status, stored as a non-zero status.
  uint32_t _tag_mask = 0;
  uint32_t _status_present = 0;
  uint32_t _status_true = 0;

  void _note_status(int bit, const StatusValue& value);
  const std::vector<Entry>& _list() const {
    static const std::vector<Entry> none;
    return _entries ? *_entries : none;
  }
  // The block to change: this copy's own, made first when it is shared or missing.
  std::vector<Entry>& _own();
  static constexpr size_t NONE = static_cast<size_t>(-1);
  static constexpr size_t FIRST_CAPACITY = 8;
  // The status entry's position in the block, NONE when absent.
  size_t _status_index(std::string_view key, int bit) const;
};
