#pragma once
// The ordered event list that a fight or a buy-phase board operation builds.
// The engine owns one and emits through it; a quiet log records nothing, and
// nothing else about the rules changes (bots score copies quietly). Events
// are kept typed (combat_event_record.h) until a consumer reads them.
#include <initializer_list>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_event_record.h"

class CombatUnit;
class CompiledSkill;
class EventHash;

class CombatEventLog {
 public:
  bool quiet = false;

  // Typed events: the own fields in the type's key order.
  void emit(CombatEvent::Type type, std::initializer_list<EventField> fields = {}) {
    _typed(type, fields.begin(), fields.size(), nullptr);
  }
  void emit(CombatEvent::Type type, const EventFields& fields) { _typed(type, fields.data(), fields.size(), nullptr); }
  void emit_unit(CombatEvent::Type type, const CombatUnit& unit, std::initializer_list<EventField> fields = {}) {
    _typed(type, fields.begin(), fields.size(), &unit);
  }
  void emit_unit(CombatEvent::Type type, const CombatUnit& unit, const EventFields& fields) {
    _typed(type, fields.data(), fields.size(), &unit);
  }
  // Events whose fields come as a dictionary (CombatEvent::make and make_unit).
  void emit(const std::string& type, Dict data = Dict::object());
  void emit_unit(const std::string& type, const CombatUnit& unit, Dict extra = Dict::object());
  void emit_fx(const Dict& ability, int source_uid, int target_uid, int caster_side = -1);
  // The same from a compiled hero skill's fx fields.
  void emit_fx(const CompiledSkill& skill, int source_uid, int target_uid, int caster_side = -1);

  // While a hash is set, each event is written as its canonical bytes into
  // the hash's pending part as it is emitted and no record is kept: taking
  // the events hands them to the hash (the list taken is empty), clearing
  // drops them. For callers that want only the log's fingerprint.
  void stream_to(EventHash* hash) { _stream = hash; }
  bool streaming() const { return _stream != nullptr; }

  // The events collected so far; the log starts a new list, so no caller sees an event twice.
  CombatEventList take_events();
  const CombatEventList& events() const { return _events; }
  void clear();

 private:
  void _typed(CombatEvent::Type type, const EventField* fields, size_t count, const CombatUnit* unit) {
    if (quiet) return;
    if (_stream)
      _write(type, fields, count, unit);
    else
      _events.emplace(type, fields, count, unit);
  }
  void _write(CombatEvent::Type type, const EventField* fields, size_t count, const CombatUnit* unit);
  void _write(const Dict& event);

  void _emit_fx(const Dict& vfx, const std::string& sound, const std::string& effect, const std::string& status,
                int source_uid, int target_uid, int caster_side);

  CombatEventList _events;
  EventHash* _stream = nullptr;
};
