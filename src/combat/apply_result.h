#pragma once
// The answer to one combat action: accepted with its events, or refused with
// an error code and no events.
#include <string>
#include <vector>

#include "core/dict.h"

struct ApplyResult {
  bool ok = false;
  std::string error;
  std::vector<Dict> events;

  static ApplyResult accepted(std::vector<Dict> events);
  static ApplyResult refused(const std::string& code);
  // {"ok", "error", "events"}.
  Dict to_dict() const;
};
