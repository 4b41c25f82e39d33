/*
 * Builds the moves and aims of a fight and carries them to and from dictionaries. The factories
 * fill just the fields their kind needs and leave the rest at their defaults, so an unused field
 * keeps its "missing" value. Writing goes from the action through its target and skill record;
 * reading goes the other way, replaces what it can't use with defaults and compiles the skill
 * again. Target comparison is separate from plain equality, because it ignores fields that do not
 * name the target.
 */
#include "model/combat/combat_action.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "core/dict.h"
#include "core/text.h"
#include "model/data/compiled_skill.h"

namespace {

constexpr std::array<CombatAction::Type, 4> kTypes = {CombatAction::Type::ATTACK, CombatAction::Type::HERO_SKILL,
                                                      CombatAction::Type::TIMEOUT, CombatAction::Type::END_TURN};

// Clamps instead of casting straight to int, so a stored 3000000000 reads as 2147483647 and does
// not wrap to a negative side or uid.
int read_int(const Dict& d, const char* key, int def) {
  const int64_t v = dict_int64(d, key, def);
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A reference field read from outside: missing (or not a number) stays ABSENT.
int64_t ref_field(const Dict& ref, const char* key) {
  const Dict& v = dict::get(ref, key);
  if (v.is_null()) return TargetRef::ABSENT;
  return dict::to_int(v, TargetRef::ABSENT);
}

}  // namespace

const char* CombatAction::type_name(Type type) {
  switch (type) {
    case Type::ATTACK: return "ATTACK";
    case Type::HERO_SKILL: return "HERO_SKILL";
    case Type::TIMEOUT: return "TIMEOUT";
    case Type::END_TURN: return "END_TURN";
  }
  // Reached just by a value outside the enum, such as one cast from a number; it falls back to the
  // default type of a new action.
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

CombatAction CombatAction::hero_skill(int side, SkillHandle skill, const TargetRef& target) {
  CombatAction a;
  a.type = Type::HERO_SKILL;
  a.side = side;
  a.skill = std::move(skill);
  a.target = target;
  return a;
}

CombatAction CombatAction::hero_skill(int side, const Dict& skill, const TargetRef& target) {
  return hero_skill(side, CompiledSkill::compile(skill), target);
}

// The answer is a reference, so the empty object is a static that outlives the call. A null handle
// and a handle whose record is null both give it, and to_dict() then writes {} for the skill.
const Dict& CombatAction::skill_record() const {
  static const Dict none = Dict::object();
  return skill && !skill->record().is_null() ? skill->record() : none;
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

// Unlike operator==, two references of kind NONE do not match here, even when they are identical.
bool CombatAction::same_target(const TargetRef& a, const TargetRef& b) {
  using K = TargetRef::Kind;
  if (a.kind == K::NONE || a.kind != b.kind) return false;
  // The two defaults differ on purpose: when the field is missing on both sides the test becomes
  // -1 == -2 and fails, though both hold ABSENT.
  auto same = [](int64_t x, int64_t y) { return TargetRef::value_or(x, -1) == TargetRef::value_or(y, -2); };
  if (a.kind == K::UNIT) return same(a.uid, b.uid);
  if (a.kind == K::HERO) return same(a.side, b.side);
  return same(a.side, b.side) && same(a.slot, b.slot);
}

bool CombatAction::contains_target(const std::vector<TargetRef>& targets, const TargetRef& candidate) {
  for (const TargetRef& t : targets)
    if (same_target(t, candidate)) return true;
  return false;
}

CombatActionRecord CombatAction::to_dict() const {
  Dict d = Dict::object();
  d["type"] = type_name(type);
  d["side"] = side;
  d["attacker_uid"] = attacker_uid;
  d["target"] = target.to_dict();
  d["skill"] = skill_record();
  return d;
}

CombatAction CombatAction::from_dict(const CombatActionRecord& record) {
  CombatAction a;
  // Upper-cased before the comparison, so "end_turn" reads as END_TURN. A name that matches no
  // type leaves the action at its default, ATTACK.
  const std::string name = text::upper(dict_str(record, "type", "ATTACK"));
  for (Type t : kTypes)
    if (name == type_name(t)) a.type = t;
  a.side = read_int(record, "side", 0);
  a.attacker_uid = read_int(record, "attacker_uid", -1);
  const Dict& target = dict::get(record, "target");
  if (target.is_object()) a.target = TargetRef::from_dict(target);
  const Dict& skill = dict::get(record, "skill");
  // An empty object stays a null handle, so the {} that to_dict() writes for an action without a
  // skill reads back as no skill.
  if (skill.is_object() && !skill.empty()) a.skill = CompiledSkill::compile(skill);
  return a;
}

// ============================================================== references

TargetRef TargetRef::unit(int uid) {
  TargetRef t;
  t.kind = Kind::UNIT;
  t.uid = uid;
  return t;
}

TargetRef TargetRef::hero(int side) {
  TargetRef t;
  t.kind = Kind::HERO;
  t.side = side;
  return t;
}

TargetRef TargetRef::slot_of(int side, int slot) {
  TargetRef t;
  t.kind = Kind::SLOT;
  t.side = side;
  t.slot = slot;
  return t;
}

// ABSENT is the smallest 64-bit number, so it has to be tested before the clamp, which would turn
// it into the smallest int and lose the default.
int TargetRef::int_or(int64_t field, int def) {
  if (field == ABSENT) return def;
  return static_cast<int>(
      std::clamp<int64_t>(field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

const char* CombatAction::kind_name(TargetRef::Kind kind) {
  switch (kind) {
    case TargetRef::Kind::UNIT: return KIND_UNIT;
    case TargetRef::Kind::HERO: return KIND_HERO;
    case TargetRef::Kind::SLOT: return KIND_SLOT;
    case TargetRef::Kind::NONE: break;
  }
  return "";
}

Dict TargetRef::to_dict() const {
  Dict d = Dict::object();
  if (kind != Kind::NONE) d["kind"] = CombatAction::kind_name(kind);
  // Missing fields are left out, not written as a number, so from_dict() finds no key and restores
  // ABSENT.
  if (uid != ABSENT) d["uid"] = uid;
  if (side != ABSENT) d["side"] = side;
  if (slot != ABSENT) d["slot"] = slot;
  if (source_uid != ABSENT) d["source_uid"] = source_uid;
  return d;
}

TargetRef TargetRef::from_dict(const Dict& ref) {
  TargetRef t;
  if (!ref.is_object()) return t;
  const std::string kind = dict_str(ref, "kind", "");
  // Kind names are compared exactly, with no change of case, unlike the action's type name.
  if (kind == CombatAction::KIND_UNIT)
    t.kind = Kind::UNIT;
  else if (kind == CombatAction::KIND_HERO)
    t.kind = Kind::HERO;
  else if (kind == CombatAction::KIND_SLOT)
    t.kind = Kind::SLOT;
  // The fields are read whatever the kind is, so a unit reference that also carries a side keeps
  // it and writes it back.
  t.uid = ref_field(ref, "uid");
  t.side = ref_field(ref, "side");
  t.slot = ref_field(ref, "slot");
  t.source_uid = ref_field(ref, "source_uid");
  return t;
}

std::string TargetRef::dump() const { return to_dict().dump(); }
