#pragma once
// One unit's strike, from the stealth reveal to the finish that moves the turn
// on: the special friendly strikes (devouring, sacrifice, grafting, mending,
// reforging), the exchange with cleave, scorch, retaliation, poison and
// vampirism, overflow, the hero strike and madness. A unit that splash damage
// brings down during a strike dies once the strike is over.
//
// Part of one CombatEngine: it changes the fight only through the engine's
// operations, which emit the events, and draws only from the state's generator.
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class CombatEngine;
class CombatState;
class CombatUnit;
struct TargetRef;

class StrikeResolver {
 public:
  explicit StrikeResolver(CombatEngine& engine);
  StrikeResolver(const StrikeResolver&) = delete;
  StrikeResolver& operator=(const StrikeResolver&) = delete;

  // The attacker strikes the target (an action already checked).
  void resolve(CombatUnit* attacker, const TargetRef& target);
  int strike_damage(const CombatUnit* attacker, const CombatUnit* victim) const;
  std::vector<CombatUnit*> scorch_victims(const CombatUnit* attacker, const CombatUnit* target,
                                          const std::vector<CombatUnit*>& taken);
  // Inside a strike a unit brought to 0 by splash waits for its end to die.
  bool striking() const { return _depth > 0; }
  void defer_death(int uid);

 private:
  CombatEngine& _engine;
  CombatState& _state;
  int _depth = 0;
  std::vector<int> _pending_deaths;  // uids, in the order added

  bool _resolve_unit_strike(CombatUnit* attacker, CombatUnit* target, bool friendly);
  bool _resolve_hero_strike(CombatUnit* attacker, int hero_side, bool friendly);
  void _resolve_madness(CombatUnit* attacker);
  void _overflow_strike(CombatUnit* attacker, int side, int slot, int amount);
  void _finish_strike(CombatUnit* attacker, int side, bool swift);
  void _flush_pending_deaths();
  bool _hero_fell() const;
  bool _first_strike_swift(const CombatUnit* attacker);
  CombatUnit* _nearest_unit(int side, int slot);
  int _retaliation_damage(const CombatUnit* answerer, const CombatUnit* attacker) const;
  bool _skips_retaliation(const CombatUnit* attacker, const CombatUnit* target) const;
  int _reforge_index(const CombatUnit* attacker) const;
  Dict _passive_ability(const CombatUnit* unit, const std::string& effect) const;
  void _apply_on_hit_keywords(CombatUnit* attacker, CombatUnit* victim, int dealt);
  void _vampire_heal(CombatUnit* attacker, const CombatUnit* victim, int dealt);
  void _retaliation_poison(const CombatUnit* defender, CombatUnit* attacker, int dealt);
  void _notify_card_attacked(CombatUnit* attacker, CombatUnit* defender);
  void _reveal_stealth(CombatUnit* attacker);
  CombatUnit* _transformed_successor(CombatUnit* unit);
};
