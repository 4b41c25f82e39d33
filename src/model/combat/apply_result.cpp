/*
 * Builds the two possible answers to an action and writes them as a Dict, where "error" is blank
 * on success and "events" is empty on refusal.
 */
#include "model/combat/apply_result.h"

#include <utility>

ApplyResult ApplyResult::accepted(CombatEventList events) {
  ApplyResult r;
  r.ok = true;
  r.events = std::move(events);
  return r;
}

ApplyResult ApplyResult::refused(const std::string& code) {
  ApplyResult r;
  r.ok = false;
  r.error = code;
  return r;
}

Dict ApplyResult::to_dict() const {
  Dict d = Dict::object();
  d["ok"] = ok;
  d["error"] = ok ? std::string() : error;
  Dict list = Dict::array();
  if (ok)
    for (const Dict& e : events) list.push_back(e);
  d["events"] = std::move(list);
  return d;
}
