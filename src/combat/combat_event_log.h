#pragma once
// The ordered event list that a fight or a buy-phase board operation builds.
// The engine owns one and emits through it; a quiet log records nothing, and
// nothing else about the rules changes (bots score copies quietly).
#include <string>
#include <vector>

#include "core/dict.h"

class CombatUnit;

class CombatEventLog {
 public:
  bool quiet = false;

  void emit(const std::string& type, Dict data = Dict::object());
  void emit_unit(const std::string& type, const CombatUnit& unit, Dict extra = Dict::object());
  void emit_fx(const Dict& ability, int source_uid, int target_uid, int caster_side = -1);

  // The events collected so far; the log starts a new list, so no caller sees an event twice.
  std::vector<Dict> take_events();
  const std::vector<Dict>& events() const { return _events; }
  void clear() { _events.clear(); }

 private:
  std::vector<Dict> _events;
};
