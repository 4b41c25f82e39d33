/*
 * Builds event Dicts through CombatEvent and appends them in call order; while quiet is set, the
 * emit methods return before building anything.
 */
#include "combat/combat_event_log.h"

#include <utility>

#include "combat/combat_event.h"
#include "combat/combat_unit.h"

void CombatEventLog::emit(const std::string& type, Dict data) {
  if (quiet) return;
  _events.push_back(CombatEvent::make(type, std::move(data)));
}

void CombatEventLog::emit_unit(const std::string& type, const CombatUnit& unit, Dict extra) {
  if (quiet) return;
  _events.push_back(CombatEvent::make_unit(type, unit, std::move(extra)));
}

void CombatEventLog::emit_fx(const Dict& ability, int source_uid, int target_uid, int caster_side) {
  if (quiet) return;
  Dict event = CombatEvent::make_fx(ability, source_uid, target_uid, caster_side);
  // make_fx can answer null, and then nothing is logged.
  if (!event.is_null()) _events.push_back(std::move(event));
}

std::vector<Dict> CombatEventLog::take_events() {
  std::vector<Dict> out;
  // Swapping with an empty vector hands the events over without copying them.
  out.swap(_events);
  return out;
}
