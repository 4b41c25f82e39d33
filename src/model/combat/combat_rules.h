#pragma once
// Static rules of a fight: who strikes first, who may strike, what a unit may
// attack, whether an action is allowed (with its error code), hero-skill
// targets, unit prices and the turn's time limit. Nothing here changes a
// state; the timers a fight fills its banks from are the match's
// (combat_timers.h).
#include <array>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/combat/combat_unit.h"

class CombatRules {
 public:
  // Defaults and fixed numbers.
  static constexpr double ACTION_TIMER_SEC = CombatTimers::DEFAULT_STRIKE_TURN_SEC;
  static constexpr double FIRST_STRIKE_BONUS_SEC = CombatTimers::DEFAULT_FIRST_STRIKE_BONUS_SEC;
  static constexpr int MADNESS_HITS = 3;
  static constexpr int POISON_DURATION = 3;
  static constexpr int FIRST_BY_BOARDS = -1;
  static constexpr double MIN_TURN_SEC = 1.0;

  // Error codes; "" is success.
  static constexpr const char* OK = "";
  static constexpr const char* ERR_COMBAT_OVER = "combat_over";
  static constexpr const char* ERR_NOT_YOUR_TURN = "not_your_turn";
  static constexpr const char* ERR_UNKNOWN_UNIT = "unknown_unit";
  static constexpr const char* ERR_NOT_OWNER = "not_owner";
  static constexpr const char* ERR_UNIT_DEAD = "unit_dead";
  static constexpr const char* ERR_CANNOT_ATTACK = "cannot_attack";
  static constexpr const char* ERR_NO_ATTACKS_LEFT = "no_attacks_left";
  static constexpr const char* ERR_MUST_FOLLOW_UP = "must_follow_up";
  static constexpr const char* ERR_TARGET_PROTECTED = "target_protected";
  static constexpr const char* ERR_INVALID_TARGET = "invalid_target";
  static constexpr const char* ERR_INVALID_SKILL = "invalid_skill";
  static constexpr const char* ERR_SKILL_USED = "skill_already_used";
  static constexpr const char* ERR_WRONG_PHASE = "wrong_phase";
  static constexpr const char* ERR_NOT_ENOUGH_GOLD = "not_enough_gold";
  static constexpr const char* ERR_NO_SPACE = "no_space";
  static constexpr const char* ERR_NOT_ENOUGH_HP = "not_enough_hp";

  static constexpr const char* PHASE_COMBAT = "COMBAT_PHASE";
  static constexpr const char* PHASE_BUY = "BUY_PHASE";
  static constexpr const char* COOLDOWN_TURN = "ONCE_PER_TURN";
  static constexpr const char* COOLDOWN_EVERY_OTHER_BUY = "EVERY_OTHER_BUY_PHASE";
  static constexpr const char* SKILL_RECHARGE_PREFIX = "skill_recharge:";
  static constexpr std::array<const char*, 7> SUMMONING_SKILLS = {
      "SUMMON", "SUMMON_FILL", "SUMMON_SQUAD", "SUMMON_RANDOM", "SUMMON_COPY", "STEAL_UNIT", "HERO_PAY_SUMMON"};

  using Units = std::vector<const CombatUnit*>;
  // An attack target without its dictionary: a unit's uid or a hero's side.
  struct AttackTarget {
    bool hero = false;
    int id = -1;
    TargetRef to_ref() const { return hero ? CombatAction::target_hero(id) : CombatAction::target_unit(id); }
  };

  // Strike order and targeting.
  static int strike_weight(const Units& units);
  static int strike_weight(const std::vector<CombatUnit*>& units) { return strike_weight(Units(units.begin(), units.end())); }
  // The same for the side's living units, without listing them.
  static int strike_weight(const CombatState& state, int side);
  static int first_striker(int weight_a, int weight_b);
  static bool zone_has_defender(const CombatState& state, int side);
  static Units guarded_targets(const CombatState& state, int side);
  static std::vector<TargetRef> attack_targets(const CombatState& state, const CombatUnit* attacker);
  // Whether target is one of attack_targets(state, attacker), without building the list.
  static bool is_attack_target(const CombatState& state, const CombatUnit* attacker, const TargetRef& target);
  static bool has_attack_target(const CombatState& state, const CombatUnit* attacker);
  static std::vector<TargetRef> hostile_attack_targets(const CombatState& state, const CombatUnit* attacker);
  // attack_targets with the hostile ones first (enemy units, then the enemy
  // hero), then the friendly ones, each group in attack_targets' order; out is
  // cleared first. foes, when given, are guarded_targets of the enemy side.
  static void ordered_attack_targets(const CombatState& state, const CombatUnit* attacker,
                                     std::vector<AttackTarget>& out, const Units* foes = nullptr);
  // What follows the enemy units in ordered_attack_targets (the enemy hero
  // when enemy_hero, then the friendly targets): counted, or its k-th entry,
  // without building the list. enemy_hero is enemy_hero_targetable, which a
  // caller picking for several attackers finds once.
  static bool enemy_hero_open(const CombatState& state, int enemy);
  static size_t tail_target_count(const CombatState& state, const CombatUnit* attacker, bool enemy_hero);
  static AttackTarget tail_target_at(const CombatState& state, const CombatUnit* attacker, bool enemy_hero, size_t k);
  static Units ready_attackers(const CombatState& state, int side);
  static bool all_exhausted(const Units& units);
  static bool all_exhausted(const std::vector<CombatUnit*>& units) { return all_exhausted(Units(units.begin(), units.end())); }
  static bool can_follow_up(const CombatState& state, const CombatUnit* unit);
  static int target_side(const CombatState& state, const TargetRef& target);

  // Validation; each answers an error code.
  static std::string validate(const CombatState& state, const CombatAction* action);
  static std::string validate(const CombatState& state, const CombatAction& action) { return validate(state, &action); }
  static std::string can_select_attacker(const CombatState& state, int side, int uid);
  // The same code as a literal ("" when the unit may strike now), for the
  // questions asked of every unit at every step.
  static const char* attacker_error(const CombatState& state, int side, int uid);
  static std::string validate_attack(const CombatState& state, int side, int uid, const TargetRef& target);
  static std::vector<TargetRef> hero_skill_targets(const CombatState& state, int side, const CompiledSkill& skill);
  static std::string validate_hero_skill(const CombatState& state, int side, const CompiledSkill& skill,
                                         const TargetRef& target, const std::string& phase = PHASE_COMBAT);
  // The same for a skill's dictionary, compiled first (callers outside a fight).
  static std::vector<TargetRef> hero_skill_targets(const CombatState& state, int side, const Dict& skill);
  static std::string validate_hero_skill(const CombatState& state, int side, const Dict& skill, const TargetRef& target,
                                         const std::string& phase = PHASE_COMBAT);

  // Prices.
  static int unit_cost(const CombatUnit* unit);
  static int64_t steal_cost(const CombatUnit* unit);

  // The side's time for its turn: what is left of its bank, at least MIN_TURN_SEC.
  static double turn_time_limit_for(const CombatState& state, int side);
};
