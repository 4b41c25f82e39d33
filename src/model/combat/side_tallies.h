#pragma once
// A side's tallies (fallen creatures "fallen", spilled blood "blood", and the
// settlement tallies), its kill streak, and the counter badges ("streak",
// "fallen", "spilled") shown on the units whose abilities read them. Kept in
// the state's side counters; each change is a "tally_changed" event.
//
// Part of one CombatEngine: a side's doubling rules are the engine's.
#include <string>

class CombatEngine;
class CombatState;

class SideTallies {
 public:
  explicit SideTallies(CombatEngine& engine);
  SideTallies(const SideTallies&) = delete;
  SideTallies& operator=(const SideTallies&) = delete;

  void add(int side, const std::string& key, int amount);
  // Empties the tally; answers what it held.
  int spend(int side, const std::string& key);
  void refresh_badges(int side);
  // One kill more in the streak (two with DOUBLE_STREAK); only in a running fight.
  void add_rage(int side);
  int kill_streak(int side) const;

 private:
  CombatEngine& _engine;
  CombatState& _state;
};
