#pragma once
// A hit on a unit: a raised carapace takes it whole (unless it pierces);
// drowning makes it larger; a squad loses creatures as its health falls; the
// unit hurt for the first time in a turn is marked ("combat_only_hurt_t<turn>")
// and reacts; an own or credited hit tempers it. Also the deaths of a squad's
// creatures and the poison ticks at a side's turn start.
//
// Part of one CombatEngine: it changes the fight only through the engine's
// operations and context.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class CombatEngine;
class CombatState;
class CombatUnit;

class DamageResolver {
 public:
  // The drowning increase: (incoming * 3 + 1) / 2.
  static int drowned_landed(int incoming);

  explicit DamageResolver(CombatEngine& engine);
  DamageResolver(const DamageResolver&) = delete;
  DamageResolver& operator=(const DamageResolver&) = delete;

  // The health the unit lost; the unit is not killed here.
  int damage(CombatUnit* unit, int amount, int source_uid, const std::string& kind);
  // A hit from source_uid (or its side) tempers the unit: ON_FRIENDLY_HIT and the allies' reactions.
  void temper(CombatUnit* unit, int source_uid);
  // Per creature: its death trigger (unless suppressed), the global one, the killer's kill trigger.
  void fire_creature_deaths(CombatUnit* unit, CombatUnit* killer, int count, bool suppress_own = false);
  // A squad loses creatures (stats shrink in proportion): events, rage, the fallen tally, their deaths.
  void lose_creatures(CombatUnit* unit, int lost, int source_uid, const std::string& kind);
  // The side's poisoned units take their poison, in slot order.
  void tick_poison(int side);

 private:
  CombatEngine& _engine;
  CombatState& _state;
  // The marker of a unit hurt in this turn, written in place (no allocation)
  // when the turn number changes.
  std::array<char, 48> _hurt_key{};
  size_t _hurt_size = 0;
  int _hurt_turn = -1;

  std::string_view _hurt_marker();
  bool _pierces(int source_uid, const std::string& kind) const;
  void _poison_any_hit(CombatUnit* unit, int dealt, int source_uid, const std::string& kind);
  bool _tempers(const CombatUnit* unit, int source_uid) const;
  void _tick_poison(CombatUnit* unit);
};
