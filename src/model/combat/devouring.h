#pragma once
// Own units consumed or reshaped by their allies: the reactions of a unit
// with a PASSIVE marker to its strike on an own unit (devouring, sacrifice,
// grafting), the sacrifice itself, the hunger losses a dying unit gives back,
// and the card a unit grows into at the buy phase's start. Every consumption
// takes the prey's return ticket first and redeems it last, so a fed unit
// comes back after all the reactions to its death have run.
//
// Stateless: what a unit took is kept in statuses (the keys below).
#include <string>

#include "model/combat/combat_state.h"

class CombatEngine;
class CombatUnit;

class Devouring {
 public:
  // A unit that came back after being consumed; devourers pass over it.
  static constexpr const char* FED_STATUS = "fed";
  // "hunger_loss_" + the uid of the halving unit: the health it took.
  static constexpr const char* HUNGER_LOSS_PREFIX = CombatState::HUNGER_LOSS_PREFIX;

  // Reactions of a unit with the PASSIVE marker to its strike on an own unit.
  static void devour_struck(CombatEngine& engine, CombatUnit* source, CombatUnit* prey);
  static void sacrifice_struck(CombatEngine& engine, CombatUnit* source, CombatUnit* victim);
  static void graft_struck(CombatEngine& engine, CombatUnit* source, CombatUnit* target);
  // Kills an own unit with no killer and no kill credit; friendly fire only when asked.
  static void sacrifice(CombatEngine& engine, CombatUnit* unit, bool friendly_fire = false);
  // Gives back every hunger loss the dying unit caused (before its death triggers).
  static void restore_hunger(CombatEngine& engine, CombatUnit* rider);
  static void give_back_hunger(CombatEngine& engine, CombatUnit* unit, const std::string& key);
  // The card an ON_STORE_START self-transformation turns the unit into; "" without one.
  static std::string growth_target(const CombatUnit* unit);
};
