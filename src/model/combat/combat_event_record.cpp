#include "model/combat/combat_event_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "model/combat/canonical_writer.h"
#include "model/combat/unit_canonical.h"

namespace {

using ObjectEntries = std::vector<std::pair<const std::string, Dict>>;

int pair_first(int64_t packed) { return static_cast<int32_t>(static_cast<uint64_t>(packed) & 0xffffffffu); }
int pair_second(int64_t packed) { return static_cast<int32_t>(static_cast<uint64_t>(packed) >> 32); }

// TargetRef::to_dict() in canonical form: kind, side, slot, source_uid, uid as present.
void write_target(const TargetRef& t, CanonicalWriter& out) {
  out.put('{');
  bool first = true;
  // key is written with a comma before it, dropped for the first field.
  auto number = [&](std::string_view key, int value) {
    if (first) key.remove_prefix(1);
    first = false;
    out.bytes(key.data(), key.size());
    out.integer(value);
  };
  if (t.kind != TargetRef::Kind::NONE) {
    out.put("\"kind\":");
    out.text(CombatAction::kind_name(t.kind));
    first = false;
  }
  if (t.side != TargetRef::ABSENT) number(",\"side\":", t.side);
  if (t.slot != TargetRef::ABSENT) number(",\"slot\":", t.slot);
  if (t.source_uid != TargetRef::ABSENT) number(",\"source_uid\":", t.source_uid);
  if (t.uid != TargetRef::ABSENT) number(",\"uid\":", t.uid);
  out.put('}');
}

}  // namespace

CombatEventRecord::CombatEventRecord(Dict whole) {
  auto rare = std::make_shared<Rare>();
  rare->whole = std::move(whole);
  if (rare->whole.is_object()) {
    auto it = rare->whole.find("type");
    if (it != rare->whole.end() && it->is_string()) _type = CombatEvent::type_of(it->get_ref<const std::string&>());
  }
  _rare = std::move(rare);
}

CombatEventRecord::CombatEventRecord(CombatEvent::Type type, const EventField* fields, size_t count,
                                     const CombatUnit* unit)
    : _type(type), _typed(true), _has_unit(unit != nullptr) {
  std::shared_ptr<Rare> rare;
  for (size_t i = 0; i < count && _field_count < MAX_FIELDS; ++i) {
    const EventField& in = fields[i];
    Field& f = _fields[_field_count];
    f.key = in.key.data();
    f.key_size = static_cast<uint32_t>(in.key.size());
    f.slot = 0;
    f.number = 0;
    f.tag = in.tag;
    switch (in.tag) {
      case EventField::Tag::INT:
      case EventField::Tag::UINT:
      case EventField::Tag::BOOL: f.number = in.number; break;
      case EventField::Tag::REAL: f.real = in.real; break;
      case EventField::Tag::TEXT:
        if (_text_count == MAX_TEXTS) continue;
        f.slot = _text_count;
        _texts[_text_count++].assign(in.text);
        break;
      case EventField::Tag::TARGET: _target = *in.target; break;
      case EventField::Tag::PAIR: f.number = in.number; break;
      case EventField::Tag::UNITS:
        if (!rare) rare = std::make_shared<Rare>();
        rare->unit_list.reserve(in.units->size());
        for (const CombatUnit* u : *in.units) rare->unit_list.push_back(*u);
        break;
      case EventField::Tag::DICT:
        if (_dict_count == MAX_DICTS) continue;
        if (!rare) rare = std::make_shared<Rare>();
        f.slot = _dict_count;
        rare->dicts[_dict_count++] = *in.dict;
        break;
    }
    ++_field_count;
  }
  if (unit) _unit.emplace(*unit);
  _rare = std::move(rare);
}

Dict CombatEventRecord::_field_value(const Field& f) const {
  switch (f.tag) {
    case EventField::Tag::INT: return Dict(f.number);
    case EventField::Tag::UINT: return Dict(static_cast<uint64_t>(f.number));
    case EventField::Tag::BOOL: return Dict(f.number != 0);
    case EventField::Tag::REAL: return Dict(f.real);
    case EventField::Tag::TEXT: return Dict(_texts[f.slot]);
    case EventField::Tag::TARGET: return _target.to_dict();
    case EventField::Tag::DICT: return _rare->dicts[f.slot];
    case EventField::Tag::UNITS: {
      Dict list = Dict::array();
      list.get_ref<Dict::array_t&>().reserve(_rare->unit_list.size());
      for (const CombatUnit& u : _rare->unit_list) list.push_back(u.to_dict());
      return list;
    }
    case EventField::Tag::PAIR: return Dict::array({pair_first(f.number), pair_second(f.number)});
  }
  return Dict();
}

Dict CombatEventRecord::to_dict() const {
  if (!_typed) return _rare ? _rare->whole : Dict();
  Dict event = Dict::object();
  ObjectEntries& entries = event.get_ref<Dict::object_t&>();
  entries.reserve(_field_count + (_has_unit ? 3u : 1u));
  for (size_t i = 0; i < _field_count; ++i) entries.emplace_back(std::string(_fields[i].name()), _field_value(_fields[i]));
  if (_has_unit) {
    entries.emplace_back("uid", _unit->uid);
    entries.emplace_back("unit", _unit->to_dict());
  }
  entries.emplace_back("type", CombatEvent::type_name(_type));
  return event;
}

void CombatEventRecord::append_canonical(std::string& out) const {
  CanonicalWriter::append_to(out, [&](CanonicalWriter& w) { write_canonical(w); });
}

namespace {

// An own field's key, or one of the closing keys: -1 "uid", -2 "unit", -3 "type".
// Plain members, so arrays of them are not cleared first: only the first n are set.
struct SortKey {
  const char* data;
  size_t size;
  int which;
  std::string_view name() const { return {data, size}; }
};

void write_units(const CombatUnit* const* units, size_t count, CanonicalWriter& out) {
  out.put('[');
  for (size_t i = 0; i < count; ++i) {
    if (i) out.put(',');
    write_unit_canonical(*units[i], out);
  }
  out.put(']');
}

void write_pair(int64_t packed, CanonicalWriter& out) {
  out.put('[');
  out.integer(pair_first(packed));
  out.put(',');
  out.integer(pair_second(packed));
  out.put(']');
}

// The event object's key order and key texts, kept per event type: events of
// one type nearly always carry the same keys, so their order is sorted and
// their quoted keys written once; each later event only checks its keys
// against the kept ones (by content) and copies the prepared prefixes.
struct EventLayout {
  static constexpr size_t MAX_KEYS = CombatEventRecord::MAX_FIELDS + 3;
  bool ready = false;
  bool unit = false;
  size_t own = 0;
  // The own keys in the order given, for the check; and where their texts
  // stood (an emit site's literals stand in one place, so most checks end there).
  std::array<std::string, CombatEventRecord::MAX_FIELDS> given;
  std::array<const char*, CombatEventRecord::MAX_FIELDS> given_at{};
  // In written order: which value follows (see SortKey), and the bytes before
  // it ('{' or ',', the quoted key, ':'; for "type" its value too).
  size_t count = 0;
  std::array<int, MAX_KEYS> which{};
  std::array<std::string, MAX_KEYS> prefix;

  bool fits(const std::array<SortKey, MAX_KEYS>& keys, size_t n, bool with_unit) const {
    if (!ready || n != own || with_unit != unit) return false;
    for (size_t i = 0; i < n; ++i)
      if (keys[i].data != given_at[i] || keys[i].size != given[i].size())
        if (keys[i].name() != given[i]) return false;
    return true;
  }

  void build(std::array<SortKey, MAX_KEYS> keys, size_t n, CombatEvent::Type type, bool with_unit) {
    own = n;
    unit = with_unit;
    for (size_t i = 0; i < n; ++i) {
      given[i].assign(keys[i].data, keys[i].size);
      given_at[i] = keys[i].data;
    }
    if (with_unit) {
      keys[n++] = {"uid", 3, -1};
      keys[n++] = {"unit", 4, -2};
    }
    keys[n++] = {"type", 4, -3};
    // Few keys: an insertion sort.
    for (size_t i = 1; i < n; ++i)
      for (size_t j = i; j > 0 && CanonicalWriter::key_before(keys[j].name(), keys[j - 1].name()); --j)
        std::swap(keys[j], keys[j - 1]);
    count = n;
    for (size_t k = 0; k < n; ++k) {
      which[k] = keys[k].which;
      prefix[k].clear();
      CanonicalWriter::append_to(prefix[k], [&](CanonicalWriter& w) {
        w.put(k ? ',' : '{');
        w.text(keys[k].name());
        w.put(':');
        if (keys[k].which == -3) w.text(CombatEvent::type_name(type));
      });
    }
    ready = true;
  }
};

constexpr size_t EVENT_TYPES = static_cast<size_t>(CombatEvent::Type::UNKNOWN) + 1;
// Two layouts a type, for the types whose keys differ by case; the older gives way.
struct EventLayoutSlots {
  std::array<EventLayout, 2> at;
  uint8_t next = 0;
};
using EventLayouts = std::array<EventLayoutSlots, EVENT_TYPES>;

// write_event for a writer without a table (one event written on its own): sorted here.
template <typename WriteOwn>
void write_event_sorted(CanonicalWriter& out, std::array<SortKey, CombatEventRecord::MAX_FIELDS + 3>& keys, size_t n,
                        CombatEvent::Type type, const CombatUnit* unit, WriteOwn&& own) {
  if (unit) {
    keys[n++] = {"uid", 3, -1};
    keys[n++] = {"unit", 4, -2};
  }
  keys[n++] = {"type", 4, -3};
  // Few keys: an insertion sort.
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && CanonicalWriter::key_before(keys[j].name(), keys[j - 1].name()); --j)
      std::swap(keys[j], keys[j - 1]);
  out.put('{');
  for (size_t k = 0; k < n; ++k) {
    if (k) out.put(',');
    out.text(keys[k].name());
    out.put(':');
    const int which = keys[k].which;
    if (which == -1)
      out.integer(unit->uid);
    else if (which == -2)
      write_unit_canonical(*unit, out);
    else if (which == -3)
      out.text(CombatEvent::type_name(type));
    else
      own(static_cast<size_t>(which), out);
  }
  out.put('}');
}

// The event object with its keys sorted: the own fields' keys (keys[0..n)),
// then "uid" and "unit" for a unit event and "type"; own(i, out) writes the
// value of own field i.
template <typename WriteOwn>
void write_event(CanonicalWriter& out, std::array<SortKey, CombatEventRecord::MAX_FIELDS + 3>& keys, size_t n,
                 CombatEvent::Type type, const CombatUnit* unit, WriteOwn&& own) {
  CanonicalWriter::Cache& cache = out.cache();
  if (!cache.kept) return write_event_sorted(out, keys, n, type, unit, own);
  // The writer's own table (a hash's writer lives for many fights, on one thread).
  if (!cache.data) {
    cache.data = new EventLayouts();
    cache.drop = [](void* p) { delete static_cast<EventLayouts*>(p); };
  }
  auto& layouts = *static_cast<EventLayouts*>(cache.data);
  // The check is by content, so any type may share the last table.
  EventLayoutSlots& slots = layouts[std::min(static_cast<size_t>(type), EVENT_TYPES - 1)];
  const bool with_unit = unit != nullptr;
  EventLayout* layout = &slots.at[0];
  if (!layout->fits(keys, n, with_unit)) {
    layout = &slots.at[1];
    if (!layout->fits(keys, n, with_unit)) {
      layout = &slots.at[slots.next];
      slots.next ^= 1;
      layout->build(keys, n, type, with_unit);
    }
  }
  for (size_t k = 0; k < layout->count; ++k) {
    const std::string& p = layout->prefix[k];
    out.bytes(p.data(), p.size());
    const int which = layout->which[k];
    if (which == -1)
      out.integer(unit->uid);
    else if (which == -2)
      write_unit_canonical(*unit, out);
    else if (which >= 0)
      own(static_cast<size_t>(which), out);
  }
  out.put('}');
}

}  // namespace

void CombatEventRecord::write_canonical(CanonicalWriter& out) const {
  if (!_typed) {
    out.value(_rare ? _rare->whole : Dict());
    return;
  }
  std::array<SortKey, MAX_FIELDS + 3> keys;
  size_t n = 0;
  for (size_t i = 0; i < _field_count; ++i) keys[n++] = {_fields[i].key, _fields[i].key_size, static_cast<int>(i)};
  write_event(out, keys, n, _type, _has_unit ? &*_unit : nullptr, [&](size_t i, CanonicalWriter& w) {
    const Field& f = _fields[i];
    switch (f.tag) {
      case EventField::Tag::INT: w.integer(f.number); break;
      case EventField::Tag::UINT: w.unsigned_integer(static_cast<uint64_t>(f.number)); break;
      case EventField::Tag::BOOL: w.boolean(f.number != 0); break;
      case EventField::Tag::REAL: w.real(f.real); break;
      case EventField::Tag::TEXT: w.text(_texts[f.slot]); break;
      case EventField::Tag::TARGET: write_target(_target, w); break;
      case EventField::Tag::DICT: w.value(_rare->dicts[f.slot]); break;
      case EventField::Tag::UNITS: {
        w.put('[');
        for (size_t u = 0; u < _rare->unit_list.size(); ++u) {
          if (u) w.put(',');
          write_unit_canonical(_rare->unit_list[u], w);
        }
        w.put(']');
        break;
      }
      case EventField::Tag::PAIR: write_pair(f.number, w); break;
    }
  });
}

void CombatEventRecord::write_canonical(CanonicalWriter& out, CombatEvent::Type type, const EventField* fields,
                                        size_t count, const CombatUnit* unit) {
  // The fields a record keeps, as its constructor picks them: at most
  // MAX_FIELDS, texts past MAX_TEXTS and dictionaries past MAX_DICTS left out.
  // A record keeps one target (the last given) and one list of units (all
  // the lists given, one after another).
  std::array<SortKey, MAX_FIELDS + 3> keys;
  std::array<const EventField*, MAX_FIELDS> kept;
  size_t n = 0;
  size_t texts = 0, dicts = 0, unit_lists = 0;
  const TargetRef* target = nullptr;
  for (size_t i = 0; i < count && n < MAX_FIELDS; ++i) {
    const EventField& f = fields[i];
    if (f.tag == EventField::Tag::TEXT && texts++ == MAX_TEXTS) {
      texts = MAX_TEXTS;
      continue;
    }
    if (f.tag == EventField::Tag::DICT && dicts++ == MAX_DICTS) {
      dicts = MAX_DICTS;
      continue;
    }
    if (f.tag == EventField::Tag::TARGET) target = f.target;
    if (f.tag == EventField::Tag::UNITS) ++unit_lists;
    kept[n] = &f;
    keys[n] = {f.key.data(), f.key.size(), static_cast<int>(n)};
    ++n;
  }
  // Two lists of units in one event make none of the engine's events.
  std::vector<const CombatUnit*> joined;
  if (unit_lists > 1)
    for (size_t i = 0; i < n; ++i)
      if (kept[i]->tag == EventField::Tag::UNITS) joined.insert(joined.end(), kept[i]->units->begin(), kept[i]->units->end());
  write_event(out, keys, n, type, unit, [&](size_t i, CanonicalWriter& w) {
    const EventField& f = *kept[i];
    switch (f.tag) {
      case EventField::Tag::INT: w.integer(f.number); break;
      case EventField::Tag::UINT: w.unsigned_integer(static_cast<uint64_t>(f.number)); break;
      case EventField::Tag::BOOL: w.boolean(f.number != 0); break;
      case EventField::Tag::REAL: w.real(f.real); break;
      case EventField::Tag::TEXT: w.text(f.text); break;
      case EventField::Tag::TARGET: write_target(*target, w); break;
      case EventField::Tag::DICT: w.value(*f.dict); break;
      case EventField::Tag::UNITS:
        if (unit_lists > 1)
          write_units(joined.data(), joined.size(), w);
        else
          write_units(f.units->data(), f.units->size(), w);
        break;
      case EventField::Tag::PAIR: write_pair(f.number, w); break;
    }
  });
}

// ================================================================== the list

CombatEventList::CombatEventList(std::vector<Dict> events) {
  _records.reserve(events.size());
  for (Dict& e : events) _records.emplace_back(std::move(e));
}

CombatEventList::CombatEventList(std::initializer_list<Dict> events) {
  _records.reserve(events.size());
  for (const Dict& e : events) _records.emplace_back(e);
}

void CombatEventList::push_back(Dict event) {
  _records.emplace_back(std::move(event));
  _drop_cache();
}

void CombatEventList::push_back(CombatEventRecord record) {
  _records.push_back(std::move(record));
  _drop_cache();
}

void CombatEventList::append(CombatEventList&& other) {
  if (_records.empty()) {
    *this = std::move(other);
    return;
  }
  // No exact reserve: a log appended to call by call grows geometrically.
  for (CombatEventRecord& r : other._records) _records.push_back(std::move(r));
  other.clear();
  _drop_cache();
}

void CombatEventList::clear() {
  _records.clear();
  _drop_cache();
}

const std::vector<Dict>& CombatEventList::dicts() const {
  if (!_cached) {
    _dicts.clear();
    _dicts.reserve(_records.size());
    for (const CombatEventRecord& r : _records) _dicts.push_back(r.to_dict());
    _cached = true;
  }
  return _dicts;
}

std::vector<Dict> CombatEventList::to_vector() && {
  dicts();
  std::vector<Dict> out = std::move(_dicts);
  _records.clear();
  _dicts.clear();
  _cached = false;
  return out;
}
