/*
 * Adds the guard family to the shared case runner. family() builds one Family with direct calls
 * into the engine, combat effects, board auras and hero skills, plus a renderer for fired
 * passives, and run_case passes it along with each spec. Step kinds not found here fall back to
 * the shared table, and so do the event lines, which means a guard case can mix both sets of
 * steps.
 */
#pragma once
// The reaction, aura, squad and settlement cases (tests/fixtures/combat/
// guards): effect cases (effect_case_runner.h) with steps for the operations
// of these rules and the passive lines written "passive_fired a <id> <trigger>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_case_runner.h"
#include "model/combat/combat_effects.h"

namespace guard_cases {

using effect_cases::Case;
using effect_cases::Step;

inline std::vector<Case> load(const std::string& file) { return effect_cases::load_from("guards", file); }

inline const effect_cases::Family& family() {
  // Filled by a lambda that runs once, on the first call; later cases share the same constant
  // object, so it must hold nothing that belongs to a single case.
  static const effect_cases::Family guards = [] {
    effect_cases::Family fam;
    fam.steps = {
        {"hit",
         [](Step& s) {
           // Calls damage_unit directly, where the shared "damage" step goes through
           // damage_unit_and_resolve. The kind of damage counts as "attack" unless the step names
           // another.
           s.engine.damage_unit(s.unit(), s.num("amount"), s.uid("source"), dict_str(s.spec, "kind", "attack"));
         }},
        {"drown", [](Step& s) { CombatEffects::drown(s.engine, s.unit()); }},
        {"grant_status", [](Step& s) { CombatEffects::grant_combat_status(s.engine, s.unit(), s.str("status")); }},
        {"combat_buff",
         [](Step& s) { CombatEffects::combat_buff(s.engine, s.unit(), s.num("attack"), s.num("health")); }},
        {"refresh_auras", [](Step& s) { BoardAuras::refresh(s.engine); }},
        {"apply_auras", [](Step& s) { BoardAuras::apply(s.engine, s.unit()); }},
        {"enter", [](Step& s) { CombatEffects::on_unit_entered(s.engine, s.unit()); }},
        {"summon",
         [](Step& s) {
           // A slot left out is passed as -1, and a count below 1 is raised to 1, so a step with
           // count 0 still asks for one unit.
           CombatEffects::summon_for(s.engine, s.side(), s.str("card"), s.num("slot", -1), -1,
                                     std::max(1, s.num("count", 1)), dict_bool(s.spec, "combat_only", false));
         }},
        {"hero_summon",
         [](Step& s) {
           HeroSkills::summon(s.engine, s.side(), s.str("card"), s.num("count", 1), s.num("slot", -1));
         }},
        {"join_squad",
         [](Step& s) {
           CombatEffects::join_squad(s.engine, s.side(), s.str("card"), s.num("count", 1), -1,
                                     dict_bool(s.spec, "mirror", true));
         }},
        {"release", [](Step& s) { CombatEffects::release_waiting(s.engine, s.side()); }},
        {"raise_legion",
         [](Step& s) {
           HeroSkills::raise_legion(s.engine, s.side(), s.str("card"), s.num("count", 1), s.num("slot", -1));
         }},
        {"raise_in_place",
         [](Step& s) { HeroSkills::raise_in_place(s.engine, s.side(), s.str("card"), s.num("slot", -1)); }},
        {"ascend", [](Step& s) { HeroPassives::upgrade_elemental(s.engine, s.unit()); }},
        {"settle",
         [](Step& s) {
           // The four settlements run in this fixed order, and a trace lists their events in the
           // same order; swapping two of them can change both the lines and the resulting gold.
           CombatEffects::settle_debt(s.engine, s.side());
           CombatEffects::settle_pending_gold(s.engine, s.side());
           CombatEffects::settle_comeback(s.engine, s.side());
           CombatEffects::settle_interest(s.engine, s.side());
         }},
        {"move", [](Step& s) { EXPECT_TRUE(s.engine.move_unit(s.unit(), s.side())); }},
        {"damage_all", [](Step& s) { HeroSkills::damage_all(s.engine, s.side(), s.num("amount")); }},
    };
    fam.render = [](const engine_test::Fight&, const Dict& e) -> std::string {
      // The empty result hands all other events back to the shared lines.
      if (dict_str(e, "type", "") != CombatEvent::PASSIVE_FIRED) return "";
      return "passive_fired " + effect_cases::side_letter(dict_int(e, "side", -1)) + " " +
             dict_str(e, "skill_id", "") + " " + dict_str(e, "trigger", "");
    };
    return fam;
  }();
  return guards;
}

inline void run_case(const Dict& spec) { effect_cases::run_case(family(), spec); }

}  // namespace guard_cases
