/*
 * Stores a combat event either as a whole Dict or as typed fields copied into fixed arrays, and
 * turns it into a Dict or into canonical JSON text only when asked. The constructor used decides
 * the form, and to_dict and append_canonical both branch on _typed. append_canonical writes the
 * typed fields straight into the text with their keys sorted, so EventHash can hash a record
 * without first building its Dict. CombatEventList keeps records in order and builds their Dict
 * form on the first call of dicts, in a cache that push_back and clear drop.
 */
#include "combat/combat_event_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "combat/event_hash.h"

namespace {

using ObjectEntries = std::vector<std::pair<const std::string, Dict>>;

// The unit snapshot's keys in byte order, as the canonical form sorts them.
enum class UnitKey { ATTACK, ATTACKS_LEFT, BASE_ATTACK, BASE_HEALTH, CARD_ID, FACTION_KEY, HEALTH, INSTANCE_KEY,
                     IS_DEAD, MAX_ATTACKS, MAX_HEALTH, POISON_STACKS, SIDE, SLOT, STACK_COUNT, STATUSES, TAGS, UID,
                     XP_BOUNTY };
// The entries must match UnitKey one for one, because append_unit casts the array index to the
// enum. The assert below checks only the sorting, not this pairing, so a new key goes into both
// lists at the same place.
constexpr std::array<const char*, 19> UNIT_KEYS = {
    "attack",     "attacks_left", "base_attack",   "base_health", "card_id",     "faction_key", "health",
    "instance_key", "is_dead",    "max_attacks",   "max_health",  "poison_stacks", "side",      "slot",
    "stack_count", "statuses",    "tags",          "uid",         "xp_bounty"};

constexpr bool keys_sorted() {
  // The comparison is strict, so a duplicate key fails the build as well as a misplaced one. A
  // prefix sorts first: "attack" comes before "attacks_left".
  for (size_t i = 1; i < UNIT_KEYS.size(); ++i)
    if (std::string_view(UNIT_KEYS[i - 1]) >= std::string_view(UNIT_KEYS[i])) return false;
  return true;
}
static_assert(keys_sorted(), "the unit keys are listed in byte order");

void append_key(const char* key, std::string& out) {
  // The key is written without escaping, so it must hold no quotes, backslashes or control
  // characters.
  out += '"';
  out += key;
  out += "\":";
}

// The unit keys as written: quoted, with their colon, a comma before all but the first.
const std::array<std::string, 19>& unit_key_texts() {
  // Built once, on the first call, and shared by all later ones. Entry 0 reads "attack": and entry
  // 1 reads ,"attacks_left": with its comma in front, so append_unit needs no separator logic.
  static const std::array<std::string, 19> texts = [] {
    std::array<std::string, 19> t;
    for (size_t k = 0; k < UNIT_KEYS.size(); ++k) t[k] = std::string(k ? "," : "") + '"' + UNIT_KEYS[k] + "\":";
    return t;
  }();
  return texts;
}

void append_bool(bool v, std::string& out) { out += v ? "true" : "false"; }

// A pair travels in one 64-bit number, the first value in the low half and the second in the high
// half. For 0x00000002FFFFFFFF the low half casts to -1 and the high half to 2. The unsigned casts
// keep the sign of one half out of the other.
int pair_first(int64_t packed) { return static_cast<int32_t>(static_cast<uint64_t>(packed) & 0xffffffffu); }
int pair_second(int64_t packed) { return static_cast<int32_t>(static_cast<uint64_t>(packed) >> 32); }

// CombatUnit::to_dict() in canonical form, written from the unit's fields.
void append_unit(const CombatUnit& u, std::string& out) {
  out += '{';
  const std::array<std::string, 19>& keys = unit_key_texts();
  // Walking the sorted key table gives the canonical order directly, so the unit itself needs no
  // sorting step.
  for (size_t k = 0; k < UNIT_KEYS.size(); ++k) {
    out += keys[k];
    switch (static_cast<UnitKey>(k)) {
      case UnitKey::ATTACK: EventHash::append_int(u.attack, out); break;
      case UnitKey::ATTACKS_LEFT: EventHash::append_int(u.attacks_left, out); break;
      case UnitKey::BASE_ATTACK: EventHash::append_int(u.base_attack, out); break;
      case UnitKey::BASE_HEALTH: EventHash::append_int(u.base_health, out); break;
      case UnitKey::CARD_ID: EventHash::append_text(u.card_id, out); break;
      case UnitKey::FACTION_KEY: EventHash::append_text(u.faction_key, out); break;
      case UnitKey::HEALTH: EventHash::append_int(u.health, out); break;
      case UnitKey::INSTANCE_KEY: EventHash::append_text(u.instance_key, out); break;
      case UnitKey::IS_DEAD: append_bool(u.is_dead, out); break;
      case UnitKey::MAX_ATTACKS: EventHash::append_int(u.max_attacks, out); break;
      case UnitKey::MAX_HEALTH: EventHash::append_int(u.max_health, out); break;
      case UnitKey::POISON_STACKS:
        out += '[';
        // The stacks keep their stored order, since position in a JSON array counts. Inside each
        // one the two keys are already in byte order.
        for (size_t i = 0; i < u.poison_stacks.size(); ++i) {
          if (i) out += ',';
          out += "{\"amount\":";
          EventHash::append_int(u.poison_stacks[i].amount, out);
          out += ",\"turns_left\":";
          EventHash::append_int(u.poison_stacks[i].turns_left, out);
          out += '}';
        }
        out += ']';
        break;
      case UnitKey::SIDE: EventHash::append_int(u.side, out); break;
      case UnitKey::SLOT: EventHash::append_int(u.slot, out); break;
      case UnitKey::STACK_COUNT: EventHash::append_int(u.stack_count, out); break;
      case UnitKey::STATUSES: {
        // Statuses are stored in the order they were first set, but they are written as a JSON
        // object, so they must be sorted or two units with equal statuses could give different
        // texts.
        const auto statuses = u.statuses();
        // Few entries: sorted by pointer, in place on the stack when they fit.
        constexpr size_t INLINE = 48;
        std::array<const UnitKeywords::Entry*, INLINE> inline_order{};
        std::vector<const UnitKeywords::Entry*> heap_order;
        const UnitKeywords::Entry** order = inline_order.data();
        if (statuses.size() > INLINE) {
          heap_order.resize(statuses.size());
          order = heap_order.data();
        }
        // The pointers refer to the unit's own entries, so sorting them moves no strings and
        // leaves the unit unchanged.
        for (size_t i = 0; i < statuses.size(); ++i) order[i] = &statuses[i];
        std::sort(order, order + statuses.size(),
                  [](const UnitKeywords::Entry* a, const UnitKeywords::Entry* b) { return a->first < b->first; });
        out += '{';
        for (size_t i = 0; i < statuses.size(); ++i) {
          if (i) out += ',';
          EventHash::append_text(order[i]->first, out);
          out += ':';
          // A flag and a counter can hold the same number but are written differently: flag(true)
          // gives true, number(1) gives 1.
          if (order[i]->second.boolean)
            append_bool(order[i]->second.value != 0, out);
          else
            EventHash::append_int(order[i]->second.value, out);
        }
        out += '}';
        break;
      }
      case UnitKey::TAGS: {
        out += '[';
        bool first = true;
        // Tags are written as an array in the order gained, so the same tags gained in another
        // order give another text.
        for (const std::string& tag : u.tags()) {
          if (!first) out += ',';
          first = false;
          EventHash::append_text(tag, out);
        }
        out += ']';
        break;
      }
      case UnitKey::UID: EventHash::append_int(u.uid, out); break;
      case UnitKey::XP_BOUNTY: EventHash::append_int(u.xp_bounty, out); break;
    }
  }
  out += '}';
}

// TargetRef::to_dict() in canonical form: kind, side, slot, source_uid, uid as present.
void append_target(const TargetRef& t, std::string& out) {
  out += '{';
  bool first = true;
  // Writes the comma and key for the next present field. Nothing sorts afterwards, so the checks
  // below must stay in the byte order of their keys. With only side 1 and slot 2 present the
  // result is {"side":1,"slot":2}.
  auto field = [&](const char* key) {
    if (!first) out += ',';
    first = false;
    append_key(key, out);
  };
  if (t.kind != TargetRef::Kind::NONE) {
    field("kind");
    EventHash::append_text(CombatAction::kind_name(t.kind), out);
  }
  if (t.side != TargetRef::ABSENT) {
    field("side");
    EventHash::append_int(t.side, out);
  }
  if (t.slot != TargetRef::ABSENT) {
    field("slot");
    EventHash::append_int(t.slot, out);
  }
  if (t.source_uid != TargetRef::ABSENT) {
    field("source_uid");
    EventHash::append_int(t.source_uid, out);
  }
  if (t.uid != TargetRef::ABSENT) {
    field("uid");
    EventHash::append_int(t.uid, out);
  }
  out += '}';
}

}  // namespace

CombatEventRecord::CombatEventRecord(Dict whole) : _whole(std::move(whole)) {
  // The type is only looked up here and the Dict is kept as given. A value that is not an object,
  // or whose "type" is missing or not a string, leaves _type at its default.
  if (_whole.is_object()) {
    auto it = _whole.find("type");
    if (it != _whole.end() && it->is_string()) _type = CombatEvent::type_of(it->get_ref<const std::string&>());
  }
}

CombatEventRecord::CombatEventRecord(CombatEvent::Type type, const EventField* fields, size_t count,
                                     const CombatUnit* unit)
    : _type(type), _typed(true), _has_unit(unit != nullptr) {
  // Units, texts, targets and Dicts are copied, so later changes to the caller's objects do not
  // reach the event. Fields beyond MAX_FIELDS are not stored.
  for (size_t i = 0; i < count && _field_count < MAX_FIELDS; ++i) {
    const EventField& in = fields[i];
    Field& f = _fields[_field_count];
    // Only the key's pointer is kept, so the key text must outlive the record, as a string literal
    // does.
    f.key = in.key;
    f.tag = in.tag;
    switch (in.tag) {
      case EventField::Tag::INT:
      case EventField::Tag::UINT:
      case EventField::Tag::BOOL: f.number = in.number; break;
      case EventField::Tag::REAL: f.real = in.real; break;
      case EventField::Tag::TEXT:
        // This continue skips the increment of _field_count, so a text beyond MAX_TEXTS leaves out
        // its whole field, key included, and the next field reuses the slot. Dicts beyond
        // MAX_DICTS are handled the same way.
        if (_text_count == MAX_TEXTS) continue;
        f.slot = _text_count;
        _texts[_text_count++].assign(in.text);
        break;
      // A record has room for one target, so the fields should hold at most one TARGET; a later
      // one replaces the value for both keys. UNITS fields likewise share one list.
      case EventField::Tag::TARGET: _target = *in.target; break;
      case EventField::Tag::PAIR: f.number = in.number; break;
      case EventField::Tag::UNITS:
        _unit_list.reserve(in.units->size());
        for (const CombatUnit* u : *in.units) _unit_list.push_back(*u);
        break;
      case EventField::Tag::DICT:
        if (_dict_count == MAX_DICTS) continue;
        f.slot = _dict_count;
        _dicts[_dict_count++] = *in.dict;
        break;
    }
    ++_field_count;
  }
  if (unit) _unit.emplace(*unit);
}

Dict CombatEventRecord::_field_value(const Field& f) const {
  switch (f.tag) {
    case EventField::Tag::INT: return Dict(f.number);
    // Unsigned values are kept in the signed number and cast back here, so a stored -1 reads as
    // 18446744073709551615.
    case EventField::Tag::UINT: return Dict(static_cast<uint64_t>(f.number));
    case EventField::Tag::BOOL: return Dict(f.number != 0);
    case EventField::Tag::REAL: return Dict(f.real);
    case EventField::Tag::TEXT: return Dict(_texts[f.slot]);
    case EventField::Tag::TARGET: return _target.to_dict();
    case EventField::Tag::DICT: return _dicts[f.slot];
    case EventField::Tag::UNITS: {
      Dict list = Dict::array();
      list.get_ref<Dict::array_t&>().reserve(_unit_list.size());
      for (const CombatUnit& u : _unit_list) list.push_back(u.to_dict());
      return list;
    }
    case EventField::Tag::PAIR: return Dict::array({pair_first(f.number), pair_second(f.number)});
  }
  return Dict();
}

Dict CombatEventRecord::to_dict() const {
  if (!_typed) return _whole;
  Dict event = Dict::object();
  // Entries go straight into the object's underlying vector, which skips the search for an
  // existing key. The field keys must therefore be distinct and must not repeat the closing "uid",
  // "unit" or "type".
  ObjectEntries& entries = event.get_ref<Dict::object_t&>();
  // The closing entries are uid, unit and type with a unit, or type alone: four fields and a unit
  // reserve seven places.
  entries.reserve(_field_count + (_has_unit ? 3u : 1u));
  for (size_t i = 0; i < _field_count; ++i) entries.emplace_back(_fields[i].key, _field_value(_fields[i]));
  if (_has_unit) {
    entries.emplace_back("uid", _unit->uid);
    entries.emplace_back("unit", _unit->to_dict());
  }
  entries.emplace_back("type", CombatEvent::type_name(_type));
  return event;
}

void CombatEventRecord::append_canonical(std::string& out) const {
  if (!_typed) {
    EventHash::append_canonical(_whole, out);
    return;
  }
  // The own fields' keys with the closing ones, sorted; -1 "uid", -2 "unit", -3 "type".
  std::array<std::pair<const char*, int>, MAX_FIELDS + 3> keys{};
  size_t n = 0;
  // Fields carry their index and the closing keys a negative marker, so one sort can place them
  // together without mixing them up. Fields "slot" and "amount" with a unit come out as amount,
  // slot, type, uid, unit.
  for (size_t i = 0; i < _field_count; ++i) keys[n++] = {_fields[i].key, static_cast<int>(i)};
  if (_has_unit) {
    keys[n++] = {"uid", -1};
    keys[n++] = {"unit", -2};
  }
  keys[n++] = {"type", -3};
  // strcmp compares bytes as unsigned values, the same order in which EventHash::append_canonical
  // sorts the keys of a Dict.
  std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n),
            [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
  out += '{';
  for (size_t k = 0; k < n; ++k) {
    if (k) out += ',';
    EventHash::append_text(keys[k].first, out);
    out += ':';
    const int which = keys[k].second;
    if (which == -1) {
      EventHash::append_int(_unit->uid, out);
      continue;
    }
    if (which == -2) {
      append_unit(*_unit, out);
      continue;
    }
    if (which == -3) {
      EventHash::append_text(CombatEvent::type_name(_type), out);
      continue;
    }
    // The negative markers have all continued by now, so the cast yields a valid field index.
    const Field& f = _fields[static_cast<size_t>(which)];
    switch (f.tag) {
      case EventField::Tag::INT: EventHash::append_int(f.number, out); break;
      // append_int takes a signed value and would write numbers above the int64 range as negative.
      case EventField::Tag::UINT: out += std::to_string(static_cast<uint64_t>(f.number)); break;
      case EventField::Tag::BOOL: append_bool(f.number != 0, out); break;
      case EventField::Tag::REAL: EventHash::append_real(f.real, out); break;
      case EventField::Tag::TEXT: EventHash::append_text(_texts[f.slot], out); break;
      case EventField::Tag::TARGET: append_target(_target, out); break;
      case EventField::Tag::DICT: EventHash::append_canonical(_dicts[f.slot], out); break;
      case EventField::Tag::UNITS:
        out += '[';
        for (size_t i = 0; i < _unit_list.size(); ++i) {
          if (i) out += ',';
          append_unit(_unit_list[i], out);
        }
        out += ']';
        break;
      case EventField::Tag::PAIR:
        out += '[';
        EventHash::append_int(pair_first(f.number), out);
        out += ',';
        EventHash::append_int(pair_second(f.number), out);
        out += ']';
        break;
    }
  }
  out += '}';
}

// ================================================================== the list

CombatEventList::CombatEventList(std::vector<Dict> events) {
  _records.reserve(events.size());
  for (Dict& e : events) _records.emplace_back(std::move(e));
}

CombatEventList::CombatEventList(std::initializer_list<Dict> events) {
  _records.reserve(events.size());
  // Elements of an initializer list are const, so they are copied here, not moved.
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
  // An empty list takes over the other list whole instead of moving its records one by one.
  if (_records.empty()) {
    *this = std::move(other);
    return;
  }
  // No exact reserve: a log appended to call by call grows geometrically.
  for (CombatEventRecord& r : other._records) _records.push_back(std::move(r));
  // The moved-from records still count as elements of the other list until it is cleared.
  other.clear();
  _drop_cache();
}

void CombatEventList::clear() {
  _records.clear();
  _drop_cache();
}

const std::vector<Dict>& CombatEventList::dicts() const {
  // The Dicts are rebuilt in full after a change and reused until the next one. The returned
  // reference points at this cache, so callers should fetch it again after changing the list.
  if (!_cached) {
    _dicts.clear();
    _dicts.reserve(_records.size());
    for (const CombatEventRecord& r : _records) _dicts.push_back(r.to_dict());
    _cached = true;
  }
  return _dicts;
}

std::vector<Dict> CombatEventList::to_vector() && {
  // Fills the cache if needed, so that the vector moved out below is complete.
  dicts();
  std::vector<Dict> out = std::move(_dicts);
  _records.clear();
  _dicts.clear();
  // The cache was just moved away; without this reset, the next dicts call would return an empty
  // list even after new records were constructed.
  _cached = false;
  return out;
}
