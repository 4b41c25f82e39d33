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

void CombatEventRecord::write_canonical(CanonicalWriter& out) const {
  if (!_typed) {
    out.value(_rare ? _rare->whole : Dict());
    return;
  }
  // The own fields' keys with the closing ones, sorted; -1 "uid", -2 "unit", -3 "type".
  // Plain members, so the array is not cleared first: only the first n are set.
  struct Key {
    const char* data;
    size_t size;
    int which;
    std::string_view name() const { return {data, size}; }
  };
  std::array<Key, MAX_FIELDS + 3> keys;
  size_t n = 0;
  for (size_t i = 0; i < _field_count; ++i) keys[n++] = {_fields[i].key, _fields[i].key_size, static_cast<int>(i)};
  if (_has_unit) {
    keys[n++] = {"uid", 3, -1};
    keys[n++] = {"unit", 4, -2};
  }
  keys[n++] = {"type", 4, -3};
  // Few keys: an insertion sort.
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && CanonicalWriter::key_before(keys[j].name(), keys[j - 1].name()); --j) std::swap(keys[j], keys[j - 1]);
  out.put('{');
  for (size_t k = 0; k < n; ++k) {
    if (k) out.put(',');
    out.text(keys[k].name());
    out.put(':');
    const int which = keys[k].which;
    if (which == -1) {
      out.integer(_unit->uid);
      continue;
    }
    if (which == -2) {
      write_unit_canonical(*_unit, out);
      continue;
    }
    if (which == -3) {
      out.text(CombatEvent::type_name(_type));
      continue;
    }
    const Field& f = _fields[static_cast<size_t>(which)];
    switch (f.tag) {
      case EventField::Tag::INT: out.integer(f.number); break;
      case EventField::Tag::UINT: out.unsigned_integer(static_cast<uint64_t>(f.number)); break;
      case EventField::Tag::BOOL: out.boolean(f.number != 0); break;
      case EventField::Tag::REAL: out.real(f.real); break;
      case EventField::Tag::TEXT: out.text(_texts[f.slot]); break;
      case EventField::Tag::TARGET: write_target(_target, out); break;
      case EventField::Tag::DICT: out.value(_rare->dicts[f.slot]); break;
      case EventField::Tag::UNITS:
        out.put('[');
        for (size_t i = 0; i < _rare->unit_list.size(); ++i) {
          if (i) out.put(',');
          write_unit_canonical(_rare->unit_list[i], out);
        }
        out.put(']');
        break;
      case EventField::Tag::PAIR:
        out.put('[');
        out.integer(pair_first(f.number));
        out.put(',');
        out.integer(pair_second(f.number));
        out.put(']');
        break;
    }
  }
  out.put('}');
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
