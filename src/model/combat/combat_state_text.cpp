// A state's snapshot as text without the dictionary in between: the
// canonical JSON written from the fields, and a reader that fills a state
// straight from a whole, well-formed snapshot. Building and walking the
// dictionary (a heap node for every value) costs several times the state itself.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/dict.h"
#include "model/combat/canonical_writer.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_state.h"
#include "model/combat/unit_canonical.h"
#include "model/combat/unit_snapshot_keys.h"

// ------------------------------------------------------------------ writer

namespace {

void write_int_pair(CanonicalWriter& out, const std::array<int, 2>& v) {
  out.put('[');
  out.integer(v[0]);
  out.put(',');
  out.integer(v[1]);
  out.put(']');
}

// "[[...],[...]]": one list per side, each item written by item().
template <typename T, typename Item>
void write_list_pair(CanonicalWriter& out, const std::array<std::vector<T>, 2>& lists, Item item) {
  out.put('[');
  for (size_t side = 0; side < 2; ++side) {
    if (side) out.put(',');
    out.put('[');
    for (size_t i = 0; i < lists[side].size(); ++i) {
      if (i) out.put(',');
      item(lists[side][i]);
    }
    out.put(']');
  }
  out.put(']');
}

void write_id_pair(CanonicalWriter& out, const std::array<std::vector<std::string>, 2>& lists) {
  write_list_pair(out, lists, [&](const std::string& id) { out.text(id); });
}

void write_counters(CanonicalWriter& out, const CounterMap& counters) {
  std::vector<const CounterMap::Entry*> order;
  order.reserve(counters.size());
  for (const auto& entry : counters) order.push_back(&entry);
  std::sort(order.begin(), order.end(),
            [](const auto* a, const auto* b) { return CanonicalWriter::key_before(a->first, b->first); });
  out.put('{');
  for (size_t i = 0; i < order.size(); ++i) {
    if (i) out.put(',');
    out.text(order[i]->first);
    out.put(':');
    out.integer(order[i]->second);
  }
  out.put('}');
}

}  // namespace

std::string CombatState::canonical_text() const {
  std::string text;
  CanonicalWriter::append_to(text, [&](CanonicalWriter& out) { write_canonical(out); });
  return text;
}

void CombatState::write_canonical(CanonicalWriter& out) const {
  // The keys of to_dict() in byte order.
  out.put("{\"counters\":[");
  write_counters(out, counters[0]);
  out.put(',');
  write_counters(out, counters[1]);
  out.put("],\"current_side\":");
  out.integer(current_side);
  out.put(",\"end_reason\":");
  out.text(end_reason);
  out.put(",\"fired_once\":");
  write_id_pair(out, fired_once);
  out.put(",\"follow_up_uid\":");
  out.integer(follow_up_uid);
  out.put(",\"gold\":");
  write_int_pair(out, gold);
  out.put(",\"hero_hp\":");
  write_int_pair(out, hero_hp);
  out.put(",\"hero_ids\":[");
  out.text(hero_ids[0]);
  out.put(',');
  out.text(hero_ids[1]);
  out.put("],\"hero_max_hp\":");
  write_int_pair(out, hero_max_hp);
  out.put(",\"hero_passives\":[");
  for (int side = 0; side < 2; ++side) {
    if (side) out.put(',');
    out.put('[');
    const std::vector<Dict>& list = hero_passives(side);
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) out.put(',');
      out.value(list[i]);
    }
    out.put(']');
  }
  out.put("],\"hero_present\":[");
  out.boolean(hero_present[0]);
  out.put(',');
  out.boolean(hero_present[1]);
  out.put("],\"is_over\":");
  out.boolean(is_over);
  out.put(",\"last_attacker_uid\":");
  out.integer(last_attacker_uid);
  out.put(",\"last_defender_uid\":");
  out.integer(last_defender_uid);
  out.put(",\"loser_side\":");
  out.integer(loser_side);
  out.put(",\"next_uid\":");
  out.integer(next_uid);
  out.put(",\"opening_turn_pending\":");
  out.boolean(opening_turn_pending);
  // The generator's numbers travel as decimal texts (they may not fit a double).
  out.put(",\"rng_seed\":\"");
  out.integer(rng.seed());
  out.put("\",\"rng_state\":\"");
  out.unsigned_integer(rng.state());
  out.put("\",\"slots\":");
  write_list_pair(out, slots, [&](int uid) { out.integer(uid); });
  out.put(",\"started\":");
  out.boolean(started);
  out.put(",\"time_bank\":[");
  out.real(time_bank[0]);
  out.put(',');
  out.real(time_bank[1]);
  out.put("],\"turn_number\":");
  out.integer(turn_number);
  out.put(",\"turn_skills\":");
  write_id_pair(out, turn_skills);
  out.put(",\"units\":[");
  bool first = true;
  for (const CombatUnit& u : _units) {
    if (!first) out.put(',');
    first = false;
    write_unit_canonical(u, out);
  }
  out.put("],\"used_skills\":");
  write_id_pair(out, used_skills);
  out.put('}');
}

// ------------------------------------------------------------------ reader

namespace {

using namespace unit_snapshot;  // the unit's F_ field names
constexpr int U_COUNT = F_COUNT;
constexpr const auto& UNIT_KEYS = unit_snapshot::KEYS;

enum StateKey : int {
  S_UNITS, S_SLOTS, S_HERO_HP, S_HERO_MAX_HP, S_HERO_PRESENT, S_HERO_IDS, S_USED_SKILLS, S_TURN_SKILLS, S_FIRED_ONCE,
  S_HERO_PASSIVES, S_GOLD, S_COUNTERS, S_CURRENT_SIDE, S_FOLLOW_UP_UID, S_TURN_NUMBER, S_LOSER_SIDE,
  S_LAST_ATTACKER_UID, S_LAST_DEFENDER_UID, S_NEXT_UID, S_OPENING_TURN_PENDING, S_STARTED, S_IS_OVER, S_TIME_BANK,
  S_END_REASON, S_RNG_SEED, S_RNG_STATE, S_COUNT
};
constexpr std::array<std::string_view, S_COUNT> STATE_KEYS = {
    "units",        "slots",         "hero_hp",      "hero_max_hp",       "hero_present",      "hero_ids",
    "used_skills",  "turn_skills",   "fired_once",   "hero_passives",     "gold",              "counters",
    "current_side", "follow_up_uid", "turn_number",  "loser_side",        "last_attacker_uid", "last_defender_uid",
    "next_uid",     "opening_turn_pending", "started", "is_over",         "time_bank",         "end_reason",
    "rng_seed",     "rng_state"};

// The keys of an object with fixed fields, quotes included, as 8-byte
// words: a key where one is expected is matched in place, unscanned.
template <size_t N>
struct Keys {
  static constexpr size_t WORDS = 3;
  std::array<std::string_view, N> names;
  std::array<std::array<uint64_t, WORDS>, N> words{};
  std::array<uint8_t, N> sizes{};  // quoted size
  // The key after each one in byte order (the canonical text's order),
  // indexed by key + 1 (0: the first key): the guesses a reader starts from.
  std::array<int8_t, N + 1> canonical_follows{};

  explicit constexpr Keys(const std::array<std::string_view, N>& n) : names(n) {
    for (size_t k = 0; k < N; ++k) {
      const size_t size = names[k].size() + 2;
      sizes[k] = static_cast<uint8_t>(size);
      for (size_t i = 0; i < size && i < WORDS * 8; ++i) {
        const char c = i == 0 || i == size - 1 ? '"' : names[k][i - 1];
        words[k][i / 8] |= uint64_t{static_cast<unsigned char>(c)} << (8 * (i % 8));
      }
    }
    std::array<int8_t, N> order{};
    for (size_t k = 0; k < N; ++k) order[k] = static_cast<int8_t>(k);
    for (size_t i = 0; i < N; ++i)
      for (size_t j = i + 1; j < N; ++j)
        if (names[static_cast<size_t>(order[j])] < names[static_cast<size_t>(order[i])]) std::swap(order[i], order[j]);
    for (int8_t& f : canonical_follows) f = -1;
    canonical_follows[0] = order[0];
    for (size_t i = 0; i + 1 < N; ++i) canonical_follows[static_cast<size_t>(order[i]) + 1] = order[i + 1];
  }
  // Whether the quoted key k starts at p (with at least WORDS * 8 bytes readable).
  constexpr bool at(const char* p, size_t k) const {
    const size_t size = sizes[k];
    if (size > WORDS * 8) return false;
    for (size_t w = 0; w * 8 < size; ++w) {
      uint64_t word;
      std::memcpy(&word, p + w * 8, 8);
      const size_t left = size - w * 8;
      if (left < 8) word &= (uint64_t{1} << (8 * left)) - 1;
      if (word != words[k][w]) return false;
    }
    return true;
  }
  constexpr int find(std::string_view key) const {
    for (size_t k = 0; k < N; ++k)
      if (names[k] == key) return static_cast<int>(k);
    return -1;
  }
};
static_assert(std::endian::native == std::endian::little, "keys are compared as little-endian words");

constexpr Keys<U_COUNT> UNIT_KEY_TABLE(UNIT_KEYS);
constexpr Keys<S_COUNT> STATE_KEY_TABLE(STATE_KEYS);

constexpr uint32_t all_of(int count) { return static_cast<uint32_t>((uint64_t{1} << count) - 1); }

}  // namespace

// Reads a snapshot whose every field is present once, of the type to_dict()
// writes, with values that restore without a warning, and whose texts need
// no escapes. It answers false at the first thing outside that (having
// reported nothing), and the caller takes the dictionary path, which gives
// every other text its defaults and warnings. What both paths share (the
// keyword steps of a unit, the checks across fields) is the same code.
// The reader's steps that every value takes stay inline in its loops.
#if defined(__GNUC__)
#define QUORVAL_READER_INLINE [[gnu::always_inline]] inline
#else
#define QUORVAL_READER_INLINE inline
#endif

class SnapshotTextReader {
 public:
  explicit SnapshotTextReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

  bool read(CombatState& s);

 private:
  static constexpr int64_t INT_LIMIT = CombatUnit::SNAPSHOT_INT_LIMIT;
  // Deeper values inside a hero passive are left to the dictionary path,
  // which also refuses the nesting limits of any JSON from outside.
  static constexpr int MAX_VALUE_DEPTH = 16;

  const char* _p;
  const char* _end;
  // Reused from unit to unit; the texts point into the snapshot being read.
  std::vector<std::string_view> _tags;
  std::vector<std::pair<std::string_view, StatusValue>> _statuses;
  std::vector<PoisonStack> _poison;
  std::array<int8_t, U_COUNT + 1> _unit_follows = UNIT_KEY_TABLE.canonical_follows;
  std::array<int8_t, S_COUNT + 1> _state_follows = STATE_KEY_TABLE.canonical_follows;

  static int clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -INT_LIMIT, INT_LIMIT)); }

  // Printable ASCII but the quote and the backslash: the text stands as written.
  static bool plain(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
  }
  // The high bit of each byte of x that is not plain (or is the closing
  // quote); bytes after the first one found may be marked wrongly, the first is exact.
  static uint64_t stop_bytes(uint64_t x) {
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    const auto below = [](uint64_t v, uint64_t n) { return (v - ONES * n) & ~v & HIGH; };
    const auto is = [&](uint64_t v, uint64_t b) { return below(v ^ (ONES * b), 1); };
    return (x & HIGH) | below(x, 0x20) | is(x, '"') | is(x, '\\') | is(x, 0x7f);
  }
  void blanks() {
    while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
  }
  QUORVAL_READER_INLINE bool take(char c) {
    // The canonical text has no blanks: the next byte is most often the one wanted.
    if (_p != _end && *_p == c) {
      ++_p;
      return true;
    }
    blanks();
    if (_p == _end || *_p != c) return false;
    ++_p;
    return true;
  }
  QUORVAL_READER_INLINE bool text(std::string_view& out) {
    if (!take('"')) return false;
    const char* const start = _p;
    const char* p = _p;
    // Eight bytes at a time: the first byte that is a quote or not plain ends the scan.
    while (_end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (const uint64_t stop = stop_bytes(word)) {
        p += std::countr_zero(stop) / 8;
        break;
      }
      p += 8;
    }
    while (p != _end && plain(*p)) ++p;
    if (p == _end || *p != '"') return false;  // an escape, a control or non-ASCII byte
    out = std::string_view(start, static_cast<size_t>(p - start));
    _p = p + 1;
    return true;
  }
  bool text(std::string& out) {
    std::string_view v;
    if (!text(v)) return false;
    out.assign(v);
    return true;
  }
  // A whole number of at most 18 digits (no fraction, no exponent);
  // negative tells whether it was written with a minus.
  bool integer(int64_t& out, bool* negative = nullptr) {
    blanks();
    const char* p = _p;
    const bool minus = p != _end && *p == '-';
    if (minus) ++p;
    if (p == _end || *p < '0' || *p > '9') return false;
    int64_t v = 0;
    if (*p == '0') {
      ++p;
    } else {
      const char* const digits = p;
      while (p != _end && *p >= '0' && *p <= '9') {
        if (p - digits == 18) return false;
        v = v * 10 + (*p - '0');
        ++p;
      }
    }
    if (p != _end && (*p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9'))) return false;
    _p = p;
    out = minus ? -v : v;
    if (negative) *negative = minus;
    return true;
  }
  bool number(int& out) {
    int64_t v = 0;
    if (!integer(v)) return false;
    out = clamp(v);
    return true;
  }
  // A number as a real: whole numbers as the library stores them and then
  // converts, others read exactly as its parser reads them (nearest double).
  bool real(double& out) {
    blanks();
    const char* const start = _p;
    int64_t whole = 0;
    if (integer(whole)) {
      out = static_cast<double>(whole);
      return true;
    }
    const char* p = start;
    if (p != _end && *p == '-') ++p;
    const char* const digits = p;
    while (p != _end && *p >= '0' && *p <= '9') ++p;
    if (p == digits || (*digits == '0' && p - digits > 1)) return false;
    if (p != _end && *p == '.') {
      const char* const fraction = ++p;
      while (p != _end && *p >= '0' && *p <= '9') ++p;
      if (p == fraction) return false;
    }
    if (p != _end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != _end && (*p == '+' || *p == '-')) ++p;
      const char* const exponent = p;
      while (p != _end && *p >= '0' && *p <= '9') ++p;
      if (p == exponent) return false;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(start, p, v);
    if (ec != std::errc() || end != p || !std::isfinite(v)) return false;
    _p = p;
    out = v;
    return true;
  }
  bool word(std::string_view w) {
    if (static_cast<size_t>(_end - _p) < w.size() || std::memcmp(_p, w.data(), w.size()) != 0) return false;
    _p += w.size();
    return true;
  }
  bool boolean(bool& out) {
    blanks();
    if (word("true")) {
      out = true;
      return true;
    }
    if (word("false")) {
      out = false;
      return true;
    }
    return false;
  }
  // "{ key: value, ... }": entry(key) reads each value.
  template <typename Entry>
  bool object(Entry&& entry) {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      std::string_view key;
      if (!text(key) || !take(':') || !entry(key)) return false;
    } while (take(','));
    return take('}');
  }
  template <typename Item>
  bool array(Item&& item) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!item()) return false;
    } while (take(','));
    return take(']');
  }
  // "[a, b]": exactly two values.
  template <typename Item>
  bool pair(Item&& item) {
    size_t i = 0;
    return array([&] { return i < 2 && item(i++); }) && i == 2;
  }

  // An object with fixed fields: entry(field) reads each value, each field
  // once. Snapshots of one writer list their keys in one order, so the key
  // that followed the previous one last time (follows[previous + 1]) is
  // tried first, in place.
  template <size_t N, typename Entry>
  bool fields(const Keys<N>& keys, std::array<int8_t, N + 1>& follows, uint32_t& seen, Entry&& entry) {
    if (!take('{')) return false;
    if (take('}')) return true;
    int previous = -1;
    do {
      blanks();
      int8_t& guess = follows[static_cast<size_t>(previous + 1)];
      int field = -1;
      if (guess >= 0 && _end - _p >= static_cast<ptrdiff_t>(Keys<N>::WORDS * 8) &&
          keys.at(_p, static_cast<size_t>(guess))) {
        field = guess;
        _p += keys.sizes[static_cast<size_t>(guess)];
      } else {
        std::string_view key;
        if (!text(key)) return false;
        field = keys.find(key);
        if (field >= 0) guess = static_cast<int8_t>(field);
      }
      if (!first_time(field, seen) || !take(':') || !entry(field)) return false;
      previous = field;
    } while (take(','));
    return take('}');
  }
  // Each field once: a repeated key is left to the dictionary path.
  static bool first_time(int field, uint32_t& seen) {
    if (field < 0 || ((seen >> field) & 1u)) return false;
    seen |= 1u << field;
    return true;
  }

  bool id_pair(std::array<std::vector<std::string>, 2>& out) {
    return pair([&](size_t side) {
      out[side].clear();
      return array([&] { return text(out[side].emplace_back()); });
    });
  }
  // An exact literal, with nothing before it.
  template <size_t N>
  bool lit(const char (&s)[N]) {
    constexpr size_t n = N - 1;
    if (static_cast<size_t>(_end - _p) < n) return false;
    // Compared as words, the last one overlapping the one before.
    if constexpr (n >= 8) {
      for (size_t i = 0; i + 8 <= n; i += 8)
        if (std::memcmp(_p + i, s + i, 8) != 0) return false;
      if constexpr (n % 8 != 0)
        if (std::memcmp(_p + n - 8, s + n - 8, 8) != 0) return false;
    } else {
      if (std::memcmp(_p, s, n) != 0) return false;
    }
    _p += n;
    return true;
  }
  // A canonical whole number: digits, a minus at most, no blanks. Anything
  // else is left to number().
  QUORVAL_READER_INLINE bool digits(int& out) {
    const char* p = _p;
    const bool minus = p != _end && *p == '-';
    if (minus) ++p;
    int64_t v = 0;
    const char* const first = p;
    while (p != _end && static_cast<unsigned>(*p - '0') <= 9 && p - first < 10) v = v * 10 + (*p++ - '0');
    if (p == first || (*first == '0' && p - first > 1) || p == _end || p - first == 10 || *p == '.' || *p == 'e' ||
        *p == 'E')
      return number(out);
    _p = p;
    out = clamp(minus ? -v : v);
    return true;
  }
  bool value(Dict& out, int depth);
  bool tag_items();
  bool status_entries();
  bool poison_items();
  bool canonical_unit(CombatUnit& u);
  bool unit(CombatUnit& u, const CombatCatalog* catalog);
  bool units(std::vector<CombatUnit>& out, const CombatCatalog* catalog);
};

bool SnapshotTextReader::value(Dict& out, int depth) {
  if (depth > MAX_VALUE_DEPTH) return false;
  blanks();
  if (_p == _end) return false;
  switch (*_p) {
    case '{': {
      out = Dict::object();
      auto& entries = out.get_ref<Dict::object_t&>();
      return object([&](std::string_view key) {
        for (const auto& e : entries)
          if (e.first == key) return false;
        entries.emplace_back(std::string(key), Dict());
        return value(entries.back().second, depth + 1);
      });
    }
    case '[': {
      out = Dict::array();
      auto& items = out.get_ref<Dict::array_t&>();
      return array([&] { return value(items.emplace_back(), depth + 1); });
    }
    case '"': {
      std::string_view v;
      if (!text(v)) return false;
      out = std::string(v);
      return true;
    }
    case 't':
    case 'f': {
      bool b = false;
      if (!boolean(b)) return false;
      out = b;
      return true;
    }
    case 'n':
      if (!word("null")) return false;
      out = nullptr;
      return true;
    default: {
      // The parser keeps a number written without a minus as unsigned.
      int64_t v = 0;
      bool negative = false;
      if (!integer(v, &negative)) return false;
      if (negative)
        out = v;
      else
        out = static_cast<uint64_t>(v);
      return true;
    }
  }
}


bool SnapshotTextReader::tag_items() {
  return array([&] { return _tags.size() < CombatUnit::MAX_SNAPSHOT_TAGS && text(_tags.emplace_back()); });
}

bool SnapshotTextReader::status_entries() {
  return object([&](std::string_view name) {
    if (_statuses.size() >= CombatUnit::MAX_SNAPSHOT_STATUSES) return false;
    for (const auto& entry : _statuses)
      if (entry.first == name) return false;
    StatusValue v;
    blanks();
    if (_p != _end && (*_p == 't' || *_p == 'f')) {
      bool on = false;
      if (!boolean(on)) return false;
      v = StatusValue::flag(on);
    } else {
      int64_t n = 0;
      if (!integer(n)) return false;
      v = StatusValue::number(std::clamp<int64_t>(n, -INT_LIMIT, INT_LIMIT));
    }
    _statuses.emplace_back(name, v);
    return true;
  });
}

bool SnapshotTextReader::poison_items() {
  return array([&] {
    if (_poison.size() >= CombatUnit::MAX_SNAPSHOT_POISON_STACKS) return false;
    PoisonStack& stack = _poison.emplace_back();
    uint32_t parts = 0;
    return object([&](std::string_view name) {
             const int part = name == "amount" ? 0 : name == "turns_left" ? 1 : -1;
             if (!first_time(part, parts)) return false;
             return number(part == 0 ? stack.amount : stack.turns_left);
           }) &&
           parts == all_of(2);
  });
}

// The unit as the canonical writer lays it out: every key in byte order,
// no blanks, each matched as one literal with its comma and colon.
bool SnapshotTextReader::canonical_unit(CombatUnit& u) {
  return lit("{\"attack\":") && digits(u.attack) && lit(",\"attacks_left\":") && digits(u.attacks_left) &&
         lit(",\"base_attack\":") && digits(u.base_attack) && lit(",\"base_health\":") && digits(u.base_health) &&
         lit(",\"card_id\":") && text(u.card_id) && lit(",\"faction_key\":") && text(u.faction_key) &&
         lit(",\"health\":") && digits(u.health) && lit(",\"instance_key\":") && text(u.instance_key) &&
         lit(",\"is_dead\":") && (lit("false") ? (u.is_dead = false, true) : lit("true") && (u.is_dead = true)) &&
         lit(",\"max_attacks\":") && digits(u.max_attacks) && lit(",\"max_health\":") && digits(u.max_health) &&
         lit(",\"poison_stacks\":") && (lit("[]") || poison_items()) && lit(",\"side\":") && digits(u.side) &&
         lit(",\"slot\":") && digits(u.slot) && lit(",\"stack_count\":") && digits(u.stack_count) &&
         lit(",\"statuses\":") && status_entries() && lit(",\"tags\":") && tag_items() && lit(",\"uid\":") &&
         digits(u.uid) && lit(",\"xp_bounty\":") && digits(u.xp_bounty) && lit("}");
}

bool SnapshotTextReader::unit(CombatUnit& u, const CombatCatalog* catalog) {
  _tags.clear();
  _statuses.clear();
  _poison.clear();
  const char* const start = _p;
  if (!canonical_unit(u)) {
    // Another writer's order or blanks: read again key by key.
    _p = start;
    u = CombatUnit();
    _tags.clear();
    _statuses.clear();
    _poison.clear();
    uint32_t seen = 0;
    const bool read = fields(UNIT_KEY_TABLE, _unit_follows, seen, [&](int field) {
      switch (field) {
        case F_UID: return number(u.uid);
        case F_SIDE: return number(u.side);
        case F_SLOT: return number(u.slot);
        case F_CARD_ID: return text(u.card_id);
        case F_FACTION_KEY: return text(u.faction_key);
        case F_ATTACK: return number(u.attack);
        case F_HEALTH: return number(u.health);
        case F_MAX_HEALTH: return number(u.max_health);
        case F_BASE_ATTACK: return number(u.base_attack);
        case F_BASE_HEALTH: return number(u.base_health);
        case F_MAX_ATTACKS: return number(u.max_attacks);
        case F_ATTACKS_LEFT: return number(u.attacks_left);
        case F_STACK_COUNT: return number(u.stack_count);
        case F_XP_BOUNTY: return number(u.xp_bounty);
        case F_IS_DEAD: return boolean(u.is_dead);
        case F_INSTANCE_KEY: return text(u.instance_key);
        case F_TAGS: return tag_items();
        case F_STATUSES: return status_entries();
        case F_POISON_STACKS: return poison_items();
        default: return false;
      }
    });
    if (!read || seen != all_of(U_COUNT)) return false;
  }
  // Whatever the dictionary path would report is left to it.
  if (u.uid < 0 || u.stack_count > CombatUnit::MAX_STACK_COUNT) return false;
  // Within the counts the reader allows, as _restore_tag and _restore_status would keep them.
  u._kw.restore(_tags, _statuses, _poison.empty() ? 0 : 2);
  for (const PoisonStack& stack : _poison) u._restore_poison(stack);
  if (catalog) u.card_data = catalog->get_card(u.card_id);
  return true;
}

bool SnapshotTextReader::units(std::vector<CombatUnit>& out, const CombatCatalog* catalog) {
  if (!array([&] { return unit(out.emplace_back(), catalog); })) return false;
  // A repeated uid is reported by the dictionary path.
  std::vector<int> uids;
  uids.reserve(out.size());
  for (const CombatUnit& u : out) uids.push_back(u.uid);
  std::sort(uids.begin(), uids.end());
  return std::adjacent_find(uids.begin(), uids.end()) == uids.end();
}

bool SnapshotTextReader::read(CombatState& s) {
  std::vector<CombatUnit> restored;
  restored.reserve(2 * CombatState::MAX_SLOTS);
  std::array<int64_t, 2> generator{0, 0};
  uint32_t seen = 0;
  const CombatCatalog* catalog = s.catalog.get();
  const auto int_pair = [&](std::array<int, 2>& out) { return pair([&](size_t i) { return number(out[i]); }); };
  const auto generator_text = [&](int64_t& out) {
    std::string_view v;
    return text(v) && DetRng::parse_decimal(std::string(v), out);
  };
  const bool read = fields(STATE_KEY_TABLE, _state_follows, seen, [&](int field) {
    switch (field) {
      case S_UNITS: return units(restored, catalog);
      case S_SLOTS:
        return pair([&](size_t side) {
          std::vector<int>& row = s.slots[side];
          row.clear();
          return array([&] {
            int64_t uid = 0;
            if (row.size() >= static_cast<size_t>(CombatState::MAX_SLOTS) || !integer(uid)) return false;
            if (uid < CombatState::EMPTY_SLOT || uid > INT_LIMIT) return false;
            row.push_back(static_cast<int>(uid));
            return true;
          });
        });
      case S_HERO_HP: return int_pair(s.hero_hp);
      case S_HERO_MAX_HP: return int_pair(s.hero_max_hp);
      case S_GOLD: return int_pair(s.gold);
      case S_HERO_PRESENT:
        return pair([&](size_t i) {
          bool on = false;
          if (!boolean(on)) return false;
          s.hero_present[i] = on;
          return true;
        });
      case S_HERO_IDS: return pair([&](size_t i) { return text(s.hero_ids[i]); });
      case S_USED_SKILLS: return id_pair(s.used_skills);
      case S_TURN_SKILLS: return id_pair(s.turn_skills);
      case S_FIRED_ONCE: return id_pair(s.fired_once);
      case S_HERO_PASSIVES:
        return pair([&](size_t side) {
          std::vector<Dict> list;
          if (!array([&] { return value(list.emplace_back(), 3); })) return false;
          s.set_hero_passives(static_cast<int>(side), std::move(list));
          return true;
        });
      case S_COUNTERS:
        return pair([&](size_t side) {
          CounterMap& c = s.counters[side];
          c.clear();
          return object([&](std::string_view name) {
            int64_t n = 0;
            if (c.contains(name) || !integer(n)) return false;
            c.append_unique(std::string(name), clamp(n));
            return true;
          });
        });
      case S_CURRENT_SIDE: return number(s.current_side);
      case S_FOLLOW_UP_UID: return number(s.follow_up_uid);
      case S_TURN_NUMBER: return number(s.turn_number);
      case S_LOSER_SIDE: return number(s.loser_side);
      case S_LAST_ATTACKER_UID: return number(s.last_attacker_uid);
      case S_LAST_DEFENDER_UID: return number(s.last_defender_uid);
      case S_NEXT_UID: return number(s.next_uid);
      case S_OPENING_TURN_PENDING: return boolean(s.opening_turn_pending);
      case S_STARTED: return boolean(s.started);
      case S_IS_OVER: return boolean(s.is_over);
      case S_TIME_BANK:
        return pair([&](size_t i) {
          double v = 0;
          if (!real(v)) return false;
          s.time_bank[i] = CombatState::_bank_seconds(v);
          return true;
        });
      case S_END_REASON: return text(s.end_reason);
      case S_RNG_SEED: return generator_text(generator[0]);
      case S_RNG_STATE: return generator_text(generator[1]);
      default: return false;
    }
  });
  blanks();
  if (!read || _p != _end || seen != all_of(S_COUNT)) return false;
  // Everything is read: the checks across fields, as the dictionary path makes them.
  s._units.assign(std::move(restored));
  s._reconcile_board();
  s._settle_scalars();
  s._settle_rng(generator[0], generator[1]);
  s.refresh_capabilities();
  return true;
}

bool CombatState::from_text(std::string_view text, CombatState& out, std::shared_ptr<const CombatCatalog> catalog,
                            std::string* error) {
  {
    CombatState state(0);
    state.catalog = catalog;
    if (SnapshotTextReader(text).read(state)) {
      out = std::move(state);
      return true;
    }
  }
  Dict data;
  std::string why;
  if (!parse_dict(text, data, why)) {
    if (error) *error = why;
    return false;
  }
  out = from_dict(data, std::move(catalog));
  return true;
}
