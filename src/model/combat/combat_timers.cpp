/*
 * Starts from a base set of timers and replaces a value only when the rules give a finite number,
 * clamped between its floor and MAX_TIMER_SEC.
 */
#include "model/combat/combat_timers.h"

#include <algorithm>
#include <cmath>

#include "core/dict.h"
#include "model/match/rules/game_rules.h"

namespace {

bool read_timer(const Dict& timers, const char* key, double floor, double& out) {
  if (!timers.is_object()) return false;
  const Dict& v = dict::get(timers, key);
  if (v.is_null()) return false;
  // NaN is the fallback, so a value that does not convert fails the finite check and out stays
  // untouched.
  const double value = dict::to_double(v, std::nan(""));
  if (!std::isfinite(value)) return false;
  out = std::clamp(value, floor, CombatTimers::MAX_TIMER_SEC);
  return true;
}

}  // namespace

CombatTimers CombatTimers::from_dict(const Dict& timers, const CombatTimers& base) {
  CombatTimers out = base;
  read_timer(timers, "strike_turn_sec", MIN_STRIKE_TURN_SEC, out.strike_turn_sec);
  read_timer(timers, "first_strike_bonus_sec", 0.0, out.first_strike_bonus_sec);
  return out;
}

CombatTimers CombatTimers::from_dict(const Dict& timers) { return from_dict(timers, CombatTimers{}); }

CombatTimers CombatTimers::from_rules(const GameRules& rules) {
  return rules.file_read() && rules.timers_is_object() ? from_dict(rules.timers()) : CombatTimers{};
}

// A negative count is taken as zero: with the defaults, 3 strikes give 35 seconds and -2 give 5.
double CombatTimers::time_bank(int strikes) const {
  return std::max(0, strikes) * strike_turn_sec + first_strike_bonus_sec;
}
