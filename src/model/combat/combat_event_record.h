#pragma once
// Typed fight events. The engine records each event as its type, its own
// fields (key literal and value) in the fixed key order, and for a unit event
// a copy of the unit as it stood; the dictionary form (CombatEvent's catalogue
// and key order) is built only when a consumer reads it, and the event-log
// hash writes each record's canonical bytes straight from the fields.
//
// A record can also hold an event already in dictionary form (events given
// by tests or read back from files); it is then kept as it is.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_unit.h"

class CanonicalWriter;

// One own field of an event as an emit site names it. The key must be a
// string literal; the value is copied into the record at once.
struct EventField {
  // UNITS: a list of unit snapshots; PAIR: a list of two whole numbers.
  enum class Tag : uint8_t { INT, UINT, BOOL, REAL, TEXT, TARGET, DICT, UNITS, PAIR };
  std::string_view key;  // its length found where the literal stands
  Tag tag = Tag::INT;
  int64_t number = 0;
  double real = 0;
  std::string_view text;
  const TargetRef* target = nullptr;
  const Dict* dict = nullptr;
  const std::vector<CombatUnit*>* units = nullptr;

  EventField() = default;
  EventField(const char* k, int v) : key(k), tag(Tag::INT), number(v) {}
  EventField(const char* k, long v) : key(k), tag(Tag::INT), number(v) {}
  EventField(const char* k, long long v) : key(k), tag(Tag::INT), number(v) {}
  EventField(const char* k, unsigned v) : key(k), tag(Tag::UINT), number(v) {}
  EventField(const char* k, unsigned long v) : key(k), tag(Tag::UINT), number(static_cast<int64_t>(v)) {}
  EventField(const char* k, unsigned long long v) : key(k), tag(Tag::UINT), number(static_cast<int64_t>(v)) {}
  EventField(const char* k, bool v) : key(k), tag(Tag::BOOL), number(v ? 1 : 0) {}
  EventField(const char* k, double v) : key(k), tag(Tag::REAL), real(v) {}
  EventField(const char* k, const char* v) : key(k), tag(Tag::TEXT), text(v) {}
  EventField(const char* k, std::string_view v) : key(k), tag(Tag::TEXT), text(v) {}
  EventField(const char* k, const std::string& v) : key(k), tag(Tag::TEXT), text(v) {}
  EventField(const char* k, const TargetRef& v) : key(k), tag(Tag::TARGET), target(&v) {}
  EventField(const char* k, const Dict& v) : key(k), tag(Tag::DICT), dict(&v) {}
  EventField(const char* k, const std::vector<CombatUnit*>& v) : key(k), tag(Tag::UNITS), units(&v) {}
  EventField(const char* k, const std::array<int, 2>& v)
      : key(k), tag(Tag::PAIR), number(static_cast<int64_t>((uint64_t{static_cast<uint32_t>(v[1])} << 32) |
                                                           static_cast<uint32_t>(v[0]))) {}
};

// A few fields gathered before the event is emitted, for sites whose fields
// depend on the case (an optional field, a reason with its own extras).
class EventFields {
 public:
  static constexpr size_t CAPACITY = 8;
  void add(const EventField& f) {
    if (_count < CAPACITY) _items[_count++] = f;
  }
  const EventField* data() const { return _items.data(); }
  size_t size() const { return _count; }

 private:
  std::array<EventField, CAPACITY> _items{};
  size_t _count = 0;
};

class CombatEventRecord {
 public:
  static constexpr size_t MAX_FIELDS = 8;
  static constexpr size_t MAX_TEXTS = 4;
  static constexpr size_t MAX_DICTS = 2;

  CombatEventRecord() = default;
  // An event already in dictionary form, kept as given.
  explicit CombatEventRecord(Dict whole);
  // A typed event; unit is null for an event that carries no snapshot.
  CombatEventRecord(CombatEvent::Type type, const EventField* fields, size_t count, const CombatUnit* unit);

  CombatEvent::Type type() const { return _type; }
  bool typed() const { return _typed; }
  bool has_unit() const { return _has_unit; }

  // The event's dictionary: own fields, then "uid" and "unit" for a unit event, then "type".
  Dict to_dict() const;
  // The event's canonical JSON (every object's keys sorted, no blanks), as
  // EventHash::append_canonical writes the dictionary form.
  void append_canonical(std::string& out) const;
  void write_canonical(CanonicalWriter& out) const;
  // The canonical bytes the record made of these would write, written
  // straight from the emit site's fields without making the record.
  static void write_canonical(CanonicalWriter& out, CombatEvent::Type type, const EventField* fields, size_t count,
                              const CombatUnit* unit);

 private:
  // Plain members (no initializers): a record sets only the fields it uses,
  // and nothing clears the rest first.
  struct Field {
    const char* key;
    uint32_t key_size;
    EventField::Tag tag;
    uint8_t slot;
    union {
      int64_t number;
      double real;
    };
    std::string_view name() const { return {key, key_size}; }
  };
  // What few events hold (a dictionary field, a list of units, a whole
  // dictionary event): kept apart, so the common record stays small. Shared
  // between copies, as a record never changes once made.
  struct Rare {
    std::array<Dict, MAX_DICTS> dicts;
    std::vector<CombatUnit> unit_list;
    Dict whole;
  };

  CombatEvent::Type _type = CombatEvent::Type::UNKNOWN;
  bool _typed = false;
  bool _has_unit = false;
  uint8_t _field_count = 0;
  uint8_t _text_count = 0;
  uint8_t _dict_count = 0;
  std::array<Field, MAX_FIELDS> _fields;
  std::array<std::string, MAX_TEXTS> _texts;
  TargetRef _target;
  // Built only for a unit event (most events carry no unit).
  std::optional<CombatUnit> _unit;
  std::shared_ptr<const Rare> _rare;

  Dict _field_value(const Field& f) const;
};

// The events of one call (or of a whole fight) in order. Reads as a list of
// dictionaries (built once on the first read and kept), converts to one, and
// hands its typed records to the hash.
class CombatEventList {
 public:
  using const_iterator = std::vector<Dict>::const_iterator;

  CombatEventList() = default;
  CombatEventList(std::vector<Dict> events);  // NOLINT: lists of dictionaries convert
  CombatEventList(std::initializer_list<Dict> events);

  void reserve(size_t n) { _records.reserve(n); }
  void push_back(Dict event);
  void push_back(CombatEventRecord record);
  template <typename... Args>
  void emplace(Args&&... args) {
    _records.emplace_back(std::forward<Args>(args)...);
    _drop_cache();
  }
  // The other list's events after these.
  void append(CombatEventList&& other);
  void clear();

  size_t size() const { return _records.size(); }
  bool empty() const { return _records.empty(); }
  const std::vector<CombatEventRecord>& records() const { return _records; }

  // The dictionary forms, built on the first call.
  const std::vector<Dict>& dicts() const;
  const_iterator begin() const { return dicts().begin(); }
  const_iterator end() const { return dicts().end(); }
  const Dict& operator[](size_t i) const { return dicts()[i]; }
  const Dict& at(size_t i) const { return dicts().at(i); }
  const Dict& front() const { return dicts().front(); }
  const Dict& back() const { return dicts().back(); }

  std::vector<Dict> to_vector() const& { return dicts(); }
  std::vector<Dict> to_vector() &&;
  operator std::vector<Dict>() const& { return dicts(); }  // NOLINT: read as a list of dictionaries
  operator std::vector<Dict>() && { return std::move(*this).to_vector(); }  // NOLINT

  bool operator==(const CombatEventList& other) const { return dicts() == other.dicts(); }
  bool operator==(const std::vector<Dict>& other) const { return dicts() == other; }

 private:
  std::vector<CombatEventRecord> _records;
  mutable std::vector<Dict> _dicts;
  mutable bool _cached = false;

  void _drop_cache() {
    if (_cached) {
      _dicts.clear();
      _cached = false;
    }
  }
};
