/*
 * Checks the strike rules of CombatRules on small hand-built boards: which side strikes first,
 * which targets a unit is offered, and which units can still strike. The tests put units on a
 * CombatState with place(), keep the returned pointer or uid, and often change fields such as
 * health, attacks_left or a status before asking the rule. Target lists are compared as whole
 * vectors, so their order counts as much as their content. The yes-or-no has_attack_target is held
 * against the list from attack_targets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat_test_support.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"

using combat_test::make_unit;
using combat_test::place;
using combat_test::started_state;

namespace {

// Short names keep the expected target lists readable; a unit is named by its uid, a hero by its
// side.
TargetRef U(int uid) { return CombatAction::target_unit(uid); }
TargetRef H(int side) { return CombatAction::target_hero(side); }

TEST(StrikeOrder, WeightsAndTheFirstStriker) {
  CombatState s;
  place(s, make_unit("card_plain", 1, 1), 0);
  place(s, make_unit("card_insp", 1, 1, {"inspiration"}), 0);
  place(s, make_unit("card_wall", 1, 1, {"cannot_attack"}), 0);
  // Three plain units weigh 3, so one weighs 1. Side 0 also reaches 3, which means its inspiration
  // and cannot_attack units must add 2 between them.
  for (int i = 0; i < 3; ++i) place(s, make_unit("card_plain", 1, 1), 1);
  const int a = CombatRules::strike_weight(s.living_units(0));
  const int b = CombatRules::strike_weight(s.living_units(1));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(CombatRules::first_striker(a, b), -1) << "a tie is left to one draw";
  // The heavier side is returned as its index, so 4 against 3 gives side 0 and 0 against 1 gives
  // side 1.
  EXPECT_EQ(CombatRules::first_striker(4, 3), 0);
  EXPECT_EQ(CombatRules::first_striker(0, 1), 1);
  EXPECT_EQ(CombatRules::strike_weight(CombatRules::Units{}), 0);
}

TEST(StrikeOrder, DefendersAndInvisibility) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> enemy_tags;  // one entry per enemy unit, slots 0..
    std::vector<int> offered_slots;
    bool enemy_hero;
  };
  const std::vector<Case> cases = {
      {"defenders guard the rest", {{"invisible"}, {"defender"}, {"invisible", "defender"}}, {1, 2}, false},
      {"invisible hidden without defenders", {{"invisible"}, {}}, {1}, true},
      {"only invisible units leave the hero", {{"invisible"}, {"invisible"}}, {}, true},
      {"plain board", {{}, {"cleave"}}, {0, 1}, true},
  };
  for (const Case& c : cases) {
    CombatState s = started_state();
    // Madness keeps the attacker's own hero out of the list, so the expected targets can be
    // written from the enemy side alone.
    CombatUnit* attacker = place(s, make_unit("card_att", 2, 2, {"madness"}), 0);
    std::vector<int> uids;
    for (const auto& tags : c.enemy_tags) uids.push_back(place(s, make_unit("card_e", 1, 1, tags), 1)->uid);
    std::vector<TargetRef> expected;
    // Slots in the table are indexes into the uids gathered while placing. In the first case slots
    // 1 and 2 are expected: the unit in slot 2 is invisible, yet its defender tag keeps it a
    // target, while slot 0 is guarded.
    for (int slot : c.offered_slots) expected.push_back(U(uids[static_cast<size_t>(slot)]));
    if (c.enemy_hero) expected.push_back(H(1));
    EXPECT_EQ(CombatRules::attack_targets(s, attacker), expected) << c.name;
    EXPECT_EQ(CombatRules::has_attack_target(s, attacker), !expected.empty()) << c.name;
    // In these cases the enemy hero is out of reach exactly when a defender stands on that side,
    // so one flag serves both checks.
    EXPECT_EQ(CombatRules::zone_has_defender(s, 1), !c.enemy_hero) << c.name;
  }
}

TEST(StrikeOrder, MadnessNeverStrikesItsOwnSide) {
  CombatState s = started_state();
  CombatUnit* mad = place(s, make_unit("card_mad", 2, 2, {"madness"}), 0);
  // This ally would be offered to a normal attacker; for a mad one both it and the own hero must
  // be missing from the list.
  place(s, make_unit("card_ally", 1, 1), 0);
  const int foe = place(s, make_unit("card_foe", 1, 1), 1)->uid;
  EXPECT_EQ(CombatRules::attack_targets(s, mad), (std::vector<TargetRef>{U(foe), H(1)}));
}

TEST(StrikeOrder, FullOrderForANormalAttacker) {
  CombatState s = started_state();
  // Units are placed in slots 5, 2 and 0, in that order, so a list that followed the order of
  // placing instead of the slots would fail.
  CombatUnit* ally_right = place(s, make_unit("card_r", 1, 1, {"invisible"}), 0, 5);
  CombatUnit* attacker = place(s, make_unit("card_att", 2, 2), 0, 2);
  CombatUnit* ally_left = place(s, make_unit("card_l", 1, 1), 0, 0);
  CombatUnit* foe = place(s, make_unit("card_foe", 1, 1), 1, 3);
  // Own units in slot order (invisibility does not hide allies), then the
  // enemy's, then the own hero, then the enemy hero.
  EXPECT_EQ(CombatRules::attack_targets(s, attacker),
            (std::vector<TargetRef>{U(ally_left->uid), U(ally_right->uid), U(foe->uid), H(0), H(1)}));
  // The hostile list is the same order with the own units and the own hero left out.
  EXPECT_EQ(CombatRules::hostile_attack_targets(s, attacker), (std::vector<TargetRef>{U(foe->uid), H(1)}));
  // An absent hero is no target on either side, while the unit part of the list stays as it was.
  s.hero_present[0] = false;
  s.hero_present[1] = false;
  EXPECT_EQ(CombatRules::attack_targets(s, attacker),
            (std::vector<TargetRef>{U(ally_left->uid), U(ally_right->uid), U(foe->uid)}));
}

TEST(StrikeOrder, HealersSeekTheWoundedAndThePoisoned) {
  CombatState s = started_state();
  s.hero_hp[0] = 40;  // full own hero
  CombatUnit* healer = place(s, make_unit("card_healer", 1, 3, {"healer"}), 0);
  // At 3 of 3 health this ally gives a healer nothing to do, so it must stay out of both lists
  // below.
  place(s, make_unit("card_full", 1, 3), 0);
  const int foe = place(s, make_unit("card_foe", 1, 1), 1)->uid;
  EXPECT_EQ(CombatRules::attack_targets(s, healer), (std::vector<TargetRef>{U(foe), H(1)})) << "only hostile targets";

  CombatUnit* poisoned = place(s, make_unit("card_sick", 1, 3), 0);
  // Still at full health: poison alone is enough to make an ally a healer's target.
  poisoned->poison_stacks = {{1, 2}};
  CombatUnit* wounded = place(s, make_unit("card_hurt", 1, 3), 0);
  wounded->health = 2;
  CombatUnit* zero_max = place(s, make_unit("card_zero", 1, 1), 0);
  zero_max->max_health = 0;  // full against a maximum of at least 1
  // One point below the 40 that counted as full above, so the own hero now joins the list, after
  // the units and before the enemy hero.
  s.hero_hp[0] = 39;
  EXPECT_EQ(CombatRules::attack_targets(s, healer),
            (std::vector<TargetRef>{U(poisoned->uid), U(wounded->uid), U(foe), H(0), H(1)}));
}

TEST(StrikeOrder, OwnHeroAlwaysButEnemyHeroNotBehindADefender) {
  CombatState s = started_state();
  CombatUnit* attacker = place(s, make_unit("card_att", 2, 2), 0);
  const int wall = place(s, make_unit("card_wall", 1, 5, {"defender"}), 1)->uid;
  // A defender shields its own side's hero; the attacker's own hero stays on offer.
  EXPECT_EQ(CombatRules::attack_targets(s, attacker), (std::vector<TargetRef>{U(wall), H(0)}));
}

TEST(StrikeOrder, NoTargetsForMissingOrDeadAttackers) {
  CombatState s = started_state();
  CombatUnit* attacker = place(s, make_unit("card_att", 2, 2), 0);
  place(s, make_unit("card_foe", 1, 1), 1);
  EXPECT_TRUE(CombatRules::attack_targets(s, nullptr).empty());
  EXPECT_FALSE(CombatRules::has_attack_target(s, nullptr));
  // The pointer still leads to a unit on the board, so a dead attacker has to be turned away by
  // its health, not by a null check.
  attacker->health = 0;
  EXPECT_TRUE(CombatRules::attack_targets(s, attacker).empty());
  EXPECT_FALSE(CombatRules::has_attack_target(s, attacker));
}

TEST(StrikeOrder, HasAttackTargetAgreesWithTheList) {
  // Every combination of a few boards: the quick answer equals the list's emptiness.
  const std::vector<std::vector<std::string>> kinds = {{}, {"healer"}, {"madness"}, {"invisible"}, {"defender"},
                                                       {"healer", "madness"}};
  for (const auto& attacker_tags : kinds) {
    for (const auto& ally_tags : kinds) {
      for (const auto& foe_tags : kinds) {
        for (int heroes = 0; heroes < 4; ++heroes) {
          CombatState s = started_state();
          // The two low bits of the counter switch the heroes on: 0 is none, 1 side 0, 2 side 1
          // and 3 both. With six tag sets in three places that makes 6 * 6 * 6 * 4 = 864 boards.
          s.hero_present = {(heroes & 1) != 0, (heroes & 2) != 0};
          // A full own hero is no target for a healer, so some of these boards really do have an
          // empty list.
          s.hero_hp[0] = 40;
          CombatUnit* attacker = place(s, make_unit("card_a", 1, 2, attacker_tags), 0);
          place(s, make_unit("card_b", 1, 2, ally_tags), 0);
          place(s, make_unit("card_c", 1, 2, foe_tags), 1);
          EXPECT_EQ(CombatRules::has_attack_target(s, attacker), !CombatRules::attack_targets(s, attacker).empty());
        }
      }
    }
  }
}

TEST(StrikeOrder, ReadyAttackersAndExhaustion) {
  CombatState s = started_state();
  CombatUnit* ready = place(s, make_unit("card_ready", 1, 1), 0, 3);
  // Units stand in slots 3, 1, 0 and 2 by order of placing; the ready ones must come back by slot,
  // early (2) before ready (3).
  CombatUnit* spent = place(s, make_unit("card_spent", 1, 1), 0, 1);
  spent->attacks_left = 0;
  CombatUnit* blocked = place(s, make_unit("card_blocked", 1, 1), 0, 0);
  blocked->set_status("cannot_attack", true);
  CombatUnit* early = place(s, make_unit("card_early", 1, 1), 0, 2);
  place(s, make_unit("card_foe", 1, 1), 1);
  EXPECT_EQ(CombatRules::ready_attackers(s, 0), (std::vector<const CombatUnit*>{early, ready}));
  EXPECT_FALSE(CombatRules::all_exhausted(s.living_units(0))) << "cannot_attack does not count as exhausted";
  ready->attacks_left = 0;
  early->attacks_left = 0;
  EXPECT_FALSE(CombatRules::all_exhausted(s.living_units(0)));
  // The blocked unit still held an attack, which alone kept the side from being exhausted; at zero
  // it counts like the others.
  blocked->attacks_left = 0;
  EXPECT_TRUE(CombatRules::all_exhausted(s.living_units(0)));
  // With no units there is nobody left to strike, so an empty list counts as exhausted.
  EXPECT_TRUE(CombatRules::all_exhausted(CombatRules::Units{}));
}

TEST(StrikeOrder, ALoneInvisibleBoardHasNoReadyAttackerWithoutHeroes) {
  CombatState s = started_state();
  // An ally or a present hero would be a target for this plain unit. Standing alone against one
  // invisible foe without heroes, it has none and so is not ready, although it may still have
  // attacks.
  s.hero_present = {false, false};
  place(s, make_unit("card_a", 1, 1), 0);
  place(s, make_unit("card_hidden", 1, 1, {"invisible"}), 1);
  EXPECT_TRUE(CombatRules::ready_attackers(s, 0).empty());
}

TEST(StrikeOrder, FollowUps) {
  // A follow-up needs more than one attack per turn, one of them left, and no cannot_attack. A
  // unit with 1 of 1 left has not struck yet, so its next strike is no follow-up.
  struct Case {
    const char* name;
    std::vector<std::string> tags;
    int max_attacks;
    int attacks_left;
    bool cannot_attack;
    bool follow_up;
  };
  const std::vector<Case> cases = {
      {"two attacks, one left", {}, 2, 1, false, true},
      {"inspiration", {"inspiration"}, 2, 1, false, true},
      {"single attack", {}, 1, 1, false, false},
      {"none left", {}, 2, 0, false, false},
      {"cannot attack", {}, 2, 1, true, false},
  };
  for (const Case& c : cases) {
    CombatState s = started_state();
    CombatUnit* u = place(s, make_unit("card_u", 1, 1, c.tags), 0);
    u->max_attacks = c.max_attacks;
    u->attacks_left = c.attacks_left;
    if (c.cannot_attack) u->set_status("cannot_attack", true);
    place(s, make_unit("card_foe", 1, 1), 1);
    EXPECT_EQ(CombatRules::can_follow_up(s, u), c.follow_up) << c.name;
  }
  CombatState empty = started_state();
  EXPECT_FALSE(CombatRules::can_follow_up(empty, nullptr));
}

TEST(StrikeOrder, TargetSide) {
  CombatState s = started_state();
  const int uid = place(s, make_unit("card_u", 1, 1), 1)->uid;
  struct Case {
    Dict target;
    int side;
  };
  // A unit's side is looked up on the board, so an unknown uid gives -1. Hero and slot targets
  // carry their side themselves: a missing one, or 6, gives -1, as do a kind without a side rule
  // and a value that is not an object.
  const std::vector<Case> cases = {
      {U(uid).to_dict(), 1},
      {U(999).to_dict(), -1},
      {H(0).to_dict(), 0},
      {Dict{{"kind", "hero"}}, -1},
      {CombatAction::target_slot(1, 4).to_dict(), 1},
      {Dict{{"kind", "slot"}, {"side", 6}, {"slot", 0}}, -1},
      {Dict{{"kind", "card"}, {"side", 1}}, -1},
      {Dict("x"), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CombatRules::target_side(s, TargetRef::from_dict(c.target)), c.side) << c.target.dump();
}

}  // namespace
