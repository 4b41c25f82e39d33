#pragma once
// The ability-effect interpreter with hero skills, passives and auras.
//
// So far this holds the queries that validation, targeting and the engine
// need (passive markers, the unit filter language, counter use), the ally
// reactions, the entry of a unit and the end-of-fight clean-up. The rest is
// a set of hooks that the engine already calls at their fixed points and
// that do nothing yet: the effect interpreter (execute), hero skills and
// passives, auras and veils, the special friendly strikes, enthralment,
// hunger, lethal guards and the other reactions. Filling a hook's body is
// all the interpreter needs; no engine code changes.
#include <string>
#include <string_view>
#include <vector>

#include "combat/combat_action.h"
#include "combat/combat_state.h"
#include "combat/combat_unit.h"
#include "core/dict.h"

class CombatEngine;

class CombatEffects {
 public:
  // Unit status marking a side's legion squad.
  static constexpr const char* LEGION = "legion";
  // Prefix of fight-only markers ("combat_only_" + a tag or status, "combat_only_hurt_t" + turn).
  static constexpr const char* COMBAT_ONLY_PREFIX = "combat_only_";
  // Status of a unit summoned for this fight only; it expires when the fight ends.
  static constexpr const char* COMBAT_SUMMON = "combat_summon";
  static constexpr const char* DROWNED = "drowned";

  // The side's first living unit, in slot order, whose "legion" status is true.
  static const CombatUnit* legion_of(const CombatState& state, int side);
  static CombatUnit* legion_of(CombatState& state, int side);

  // ------------------------------------------------------------ queries
  // One of the unit's card abilities has exactly this effect (trimmed,
  // upper-cased label) and exactly this trigger label.
  static bool has_effect(const CombatUnit* unit, const std::string& effect, const std::string& trigger);
  // The unit filter language: comma-separated tokens that must all hold.
  static bool unit_matches(const CombatUnit* unit, const CombatUnit* source, const std::string& rule);
  // The unit's slot; off the board its death slot; -10 with neither.
  static int board_slot(const CombatUnit* unit);
  struct CountersUsed {
    bool streak = false;
    bool fallen = false;
    bool spilled = false;
  };
  // Which counter badges the unit's abilities read.
  static CountersUsed counters_used(const CombatUnit* unit);
  // Sides, A first, with a living unit whose PASSIVE POISON_HEALS_HERO turns poison into hero healing.
  static std::vector<int> poison_healer_sides(const CombatEngine& engine);

  // ------------------------------------------------------------ reactions and entry
  // Every other living ally of the unit resolves the trigger with the unit as subject.
  static void react_to_ally(CombatEngine& engine, CombatUnit* unit, std::string_view trigger);
  // A unit has entered a board: auras, ally reactions, summon passives.
  static void on_unit_entered(CombatEngine& engine, CombatUnit* unit);
  // The end-of-fight clean-up of fight-only summons, markers, limits, poison and buffs.
  static void clear_combat_statuses(CombatEngine& engine);

  // ------------------------------------------------------------ hooks (no effect yet)
  // Carries out one ability effect of the source (the effect interpreter).
  static void execute(CombatEngine& engine, CombatUnit* source, Dict ability);
  static void execute_hero_skill(CombatEngine& engine, int side, const Dict& skill, const TargetRef& target);
  // The side's hero passives of one trigger; context is a PassiveContext.
  static void run_hero_passives(CombatEngine& engine, int side, std::string_view trigger,
                                const Dict& context = Dict::object());
  static void refresh_adjacent_auras(CombatEngine& engine);
  static void apply_auras(CombatEngine& engine, CombatUnit* unit);
  static void summon_status(CombatEngine& engine, CombatUnit* unit);
  static void stealth_growth(CombatEngine& engine, CombatUnit* unit);
  static void devour_struck(CombatEngine& engine, CombatUnit* attacker, CombatUnit* target);
  static void sacrifice_struck(CombatEngine& engine, CombatUnit* attacker, CombatUnit* target);
  static void graft_struck(CombatEngine& engine, CombatUnit* attacker, CombatUnit* target);
  static void reforge_ally(CombatEngine& engine, CombatUnit* attacker, CombatUnit* target, const Dict& ability);
  static void on_unit_damaged(CombatEngine& engine, CombatUnit* unit, int amount, int dealt, int source_uid,
                              const std::string& kind);
  // True when the killer took the victim over instead of killing it.
  static bool try_enthrall(CombatEngine& engine, CombatUnit* unit, CombatUnit* killer);
  static void restore_hunger(CombatEngine& engine, CombatUnit* unit);
  static void release_waiting(CombatEngine& engine, int side);
  // Lethal hero damage may be lowered; each answers the amount to take.
  static int redirect_lethal_damage(CombatEngine& engine, int side, int amount);
  static int guard_lethal_damage(CombatEngine& engine, int side, int amount);
  static void apply_comeback_blood_buff(CombatEngine& engine, int side, int loss);
  static void on_hero_healed(CombatEngine& engine, int side, int healed, int surplus);
};
