#pragma once
// One decision of one side (attack, hero skill, time-out, end of turn) and the
// target references that name a unit, a hero or a board slot. Both are plain
// values inside the rules; the dictionary form (to_dict/from_dict) is what
// goes to the server, into the simulator's files and into fight logs.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/skill_handle.h"

// A unit by uid, a hero by side or a board slot by side and slot. A copy
// summon's second aim also names the unit copied (source_uid). A field read
// from outside may be missing: such a field matches nothing and reads as the
// reader's own default, as a missing dictionary key did.
struct TargetRef {
  enum class Kind : uint8_t { NONE, UNIT, HERO, SLOT };
  static constexpr int64_t ABSENT = std::numeric_limits<int64_t>::min();

  Kind kind = Kind::NONE;
  int64_t uid = ABSENT;
  int64_t side = ABSENT;
  int64_t slot = ABSENT;
  int64_t source_uid = ABSENT;

  static TargetRef unit(int uid);
  static TargetRef hero(int side);
  static TargetRef slot_of(int side, int slot);

  // Nothing named at all (the old empty dictionary).
  bool empty() const {
    return kind == Kind::NONE && uid == ABSENT && side == ABSENT && slot == ABSENT && source_uid == ABSENT;
  }
  bool is_unit() const { return kind == Kind::UNIT; }
  bool is_hero() const { return kind == Kind::HERO; }
  bool is_slot() const { return kind == Kind::SLOT; }
  // A field, or def when it is missing.
  static int64_t value_or(int64_t field, int64_t def) { return field == ABSENT ? def : field; }
  // The same clamped to int, as a whole-number reading into an int is.
  static int int_or(int64_t field, int def);

  // {"kind", then "uid" or "side" and "slot" as present, then "source_uid"}.
  Dict to_dict() const;
  // Reads "kind" ("unit", "hero", "slot"; anything else names nothing) and the
  // whole-number fields; other keys are not kept.
  static TargetRef from_dict(const Dict& ref);
  std::string dump() const;

  bool operator==(const TargetRef&) const = default;
};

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
  TargetRef target;
  // The hero skill of a HERO_SKILL action, compiled once where the skill
  // entered (the catalogue, a seat's skill list, a file); null for the
  // others, written as {} in the dictionary form. Shared, never changed.
  SkillHandle skill;

  static CombatAction attack(int side, int attacker_uid, const TargetRef& target);
  static CombatAction hero_skill(int side, SkillHandle skill, const TargetRef& target);
  // The same from a skill's dictionary, compiled here (the edges: the screen, files).
  static CombatAction hero_skill(int side, const Dict& skill, const TargetRef& target);
  // The skill's dictionary, or an empty object.
  const Dict& skill_record() const;
  static CombatAction timeout(int side);
  static CombatAction end_turn(int side);

  static TargetRef target_unit(int uid) { return TargetRef::unit(uid); }
  static TargetRef target_hero(int side) { return TargetRef::hero(side); }
  static TargetRef target_slot(int side, int slot) { return TargetRef::slot_of(side, slot); }

  // Same kind and same naming fields; a missing field matches nothing and
  // source_uid is ignored.
  static bool same_target(const TargetRef& a, const TargetRef& b);
  static bool contains_target(const std::vector<TargetRef>& targets, const TargetRef& candidate);

  static const char* type_name(Type type);
  static const char* kind_name(TargetRef::Kind kind);
  CombatActionRecord to_dict() const;
  static CombatAction from_dict(const CombatActionRecord& record);
};
