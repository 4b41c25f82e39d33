#pragma once
// A hero's passive skills: the trigger passives of one side, run at the
// points the fight and the buy phase name (the buy phase's start first
// settles the side's tallies), one passive's effect, the comeback passive's
// blood buff, the elemental ascension, and what happens when a passive is
// unlocked. MODIFIER passives never run here: their readers sum or look them up.
//
// Stateless: each function acts on the fight of the engine it is given,
// through the engine's operations, and draws only from its state's generator.
#include <string>
#include <string_view>

#include "core/dict_fwd.h"

class CombatEngine;
class CombatState;
class CombatUnit;

class HeroPassives {
 public:
  // The side's hero passives of one trigger; context is a PassiveContext.
  static void run(CombatEngine& engine, int side, std::string_view trigger, const Dict& context);
  // One passive's effect, without gates or "passive_fired".
  static void run_effect(CombatEngine& engine, int side, const Dict& skill, const Dict& context);
  // Every ten hit points lost in this fight buff the side's units by the COMEBACK passives' blood buff.
  static void comeback_blood_buff(CombatEngine& engine, int side, int lost_now);
  // The side's living unit with the greatest attack + health (among those with
  // the status, when one is named), the lower slot on a tie; null for none.
  static CombatUnit* strongest_ally(CombatState& state, int side, const std::string& status = "");
  // A passive was just added to the state's passives: AURA buffs the board, ON_UNLOCK fires once.
  static void on_unlocked(CombatEngine& engine, int side, const Dict& skill);
  // A minor elemental unit takes its normal form.
  static void upgrade_elemental(CombatEngine& engine, CombatUnit* unit);
};
