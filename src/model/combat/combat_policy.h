#pragma once
// Automatic choices of a side's next combat action, for headless fights, the
// simulator and benchmarks. The legal actions come in one fixed model order,
// so "first" and seeded "random" play are reproducible.
#include <optional>
#include <vector>

#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"

class DetRng;

class CombatPolicy {
 public:
  // The legal actions of the side to move: for each ready attacker in slot
  // order (only the follow-up unit while one is set), its hostile targets
  // (enemy units, then the enemy hero), then its friendly ones; END_TURN last.
  // Hero skills are not offered. Empty when the fight is not running.
  static std::vector<CombatAction> legal_actions(const CombatState& state);
  // The first of legal_actions, without building the whole list.
  static std::optional<CombatAction> first_legal_action(const CombatState& state);
  // One draw from rng over legal_actions; nothing (and no draw) when there is none.
  static std::optional<CombatAction> random_legal_action(const CombatState& state, DetRng& rng);
};
