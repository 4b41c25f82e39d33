// Values at the edge of what content files and snapshots can carry: the
// engine's arithmetic saturates instead of overflowing, loops sized by a value
// stay bounded, and a restored uid never leaves new units out of reach.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "combat_test_support.h"
#include "core/dict.h"
#include "core/log.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/data/compiled_skill.h"

namespace {

using combat_test::make_card;
using combat_test::make_unit;
using combat_test::started_state;

constexpr int kLimit = static_cast<int>(CombatUnit::SNAPSHOT_INT_LIMIT);

TEST(HostileValues, DamageAndBuffsSaturateAtTheValueLimit) {
  LogCapture log;
  {
    // A drowned unit takes half as much again: an amount near the int range
    // used to overflow in that product.
    CombatState s = started_state();
    CombatUnit* u = s.add_unit(make_unit("soak", 0, 100, {"drowned"}), 1);
    CombatEngine engine(s);
    EXPECT_EQ(engine.damage_unit(u, INT_MAX, -1, "ability"), 100);
    EXPECT_EQ(u->health, 0);
  }
  {
    CombatState s = started_state();
    CombatUnit* u = s.add_unit(make_unit("huge", 1, kLimit), 1);
    CombatEngine engine(s);
    engine.buff_unit(u, INT_MAX, INT_MAX, true);
    engine.buff_unit(u, INT_MAX, INT_MAX, true);
    EXPECT_EQ(u->attack, kLimit);
    EXPECT_EQ(u->health, kLimit);
    EXPECT_EQ(u->max_health, kLimit);
    engine.buff_unit(u, INT_MIN, INT_MIN, true);
    EXPECT_EQ(u->attack, -kLimit);
    EXPECT_EQ(u->max_health, 1);
    engine.grant_attacks(u, INT_MAX);
    engine.grant_attacks(u, INT_MAX);
    EXPECT_EQ(u->attacks_left, kLimit);
    engine.grant_gold(0, INT_MAX, -1);
    engine.grant_gold(0, INT_MAX, -1);
    EXPECT_EQ(s.gold[0], kLimit);
    engine.grant_gold(0, INT_MIN, -1);
    engine.grant_gold(0, INT_MIN, -1);
    EXPECT_EQ(s.gold[0], -kLimit);
  }
}

TEST(HostileValues, DoubledStrikesAndDoubledLegaciesSaturate) {
  CombatState s = started_state();
  auto doubler = std::make_shared<CardData>(*make_card("doubler", kLimit, 10));
  doubler->abilities.push_back(AbilityData::from_dictionary(Dict{{"trigger", "PASSIVE"}, {"effect", "DOUBLE_DAMAGE_VS_DEFENDERS"}}));
  CombatUnit attacker = CombatUnit::from_card_data(doubler);
  attacker.attacks_left = 1;
  CombatUnit* a = s.add_unit(std::move(attacker), 0);
  CombatUnit* d = s.add_unit(make_unit("wall", 1, 10, {"defender"}), 1);
  CombatEngine engine(s);
  engine.ambush_uid = a->uid;
  EXPECT_EQ(engine.strike_damage(a, d), kLimit);

  // A legacy passed on twice over, from a unit far above its card's stats.
  CombatState l = started_state();
  CombatUnit old = make_unit("old", 1, 1, {"legacy"});
  old.attack = kLimit;
  old.max_health = kLimit;
  old.health = kLimit;
  CombatUnit* dying = l.add_unit(std::move(old), 0, 0);
  CombatUnit* heir = l.add_unit(make_unit("heir", 1, 1), 0, 1);
  auto twin = std::make_shared<CardData>(*make_card("twin", 1, 1));
  twin->abilities.push_back(AbilityData::from_dictionary(Dict{{"trigger", "PASSIVE"}, {"effect", "DOUBLE_LEGACY"}}));
  l.add_unit(CombatUnit::from_card_data(twin), 0, 2);
  CombatEngine heirs(l);
  heirs.kill_unit(dying, -1, false);
  EXPECT_EQ(heir->attack, kLimit);
  EXPECT_EQ(heir->max_health, kLimit);
}

TEST(HostileValues, ChillOfTheLowestValueSaturates) {
  // Negating INT_MIN overflowed; a negative chill raises attack, here up to the limit.
  auto chiller = std::make_shared<CardData>(*make_card("chiller", 1, 10));
  chiller->abilities.push_back(AbilityData::from_dictionary(
      Dict{{"trigger", "ON_ATTACK"}, {"effect", "CHILL"}, {"value", INT_MIN}, {"target", "ALL_ENEMIES"}}));
  CombatState s = started_state();
  CombatUnit* c = s.add_unit(CombatUnit::from_card_data(chiller), 0);
  CombatUnit* foe = s.add_unit(make_unit("foe", 5, 10), 1);
  CombatEngine engine(s);
  engine.resolve_trigger(c, "ON_ATTACK");
  EXPECT_EQ(foe->attack, kLimit);
  // And the other way round, from the highest value.
  chiller->abilities.front() = AbilityData::from_dictionary(
      Dict{{"trigger", "ON_ATTACK"}, {"effect", "CHILL"}, {"value", INT_MAX}, {"target", "ALL_ENEMIES"}});
  engine.resolve_trigger(c, "ON_ATTACK");
  engine.resolve_trigger(c, "ON_ATTACK");
  EXPECT_EQ(foe->attack, -kLimit);
}

TEST(HostileValues, CombatBuffsTakenBackAtCleanUpSaturate) {
  // A snapshot may carry any 64-bit buff; taking it back once wrapped or overflowed.
  struct Case {
    int64_t attack_buff;
    int64_t health_buff;
    int attack;
    int max_health;
  };
  const Case cases[] = {
      {2, 3, 3, 7},                                   // an ordinary buff comes off as it went on
      {INT_MIN, 0, kLimit, 10},                       // taking back the lowest int raised past the int range
      {INT64_MIN, INT64_MIN, kLimit, kLimit},         // the lowest 64-bit value
      {(int64_t{1} << 32) + 3, INT64_MAX, 0, 1},      // more than 32 bits: not cut to its low bits
      {INT64_MAX, (int64_t{1} << 32) + 3, 0, 1},
  };
  for (const Case& c : cases) {
    CombatState s = started_state();
    CombatUnit* u = s.add_unit(make_unit("buffed", 5, 10), 0);
    u->set_status_int("combat_buff_attack", c.attack_buff);
    u->set_status_int("combat_buff_health", c.health_buff);
    CombatEngine engine(s);
    CombatEffects::clear_combat_statuses(engine);
    EXPECT_EQ(u->attack, c.attack) << c.attack_buff;
    EXPECT_EQ(u->max_health, c.max_health) << c.health_buff;
    EXPECT_EQ(u->health, std::min(10, c.max_health)) << c.health_buff;
    EXPECT_FALSE(u->has_status("combat_buff_attack"));
  }
}

TEST(HostileValues, AddedCreaturesStopAtTheLargestSquad) {
  // A billion creatures once sized a member list of that many entries.
  CombatState s = started_state();
  CombatUnit* u = s.add_unit(make_unit("legion", 2, 3), 0);
  CombatEngine engine(s);
  engine.add_creatures(u, 1000000000);
  EXPECT_EQ(u->stack_count, CombatUnit::MAX_STACK_COUNT);
  EXPECT_EQ(u->attack, 2 * CombatUnit::MAX_STACK_COUNT);
  EXPECT_EQ(u->max_health, 3 * CombatUnit::MAX_STACK_COUNT);
  EXPECT_EQ(u->squad_members().size(), static_cast<size_t>(CombatUnit::MAX_STACK_COUNT));
  engine.add_creatures(u, 5);
  EXPECT_EQ(u->stack_count, CombatUnit::MAX_STACK_COUNT);
}

// How many numbers the fight's generator drew since it was seeded.
int draws_since_seed(const CombatState& s, int64_t seed, int most) {
  DetRng probe(seed);
  for (int n = 0; n <= most; ++n) {
    if (probe.state() == s.rng.state()) return n;
    probe.next_u32();
  }
  return -1;
}

TEST(HostileValues, ARandomSummonOfHugeValueRunsABoundedNumberOfRounds) {
  LogCapture log;
  for (const bool passive : {true, false}) {
    CombatState s = started_state();
    s.catalog = CombatCatalog::from_cards({make_card("imp", 1, 1)});
    s.set_seed(5);
    const Dict skill{{"id", "chaos"}, {"trigger", "TURN_START"}, {"effect", "SUMMON_RANDOM"},
                     {"value", INT_MAX}, {"string_value", "imp"}};
    CombatEngine engine(s);
    if (passive) {
      s.add_hero_passive(0, skill);
      HeroPassives::run(engine, 0, "TURN_START", Dict::object());
    } else {
      HeroSkills::run(engine, 0, skill, CombatAction::target_slot(0, 0));
    }
    EXPECT_EQ(s.living_units(0).size(), static_cast<size_t>(s.slot_count(0))) << passive;
    EXPECT_EQ(draws_since_seed(s, 5, 100), content_limits::MAX_SUMMON_ROUNDS) << passive;
  }
}

TEST(HostileValues, UnitsMadeAfterRestoringTheLargestUidStayTargetable) {
  LogCapture log;
  CombatState s = started_state();
  s.catalog = CombatCatalog::from_cards({make_card("imp", 1, 1), make_card("foe", 1, 5)});
  s.add_unit(make_unit("imp", 1, 1), 0);
  s.add_unit(make_unit("foe", 1, 5), 1);
  Dict snap = s.to_dict();
  // The foe stands under the largest uid a snapshot carries (a larger one is
  // clamped to it); a unit made after the restore used to get a uid beyond
  // it, which the policies offered as a target and the engine refused.
  snap["units"][1]["uid"] = 5000000000LL;
  snap["slots"][1][0] = kLimit;
  snap["next_uid"] = 5000000000LL;
  CombatState restored = CombatState::from_dict(snap, s.catalog);
  ASSERT_EQ(restored.living_units(1).size(), 1u);
  CombatEngine engine(restored);
  for (int i = 0; i < 3; ++i) {
    CombatUnit* fresh = engine.summon(1, "foe");
    ASSERT_NE(fresh, nullptr);
    EXPECT_LE(fresh->uid, kLimit);
  }
  std::set<int> uids;
  for (const CombatUnit* u : restored.all_living_units()) uids.insert(u->uid);
  EXPECT_EQ(uids.size(), 5u);  // no uid handed out twice
  const std::vector<CombatAction> actions = CombatPolicy::legal_actions(restored);
  EXPECT_GE(actions.size(), 4u);
  for (const CombatAction& action : actions) {
    CombatState copy = CombatState::from_dict(restored.to_dict(), s.catalog);
    CombatEngine probe(copy);
    const ApplyResult r = probe.apply(action);
    EXPECT_TRUE(r.ok) << r.error << " " << action.to_dict().dump();
  }
}

}  // namespace
