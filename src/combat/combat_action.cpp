/*
 * Builds combat actions and target references, compares references, and converts actions to and
 * from dictionaries. The factories fill only the fields their type uses and leave the rest at the
 * class defaults. Reading a record is lenient: absent or unusable fields fall back to defaults
 * instead of failing, so the caller must judge whether the action is legal.
 */
#include "combat/combat_action.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/text.h"

namespace {

// The types from_dict can recognise; one left out here would be read back as ATTACK.
constexpr std::array<CombatAction::Type, 4> kTypes = {CombatAction::Type::ATTACK, CombatAction::Type::HERO_SKILL,
                                                      CombatAction::Type::TIMEOUT, CombatAction::Type::END_TURN};

// Clamps before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a negative
// number.
int read_int(const Dict& d, const char* key, int def) {
  const int64_t v = dict_int64(d, key, def);
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Whole-number reading of a reference key, with a caller-chosen value for a
// missing key so that two references lacking it never compare equal.
int64_t ref_value(const TargetRef& ref, const char* key, int64_t missing) {
  const Dict& v = dict::get(ref, key);
  if (v.is_null()) return missing;
  return dict::to_int(v, missing);
}

}  // namespace

const char* CombatAction::type_name(Type type) {
  switch (type) {
    case Type::ATTACK: return "ATTACK";
    case Type::HERO_SKILL: return "HERO_SKILL";
    case Type::TIMEOUT: return "TIMEOUT";
    case Type::END_TURN: return "END_TURN";
  }
  return "ATTACK";
}

CombatAction CombatAction::attack(int side, int attacker_uid, const TargetRef& target) {
  CombatAction a;
  a.type = Type::ATTACK;
  a.side = side;
  a.attacker_uid = attacker_uid;
  a.target = target;
  return a;
}

CombatAction CombatAction::hero_skill(int side, const Dict& skill, const TargetRef& target) {
  CombatAction a;
  a.type = Type::HERO_SKILL;
  a.side = side;
  a.skill = skill;  // Dict copies are deep
  a.target = target;
  return a;
}

CombatAction CombatAction::timeout(int side) {
  CombatAction a;
  a.type = Type::TIMEOUT;
  a.side = side;
  return a;
}

CombatAction CombatAction::end_turn(int side) {
  CombatAction a;
  a.type = Type::END_TURN;
  a.side = side;
  return a;
}

TargetRef CombatAction::target_unit(int uid) {
  TargetRef t = Dict::object();
  t["kind"] = KIND_UNIT;
  t["uid"] = uid;
  return t;
}

TargetRef CombatAction::target_hero(int side) {
  TargetRef t = Dict::object();
  t["kind"] = KIND_HERO;
  t["side"] = side;
  return t;
}

TargetRef CombatAction::target_slot(int side, int slot) {
  TargetRef t = Dict::object();
  t["kind"] = KIND_SLOT;
  t["side"] = side;
  t["slot"] = slot;
  return t;
}

// References without a kind, or with an unknown one, match nothing, not even themselves. The
// differing fallbacks do the same for a missing key: two units without "uid" compare -1 with -2. A
// slot needs both side and slot to agree.
bool CombatAction::same_target(const TargetRef& a, const TargetRef& b) {
  const std::string kind = dict_str(a, "kind", "");
  if (kind.empty() || kind != dict_str(b, "kind", "")) return false;
  if (kind == KIND_UNIT) return ref_value(a, "uid", -1) == ref_value(b, "uid", -2);
  if (kind == KIND_HERO) return ref_value(a, "side", -1) == ref_value(b, "side", -2);
  if (kind == KIND_SLOT)
    return ref_value(a, "side", -1) == ref_value(b, "side", -2) && ref_value(a, "slot", -1) == ref_value(b, "slot", -2);
  return false;
}

bool CombatAction::contains_target(const std::vector<TargetRef>& targets, const TargetRef& candidate) {
  for (const TargetRef& t : targets)
    if (same_target(t, candidate)) return true;
  return false;
}

// All five keys are written whatever the type, so a time-out carries attacker_uid -1 with an empty
// target and skill.
CombatActionRecord CombatAction::to_dict() const {
  Dict d = Dict::object();
  d["type"] = type_name(type);
  d["side"] = side;
  d["attacker_uid"] = attacker_uid;
  d["target"] = target;
  d["skill"] = skill;
  return d;
}

CombatAction CombatAction::from_dict(const CombatActionRecord& record) {
  CombatAction a;
  const std::string name = text::upper(dict_str(record, "type", "ATTACK"));
  // The name was upper-cased, so "end_turn" matches END_TURN; an unknown name leaves the default
  // ATTACK.
  for (Type t : kTypes)
    if (name == type_name(t)) a.type = t;
  a.side = read_int(record, "side", 0);
  a.attacker_uid = read_int(record, "attacker_uid", -1);
  const Dict& target = dict::get(record, "target");
  // Anything but an object is dropped, which keeps the target an empty object.
  if (target.is_object()) a.target = target;
  const Dict& skill = dict::get(record, "skill");
  if (skill.is_object()) a.skill = skill;
  return a;
}
