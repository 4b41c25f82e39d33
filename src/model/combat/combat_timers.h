#pragma once
// The timers of one match's fights: the seconds a strike adds to a side's
// time bank and the bonus every bank starts with. A value record handed to
// each fight by whoever owns the match, so matches with different rules can
// run side by side.
#include "core/dict_fwd.h"

class GameRules;

struct CombatTimers {
  static constexpr double DEFAULT_STRIKE_TURN_SEC = 10.0;
  static constexpr double DEFAULT_FIRST_STRIKE_BONUS_SEC = 5.0;
  static constexpr double MIN_STRIKE_TURN_SEC = 3.0;
  // A broken rules file must not turn a time bank into infinity or a number no timer can hold.
  static constexpr double MAX_TIMER_SEC = 86400.0;

  double strike_turn_sec = DEFAULT_STRIKE_TURN_SEC;
  double first_strike_bonus_sec = DEFAULT_FIRST_STRIKE_BONUS_SEC;

  // The rules file's "timers" object over base: a number (or numeric text)
  // within bounds replaces base's value; a missing or unusable key keeps it.
  static CombatTimers from_dict(const Dict& timers, const CombatTimers& base);
  static CombatTimers from_dict(const Dict& timers);
  // The timers of a rules table (the built-in ones where its "timers" key was no object).
  static CombatTimers from_rules(const GameRules& rules);

  // The bank a side starts a fight with for the strikes it may make.
  double time_bank(int strikes) const;

  bool operator==(const CombatTimers&) const = default;
};
