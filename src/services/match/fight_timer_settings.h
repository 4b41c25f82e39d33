#pragma once
// Where fight timers saved while the game runs (the admin panel's rules tab)
// go: into the rules the next match starts with, never into a match running.
#include "core/dict_fwd.h"

struct FightTimerSettings {
  virtual ~FightTimerSettings() = default;
  // The rules file's "timers" object: a usable key replaces its timer, the rest keep theirs.
  virtual void set_fight_timers(const Dict& timers) = 0;
};
