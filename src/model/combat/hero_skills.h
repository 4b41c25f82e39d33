#pragma once
// A hero's active skills: a use runs the skill's effect, records the use (the
// recharge, "skill_used") and may run the effect once more through the spell
// echo. Validation (CombatRules::validate_hero_skill) comes first, from the
// caller. Also the summons, legion raises and side-wide damage that hero
// skills and passives share.
//
// Stateless: each function acts on the fight of the engine it is given,
// through the engine's operations, and draws only from its state's generator.
#include <optional>
#include <string>

#include "core/dict_fwd.h"
#include "model/combat/combat_action.h"

class CombatEngine;
class CombatState;
class CombatUnit;
class CompiledSkill;

class HeroSkills {
 public:
  // A unit raised in the slot of a fallen one (it raises no other).
  static constexpr const char* RISEN = "risen";

  // Uses the skill once: its effect, the recharge and "skill_used", then the spell echo.
  static void execute(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target);
  // The same for a skill's dictionary, compiled first (the buy phase, tools).
  static void execute(CombatEngine& engine, int side, const Dict& skill, const TargetRef& target);
  // The skill's effect once, with its visuals, without recording the use.
  static void run(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target);
  static void run(CombatEngine& engine, int side, const Dict& skill, const TargetRef& target);
  // The side's living unit nearest to the slot, the lower slot on a tie; null for none.
  static CombatUnit* unit_across(CombatState& state, int side, int slot);

  // count units of the card (":combat" suffix: for this fight only), the first into slot.
  static void summon(CombatEngine& engine, int side, const std::string& card_id, int count, int slot = -1);
  // The card a hero summon of card_id actually makes (elemental ascension, skeleton upgrade).
  static std::string upgraded_summon_id(const CombatState& state, int side, const std::string& card_id);
  static void raise_legion(CombatEngine& engine, int side, const std::string& card_id, int count, int slot = -1);
  static void raise_in_place(CombatEngine& engine, int side, const std::string& card_id, int slot);
  static bool was_raised(const CombatState& state, const Dict& context);
  // amount to every living unit of the side, listed once; nothing for amount <= 0.
  static void damage_all(CombatEngine& engine, int side, int amount);

 private:
  static void _spell_echo(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target);
  // The echo's target; no value for no echo (an empty target is a target: "none").
  static std::optional<TargetRef> _echo_target(CombatState& state, int side, const CompiledSkill& skill,
                                               const TargetRef& target);
};
