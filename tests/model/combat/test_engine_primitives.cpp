// The engine's board primitives outside a strike: damage, healing, buffs,
// statuses, poison, heroes, gold, tallies, badges, limits, summons,
// transformations, moves and the trigger depth limit.
#include <gtest/gtest.h>

#include "combat_test_support.h"
#include "core/log.h"
#include "model/combat/combat_catalog.h"
#include "test_engine_support.h"

namespace {

using combat_test::make_card;
using combat_test::make_unit;
using combat_test::started_state;

// Reduces events to their type strings, so a test can compare a whole sequence in one check. A
// "unit_updated" event that has a reason becomes "unit_updated:stats" or the like. Other types
// stay bare even when they carry a reason, which is why the removal in the transform test reads
// plain "unit_removed".
std::vector<std::string> types_of(const std::vector<Dict>& events) {
  std::vector<std::string> out;
  for (const Dict& e : events) out.push_back(dict_str(e, "type", "") + (e.contains("reason") && dict_str(e, "type", "") == "unit_updated" ? ":" + dict_str(e, "reason", "") : ""));
  return out;
}

CardPtr card_with(const std::string& id, int attack, int health, std::vector<Dict> abilities,
                  std::vector<std::string> tags = {}) {
  // The card from make_card is copied into a new CardData before abilities are appended, so the
  // card make_card returned stays as it was. Abilities keep the order of the list.
  auto card = std::make_shared<CardData>(*make_card(id, attack, health, std::move(tags)));
  for (const Dict& a : abilities) card->abilities.push_back(AbilityData::from_dictionary(a));
  return card;
}

Dict passive(const char* effect) { return Dict{{"trigger", "PASSIVE"}, {"effect", effect}}; }

// ---------------------------------------------------------------- damage

TEST(EngineDamage, DrownedLandedFiguresAndCarapaceKinds) {
  // The landed figures are one and a half times the amount with the half rounded up: 3 gives 4.5
  // and lands 5, while 4 lands exactly 6. Odd amounts are in the table because they alone show the
  // rounding.
  struct Case {
    int amount;
    int landed;
  };
  for (const Case c : {Case{1, 2}, Case{2, 3}, Case{3, 5}, Case{4, 6}, Case{5, 8}, Case{10, 15}}) {
    CombatState s = started_state();
    // With 100 health even the largest landed figure, 15, leaves the unit standing, so the
    // returned number cannot be affected by the unit running out of health.
    CombatUnit* u = s.add_unit(make_unit("soak", 0, 100, {"drowned"}), 1);
    CombatEngine engine(s);
    EXPECT_EQ(engine.damage_unit(u, c.amount, -1, "ability"), c.landed) << c.amount;
  }
  // Every kind breaks a carapace unless a piercing source strikes with attack, cleave or overflow.
  struct KindCase {
    // pierce_source decides whether the striking unit has the pierce tag. passes means that the
    // damage lands and the carapace stays up; otherwise the shell absorbs the hit and breaks.
    const char* kind;
    bool pierce_source;
    bool passes;
  };
  // Both the kind and the source matter. The first four rows use a piercing source and still break
  // the shell, and the two "attack" rows differ only in the pierce tag.
  for (const KindCase k : {KindCase{"poison", true, false}, KindCase{"retaliation", true, false},
                           KindCase{"splash", true, false}, KindCase{"ability", true, false},
                           KindCase{"attack", false, false}, KindCase{"attack", true, true},
                           KindCase{"cleave", true, true}, KindCase{"overflow", true, true}}) {
    CombatState s = started_state();
    CombatUnit* shell = s.add_unit(make_unit("shell", 0, 10, {"carapace"}), 1);
    CombatUnit* src = s.add_unit(make_unit("src", 3, 10, k.pierce_source ? std::vector<std::string>{"pierce"}
                                                                          : std::vector<std::string>{}), 0);
    CombatEngine engine(s);
    // A breaking carapace swallows the whole hit, so 3 damage returns 0 and the first event is the
    // break. When the hit passes, all 3 land, has_carapace_up() stays true and the first event is
    // "damage".
    const int dealt = engine.damage_unit(shell, 3, src->uid, k.kind);
    EXPECT_EQ(dealt, k.passes ? 3 : 0) << k.kind;
    EXPECT_EQ(shell->has_carapace_up(), k.passes) << k.kind;
    const std::vector<std::string> types = types_of(engine.take_events());
    EXPECT_EQ(types.front(), k.passes ? "damage" : "unit_updated:carapace_broken") << k.kind;
  }
}

// The three hits of 2, 2 and 6 add up to the 10 health, so the last one lands exactly on zero.
// That separates two rules: one firing per turn, and no firing for a hit that leaves nothing.
TEST(EngineDamage, SurviveDamageFiresOncePerTurnAndNotOnTheKillingHit) {
  CombatState s = started_state();
  s.turn_number = 4;
  auto card = card_with("tough", 0, 10, {Dict{{"trigger", "ON_SURVIVE_DAMAGE"}, {"effect", "HEAL"}}});
  CombatUnit* u = s.add_unit(CombatUnit::from_card_data(card), 0);
  CombatEngine engine(s);
  int fired = 0;
  // The observer is called when an ability resolves, with the trigger key, so counting calls tells
  // how often the trigger really fired. It has to be set before the first hit.
  engine.ability_observer = [&](const CombatUnit&, const std::string& key, const Dict&) {
    if (key == "ON_SURVIVE_DAMAGE") ++fired;
  };
  engine.damage_unit(u, 2, -1, "ability");
  engine.damage_unit(u, 2, -1, "ability");
  EXPECT_EQ(fired, 1);
  // A new turn allows the trigger again. Without this step the count would stay at 1 because of
  // the once-per-turn rule, and the check on the hit to zero would prove nothing.
  s.turn_number = 5;
  engine.damage_unit(u, 6, -1, "ability");
  EXPECT_EQ(fired, 1) << "the hit that brings it to 0 is not survived";
  EXPECT_EQ(u->health, 0);
  EXPECT_FALSE(u->is_dead) << "damage never kills";
}

// A squad of three with 3 health per creature has 9 in all. After 4 damage 5 is left, which still
// needs two creatures (5 / 3 rounded up), so one falls. The loss counts for side 1 in both runs,
// but side 0 gains a streak point only when skill_side names it as the acting side.
TEST(EngineDamage, DamageWithoutSourceCountsForTheRunningSkillSide) {
  for (const int skill_side : {-1, 0}) {
    CombatState s = started_state();
    CombatUnit squad = make_unit("pack", 6, 9);
    // The unit's own attack and health are squad totals, while the base values are those of one
    // creature: 3 x 2 = 6 attack and 3 x 3 = 9 health. The two sets must agree, or the creature
    // count worked out from the remaining health would be off.
    squad.stack_count = 3;
    squad.max_health = 9;
    squad.base_attack = 2;
    squad.base_health = 3;
    CombatUnit* u = s.add_unit(std::move(squad), 1);
    CombatEngine engine(s);
    engine.skill_side = skill_side;
    engine.damage_unit(u, 4, -1, "ability");
    EXPECT_EQ(u->stack_count, 2);
    EXPECT_EQ(s.counter(0, CombatEngine::KILL_STREAK), skill_side == 0 ? 1 : 0);
    EXPECT_EQ(s.counter(1, "fallen"), 1);
  }
}

// Each added creature brings the card's full figures. A single 2/3 wolf that gains two becomes 2 +
// 2 x 2 = 6 attack and 3 + 2 x 3 = 9 health, with current health growing as much as the maximum.
TEST(EngineDamage, AddCreaturesGrowsBySharesOfTheCard) {
  CombatState s;
  CombatUnit* u = s.add_unit(CombatUnit::from_card_data(make_card("wolf", 2, 3)), 0);
  CombatEngine engine(s);
  engine.add_creatures(u, 2);
  EXPECT_EQ(u->stack_count, 3);
  EXPECT_EQ(u->attack, 6);
  EXPECT_EQ(u->max_health, 9);
  EXPECT_EQ(u->health, 9);
  EXPECT_EQ(u->squad_members().size(), 3u);
  const std::vector<Dict> events = engine.take_events();
  ASSERT_EQ(events.size(), 1u);
  // The event's count is the number added, 2, and not the new squad size of 3. Adding zero
  // creatures emits no event at all.
  EXPECT_EQ(dict_int(events[0], "count", 0), 2);
  engine.add_creatures(u, 0);
  EXPECT_TRUE(engine.take_events().empty());
}

// ------------------------------------------------------- splash and ability

TEST(EngineDamage, SplashWaitsForTheExchangeButAbilityDamageKillsAtOnce) {
  CombatState s = started_state();
  CombatUnit* a = s.add_unit(make_unit("a", 0, 3), 1);
  CombatUnit* b = s.add_unit(make_unit("b", 0, 3), 1);
  CombatEngine engine(s);
  // No strike is running here, so there is no exchange to wait for and splash kills within the
  // call, just as the resolving call does for the second unit. Both hits of 5 exceed the 3 health.
  engine.damage_unit_splash(a, 5, -1);
  EXPECT_TRUE(a->is_dead) << "outside a strike splash kills now";
  engine.damage_unit_and_resolve(b, 5, -1);
  EXPECT_TRUE(b->is_dead);
}

// ------------------------------------------------------------------ healing

TEST(EngineHealing, FullHealthHealRestoresNothingButOverhealGrows) {
  CombatState s = started_state();
  // The modifier's value caps the growth. A heal of 4 on a full 5/5 unit could reach 9, but value
  // 2 stops it at 7.
  s.add_hero_passive(0, Dict{{"id", "o"}, {"trigger", "MODIFIER"}, {"effect", "OVERHEAL_MAX_HP"}, {"value", 2}});
  CombatUnit* u = s.add_unit(make_unit("u", 1, 5), 0);
  CombatEngine engine(s);
  // The return value counts health restored, so growth of the maximum is not part of it. A caller
  // that reads 0 must not conclude that the unit is unchanged.
  EXPECT_EQ(engine.heal_unit(u, 4), 0);
  EXPECT_EQ(u->max_health, 7) << "limited by the modifier's value";
  EXPECT_EQ(u->health, 7);
  EXPECT_EQ(types_of(engine.take_events()), std::vector<std::string>{"unit_updated:stats"});
}

TEST(EngineHealing, HealTemperGivesAttackOnlyOnTheFirstHeal) {
  CombatState s = started_state();
  s.add_hero_passive(0, Dict{{"id", "t"}, {"trigger", "MODIFIER"}, {"effect", "HEAL_TEMPER"}, {"value", 2}});
  CombatUnit* u = s.add_unit(make_unit("u", 1, 10), 0);
  // At 4 of 10 health there is room for both heals of 2, so each restores its full amount and the
  // second one fails to raise attack for no other reason than the marker left by the first.
  u->health = 4;
  CombatEngine engine(s);
  // Attack goes from 1 to 1 + 2 = 3 here and stays 3 on the next heal, since HEAL_TEMPER_MARKER is
  // now set on the unit. The third argument, 7, comes back as source_uid in the first event.
  EXPECT_EQ(engine.heal_unit(u, 2, 7), 2);
  EXPECT_EQ(u->attack, 3);
  EXPECT_EQ(engine.heal_unit(u, 2), 2);
  EXPECT_EQ(u->attack, 3);
  EXPECT_TRUE(u->has_status(CombatEngine::HEAL_TEMPER_MARKER));
  const std::vector<Dict> events = engine.take_events();
  EXPECT_EQ(dict_int(events.at(0), "source_uid", 0), 7);
}

TEST(EngineHealing, BuffsStatusesAttacks) {
  CombatState buy;  // not started: the buy phase
  CombatUnit* u = buy.add_unit(make_unit("u", 2, 5), 0);
  CombatEngine engine(buy);
  // A buff of zero still emits its stats event, which accounts for the first of the two
  // "unit_updated:stats" entries expected below.
  engine.buff_unit(u, 0, 0, true);
  // The three figures follow different rules. Attack drops to 2 - 3 = -1 and health to 5 - 10 = -5
  // with no floor, while the maximum would also be -5 but is held at 1.
  engine.buff_unit(u, -3, -10, true);
  EXPECT_EQ(u->attack, -1) << "no lower bound";
  EXPECT_EQ(u->max_health, 1);
  EXPECT_EQ(u->health, -5);
  EXPECT_FALSE(u->is_dead) << "a buff never kills";
  CombatUnit* v = buy.add_unit(make_unit("v", 2, 5), 0);
  v->attacks_left = 0;
  // Status names are trimmed and put in lower case before use. In the buy phase an added
  // "invisible" also sets the INVISIBLE_KEEP tag; the same status added during a fight, checked at
  // the end of this test, does not.
  engine.add_status(v, "  Invisible ");
  EXPECT_TRUE(v->has_tag("invisible"));
  EXPECT_TRUE(v->has_tag(CombatUnit::INVISIBLE_KEEP));
  // Blank after trimming, so nothing is added and no event is emitted.
  engine.add_status(v, "   ");
  // A count of 0 still grants one attack: attacks_left goes from 0 to 1 and an attacks event
  // follows.
  engine.grant_attacks(v, 0);
  EXPECT_EQ(v->attacks_left, 1);
  EXPECT_EQ(types_of(engine.take_events()),
            (std::vector<std::string>{"unit_updated:stats", "unit_updated:stats", "unit_updated:status", "unit_updated:attacks"}));

  CombatState fight = started_state();
  CombatUnit* w = fight.add_unit(make_unit("w", 2, 5), 0);
  CombatEngine fight_engine(fight);
  fight_engine.add_status(w, "invisible");
  EXPECT_TRUE(w->has_tag("invisible"));
  EXPECT_FALSE(w->has_tag(CombatUnit::INVISIBLE_KEEP));
}

// A poison tick of 3 on a 10 health victim either takes it to 7 or, when a healer stands on either
// side, takes nothing and heals that healer's hero from 20 to 23. With healers on both sides both
// heroes gain 3 from the same tick. The side of the victim makes no difference to the conversion.
TEST(EnginePoison, PoisonHealerSidesConvertTicksIntoHeroHealing) {
  struct Case {
    bool healer_a;
    bool healer_b;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    CombatState s = started_state();
    // The state is put back to not started because begin() opens the fight itself and returns the
    // events that are checked.
    s.started = false;
    auto healer = card_with("leech", 0, 5, {passive("POISON_HEALS_HERO")});
    if (c.healer_a) s.add_unit(CombatUnit::from_card_data(healer), 0);
    if (c.healer_b) s.add_unit(CombatUnit::from_card_data(healer), 1);
    // Keeps a unit on side 0 in the cases where no healer stands there.
    s.add_unit(make_unit("foe", 1, 10), 0);
    CombatUnit* victim = s.add_unit(make_unit("victim", 1, 10), 1);
    victim->poison_stacks.push_back(PoisonStack{3, 3});
    CombatEngine engine(s);
    // Side B opens, so its poison ticks first.
    const std::vector<Dict> events = engine.begin(CombatState::SIDE_B);
    const bool converted = c.healer_a || c.healer_b;
    EXPECT_EQ(victim->health, converted ? 10 : 7);
    EXPECT_EQ(s.hero_hp[0], c.healer_a ? 23 : 20);
    EXPECT_EQ(s.hero_hp[1], c.healer_b ? 23 : 20);
    std::vector<std::string> types = types_of(events);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[1], "poison_tick");
    // The fallback is the opposite of the expected value, so an event without the "converted"
    // field fails in all four cases instead of passing by default.
    EXPECT_EQ(dict_bool(events[1], "converted", !converted), converted);
    EXPECT_EQ(std::count(types.begin(), types.end(), "hero_healed"), (c.healer_a ? 1 : 0) + (c.healer_b ? 1 : 0));
    EXPECT_EQ(std::count(types.begin(), types.end(), "damage"), converted ? 0 : 1);
  }
}

// --------------------------------------------------------- heroes and gold

TEST(EngineHeroes, DamageHealMaximumAndGold) {
  CombatState s = started_state();
  s.hero_hp = {40, 30};
  CombatEngine engine(s);
  // Both heroes start from a maximum of 40. Lowering it by 5 takes the full hero from 40/40 to
  // 35/35, and raising the other by 5 moves its health up as well, from 30/40 to 35/45.
  engine.raise_hero_max_hp(0, -5);
  EXPECT_EQ(s.hero_max_hp[0], 35);
  EXPECT_EQ(s.hero_hp[0], 35);
  engine.raise_hero_max_hp(1, 5);
  EXPECT_EQ(s.hero_max_hp[1], 45);
  EXPECT_EQ(s.hero_hp[1], 35);
  // Empties the queue, so the count of one event below belongs to the heal alone.
  engine.take_events();

  engine.heal_hero(0, 5);
  std::vector<Dict> events = engine.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(dict_int(events[0], "amount", -1), 0) << "a full hero still reports the heal";

  s.gold = {3, 0};
  // Spending more than the side has stops at zero: 3 gold minus 5 leaves 0, not -2. The event
  // still reports 5, so what was really taken cannot be read from it.
  engine.spend_gold(0, 5);
  EXPECT_EQ(s.gold[0], 0);
  engine.grant_gold(1, 4);
  engine.grant_gold(1, 2, 9);
  // An income of 0 emits nothing. The three events are therefore the spending and the two grants,
  // which bring side 1 to 4 + 2 = 6 gold.
  engine.grant_income(1, 0);
  events = engine.take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(dict_int(events[0], "amount", 0), 5) << "the amount asked";
  EXPECT_FALSE(events[1].contains("source_uid"));
  EXPECT_EQ(dict_int(events[2], "source_uid", -1), 9);
  EXPECT_EQ(s.gold[1], 6);
}

// Losing 3 health adds 6 blood with the passive on the board, while HERO_LOST keeps the true 3.
// The tally event must come first, so a listener sees the new blood before the damage that caused
// it.
TEST(EngineHeroes, DoubleBloodDoublesTheTallyBeforeTheDamageEvent) {
  CombatState s = started_state();
  s.add_unit(CombatUnit::from_card_data(card_with("priest", 0, 5, {passive("DOUBLE_BLOOD")})), 0);
  CombatEngine engine(s);
  engine.damage_hero(0, 3);
  const std::vector<Dict> events = engine.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(dict_str(events[0], "type", ""), "tally_changed");
  EXPECT_EQ(dict_int(events[0], "amount", 0), 6);
  EXPECT_EQ(dict_str(events[1], "type", ""), "hero_damaged");
  EXPECT_EQ(s.counter(0, "blood"), 6);
  EXPECT_EQ(s.counter(0, CombatState::HERO_LOST), 3);
  // Spending takes the whole tally and returns it, so a second call finds 0 and stays silent.
  EXPECT_EQ(engine.spend_tally(0, "blood"), 6);
  EXPECT_EQ(engine.spend_tally(0, "blood"), 0);
  EXPECT_EQ(engine.take_events().size(), 1u) << "spending an empty tally emits nothing";
}

// Removal marks the unit dead but is no death: the fallen counter stays 0 and death_slot stays -1
// although the unit stood in slot 3. A unit killed by kill_unit() does record its slot, and
// transform() can raise it there.
TEST(EngineDeaths, RemoveUnitLeavesNoDeathSlotAndFiresNothing) {
  CombatState s = started_state();
  CombatUnit* u = s.add_unit(make_unit("u", 1, 5), 0, 3);
  CombatEngine engine(s);
  engine.remove_unit(u, "sold");
  EXPECT_TRUE(u->is_dead);
  EXPECT_EQ(u->death_slot, -1);
  EXPECT_EQ(s.counter(0, "fallen"), 0);
  const std::vector<Dict> events = engine.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(dict_str(events[0], "reason", ""), "sold");
  EXPECT_EQ(engine.transform(u, "u"), nullptr) << "unknown catalogue: nothing to raise";
}

TEST(EngineDeaths, AnOwnKillGivesNoRageButCountsTheLoss) {
  // The sacrificing flag must not change the outcome. Either way the killer's side gets no streak
  // point for its own unit, and the unit still counts in UNITS_LOST.
  for (const bool sacrificing : {false, true}) {
    CombatState s = started_state();
    CombatUnit* own = s.add_unit(make_unit("own", 3, 5), 0);
    CombatUnit* victim = s.add_unit(make_unit("v", 1, 5), 0);
    CombatEngine engine(s);
    engine.sacrificing = sacrificing;
    engine.kill_unit(victim, own->uid, true);
    EXPECT_EQ(s.counter(0, CombatEngine::KILL_STREAK), 0) << "an own kill gives no rage";
    EXPECT_EQ(s.counter(0, CombatState::UNITS_LOST), 1);
  }
}

// ----------------------------------------------- conditions, limits, badges

TEST(EngineConditions, LimitSpecsAndSharedGroups) {
  // A limit reads "limit:count:period", with an optional group after it. One spend leaves a status
  // made of the period letter, the ability index or group, and the uses so far: ability 3 under
  // "limit:2:combat" gives "limit_c_a3_1", where the 1 is the use and not the limit.
  struct Case {
    const char* condition;
    const char* spent_status;  // nullptr: no limit, nothing is spent
  };
  // Case and surrounding spaces are ignored, "fight" counts as "combat", and a group of blanks
  // counts as no group. A count that is no number, a missing period or another kind of condition
  // sets no limit, so there is always room and spending leaves no status.
  for (const Case c : {Case{"limit:2:combat", "limit_c_a3_1"}, Case{"Limit:1:Round", "limit_r_a3_1"},
                       Case{" limit:1:fight: Group ", "limit_c_group_1"}, Case{"limit:x:combat", nullptr},
                       Case{"limit:1", nullptr}, Case{"streak:2", nullptr}, Case{"limit:1:combat:  ", "limit_c_a3_1"}}) {
    CombatState s;
    CombatUnit* u = s.add_unit(make_unit("u", 1, 5), 0);
    CombatEngine engine(s);
    const size_t before = u->status_count();
    engine.limit_spend(u, 3, c.condition);
    if (c.spent_status) {
      EXPECT_TRUE(u->has_status(c.spent_status)) << c.condition;
    } else {
      EXPECT_EQ(u->status_count(), before) << c.condition;
      EXPECT_TRUE(engine.limit_room(u, 3, c.condition)) << c.condition;
    }
  }
  CombatState s;
  CombatUnit* u = s.add_unit(make_unit("u", 1, 5), 0);
  CombatEngine engine(s);
  EXPECT_TRUE(engine.limit_room(u, 0, "limit:1:combat:g"));
  // The group replaces the ability index in the status name, so a use by ability 0 also uses up
  // the room of ability 1. The same condition without a group looks under ability 1's own name and
  // still finds room.
  engine.limit_spend(u, 0, "limit:1:combat:g");
  EXPECT_FALSE(engine.limit_room(u, 1, "limit:1:combat:g")) << "the group shares one use";
  EXPECT_TRUE(engine.limit_room(u, 1, "limit:1:combat")) << "without a group each ability counts alone";
  EXPECT_FALSE(engine.limit_room(u, 1, "limit:0:combat"));
  engine.limit_spend(u, 2, "limit:1:round");
  // Clears by prefix, so the combat use returns while the round use of ability 2 stays spent.
  CombatEngine::clear_limits(u, {CombatEngine::LIMIT_COMBAT_PREFIX});
  EXPECT_TRUE(engine.limit_room(u, 0, "limit:1:combat:g"));
  EXPECT_FALSE(engine.limit_room(u, 2, "limit:1:round"));
}

// The badge goes to a unit whose own card has a streak condition, and it shows the current streak
// whether or not the threshold is reached. The unit called plain has no such condition and gets
// none, and the one counter event shows that hunter gets none either.
TEST(EngineConditions, StreakBadgeShowsWheneverTheStreakIsAboveZero) {
  CombatState s = started_state();
  auto card = card_with("berserk", 1, 5, {Dict{{"trigger", "ON_ATTACK"}, {"effect", "BUFF_STATS"}, {"condition", "streak:5"}}});
  CombatUnit* u = s.add_unit(CombatUnit::from_card_data(card), 0);
  CombatUnit* plain = s.add_unit(make_unit("plain", 1, 5), 0);
  s.add_unit(CombatUnit::from_card_data(card_with("hunter", 1, 5, {passive("DOUBLE_STREAK")})), 0);
  CombatEngine engine(s);
  // One call gives 2 because of the DOUBLE_STREAK passive on the same side. That is below 5, so
  // "streak:5" fails, but the bare "streak" holds.
  engine.add_rage(0);
  EXPECT_EQ(engine.kill_streak(0), 2);
  EXPECT_EQ(u->status_int("streak", 0), 2);
  EXPECT_FALSE(plain->has_status("streak"));
  EXPECT_FALSE(engine.condition_met(u, "streak:5"));
  EXPECT_TRUE(engine.condition_met(u, "streak"));
  const std::vector<std::string> types = types_of(engine.take_events());
  EXPECT_EQ(types, std::vector<std::string>{"unit_updated:counter"});

  CombatState buy;
  CombatEngine buy_engine(buy);
  buy_engine.add_rage(0);
  EXPECT_EQ(buy_engine.kill_streak(0), 0) << "rage only in a fight";
}

TEST(EngineConditions, BareCardsConditionHolds) {
  CombatState s;
  CombatUnit* u = s.add_unit(make_unit("u", 1, 5), 0);
  CombatEngine engine(s);
  EXPECT_TRUE(engine.condition_met(u, "cards"));
  // The listed ids must all be present: "u" alone is met by the unit itself, while "u+w" fails
  // since no w stands on the board.
  EXPECT_TRUE(engine.condition_met(u, "cards:u"));
  EXPECT_FALSE(engine.condition_met(u, "cards:u+w"));
}

// ---------------------------------------------------- triggers and summons

TEST(EngineTriggers, NestingStopsAtTheDepthLimitWithAWarning) {
  CombatState s;
  auto card = card_with("loop", 1, 5, {Dict{{"trigger", "ON_PING"}, {"effect", "BUFF_STATS"}}});
  CombatUnit* u = s.add_unit(CombatUnit::from_card_data(card), 0);
  CombatEngine engine(s);
  int runs = 0;
  // The observer fires the same trigger again from inside its own resolution, so the chain has no
  // end of its own and the engine's limit has to stop it. Each level runs the one ability once,
  // which makes runs equal to the depth reached.
  engine.ability_observer = [&](const CombatUnit&, const std::string&, const Dict&) {
    ++runs;
    engine.resolve_trigger(u, "on_ping");
  };
  LogCapture capture;
  engine.resolve_trigger(u, "ON_PING");
  EXPECT_EQ(runs, CombatEngine::MAX_TRIGGER_DEPTH);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "CombatEngine: trigger depth limit hit on loop (on_ping)."));
  // The outer resolutions unwound: a new chain gets the full depth again.
  runs = 0;
  engine.resolve_trigger(u, "ON_PING");
  EXPECT_EQ(runs, CombatEngine::MAX_TRIGGER_DEPTH);
}

// A trigger is found however it reaches the engine: a literal (its bit
// found when compiled), a run-time text, a bit the caller holds, or a side or
// board-wide fan-out, in upper or lower case, and with or without the
// catalogue's compiled card. A text that is no fired trigger fires nothing.
TEST(EngineTriggers, EveryFormOfATriggerFiresTheSameAbility) {
  auto card = card_with("mourner", 1, 5, {Dict{{"trigger", "ON_ALLY_KILL"}, {"effect", "BUFF_STATS"}}});
  for (const bool catalogued : {true, false}) {
    CombatState s;
    // Has to be set before the unit is added: the unit then carries a compiled card. Without a
    // catalogue compiled.card stays null and the trigger is found by its label.
    if (catalogued) s.catalog = CombatCatalog::from_cards({card});
    CombatUnit* u = s.add_unit(CombatUnit::from_card_data(card), 0);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->compiled.card != nullptr, catalogued);
    CombatEngine engine(s);
    std::vector<std::string> keys;
    engine.ability_observer = [&](const CombatUnit&, const std::string& key, const Dict&) { keys.push_back(key); };
    const std::string lower_text = "on_Ally_kill";
    const std::string_view upper_view = "ON_ALLY_KILL";
    const int bit = CombatCatalog::trigger_bit("ON_ALLY_KILL");
    engine.resolve_trigger(u, "ON_ALLY_KILL");
    engine.resolve_trigger(u, "on_ally_kill");
    engine.resolve_trigger(u, lower_text);
    engine.resolve_trigger(u, upper_view);
    engine.resolve_trigger(u, upper_view, bit);
    // A bit of -1 stands for "not known", and the text is still looked up.
    engine.resolve_trigger(u, "on_ally_kill", -1);
    engine.resolve_side_trigger(0, "on_ally_kill");
    engine.resolve_global_trigger("ON_ALLY_KILL");
    engine.resolve_global_trigger("on_ally_kill");
    // Nine calls give nine firings because u is the one unit on the board, so the side and
    // board-wide calls add one each. The observer gets the key in upper case however the caller
    // wrote it.
    EXPECT_EQ(keys, std::vector<std::string>(9, "ON_ALLY_KILL")) << (catalogued ? "compiled" : "by label");
    keys.clear();
    // One letter too few and one too many: names must match as a whole, not by prefix. The last
    // call is a trigger this card does not have.
    engine.resolve_trigger(u, "ON_ALLY_KIL");
    engine.resolve_trigger(u, std::string("ON_ALLY_KILLS"));
    engine.resolve_global_trigger("ON_PING");
    EXPECT_TRUE(keys.empty());
  }
}

TEST(EngineTriggers, DoubleTriggerSynonyms) {
  // named is the trigger the passive is set to double, and key is the trigger being asked about.
  struct Case {
    const char* named;
    const char* key;
    int repeats;
  };
  // ON_STORE_END also covers the two phase-end keys, and ON_BUY_START covers ON_STORE_START.
  // ON_BATTLE_START stays at 1 even when named exactly, so DOUBLE_TRIGGER does not repeat it.
  for (const Case c : {Case{"ON_STORE_END", "ON_BUY_PHASE_END", 2}, Case{"ON_STORE_END", "ON_PHASE_END", 2},
                       Case{"on_store_end", "ON_STORE_END", 2}, Case{"ON_BATTLE_START", "ON_BATTLE_START", 1},
                       Case{"ON_BUY_START", "ON_STORE_START", 2}, Case{"ON_KILL", "ON_DEATH", 1}}) {
    CombatState s;
    s.add_unit(CombatUnit::from_card_data(card_with(
                   "echo", 1, 5, {Dict{{"trigger", "PASSIVE"}, {"effect", "DOUBLE_TRIGGER"}, {"string_value", c.named}}})),
               0);
    CombatEngine engine(s);
    EXPECT_EQ(engine.trigger_repeats(0, c.key), c.repeats) << c.named << " / " << c.key;
    EXPECT_EQ(engine.trigger_repeats(1, c.key), 1);
  }
}

class EngineSummons : public testing::Test {
 protected:
  // The catalogue goes into the state before a test builds its engine, since summon() and
  // transform() find cards by id there.
  void SetUp() override {
    cards_ = {make_card("imp", 1, 2), card_with("twinner", 1, 2, {passive("DOUBLE_SUMMONS")}), make_card("golem", 5, 5)};
    state_ = started_state();
    state_.catalog = CombatCatalog::from_cards(cards_);
  }
  std::vector<CardPtr> cards_;
  CombatState state_;
};

TEST_F(EngineSummons, FullBoardAnswersNoneAndDoublingNeedsRoom) {
  CombatEngine engine(state_);
  LogCapture capture;
  EXPECT_EQ(engine.summon(0, "nothing"), nullptr);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "CombatEngine: summon of unknown unit id 'nothing'."));
  // Seven imps leave one slot of the eight. The twinner takes it, and its own passive would double
  // its arrival but finds no room, so a single event appears. The next summon returns null and
  // emits nothing.
  for (int i = 0; i < 7; ++i) ASSERT_NE(engine.summon(0, "imp"), nullptr);
  engine.take_events();
  CombatUnit* twin = engine.summon(0, "twinner");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(types_of(engine.take_events()), std::vector<std::string>{"unit_summoned"}) << "no slot for the double";
  EXPECT_EQ(engine.summon(0, "imp"), nullptr);
  EXPECT_TRUE(engine.take_events().empty());
  EXPECT_EQ(twin->attacks_left, 0) << "summoned units have no attacks";
}

TEST_F(EngineSummons, DoublingSummonsOnceWithSameSourceAndCreatures) {
  CombatEngine engine(state_);
  // The arguments ask for slot 4, source 77 and two creatures. The double keeps the source and the
  // creature count but goes to the first free slot, 0. It is a twinner too, yet it is not doubled
  // again, so there are two units and no chain.
  CombatUnit* first = engine.summon(0, "twinner", 4, 77, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->slot, 4);
  EXPECT_EQ(first->stack_count, 2);
  const std::vector<Dict> events = engine.take_events();
  std::vector<Dict> summoned;
  for (const Dict& e : events)
    if (dict_str(e, "type", "") == "unit_summoned") summoned.push_back(e);
  ASSERT_EQ(summoned.size(), 2u);
  EXPECT_EQ(dict_int(summoned[1], "slot", -1), 0);
  EXPECT_EQ(dict_int(summoned[1], "source_uid", -1), 77);
  EXPECT_EQ(state_.unit_at(0, 0)->stack_count, 2);
}

// A living unit is replaced on the spot, while a dead one is raised as the new card. The first
// raise uses the slot where the unit died, and a later one depends on what this engine raised
// before.
TEST_F(EngineSummons, TransformKeepsTheSlotAndRaisingDependsOnTheEngine) {
  CombatEngine engine(state_);
  CombatUnit* imp = engine.summon(1, "imp", 3);
  engine.take_events();
  CombatUnit* golem = engine.transform(imp, "golem");
  ASSERT_NE(golem, nullptr);
  EXPECT_EQ(golem->slot, 3);
  EXPECT_EQ(types_of(engine.take_events()), (std::vector<std::string>{"unit_removed", "unit_summoned"}));
  EXPECT_TRUE(imp->is_dead);
  EXPECT_EQ(imp->death_slot, -1) << "transformed away, not died";

  engine.kill_unit(golem, -1, false);
  EXPECT_EQ(golem->death_slot, 3);
  CombatUnit* risen = engine.transform(golem, "imp");
  ASSERT_NE(risen, nullptr);
  EXPECT_EQ(risen->slot, 3);
  engine.kill_unit(risen, -1, false);
  // Raised before by this engine: may rise again, into the first free slot.
  state_.add_unit(make_unit("blocker", 0, 5), 1, 0);
  // Slot 3 is free again, but a repeated raise ignores the death slot and takes the first free
  // one. The blocker holds 0, so the answer is 1.
  CombatUnit* again = engine.transform(golem, "imp");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->slot, 1);
  engine.kill_unit(again, -1, false);
  // Which units were raised is remembered by the engine and not by the board, so a second engine
  // on the same state refuses.
  CombatEngine fresh(state_);
  EXPECT_EQ(fresh.transform(golem, "imp"), nullptr) << "a new engine never raised it";
  LogCapture capture;
  EXPECT_EQ(engine.transform(golem, "ghost"), nullptr);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "CombatEngine: transform into unknown unit id 'ghost'."));
}

TEST_F(EngineSummons, MoveKeepsUidAndClearsAttacks) {
  CombatEngine engine(state_);
  CombatUnit* imp = engine.summon(1, "imp", 5);
  imp->attacks_left = 2;
  const int uid = imp->uid;
  ASSERT_TRUE(engine.move_unit(imp, 0));
  // The unit is looked up again by uid instead of through the old pointer, because the uid is what
  // must stay valid across the move. It lands in the first free slot of side 0 and loses its 2
  // attacks.
  const CombatUnit* moved = state_.get_unit(uid);
  EXPECT_EQ(moved->side, 0);
  EXPECT_EQ(moved->slot, 0);
  EXPECT_EQ(moved->attacks_left, 0);
  EXPECT_EQ(state_.unit_at(1, 5), nullptr);
  EXPECT_FALSE(engine.move_unit(nullptr, 0));
}

TEST(EngineSkills, MarkSkillUsedRecordsOnce) {
  CombatState s = started_state();
  CombatEngine engine(s);
  // All three calls emit an event, but the lists take a skill id once, and an empty id not at all.
  engine.mark_skill_used(0, "fireball", "mage");
  engine.mark_skill_used(0, "fireball", "mage");
  engine.mark_skill_used(0, "", "mage");
  EXPECT_EQ(s.used_skills[0], std::vector<std::string>{"fireball"});
  EXPECT_EQ(s.turn_skills[0], std::vector<std::string>{"fireball"});
  EXPECT_EQ(engine.take_events().size(), 3u);
}

}  // namespace

namespace {

// The board's capability flags: a side counts as holding abilities once a unit
// with card abilities stands on it (placed, summoned or restored), and the
// kill hooks then resolve its triggers; a plain side is skipped.
TEST(EngineCapabilities, AbilityUnitsArrivingLaterStillFire) {
  CombatState s = started_state();
  CombatUnit* killer = s.add_unit(make_unit("killer", 5, 5), 0);
  CombatUnit* victim = s.add_unit(make_unit("victim", 1, 1), 1);
  EXPECT_FALSE(s.may_have_abilities(0));
  EXPECT_FALSE(s.may_have_abilities(1));

  auto cheer = card_with("cheer", 1, 3, {Dict{{"trigger", "ON_ALLY_KILL"}, {"effect", "HEAL"}}});
  // Adding the unit is enough to set the flag for its side. The killer and victim have no card
  // abilities and left both flags false.
  s.add_unit(CombatUnit::from_card_data(cheer), 0);
  EXPECT_TRUE(s.may_have_abilities(0));
  EXPECT_FALSE(s.may_have_abilities(1));

  CombatEngine engine(s);
  int fired = 0;
  engine.ability_observer = [&](const CombatUnit& u, const std::string& key, const Dict&) {
    if (key == "ON_ALLY_KILL" && u.card_id == "cheer") ++fired;
  };
  engine.kill_unit(victim, killer->uid, true);
  EXPECT_EQ(fired, 1);

  // A restored board knows its abilities from its units.
  const CombatState restored = CombatState::from_dict(s.to_dict(), CombatCatalog::from_cards({cheer}));
  EXPECT_TRUE(restored.may_have_abilities(0));
  EXPECT_FALSE(restored.may_have_abilities(1));

  // Hunger counters: a board holds them once a unit carrying one is placed or
  // restored, and a death then gives them back.
  EXPECT_FALSE(s.may_hold_hunger());
  CombatUnit rider = make_unit("rider", 2, 2);
  CombatUnit fed = make_unit("fed", 1, 9);
  fed.health = 5;
  CombatUnit* rider_on = s.add_unit(rider, 1);
  // The status name ends in the rider's uid, so the rider must be on the board before this line.
  // When it dies the 3 stored here are given back: fed rises from 5 to 8, below its maximum of 9.
  fed.set_status_int(CombatState::HUNGER_LOSS_PREFIX + std::to_string(rider_on->uid), 3);
  CombatUnit* fed_on = s.add_unit(fed, 0);
  EXPECT_TRUE(s.may_hold_hunger());
  EXPECT_TRUE(CombatState::from_dict(s.to_dict()).may_hold_hunger());
  engine.kill_unit(rider_on, killer->uid, true);
  EXPECT_EQ(fed_on->health, 8);
}

}  // namespace
