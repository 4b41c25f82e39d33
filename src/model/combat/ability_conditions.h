#pragma once
// Whether an ability may fire: its condition ("ally_alive:<filter>",
// "streak:N", "squad:N", "neighbors:N", "cards:a+b", "stealth_strike"; a blank
// or unknown one holds) and its use limit ("limit:N:combat|round[:group]"),
// counted in the unit's statuses ("limit_c_<stem>_<n>", "limit_r_<stem>_<n>").
//
// Part of one CombatEngine: a stealth strike and the kill streak are the engine's.
#include <string>
#include <vector>

#include "model/combat/use_limit.h"

class CombatEngine;
class CombatState;
class CombatUnit;

class AbilityConditions {
 public:
  // An empty spec when the condition is no use limit; index is the ability's place on its card.
  static UseLimit limit_spec(const std::string& condition, int index);
  // How many uses of the stem the unit has spent.
  static int used(const CombatUnit* unit, const std::string& stem);
  // Drops the unit's use counts under any of the prefixes.
  static void clear(CombatUnit* unit, const std::vector<std::string>& prefixes);

  explicit AbilityConditions(CombatEngine& engine);
  AbilityConditions(const AbilityConditions&) = delete;
  AbilityConditions& operator=(const AbilityConditions&) = delete;

  bool met(const CombatUnit* unit, const std::string& condition) const;
  bool room(const CombatUnit* unit, int index, const std::string& condition) const;
  void spend(CombatUnit* unit, int index, const std::string& condition);
  // The same for a limit read beforehand (a compiled ability's).
  bool room(const CombatUnit* unit, const UseLimit& spec) const;
  void spend(CombatUnit* unit, const UseLimit& spec);

 private:
  CombatEngine& _engine;
  const CombatState& _state;
};
