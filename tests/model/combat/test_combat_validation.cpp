/*
 * Checks the verdicts CombatRules gives on proposed actions, without carrying the actions out.
 * Most checks sit in one table: a case gets its own fresh board, bends it in a small way, asks for
 * a verdict and names the code it expects. One test runs that table and a second makes sure the
 * listed codes all appear in it, so the two have to be kept in step. The remaining tests build on
 * the same board but call narrower rules directly: attacker selection, skills in the buy phase,
 * target lists and the price of stealing a unit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "combat_test_support.h"
#include "core/dict.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/data/compiled_skill.h"

using combat_test::make_card;
using combat_test::make_unit;
using combat_test::place;
using combat_test::started_state;

namespace {

// Short names for the three kinds of target, so that a table row fits on one line: a unit by uid,
// a hero by side, a slot by side and index.
TargetRef U(int uid) { return CombatAction::target_unit(uid); }
TargetRef H(int side) { return CombatAction::target_hero(side); }
TargetRef S(int side, int slot) { return CombatAction::target_slot(side, slot); }

// The board every case starts from: side A to move with its attacker (uid 1)
// and an ally (uid 2); side B with one unit (uid 3); both heroes at 20 of 40.
constexpr int kAttacker = 1;
constexpr int kAlly = 2;
constexpr int kFoe = 3;

// No uid is passed in, so the order of these three calls has to match kAttacker, kAlly and kFoe.
// The units take slots 0 and 1 of side 0 and slot 0 of side 1; later cases rely on slot 1 being
// taken and slots 2 to 7 of side 0 being free.
CombatState base_board() {
  CombatState s = started_state();
  place(s, make_unit("card_att", 2, 3), 0, 0);
  place(s, make_unit("card_ally", 1, 3), 0, 1);
  place(s, make_unit("card_foe", 1, 3), 1, 0);
  return s;
}

// Entries in extra are written last, so they replace a default with the same key: {"type", "
// Passive "} turns the active skill into a passive one, and the rules still recognise it despite
// the blanks and capitals. The fixed id is the one the cooldown cases put into the lists of used
// skills.
Dict skill(const std::string& effect, const std::string& target, Dict extra = Dict::object()) {
  Dict s = {{"id", "hero_x_tier_1_0"}, {"type", "active"}, {"effect", effect}, {"target", target}};
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

// Each unit placed without a slot number has to take a free slot, which is what ends the loop. On
// the base board this adds six units to side 0, in slots 2 to 7.
void fill_side(CombatState& s, int side) {
  while (s.first_empty_slot(side) >= 0) place(s, make_unit("card_fill", 1, 1), side);
}

// One row of the table. run may change the state it is handed, since that state belongs to this
// case alone, and returns the verdict; name is printed when the verdict differs from expected.
struct ValidationCase {
  const char* name;
  std::function<std::string(CombatState&)> run;
  const char* expected;
};

// The side is a parameter here, so a case can act for the side that is not to move or for a side
// number that does not exist.
std::string attack(CombatState& s, int side, int uid, const TargetRef& t) {
  return CombatRules::validate(s, CombatAction::attack(side, uid, t));
}

// Acts for side 0 in all cases, so a case that needs a skill out of turn has to change
// current_side instead.
std::string use_skill(CombatState& s, const Dict& sk, const TargetRef& t) {
  return CombatRules::validate(s, CombatAction::hero_skill(0, sk, t));
}

// Built once on the first call and shared by two tests; the lambdas capture nothing, so no case
// can leave something behind for another. Some rows break two rules at once and thereby fix the
// order of the checks: side 2 is not to move either, yet the answer is ERR_NOT_OWNER, not
// ERR_NOT_YOUR_TURN.
const std::vector<ValidationCase>& validation_cases() {
  static const std::vector<ValidationCase> kCases = {
      // Attacks.
      {"plain attack", [](CombatState& s) { return attack(s, 0, kAttacker, U(kFoe)); }, CombatRules::OK},
      {"real-number uid in the target", [](CombatState& s) { return attack(s, 0, kAttacker, TargetRef::from_dict(Dict{{"kind", "unit"}, {"uid", 3.0}})); }, CombatRules::OK},
      {"fight not started",
       [](CombatState& s) {
         // A fight that has not begun gets the same code as one that has ended.
         s.started = false;
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::ERR_COMBAT_OVER},
      {"fight over",
       [](CombatState& s) {
         s.is_over = true;
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::ERR_COMBAT_OVER},
      {"other side to move", [](CombatState& s) { return attack(s, 1, kFoe, U(kAttacker)); }, CombatRules::ERR_NOT_YOUR_TURN},
      {"unknown attacker", [](CombatState& s) { return attack(s, 0, 999, U(kFoe)); }, CombatRules::ERR_UNKNOWN_UNIT},
      {"enemy unit as attacker", [](CombatState& s) { return attack(s, 0, kFoe, U(kAttacker)); }, CombatRules::ERR_NOT_OWNER},
      {"side that is no side", [](CombatState& s) { return attack(s, 2, kAttacker, U(kFoe)); }, CombatRules::ERR_NOT_OWNER},
      {"negative side ends its turn",
       [](CombatState& s) { return CombatRules::validate(s, CombatAction::end_turn(-1)); }, CombatRules::ERR_NOT_OWNER},
      {"dead attacker",
       [](CombatState& s) {
         // Health is set directly, so the unit stays on the board and can still be looked up. That
         // is why the answer is ERR_UNIT_DEAD and not ERR_UNKNOWN_UNIT.
         s.get_unit(kAttacker)->health = 0;
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::ERR_UNIT_DEAD},
      {"attacker that cannot attack",
       [](CombatState& s) {
         // The unit still has its attack left, as the plain attack shows, so the status alone must
         // block it.
         s.get_unit(kAttacker)->set_status("cannot_attack", true);
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::ERR_CANNOT_ATTACK},
      {"no attacks left",
       [](CombatState& s) {
         s.get_unit(kAttacker)->attacks_left = 0;
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::ERR_NO_ATTACKS_LEFT},
      {"another unit while a follow-up is pending",
       [](CombatState& s) {
         // The attacker is fit to attack here; it is refused because the pending follow-up
         // reserves the move for the ally.
         s.follow_up_uid = kAlly;
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::ERR_MUST_FOLLOW_UP},
      {"the pending follow-up itself",
       [](CombatState& s) {
         // Counterpart of the case before: a pending follow-up does not block the very unit it
         // names.
         s.follow_up_uid = kAttacker;
         return attack(s, 0, kAttacker, U(kFoe));
       },
       CombatRules::OK},
      {"enemy hero behind a defender",
       [](CombatState& s) {
         // Tagging the existing enemy unit is enough to shield its hero. The unit itself would
         // remain a legal target.
         s.get_unit(kFoe)->add_tag("defender");
         return attack(s, 0, kAttacker, H(1));
       },
       CombatRules::ERR_TARGET_PROTECTED},
      {"invisible unit while a defender lives",
       [](CombatState& s) {
         // Two reasons to refuse apply, a living defender and an invisible target. The defender is
         // answered first.
         s.get_unit(kFoe)->add_tag("defender");
         const int hidden = place(s, make_unit("card_hidden", 1, 1, {"invisible"}), 1)->uid;
         return attack(s, 0, kAttacker, U(hidden));
       },
       CombatRules::ERR_TARGET_PROTECTED},
      {"invisible unit without defenders",
       [](CombatState& s) {
         // The same hidden unit with no defender in play now gets ERR_INVALID_TARGET, so the
         // defender alone decides between the two codes.
         const int hidden = place(s, make_unit("card_hidden", 1, 1, {"invisible"}), 1)->uid;
         return attack(s, 0, kAttacker, U(hidden));
       },
       CombatRules::ERR_INVALID_TARGET},
      {"enemy hero not present",
       [](CombatState& s) {
         s.hero_present[1] = false;
         return attack(s, 0, kAttacker, H(1));
       },
       CombatRules::ERR_INVALID_TARGET},
      {"dead enemy behind a defender",
       [](CombatState& s) {
         // The pointer is read again after the next unit is placed, so the case relies on place
         // leaving earlier units at their address.
         CombatUnit* dead = place(s, make_unit("card_dead", 1, 1), 1);
         dead->health = 0;
         // With a living defender on the board a dead target could be refused for either reason.
         // The expected code shows that being dead is answered before being protected.
         place(s, make_unit("card_wall", 1, 1, {"defender"}), 1);
         return attack(s, 0, kAttacker, U(dead->uid));
       },
       CombatRules::ERR_INVALID_TARGET},
      {"the attacker itself", [](CombatState& s) { return attack(s, 0, kAttacker, U(kAttacker)); }, CombatRules::ERR_INVALID_TARGET},
      {"a slot reference", [](CombatState& s) { return attack(s, 0, kAttacker, S(1, 3)); }, CombatRules::ERR_INVALID_TARGET},
      {"no action", [](CombatState& s) { return CombatRules::validate(s, nullptr); }, CombatRules::ERR_INVALID_TARGET},
      // Time-outs and ends of turn.
      {"time-out of the side to move", [](CombatState& s) { return CombatRules::validate(s, CombatAction::timeout(0)); }, CombatRules::OK},
      {"end of turn out of turn", [](CombatState& s) { return CombatRules::validate(s, CombatAction::end_turn(1)); }, CombatRules::ERR_NOT_YOUR_TURN},
      {"time-out after the end",
       [](CombatState& s) {
         // Side 0 would still be the side to move, so the end of the fight is the sole reason for
         // the refusal.
         s.is_over = true;
         return CombatRules::validate(s, CombatAction::timeout(0));
       },
       CombatRules::ERR_COMBAT_OVER},
      // Hero skills.
      {"skill on an own unit", [](CombatState& s) { return use_skill(s, skill("BUFF", "FRIENDLY_UNIT"), U(kAlly)); }, CombatRules::OK},
      {"empty skill", [](CombatState& s) { return use_skill(s, Dict::object(), H(0)); }, CombatRules::ERR_INVALID_SKILL},
      {"passive skill",
       [](CombatState& s) { return use_skill(s, skill("HEAL", "NONE", {{"type", " Passive "}}), H(0)); },
       CombatRules::ERR_INVALID_SKILL},
      {"heart release without heart", [](CombatState& s) { return use_skill(s, skill("HEART_RELEASE", "NONE"), H(0)); }, CombatRules::ERR_INVALID_SKILL},
      {"heart release with heart",
       [](CombatState& s) {
         // The same skill without any heart is refused in the case before, as ERR_INVALID_SKILL
         // rather than as a lack of some resource.
         s.add_counter(0, "heart", 2);
         return use_skill(s, skill("HEART_RELEASE", "NONE"), H(0));
       },
       CombatRules::OK},
      {"buy-phase skill in a fight",
       [](CombatState& s) { return use_skill(s, skill("BUFF", "FRIENDLY_UNIT", {{"usable_phase", "buy_phase"}}), U(kAlly)); },
       CombatRules::ERR_WRONG_PHASE},
      {"skill in a fight that is over",
       [](CombatState& s) {
         s.is_over = true;
         return use_skill(s, skill("BUFF", "FRIENDLY_UNIT"), U(kAlly));
       },
       CombatRules::ERR_COMBAT_OVER},
      {"skill out of turn",
       [](CombatState& s) {
         // The skill is still used by side 0, so handing the turn to side 1 is what puts it out of
         // turn.
         s.current_side = 1;
         return use_skill(s, skill("BUFF", "FRIENDLY_UNIT"), U(kAlly));
       },
       CombatRules::ERR_NOT_YOUR_TURN},
      {"once per turn, used this turn",
       [](CombatState& s) {
         // turn_skills holds what a side has used in the current turn and is what blocks a
         // once-per-turn skill. The cooldown type is given in lower case here and in capitals in
         // the next case; both are understood.
         s.turn_skills[0] = {"hero_x_tier_1_0"};
         return use_skill(s, skill("BUFF", "FRIENDLY_UNIT", {{"cooldown_type", "once_per_turn"}}), U(kAlly));
       },
       CombatRules::ERR_SKILL_USED},
      {"once per turn, used in an earlier turn",
       [](CombatState& s) {
         // An entry in used_skills alone does not block a once-per-turn skill, because that use
         // may date from an earlier turn.
         s.used_skills[0] = {"hero_x_tier_1_0"};
         return use_skill(s, skill("BUFF", "FRIENDLY_UNIT", {{"cooldown_type", "ONCE_PER_TURN"}}), U(kAlly));
       },
       CombatRules::OK},
      {"once per phase, used",
       [](CombatState& s) {
         // The skill names no cooldown type, and then a single entry in used_skills blocks it:
         // once per phase is the default.
         s.used_skills[0] = {"hero_x_tier_1_0"};
         return use_skill(s, skill("BUFF", "FRIENDLY_UNIT"), U(kAlly));
       },
       CombatRules::ERR_SKILL_USED},
      {"recharging",
       [](CombatState& s) {
         // The counter key is the prefix skill_recharge: followed by the skill id, so it must
         // change together with the id in skill(). A count of 1 is enough to block.
         s.add_counter(0, "skill_recharge:hero_x_tier_1_0", 1);
         return use_skill(s, skill("BUFF", "FRIENDLY_UNIT", {{"cooldown_type", "EVERY_OTHER_BUY_PHASE"}}), U(kAlly));
       },
       CombatRules::ERR_SKILL_USED},
      {"a skill without id is never used up",
       [](CombatState& s) {
         // Both lists get an entry so that a lookup by a blank id could find one. The skill must
         // pass all the same.
         s.used_skills[0] = {""};
         s.turn_skills[0] = {""};
         Dict sk = skill("BUFF", "FRIENDLY_UNIT", {{"cooldown_type", "ONCE_PER_TURN"}});
         sk["id"] = "  ";
         return use_skill(s, sk, U(kAlly));
       },
       CombatRules::OK},
      {"skill on a target it does not list", [](CombatState& s) { return use_skill(s, skill("BUFF", "FRIENDLY_UNIT"), U(kFoe)); }, CombatRules::ERR_INVALID_TARGET},
      {"summon aimed at the enemy hero on a full board",
       [](CombatState& s) {
         // The board is full and the target is wrong. ERR_INVALID_TARGET shows that the target is
         // checked before the space.
         fill_side(s, 0);
         return use_skill(s, skill("SUMMON", "NONE"), H(1));
       },
       CombatRules::ERR_INVALID_TARGET},
      {"summon on a full board",
       [](CombatState& s) {
         // The own hero is the proper target for a skill with target NONE, so the lack of a free
         // slot is the one thing left to refuse.
         fill_side(s, 0);
         return use_skill(s, skill("SUMMON", "NONE"), H(0));
       },
       CombatRules::ERR_NO_SPACE},
      {"summon copy into an empty slot from a machine",
       [](CombatState& s) {
         // A summon copy needs two things, an empty own slot as target and a friendly machine
         // named in source_uid. Slot 5 is free on the base board, and the tag makes the ally a
         // machine.
         s.get_unit(kAlly)->add_tag("machine");
         TargetRef t = S(0, 5);
         t.source_uid = kAlly;
         return use_skill(s, skill("SUMMON_COPY", "EMPTY_SLOT"), t);
       },
       CombatRules::OK},
      {"summon copy from a unit that is no machine",
       [](CombatState& s) {
         // Same target and source as before but without the machine tag, so the source is what
         // fails.
         TargetRef t = S(0, 5);
         t.source_uid = kAlly;
         return use_skill(s, skill("SUMMON_COPY", "EMPTY_SLOT"), t);
       },
       CombatRules::ERR_INVALID_TARGET},
      {"summon copy into a taken slot",
       [](CombatState& s) {
         // The source is a proper machine, so the slot must be the reason: slot 1 is held by the
         // ally itself.
         s.get_unit(kAlly)->add_tag("machine");
         TargetRef t = S(0, 1);
         t.source_uid = kAlly;
         return use_skill(s, skill("SUMMON_COPY", "EMPTY_SLOT"), t);
       },
       CombatRules::ERR_INVALID_TARGET},
      {"summon copy into a slot beyond the row",
       [](CombatState& s) {
         // The tag keeps the source valid, leaving the slot number as the fault. A row has eight
         // slots, 0 to 7, and index 40 must be refused rather than looked up.
         s.get_unit(kAlly)->add_tag("machine");
         TargetRef t = S(0, 40);
         t.source_uid = kAlly;
         return use_skill(s, skill("SUMMON_COPY", "EMPTY_SLOT"), t);
       },
       CombatRules::ERR_INVALID_TARGET},
      {"buying stats without gold",
       [](CombatState& s) {
         // The price of this skill is its value2, so 2 gold against a price of 3 falls one short.
         s.gold[0] = 2;
         return use_skill(s, skill("BUY_STATS", "FRIENDLY_UNIT", {{"value2", 3}}), U(kAlly));
       },
       CombatRules::ERR_NOT_ENOUGH_GOLD},
      {"buying stats with gold",
       [](CombatState& s) {
         // Gold equal to the price is enough: 3 against 3 passes.
         s.gold[0] = 3;
         return use_skill(s, skill("BUY_STATS", "FRIENDLY_UNIT", {{"value2", 3}}), U(kAlly));
       },
       CombatRules::OK},
      {"stealing without gold",
       [](CombatState& s) {
         // The new card data gives the unit a cost of 4. With its stats still at their base of 1/3
         // the price is 4 x 4 / 4 = 4, one more than the 3 gold set below.
         s.get_unit(kFoe)->card_data = make_card("card_foe", 1, 3, {}, "humans", 4);
         s.gold[0] = 3;
         return use_skill(s, skill("STEAL_UNIT", "ENEMY_UNIT"), U(kFoe));
       },
       CombatRules::ERR_NOT_ENOUGH_GOLD},
      {"stealing with gold",
       [](CombatState& s) {
         s.get_unit(kFoe)->card_data = make_card("card_foe", 1, 3, {}, "humans", 4);
         // Exactly the price of 4, which is accepted.
         s.gold[0] = 4;
         return use_skill(s, skill("STEAL_UNIT", "ENEMY_UNIT"), U(kFoe));
       },
       CombatRules::OK},
      {"paying with hit points down to zero",
       [](CombatState& s) {
         // Unlike gold, hit points may not be spent to the last: 5 - 5 leaves 0 and is refused.
         s.hero_hp[0] = 5;
         return use_skill(s, skill("HERO_PAY_GOLD", "NONE", {{"value2", 5}}), H(0));
       },
       CombatRules::ERR_NOT_ENOUGH_HP},
      {"paying with hit points to spare",
       [](CombatState& s) {
         // 6 - 5 leaves 1, the smallest remainder that is accepted.
         s.hero_hp[0] = 6;
         return use_skill(s, skill("HERO_PAY_GOLD", "NONE", {{"value2", 5}}), H(0));
       },
       CombatRules::OK},
      {"own-hero damage with spell power",
       [](CombatState& s) {
         s.hero_hp[0] = 4;
         // Spell power counts towards damage dealt to the own hero: 3 + 1 = 4 would take all 4 hit
         // points. The base value of 3 would leave 1, so the case depends on this passive.
         s.set_hero_passives(0, {Dict{{"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 1}}});
         return use_skill(s, skill("DEAL_DAMAGE", "ANY_UNIT_OR_HERO", {{"value", 3}}), H(0));
       },
       CombatRules::ERR_NOT_ENOUGH_HP},
      {"damage at the enemy hero needs no hit points",
       [](CombatState& s) {
         // One hit point is far less than the damage of 3, but the check on the own hero's hit
         // points does not apply when the damage goes to the other side.
         s.hero_hp[0] = 1;
         return use_skill(s, skill("DEAL_DAMAGE", "ANY_UNIT_OR_HERO", {{"value", 3}}), H(1));
       },
       CombatRules::OK},
  };
  return kCases;
}

TEST(CombatValidation, EveryCaseAnswersItsCode) {
  for (const ValidationCase& c : validation_cases()) {
    // A new board for each case, because run changes the one it gets; the order of the rows
    // therefore does not matter.
    CombatState s = base_board();
    EXPECT_EQ(c.run(s), c.expected) << c.name;
  }
}

// Looks at the codes the rows expect, not at answers from the rules; that those agree is the job
// of the test above. The list of codes is written out by hand, so a new code has to be added here
// as well as to the table.
TEST(CombatValidation, TheTableCoversEveryErrorCode) {
  // Holding std::string makes the lookup compare text, not the addresses of the code constants.
  std::set<std::string> answered;
  for (const ValidationCase& c : validation_cases()) answered.insert(c.expected);
  for (const char* code :
       {CombatRules::OK, CombatRules::ERR_COMBAT_OVER, CombatRules::ERR_NOT_YOUR_TURN, CombatRules::ERR_UNKNOWN_UNIT,
        CombatRules::ERR_NOT_OWNER, CombatRules::ERR_UNIT_DEAD, CombatRules::ERR_CANNOT_ATTACK,
        CombatRules::ERR_NO_ATTACKS_LEFT, CombatRules::ERR_MUST_FOLLOW_UP, CombatRules::ERR_TARGET_PROTECTED,
        CombatRules::ERR_INVALID_TARGET, CombatRules::ERR_INVALID_SKILL, CombatRules::ERR_SKILL_USED,
        CombatRules::ERR_WRONG_PHASE, CombatRules::ERR_NOT_ENOUGH_GOLD, CombatRules::ERR_NO_SPACE,
        CombatRules::ERR_NOT_ENOUGH_HP})
    EXPECT_TRUE(answered.count(code)) << "no case answers '" << code << "'";
}

// The changes to the state add up from step to step, so the order of the lines matters.
TEST(CombatValidation, SelectingAnAttackerUsesTheSameOrder) {
  CombatState s = base_board();
  EXPECT_EQ(CombatRules::can_select_attacker(s, 0, kAttacker), CombatRules::OK);
  s.follow_up_uid = kAttacker;
  EXPECT_EQ(CombatRules::can_select_attacker(s, 0, kAlly), CombatRules::ERR_MUST_FOLLOW_UP);
  // The follow-up for the attacker is still pending, so the ally now has two reasons to be
  // refused.
  s.get_unit(kAlly)->attacks_left = 0;
  EXPECT_EQ(CombatRules::can_select_attacker(s, 0, kAlly), CombatRules::ERR_NO_ATTACKS_LEFT)
      << "no attacks left is answered before the follow-up";
}

// Passing PHASE_BUY switches off the checks on the state of the fight, but not those on phase and
// side.
TEST(CombatValidation, BuyPhaseSkillsSkipTheFightChecks) {
  CombatState s = base_board();
  // Either of these two settings would get a skill refused during a fight.
  s.started = false;
  s.current_side = 1;
  const Dict buy_skill = skill("BUFF", "FRIENDLY_UNIT", {{"usable_phase", "BUY_PHASE"}});
  EXPECT_EQ(CombatRules::validate_hero_skill(s, 0, buy_skill, U(kAlly), CombatRules::PHASE_BUY), CombatRules::OK);
  // A skill that names no usable phase belongs to the fight: the table accepts it there, and it is
  // refused here.
  EXPECT_EQ(CombatRules::validate_hero_skill(s, 0, skill("BUFF", "FRIENDLY_UNIT"), U(kAlly), CombatRules::PHASE_BUY),
            CombatRules::ERR_WRONG_PHASE);
  // The side number is still checked outside a fight, and 5 is no side.
  EXPECT_EQ(CombatRules::validate_hero_skill(s, 5, buy_skill, U(kAlly), CombatRules::PHASE_BUY), CombatRules::ERR_NOT_OWNER);
}

// The lists are compared as vectors, so order counts: units of side 0, then units of side 1, then
// heroes. Lower-case target names work too, and a target kind that offers no choice, such as
// ALL_ENEMIES, gives an empty list.
TEST(CombatValidation, HeroSkillTargetLists) {
  CombatState s = base_board();
  // Makes the ally the sole entry for FRIENDLY_MACHINE; the other lists are not affected by the
  // tag.
  s.get_unit(kAlly)->add_tag("machine");
  struct Case {
    const char* target;
    std::vector<TargetRef> expected;
  };
  // Slots 0 and 1 are taken by the attacker and the ally, which leaves 2 to 7.
  std::vector<TargetRef> empty_slots_a;
  for (int slot = 2; slot < 8; ++slot) empty_slots_a.push_back(S(0, slot));
  const std::vector<Case> cases = {
      {"FRIENDLY_UNIT", {U(kAttacker), U(kAlly)}},
      {"enemy_unit", {U(kFoe)}},
      {"ANY_UNIT", {U(kAttacker), U(kAlly), U(kFoe)}},
      {"FRIENDLY_UNIT_OR_HERO", {U(kAttacker), U(kAlly), H(0)}},
      {"ANY_UNIT_OR_HERO", {U(kAttacker), U(kAlly), U(kFoe), H(0), H(1)}},
      {"FRIENDLY_MACHINE", {U(kAlly)}},
      {"EMPTY_SLOT", empty_slots_a},
      {"NONE", {H(0)}},
      {"", {H(0)}},
      {"ALL_ENEMIES", {}},
  };
  for (const Case& c : cases) {
    // The effect X stands for no special rule, so the list follows from the target entry alone.
    Dict sk = skill("X", c.target);
    EXPECT_EQ(CombatRules::hero_skill_targets(s, 0, sk), c.expected) << c.target;
  }
  // Written out by hand because skill() puts in a target entry each time.
  Dict no_target = {{"id", "s"}, {"effect", "X"}};
  EXPECT_EQ(CombatRules::hero_skill_targets(s, 0, no_target), (std::vector<TargetRef>{H(0)})) << "missing means NONE";
  // Must come after the table, whose lists expect free slots and just two units on side 0. The
  // ally is still a machine afterwards, yet it is no longer offered.
  fill_side(s, 0);
  EXPECT_TRUE(CombatRules::hero_skill_targets(s, 0, skill("X", "FRIENDLY_MACHINE")).empty())
      << "machines are offered only while there is room";
}

// Once a legion is on the board the offered targets and the accepted ones differ: the list names
// just the legion, while validation also takes an empty own slot.
TEST(CombatValidation, LegionRaiseAimsAtTheLegion) {
  CombatState s = base_board();
  const Dict raise = skill("LEGION_RAISE", "EMPTY_SLOT");
  EXPECT_EQ(CombatRules::hero_skill_targets(s, 0, raise).size(), 6u) << "without a legion: the empty slots";
  // From here on the effect decides the list, overriding the skill's own EMPTY_SLOT target.
  s.get_unit(kAlly)->set_status("legion", true);
  EXPECT_EQ(CombatRules::hero_skill_targets(s, 0, raise), (std::vector<TargetRef>{U(kAlly)}));
  EXPECT_EQ(CombatRules::validate(s, CombatAction::hero_skill(0, raise, U(kAlly))), CombatRules::OK);
  EXPECT_EQ(CombatRules::validate(s, CombatAction::hero_skill(0, raise, S(0, 4))), CombatRules::OK)
      << "an empty own slot is still accepted";
  // Slot 1 is where the legion stands. Naming the unit is accepted, but naming its slot is not,
  // because the slot is not empty.
  EXPECT_EQ(CombatRules::validate(s, CombatAction::hero_skill(0, raise, S(0, 1))), CombatRules::ERR_INVALID_TARGET);
  Dict lower = raise;
  lower["effect"] = "legion_raise";  // the legion rule compares the effect as stored
  // The legion is still in play, so six slots instead of one unit means that its rule did not
  // apply.
  EXPECT_EQ(CombatRules::hero_skill_targets(s, 0, lower).size(), 6u);
}

// The price is the larger of two amounts: a floor of cost x stack, and cost x (attack + max
// health) / (base attack + base health), rounded up. A unit that has grown thus costs more, and
// one that has shrunk never costs less than the floor.
TEST(CombatValidation, StealCost) {
  // stack and the four stats describe the unit, cost its card; price is the expected result. The
  // two base values are per creature, while attack and max_health are the unit's current totals.
  struct Case {
    int cost, stack, base_attack, base_health, attack, max_health;
    int64_t price;
  };
  const std::vector<Case> cases = {
      {3, 2, 2, 3, 6, 9, 9},   // floor 6, 3 x 15 / 5 = 9
      {3, 2, 2, 3, 1, 1, 6},   // the floor
      {0, 2, 2, 3, 6, 9, 0},   // free card
      {-2, 1, 1, 1, 9, 9, 0},  // negative cost
      {5, 1, 2, 3, 3, 4, 7},   // per creature 5, stats 7: 5 x 7 / 5 = 7
      {4, 1, 1, 2, 2, 2, 6},   // 4 x 4 / 3 = 5.33 rounds up to 6
      {2, 0, -3, 0, -5, -5, 2},  // stack counts as 1, base health at least 1, stats at least 0
  };
  for (const Case& c : cases) {
    CombatUnit u = CombatUnit::from_card_data(make_card("card_v", c.base_attack, c.base_health, {}, "humans", c.cost));
    // Set after the unit is built from its card, so that a row can hold combinations such as a
    // stack of 0 or stats below zero, and the limits inside the price rule are what gets tested.
    u.stack_count = c.stack;
    u.base_attack = c.base_attack;
    u.base_health = c.base_health;
    u.attack = c.attack;
    u.max_health = c.max_health;
    EXPECT_EQ(CombatRules::steal_cost(&u), c.price) << c.cost << " " << c.attack << "/" << c.max_health;
  }
  // A null unit costs nothing, so callers may pass on a failed lookup.
  EXPECT_EQ(CombatRules::steal_cost(nullptr), 0);
  EXPECT_EQ(CombatRules::unit_cost(nullptr), 0);
  // A unit that was not built from a card has no cost to read, and that counts as 0.
  CombatUnit bare;
  EXPECT_EQ(CombatRules::unit_cost(&bare), 0);
}

}  // namespace
