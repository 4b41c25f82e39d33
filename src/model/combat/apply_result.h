#pragma once
// The answer to one combat action: accepted with its events, or refused with
// an error code and no events.
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_event_record.h"

struct ApplyResult {
  bool ok = false;
  std::string error;
  CombatEventList events;

  static ApplyResult accepted(CombatEventList events);
  static ApplyResult refused(const std::string& code);
  // {"ok", "error", "events"}.
  Dict to_dict() const;
};
