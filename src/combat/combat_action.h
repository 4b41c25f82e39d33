#pragma once
// One decision of one side (attack, hero skill, time-out, end of turn) and the
// target references that name a unit, a hero or a board slot. The dictionary
// form is what goes to the server and into fight logs.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"

// {"kind": "unit", "uid"}, {"kind": "hero", "side"} or {"kind": "slot", "side", "slot"};
// extra keys ride along and are ignored by comparison.
using TargetRef = Dict;
using CombatActionRecord = Dict;

class CombatAction {
 public:
  enum class Type { ATTACK, HERO_SKILL, TIMEOUT, END_TURN };

  static constexpr const char* KIND_UNIT = "unit";
  static constexpr const char* KIND_HERO = "hero";
  static constexpr const char* KIND_SLOT = "slot";

  Type type = Type::ATTACK;
  int side = 0;
  int attacker_uid = -1;
  TargetRef target = Dict::object();
  Dict skill = Dict::object();

  static CombatAction attack(int side, int attacker_uid, const TargetRef& target);
  static CombatAction hero_skill(int side, const Dict& skill, const TargetRef& target);
  static CombatAction timeout(int side);
  static CombatAction end_turn(int side);

  static TargetRef target_unit(int uid);
  static TargetRef target_hero(int side);
  static TargetRef target_slot(int side, int slot);

  static bool same_target(const TargetRef& a, const TargetRef& b);
  static bool contains_target(const std::vector<TargetRef>& targets, const TargetRef& candidate);

  static const char* type_name(Type type);
  CombatActionRecord to_dict() const;
  static CombatAction from_dict(const CombatActionRecord& record);
};
