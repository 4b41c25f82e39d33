/*
 * Checks the dictionary form of combat actions and of the targets they carry. Actions and
 * references are built by the CombatAction helpers or read with from_dict, written back with
 * to_dict, and compared with the expected record. The tests fix how loose input is read: wrong
 * types become empty parts, numeric text and reals become integers, and values too large for an
 * int are clamped. The last tests cover target comparison, where a missing number never matches
 * anything, and the list search. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_action.h"
#include "model/data/compiled_skill.h"

namespace {

using Type = CombatAction::Type;

TEST(CombatActionRecord, TypeTravelsByName) {
  struct Case {
    Dict record;
    Type type;
  };
  // The first three rows show that letter case does not matter. The others, an unknown name, a
  // number, an empty record and a plain string, all fall back to ATTACK instead of failing.
  const std::vector<Case> cases = {
      {{{"type", "end_turn"}}, Type::END_TURN},
      {{{"type", "HERO_SKILL"}}, Type::HERO_SKILL},
      {{{"type", "Timeout"}}, Type::TIMEOUT},
      {{{"type", "ATTACK"}}, Type::ATTACK},
      {{{"type", "STRIKE"}}, Type::ATTACK},
      {{{"type", 3}}, Type::ATTACK},
      {Dict::object(), Type::ATTACK},
      {Dict("not a record"), Type::ATTACK},
  };
  for (const Case& c : cases) EXPECT_EQ(CombatAction::from_dict(c.record).type, c.type) << c.record.dump();
}

TEST(CombatActionRecord, RoundTripOfEveryKind) {
  // The nested "vfx" object makes sure that inner parts of the skill survive the trip, not just
  // its top-level values.
  const Dict skill = {{"id", "hero_x_tier_1_0"}, {"effect", "DEAL_DAMAGE"}, {"value", 3}, {"vfx", {{"path", "a.png"}}}};
  const std::vector<CombatAction> actions = {
      CombatAction::attack(1, 7, CombatAction::target_unit(9)),
      CombatAction::hero_skill(0, skill, CombatAction::target_hero(1)),
      CombatAction::timeout(1),
      CombatAction::end_turn(0),
  };
  for (const CombatAction& a : actions) {
    const Dict record = a.to_dict();
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    // Every kind writes all five keys, in this order, even where a part has no meaning for it. The
    // comparison is between ordered lists, so moving a key in to_dict fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "side", "attacker_uid", "target", "skill"}));
    const CombatAction back = CombatAction::from_dict(record);
    EXPECT_EQ(back.type, a.type);
    EXPECT_EQ(back.side, a.side);
    EXPECT_EQ(back.attacker_uid, a.attacker_uid);
    EXPECT_EQ(back.target, a.target);
    EXPECT_EQ(back.skill_record(), a.skill_record());
    // Reading and writing again must give an equal record, which also covers anything the field
    // checks above do not name.
    EXPECT_EQ(back.to_dict(), record);
  }
  EXPECT_EQ(actions[0].to_dict()["type"], "ATTACK");
  // A timeout has no attacker and says so with -1, not by leaving the key out.
  EXPECT_EQ(actions[2].to_dict()["attacker_uid"], -1);
}

TEST(CombatActionRecord, CopiesAreDeep) {
  Dict skill = {{"id", "s"}, {"params", {{"value", 1}}}};
  TargetRef target = CombatAction::target_unit(4);
  const CombatAction a = CombatAction::hero_skill(0, skill, target);
  // Both sources are changed after the action was built. The record must still show value 1 and
  // uid 4, not 99 and 5, so the action may not share data with its arguments.
  skill["params"]["value"] = 99;
  target.uid = 5;
  const Dict record = a.to_dict();
  EXPECT_EQ(record["skill"]["params"]["value"], 1);
  EXPECT_EQ(record["target"]["uid"], 4);
}

// Each part is read by itself, so a bad one does not spoil the rest: "1" becomes 1, and 4.7 is cut
// to 4, not rounded to 5. A target that is text and a skill that is an array are dropped, yet both
// keys are still written as empty objects.
TEST(CombatActionRecord, MalformedPartsStayEmpty) {
  const CombatAction a = CombatAction::from_dict(
      {{"type", "ATTACK"}, {"side", "1"}, {"attacker_uid", 4.7}, {"target", "hero"}, {"skill", Dict::array()}});
  EXPECT_EQ(a.side, 1);
  EXPECT_EQ(a.attacker_uid, 4);
  EXPECT_TRUE(a.target.empty());
  EXPECT_EQ(a.to_dict()["target"], Dict::object());
  EXPECT_FALSE(a.skill);
  EXPECT_EQ(a.to_dict()["skill"], Dict::object());
  // A real of 1e20 is far outside int, and a plain cast of it would be undefined behaviour in C++.
  // The reader has to clamp to the nearest limit instead.
  const CombatAction huge = CombatAction::from_dict({{"side", 1e20}, {"attacker_uid", -1e20}});
  EXPECT_EQ(huge.side, std::numeric_limits<int>::max());
  EXPECT_EQ(huge.attacker_uid, std::numeric_limits<int>::min());
}

// Each builder sets just the fields its kind uses, and unset fields are not written as keys.
TEST(CombatActionTarget, Builders) {
  EXPECT_EQ(CombatAction::target_unit(3).to_dict(), (Dict{{"kind", "unit"}, {"uid", 3}}));
  EXPECT_EQ(CombatAction::target_hero(1).to_dict(), (Dict{{"kind", "hero"}, {"side", 1}}));
  EXPECT_EQ(CombatAction::target_slot(0, 5).to_dict(), (Dict{{"kind", "slot"}, {"side", 0}, {"slot", 5}}));
}

// The dictionary edge: what a reference read from a file or the server keeps,
// and what it writes back.
TEST(CombatActionTarget, DictionaryEdge) {
  struct Case {
    const char* name;
    Dict in;
    Dict out;
  };
  const std::vector<Case> cases = {
      {"unit", {{"kind", "unit"}, {"uid", 4}}, {{"kind", "unit"}, {"uid", 4}}},
      {"hero", {{"kind", "hero"}, {"side", 1}}, {{"kind", "hero"}, {"side", 1}}},
      {"slot in key order", {{"slot", 2}, {"side", 0}, {"kind", "slot"}}, {{"kind", "slot"}, {"side", 0}, {"slot", 2}}},
      {"copy source kept", {{"kind", "slot"}, {"side", 0}, {"slot", 2}, {"source_uid", 7}},
       {{"kind", "slot"}, {"side", 0}, {"slot", 2}, {"source_uid", 7}}},
      {"numbers from text and reals", {{"kind", "unit"}, {"uid", "5"}, {"side", 1.9}}, {{"kind", "unit"}, {"uid", 5}, {"side", 1}}},
      {"a hero without a side", {{"kind", "hero"}}, {{"kind", "hero"}}},
      {"unknown kind and keys dropped", {{"kind", "card"}, {"note", "x"}, {"uid", "x"}}, Dict::object()},
      {"not a dictionary", Dict("hero"), Dict::object()},
  };
  for (const Case& c : cases) {
    const TargetRef ref = TargetRef::from_dict(c.in);
    EXPECT_EQ(ref.to_dict(), c.out) << c.name;
    // What was written must read back as the same reference, so one pass through from_dict already
    // gives the settled form.
    EXPECT_EQ(TargetRef::from_dict(ref.to_dict()), ref) << c.name;
  }
  EXPECT_TRUE(TargetRef::from_dict(Dict::object()).empty());
  // A field holding -1 still counts as present. Emptiness is about which fields were given, not
  // about their values.
  EXPECT_FALSE(TargetRef::from_dict(Dict{{"source_uid", -1}}).empty());
  // The fallback of -1 is for a missing number only. A slot of 1e20 is present, so it comes back
  // clamped to the largest int.
  EXPECT_EQ(TargetRef::int_or(TargetRef::from_dict(Dict{{"kind", "slot"}, {"slot", 1e20}}).slot, -1),
            std::numeric_limits<int>::max());
}

TEST(CombatActionTarget, SameTarget) {
  struct Case {
    const char* name;
    Dict a, b;
    bool same;
  };
  // Kinds must match and be known, and the numbers that kind needs must be present on both sides.
  // The rows with -1 and -2 rule out a comparison that fills a missing uid with a default: with -1
  // as the filler, {"uid": -1} would equal a unit that has no uid. Keys outside the kind's own,
  // such as source_uid on a unit, play no part.
  const std::vector<Case> cases = {
      {"same unit", {{"kind", "unit"}, {"uid", 5}}, {{"kind", "unit"}, {"uid", 5}}, true},
      {"extra keys are ignored", {{"kind", "unit"}, {"uid", 5}}, {{"kind", "unit"}, {"uid", 5}, {"source_uid", 9}}, true},
      {"real number uid", {{"kind", "unit"}, {"uid", 5.0}}, {{"kind", "unit"}, {"uid", 5}}, true},
      {"other unit", {{"kind", "unit"}, {"uid", 5}}, {{"kind", "unit"}, {"uid", 6}}, false},
      {"both lack the uid", {{"kind", "unit"}}, {{"kind", "unit"}}, false},
      {"uid -1 against a missing one", {{"kind", "unit"}, {"uid", -1}}, {{"kind", "unit"}}, false},
      {"missing one against uid -2", {{"kind", "unit"}}, {{"kind", "unit"}, {"uid", -2}}, false},
      {"text uid is no number", {{"kind", "unit"}, {"uid", "x"}}, {{"kind", "unit"}, {"uid", "x"}}, false},
      {"hero against slot", {{"kind", "hero"}, {"side", 1}}, {{"kind", "slot"}, {"side", 1}, {"slot", 0}}, false},
      {"same hero", {{"kind", "hero"}, {"side", 1}}, {{"kind", "hero"}, {"side", 1}}, true},
      {"other hero", {{"kind", "hero"}, {"side", 0}}, {{"kind", "hero"}, {"side", 1}}, false},
      {"same slot", {{"kind", "slot"}, {"side", 1}, {"slot", 3}}, {{"kind", "slot"}, {"side", 1}, {"slot", 3}}, true},
      {"slot of the other side", {{"kind", "slot"}, {"side", 0}, {"slot", 3}}, {{"kind", "slot"}, {"side", 1}, {"slot", 3}}, false},
      {"slot without index", {{"kind", "slot"}, {"side", 1}}, {{"kind", "slot"}, {"side", 1}}, false},
      {"empty kind", {{"kind", ""}, {"uid", 1}}, {{"kind", ""}, {"uid", 1}}, false},
      {"unknown kind", {{"kind", "card"}, {"uid", 1}}, {{"kind", "card"}, {"uid", 1}}, false},
      {"not dictionaries", Dict(5), Dict(5), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombatAction::same_target(TargetRef::from_dict(c.a), TargetRef::from_dict(c.b)), c.same) << c.name;
  }
}

// The search follows the same_target rules rather than full equality, so a uid of 2.0 with a stray
// note still finds unit 2. An empty list contains nothing.
TEST(CombatActionTarget, ContainsTarget) {
  const std::vector<TargetRef> list = {CombatAction::target_unit(2), CombatAction::target_hero(1)};
  EXPECT_TRUE(CombatAction::contains_target(list, CombatAction::target_hero(1)));
  EXPECT_TRUE(CombatAction::contains_target(list, TargetRef::from_dict(Dict{{"kind", "unit"}, {"uid", 2.0}, {"note", "x"}})));
  EXPECT_FALSE(CombatAction::contains_target(list, CombatAction::target_hero(0)));
  EXPECT_FALSE(CombatAction::contains_target({}, CombatAction::target_hero(1)));
}

}  // namespace
