/*
 * Checks how a bot spends what it has: gold on cards and items, hit points on blood prices, and
 * unlock points and gold on hero skills. purchase_score is the centre, joining a card's value, its
 * price, the copies owned, the bot's strategy and the bonus that counter_bonus works out for
 * answers to giants. The other tests cover the yes-or-no and best-of choices around it, such as
 * replacing a unit or picking a mutation. Expected values are spelled out as sums, so a changed
 * weight shows which term moved. The last tests build a real combat state, because a skill target
 * is judged by the board it leads to.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai_test_support.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_tuning.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"

namespace {

using ai_test::ability;
using ai_test::card;

// Card values here come from the unit evaluation: no power table is handed in.
class NoPowerTable : public ::testing::Test {
 protected:
  const BotTuning tuning;
};

// Status on a chosen ally is the form that makes a consumable count as a poison item.
Dict poison_item_ability() { return ability("ON_PLAY", "APPLY_STATUS", 0, "CHOSEN_ALLY", "poison"); }
// Taking the defender status from an enemy is what makes a card a guard breaker.
Dict guard_breaker_ability() { return ability("ON_COMBAT_START", "COMBAT_LOSE_STATUS", 0, "RANDOM_ENEMY", "defender"); }

// The bonus grows with the giant threat, so with no giant it is 0 even when the siege value is 1.
// sieges_owned is the number of guard breakers the side already has.
TEST(CounterBonus, AnswersToGiantsAndSieges) {
  const CardPtr breaker = card("breaker", Dict{{"tags", {"ranged"}}, {"abilities", {guard_breaker_ability()}}});
  const CardPtr poison_vial = card("vial", Dict{{"consumable", true}, {"abilities", {poison_item_ability()}}});
  const CardPtr whetstone = card(
      "stone", Dict{{"consumable", true}, {"abilities", {ability("ON_PLAY", "BUFF_STATS", 0, "CHOSEN_ALLY", "2/0")}}});
  const CardPtr both = card("both", Dict{{"tags", {"poison", "ranged"}}});
  const CardPtr archer = card("archer", Dict{{"tags", {"ranged"}}});
  const CardPtr brute = card("brute", Dict{{"tags", {"cleave"}}});
  CombatUnit target = CombatUnit::from_card_data(card("t", Dict{{"attack", 6}}));
  CombatUnit huge = CombatUnit::from_card_data(card("h", Dict{{"attack", 100}}));

  struct Case {
    const char* name;
    const CardData* card;
    double giant;
    const CombatUnit* target;
    double siege;
    int sieges_owned;
    double expected;
  };
  // Poison and ranged are worth 3 each, times the threat: a card with both gets 0.5 * 3 * 2 = 3. A
  // poison item goes by the unit that would receive it: attack 6 counts 3, and attack 100 meets
  // the cap of 40. The breaker's tag alone would give 0.8 * 3 = 2.4, but a guard breaker is judged
  // as one: 6 for the first and 0 for a second, without falling back to the ranged bonus.
  const std::vector<Case> cases = {
      {"missing card", nullptr, 1.0, nullptr, 1.0, 0, 0.0},
      {"no giant, not even for a siege", breaker.get(), 0.0, nullptr, 1.0, 0, 0.0},
      {"the first guard breaker answers the siege", breaker.get(), 0.8, nullptr, 0.5, 0, 6.0},
      {"a second guard breaker answers nothing, ranged or not", breaker.get(), 0.8, nullptr, 0.5, 1, 0.0},
      {"poison item by its target's attack", poison_vial.get(), 0.5, &target, 0.0, 0, 0.5 * 3.0},
      {"poison item capped", poison_vial.get(), 0.5, &huge, 0.0, 0, 0.5 * 40.0},
      {"poison item without a target", poison_vial.get(), 0.5, nullptr, 0.0, 0, 0.0},
      {"other items", whetstone.get(), 0.5, &target, 0.0, 0, 0.0},
      {"poison and ranged", both.get(), 0.5, nullptr, 0.0, 0, 0.5 * 3.0 * 2},
      {"ranged only", archer.get(), 0.5, nullptr, 0.0, 0, 0.5 * 3.0},
      {"no answering keyword", brute.get(), 0.5, nullptr, 0.0, 0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(AIPolicy::counter_bonus(c.card, c.giant, c.target, c.siege, c.sieges_owned), c.expected) << c.name;
}

TEST_F(NoPowerTable, PurchaseScoreOfUnits) {
  // A plain 2/3 for 3 gold is worth 2 + 3 * 0.8 = 4.4.
  const double v = 4.4;
  // Four points per unit of value per gold, plus 0.15 of the value itself: 4.4 / 3 * 4 + 4.4 *
  // 0.15 is about 6.53. The second part keeps a strong card ahead of a weak one with the same
  // ratio.
  const double base = v / 3 * 4.0 + v * 0.15;
  const CardPtr plain = card("card_plain", Dict{{"attack", 2}, {"health", 3}, {"cost", 3}});
  const CardPtr bloody = card("card_bloody", Dict{{"attack", 2}, {"health", 3}, {"cost", 3}, {"blood", 2}});
  const CardPtr free_card = card("card_free", Dict{{"attack", 2}, {"health", 3}, {"cost", 0}});
  const CardPtr fire = card("card_7001", Dict{{"attack", 2}, {"health", 3}, {"cost", 3}});
  const StrategyBuild build = {{"id", "b"}, {"core", {"card_plain"}}};
  const StrategyBuild other = {{"id", "o"}, {"core", {"card_elsewhere"}}};
  // Bonus for a card in the core of the strategy, here with a single core card. The cases below
  // scale it down for copies and for lag.
  const double core_bonus = 2.0 + 0.25 * 1;

  struct Case {
    const char* name;
    const CardData* card;
    std::vector<std::string> board;
    int tavern;
    StrategyBuild build;
    double counter;
    double expected;
  };
  // The blood card costs 3 gold and 2 hit points, so it is priced at 5 and pays 2 * 1.2 on top:
  // 3.52 + 0.66 - 2.4 = 1.78. Price 0 is raised to 1, which keeps the division valid. Two owned
  // copies cost 2 * 2 outside the strategy but 2 * 1 inside it, where 0.36 of the bonus remains.
  // At tavern tier 4 the plain card loses 9, and as a strategy card it gets back 0.4 of 2.25, that
  // is 0.9.
  const std::vector<Case> cases = {
      {"value per gold plus a share of the value", plain.get(), {}, 1, Dict::object(), 0.0, base},
      {"hit points count in the price and cost 1.2 each",
       bloody.get(),
       {},
       1,
       Dict::object(),
       0.0,
       v / 5 * 4.0 + v * 0.15 - 2 * 1.2},
      {"a free card counts one gold", free_card.get(), {}, 1, Dict::object(), 0.0, v * 4.0 + v * 0.15},
      {"copies outside the strategy fade by 2 each",
       plain.get(),
       {"card_plain", "card_x", "card_plain"},
       1,
       other,
       0.0,
       base - 2 * 2.0},
      {"copies inside the strategy fade by 1 each and keep a smaller bonus",
       plain.get(),
       {"card_plain", "card_plain"},
       1,
       build,
       0.0,
       base - 2 * 1.0 + core_bonus * 0.36},
      {"a lagging card fades without a strategy bonus", plain.get(), {}, 4, Dict::object(), 0.0, base - 9.0},
      // Else one cheap card of the strategy outbids everything at every tier.
      {"a lagging strategy card fades too, less its bonus",
       plain.get(),
       {},
       4,
       build,
       0.0,
       base - 9.0 + core_bonus * std::max(0.35, 2.0 / 5.0)},
      {"a missing element earns the fusion bonus",
       fire.get(),
       {"card_plain", "card_7002"},
       1,
       Dict::object(),
       0.0,
       base + 6.0},
      {"the counter bonus is added", plain.get(), {}, 1, Dict::object(), 2.5, base + 2.5},
  };
  // The plain arguments after the board are, in order: the hero's missing health, whether the bot
  // is hard, the number of defenders still missing, and the tavern tier. They are easy to swap by
  // mistake, since bool and int convert silently.
  for (const Case& c : cases)
    EXPECT_NEAR(AIPolicy::purchase_score(c.card, tuning, c.board, 0, false, 0, c.tavern, c.build, c.counter),
                c.expected, 1e-9)
        << c.name;
  // A missing card scores minus infinity, so it loses to any real offer; a score of 0 could still
  // beat a card with a negative one.
  EXPECT_EQ(AIPolicy::purchase_score(nullptr, tuning, {}, 0), AIPolicy::NEG_INF);
}

// The flat 100 for a missing defender has to exceed what a strong card can score. By the same sums
// a 30/30 for 3 gold is worth 54 and scores about 80, so the 0/2 wall wins while a defender is
// missing and loses once none is.
TEST_F(NoPowerTable, MissingDefendersOutrankEverything) {
  const CardPtr wall = card("card_wall", Dict{{"attack", 0}, {"health", 2}, {"cost", 3}, {"tags", {"defender"}}});
  const CardPtr giant = card("card_giant", Dict{{"attack", 30}, {"health", 30}, {"cost", 3}});
  const double with_gap = AIPolicy::purchase_score(wall.get(), tuning, {}, 0, false, 1, 1);
  const double without = AIPolicy::purchase_score(wall.get(), tuning, {}, 0, false, 0, 1);
  EXPECT_NEAR(with_gap - without, 100.0, 1e-9);
  EXPECT_GT(with_gap, AIPolicy::purchase_score(giant.get(), tuning, {}, 0, false, 1, 1));
  EXPECT_LT(without, AIPolicy::purchase_score(giant.get(), tuning, {}, 0, false, 0, 1));
}

TEST_F(NoPowerTable, HardBotsValueAnotherIncomeCopyByItsBody) {
  // 2/3 with one ability: 4.4 + 1, + 3.0 for the trigger, + 0.6 for the gold.
  const CardPtr income =
      card("card_income",
           Dict{{"attack", 2}, {"health", 3}, {"cost", 3}, {"abilities", {ability("ON_PHASE_END", "ADD_GOLD", 1)}}});
  const double full = 4.4 + 1.0 + 3.0 + 0.6;
  // The body alone weighs attack 1 and health 0.5, so a 2/3 is worth 3.5 without its ability.
  const double body = 2 * 1.0 + 3 * 0.5;
  // The same sum as for other units at a price of 3, less 2 for each copy owned. No strategy is
  // given, so the stronger fade applies.
  auto score = [](double value, int copies) { return value / 3 * 4.0 + value * 0.15 - 2.0 * copies; };
  const std::vector<std::string> owned = {"card_income"};
  EXPECT_NEAR(AIPolicy::purchase_score(income.get(), tuning, {}, 0, true), score(full, 0), 1e-9);
  // A hard bot that already owns the card pays for its stats only: 3.5 / 3 * 4 + 3.5 * 0.15 - 2 is
  // about 3.2, against 13.35 for the first copy. The last check shows the others still counting
  // the full value, less the fade: 11.35.
  EXPECT_NEAR(AIPolicy::purchase_score(income.get(), tuning, owned, 0, true), score(body, 1), 1e-9);
  EXPECT_NEAR(AIPolicy::purchase_score(income.get(), tuning, owned, 0, false), score(full, 1), 1e-9);
}

// Items use the same value-per-price sum, with item_value in place of the unit evaluation. Healing
// is the exception: 0.8 for each point really restored, less 0.4, so at full health it scores
// below 0.
TEST_F(NoPowerTable, PurchaseScoreOfItems) {
  const CardPtr draught = card(
      "draught", Dict{{"consumable", true}, {"cost", 2}, {"abilities", {ability("ON_PLAY", "HEAL", 5, "PLAYER")}}});
  const CardPtr vial = card("vial", Dict{{"consumable", true}, {"cost", 2}, {"abilities", {poison_item_ability()}}});
  const CardPtr blood_vial =
      card("blood_vial", Dict{{"consumable", true}, {"cost", 2}, {"blood", 1}, {"abilities", {poison_item_ability()}}});
  const CardPtr scroll = card(
      "scroll", Dict{{"consumable", true}, {"cost", 3}, {"abilities", {ability("ON_PLAY", "SUMMON", 1, "SELF", "x")}}});
  const std::vector<std::string> two = {"a", "b"};
  const std::vector<std::string> full(8, "a");
  struct Case {
    const char* name;
    const CardData* card;
    std::vector<std::string> board;
    int missing;
    double counter;
    double expected;
  };
  // With 3 health missing the draught gives 3 * 0.8 - 0.4 = 2, and with 20 missing it still counts
  // just its own 5. The blood vial is priced at 2 + 1 = 3: 8 + 0.9 - 1.2 = 7.7. A counter bonus is
  // added only to an item that is of use, so 9 leaves the idle draught at -0.4 and 5 does not lift
  // an unusable item from minus infinity.
  const std::vector<Case> cases = {
      {"healing at full health is never worth it", draught.get(), two, 0, 0.0, -0.4},
      {"healing what is missing", draught.get(), two, 3, 0.0, 3 * 0.8 - 0.4},
      {"healing no more than the item gives", draught.get(), two, 20, 0.0, 5 * 0.8 - 0.4},
      {"a worthless item takes no counter bonus", draught.get(), two, 0, 9.0, -0.4},
      {"a status item", vial.get(), two, 0, 0.0, 6.0 / 2 * 4.0 + 6.0 * 0.15},
      {"a status item with its counter", vial.get(), two, 0, 1.5, 6.0 / 2 * 4.0 + 6.0 * 0.15 + 1.5},
      {"an item paid with blood", blood_vial.get(), two, 0, 0.0, 6.0 / 3 * 4.0 + 6.0 * 0.15 - 1.2},
      {"a status item without a board", vial.get(), {}, 0, 5.0, AIPolicy::NEG_INF},
      {"a summon on a full board", scroll.get(), full, 0, 5.0, AIPolicy::NEG_INF},
      {"a summon with room", scroll.get(), two, 0, 0.0, 5.0 / 3 * 4.0 + 5.0 * 0.15},
  };
  for (const Case& c : cases) {
    const double got =
        AIPolicy::purchase_score(c.card, tuning, c.board, c.missing, true, 0, 1, Dict::object(), c.counter);
    // Two equal infinities differ by NaN, which EXPECT_NEAR would report as a failure, so the
    // unusable items are compared exactly.
    if (std::isinf(c.expected))
      EXPECT_EQ(got, c.expected) << c.name;
    else
      EXPECT_NEAR(got, c.expected, 1e-9) << c.name;
  }
}

// The rule looks at the hit points left after paying. Cards without a blood price, and a missing
// card, pass at any health, even at 1.
TEST(BloodPurchase, KeepsFortyPercentOfTheMaximum) {
  const CardPtr bloody = card("b", Dict{{"blood", 2}});
  const CardPtr plain = card("p");
  struct Case {
    const CardData* card;
    int hp, max_hp;
    bool expected;
  };
  // A maximum of 40 asks for 16 left: 18 - 2 = 16 passes and 17 - 2 = 15 does not. With a maximum
  // of 0 there is no share to keep, so the purchase is allowed.
  const std::vector<Case> cases = {
      {nullptr, 1, 40, true},        {plain.get(), 1, 40, true},
      {bloody.get(), 30, 40, true},  {bloody.get(), 18, 40, true},  // 16 left is exactly 40 %
      {bloody.get(), 17, 40, false}, {bloody.get(), 2, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::blood_purchase_ok(c.card, c.hp, c.max_hp), c.expected) << c.hp << "/" << c.max_hp;
}

// The offer has to beat the weakest unit by a margin, and the comparison is strict. From 12 spare
// gold on, a bot with a plan needs only 1.1 times the weakest; otherwise the margin depends on the
// difficulty.
TEST(WorthReplacing, MarginsByDifficultyAndGold) {
  struct Case {
    const char* name;
    double weakest, offer;
    const char* difficulty;
    bool plan;
    int spare;
    bool expected;
  };
  // For a weakest unit of 10 the limits are 11 when rich, 2 * 10 + 2 = 22 for easy and 1.3 * 10 +
  // 2 = 15 for hard, and meeting the limit exactly is not enough. Without a plan, wealth gives no
  // discount and easy refuses even an offer of 100, while hard does not need a plan.
  const std::vector<Case> cases = {
      {"rich: above 1.1 times", 10, 11.5, "normal", true, 12, true},
      {"rich: exactly 1.1 times is not enough", 10, 11.0, "normal", true, 20, false},
      {"11 spare gold: normal needs more than 18", 10, 18.0, "normal", true, 11, false},
      {"11 spare gold: normal above 18", 10, 18.5, "normal", true, 11, true},
      {"wealth counts only with a plan", 10, 11.5, "normal", false, 30, false},
      {"easy: more than twice plus 2", 10, 22.5, "easy", true, 0, true},
      {"easy: exactly twice plus 2 is not enough", 10, 22.0, "easy", true, 0, false},
      {"easy never replaces without a plan", 10, 100.0, "easy", false, 0, false},
      {"easy that is rich uses the rich margin", 10, 11.5, "easy", true, 12, true},
      {"hard: 1.3 times plus 2", 10, 15.5, "hard", true, 0, true},
      {"hard: not at 15", 10, 15.0, "hard", false, 0, false},
      {"unknown difficulties count as hard", 10, 15.5, "nightmare", false, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::worth_replacing(c.weakest, c.offer, c.difficulty, c.plan, c.spare), c.expected) << c.name;
}

// The option with the highest value wins and the first keeps a tie. A tag the unit already has is
// worth -1, yet it is still returned when nothing else is offered, so the answer is empty only if
// there are no options.
TEST(ChooseMutation, ValuesOwnedTagsAndInspiration) {
  CombatUnit plain = CombatUnit::from_card_data(card("p"));
  CombatUnit venomous = CombatUnit::from_card_data(card("v", Dict{{"tags", {"poison"}}}));
  CombatUnit inspired = CombatUnit::from_card_data(card("i", Dict{{"tags", {"inspiration"}}}));
  CombatUnit guard = CombatUnit::from_card_data(card("g", Dict{{"tags", {"defender"}}}));
  struct Case {
    const char* name;
    std::vector<Dict> options;
    const CombatUnit* unit;
    double giant;
    std::string expected;
    // Left out of a row it is false, so only the rows about guarding the hero set it.
    bool wants_defender = false;
  };
  // Options may be bare ids or dictionaries with an id. The need for defenders puts that tag above
  // attack, but not for a unit that already is one: then health wins. A giant of 0.6 lifts poison
  // over health, while even a giant of 10 leaves an owned poison at -1, below the 1 of an unlisted
  // id.
  const std::vector<Case> cases = {
      {"no options", {}, &plain, 0.0, ""},
      {"a board short of defenders guards the hero first", {"atk", "defender"}, &plain, 0.0, "defender", true},
      {"without the need attack wins", {"atk", "defender"}, &plain, 0.0, "atk", false},
      {"an owned defender tag is no answer", {"defender", "hp"}, &guard, 0.0, "hp", true},
      {"attack beats health", {"hp", "atk"}, &plain, 0.0, "atk"},
      {"dictionary options and the giant's poison",
       {Dict{{"id", "hp"}}, Dict{{"id", "poison"}}},
       &plain,
       0.6,
       "poison"},
      {"poison without a giant", {"poison", "hp"}, &plain, 0.0, "hp"},
      {"an owned tag is worth -1 whatever the giant", {"poison", "glow"}, &venomous, 10.0, "glow"},
      {"only owned options still give one", {"poison"}, &venomous, 0.0, "poison"},
      {"inspiration makes attack better", {"inspiration", "hp", "atk"}, &inspired, 0.0, "atk"},
      {"an unlisted id is worth 1", {"glow", "defender"}, &plain, 0.0, "defender"},
      {"a tie goes to the earlier option", {"regeneration", "defender"}, &plain, 0.0, "regeneration"},
      {"no unit", {"carapace", "vampirism"}, nullptr, 0.0, "carapace"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::choose_mutation(c.options, c.unit, c.giant, c.wants_defender), c.expected) << c.name;
}

// The result is how much of the price is paid in hit points, and 0 means the skill is not used. It
// is used when gold is short and the discount closes the gap, or when a unit that gains from it is
// on the board, and only if more than 40 hit points remain.
TEST(BloodPriceUse, PaysHitPointsOnlyWithRoomToSpare) {
  const HeroSkill skill = {
      {"id", "s"}, {"effect", "BLOOD_PRICE"}, {"trigger", "MODIFIER"}, {"value", 2}, {"value2", 1}};
  const HeroSkill big = {{"id", "s"}, {"effect", "BLOOD_PRICE"}, {"value", 5}, {"value2", 1}};
  const HeroSkill none = {{"id", "s"}, {"effect", "BLOOD_PRICE"}, {"value", 0}};
  const CardPtr c3 = card("c", Dict{{"cost", 3}});
  const CardPtr bloody = card("b", Dict{{"cost", 3}, {"blood", 3}});
  const std::vector<std::string> grower = {"card_x", "card_4012"};
  struct Case {
    const char* name;
    const CardData* card;
    int gold, hp;
    HeroSkill skill;
    int left;
    std::vector<std::string> board;
    int expected;
  };
  // The card costs 3 and the skill covers 2, so 1 gold is enough and 0 is not. 43 - 2 = 41 passes
  // and 42 - 2 = 40 fails. The card's own blood is taken off first: 45 - 3 - 2 = 40 fails as well.
  // A discount of 5 on a price of 3 pays 3, so no hit points are spent for nothing.
  const std::vector<Case> cases = {
      {"missing card", nullptr, 1, 50, skill, 1, {}, 0},
      {"no skill", c3.get(), 1, 50, Dict::object(), 1, {}, 0},
      {"no uses left", c3.get(), 1, 50, skill, 0, {}, 0},
      {"short of gold: pays the discount", c3.get(), 1, 50, skill, 1, {}, 2},
      {"too short even with the discount", c3.get(), 0, 50, skill, 1, {}, 0},
      {"40 left is not enough", c3.get(), 1, 42, skill, 1, {}, 0},
      {"41 left is", c3.get(), 1, 43, skill, 1, {}, 2},
      {"the card's own blood counts", bloody.get(), 1, 45, skill, 1, {}, 0},
      {"gold enough: keeps the hit points", c3.get(), 5, 50, skill, 1, {}, 0},
      {"gold enough but a grower on the board", c3.get(), 5, 50, skill, 1, grower, 2},
      {"the discount is capped at the cost", c3.get(), 0, 50, big, 1, {}, 3},
      {"a skill worth nothing", c3.get(), 0, 50, none, 1, {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::blood_price_use(c.card, c.gold, c.hp, c.skill, c.left, c.board), c.expected) << c.name;
}

HeroSkill skill(const std::string& id, const std::string& type, int cost, const std::string& effect,
                const std::string& trigger = "", const std::string& bound = "") {
  HeroSkill s = {{"id", id}, {"type", type}, {"cost", cost}, {"effect", effect}, {"string_value", bound}};
  // The trigger is left out when none is given, as for the active skills below, so the choice has
  // to cope with a record that lacks the key.
  if (!trigger.empty()) s["trigger"] = trigger;
  return s;
}

// A skill is worth twice its cost, plus 1.5 if passive or 1 if active, with 1 more for the first
// active. Triggers, bindings and unmet needs then add or take away. Skills that are unlocked, cost
// more than the points or are active at the cap are left out.
TEST(ChooseSkillUnlock, ValuesByCostTriggerAndBinding) {
  const Dict hero = {
      {"id", "hero_t"},
      {"skills",
       {{"tier_1",
         {skill("a_buy", "active", 1, "BUY_STATS"),
          skill("p_aura", "passive", 1, "BUFF_FACTION", "AURA", "faction:evolphs"),
          skill("p_gold", "passive", 1, "ADD_GOLD", "BUY_PHASE_START")}},
        {"tier_2",
         {skill("p_ash", "passive", 2, "HEART_ASH", "MODIFIER"), skill("a_release", "active", 2, "HEART_RELEASE"),
          skill("p_credit", "active", 2, "CREDIT")}}}},
  };
  struct Case {
    const char* name;
    std::vector<std::string> unlocked;
    int points, active_count;
    std::string faction;
    std::string expected;  // "" for {}
  };
  // active_count is handed in on its own and not counted from the unlocked ids, so a row can put
  // the side at the cap of 3 while it owns a single passive. p_credit is an active in spite of its
  // prefix, and loses 3 for its effect.
  const std::vector<Case> cases = {
      // a_buy 2+1+1 (first active) = 4; p_aura 2+1.5-1 = 2.5; p_gold 2+1.5+1 = 4.5.
      {"a lasting passive beats the first active", {}, 1, 0, "humans", "p_gold"},
      {"the first active next", {"p_gold"}, 1, 0, "humans", "a_buy"},
      // p_aura for its own faction: 2+1.5+1 = 4.5 ties p_gold; the one met first wins.
      {"own faction binding, tie to the earlier", {}, 1, 0, "evolphs", "p_aura"},
      {"older faction names resolve", {}, 1, 0, "Evolphs", "p_aura"},
      {"no faction given: no binding rule", {"p_gold", "a_buy"}, 1, 0, "", "p_aura"},
      {"actives skipped at the cap", {"p_gold"}, 1, 3, "humans", "p_aura"},
      // p_ash without HEART_RELEASE: 4+1.5-1 = 4.5; a_release 4+1 = 5 (an active is owned); credit 4+1-3 = 2.
      {"a modifier waits for what it needs", {"a_buy"}, 2, 1, "humans", "a_release"},
      // with HEART_RELEASE owned: p_ash 4+1.5+1 = 6.5.
      {"a useful modifier once its need is owned", {"a_buy", "a_release"}, 2, 2, "humans", "p_ash"},
      {"nothing affordable", {}, 0, 0, "humans", ""},
      {"everything unlocked", {"a_buy", "p_aura", "p_gold", "p_ash", "a_release", "p_credit"}, 9, 2, "humans", ""},
  };
  for (const Case& c : cases) {
    const HeroSkill got = AIPolicy::choose_skill_unlock(hero, c.unlocked, c.points, c.active_count, c.faction);
    EXPECT_EQ(dict_str(got, "id", ""), c.expected) << c.name;
  }
  // A hero record without skills gives the empty result even with points to spend.
  EXPECT_TRUE(AIPolicy::choose_skill_unlock(Dict::object(), {}, 9, 0).empty());
}

TEST(ChooseSkillUnlock, RulesRankOneSkillAgainstAnother) {
  // All cost 0, so the rules alone order them; unlocking the choice each time
  // lists the skills from the most to the least valued, ties in record order.
  const Dict hero = {{"skills",
                      {{"tier_1",
                        {skill("unknown", "passive", 0, "HEAL_ALL", "ALLY_UNIT_DIED"),             // 1.5
                         skill("own", "passive", 0, "BUFF_FACTION", "AURA", "faction:own"),        // 2.5
                         skill("other", "passive", 0, "BUFF_FACTION", "AURA", "faction:undeads"),  // 0.5
                         skill("unbound", "passive", 0, "BUFF_FACTION", "AURA", "faction:"),       // 0.5
                         skill("unlock_hp", "passive", 0, "ADD_MAX_HP", "ON_UNLOCK"),              // 1.5
                         skill("unlock_other", "passive", 0, "ADD_INCOME", "ON_UNLOCK")}},         // 2.5
                       {"tier_2",
                        {skill("strongest", "passive", 0, "COMBAT_STATUS_STRONGEST", "COMBAT_START"),  // 1.5
                         skill("useless", "passive", 0, "FREE_REROLL", "MODIFIER"),                    // 1.5
                         skill("useful", "passive", 0, "TAVERN_DISCOUNT", "MODIFIER"),                 // 2.5
                         skill("credit", "passive", 0, "CREDIT", "BUY_PHASE_START"),                   // -1.5
                         skill("act", "active", 0, "BUY_STATS"),                                       // 1 + 1
                         skill("combat_end", "passive", 0, "BUFF_SURVIVORS", "combat_end")}}}}};       // 2.5
  // The groups run 2.5, 2, 1.5, 0.5 and -1.5, each in record order. credit comes last but is still
  // picked: a negative value ranks a skill low without ruling it out. The binding faction:own
  // counts as the side's own faction, while an empty one counts as foreign.
  const std::vector<std::string> expected = {"own",       "unlock_other", "useful",  "combat_end", "act",     "unknown",
                                             "unlock_hp", "strongest",    "useless", "other",      "unbound", "credit"};
  std::vector<std::string> unlocked;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The active count stays 0 in each call, so act keeps its bonus for the first active whenever
    // its turn comes. With 0 points only free skills qualify, which all of these are.
    const HeroSkill got = AIPolicy::choose_skill_unlock(hero, unlocked, 0, 0, "humans");
    ASSERT_FALSE(got.empty()) << "pick " << i;
    // Growing the list is what moves the choice on to the next skill; without it each round would
    // return the same one.
    unlocked.push_back(dict_str(got, "id", ""));
  }
  EXPECT_EQ(unlocked, expected);
  EXPECT_TRUE(AIPolicy::choose_skill_unlock(hero, unlocked, 0, 0, "humans").empty());
}

// A buy-phase board: one unit a side, both heroes present, gold to spend.
CombatState skill_board() {
  CombatState state;
  state.catalog = ai_test::catalog({card("mine", Dict{{"attack", 3}, {"health", 3}}), card("theirs")});
  ai_test::place(state, "mine", 0);
  ai_test::place(state, "theirs", 1);
  state.hero_present = {true, true};
  state.hero_hp = {30, 30};
  state.hero_max_hp = {40, 40};
  // Five gold covers the price of 1 used below but not the price of 6.
  state.gold = {5, 5};
  return state;
}

// +value/+value for price gold.
HeroSkill buy_stats(int value, int price) {
  return {{"id", "hero_t_buy"},
          {"type", "active"},
          {"cost", 1},
          {"effect", "BUY_STATS"},
          {"target", "FRIENDLY_UNIT"},
          {"usable_phase", "BUY_PHASE"},
          {"value", value},
          {"value2", price}};
}

// Candidates are tried on copies of the state, so the caller's board has to read the same before
// and after. A skill meant for the combat phase finds no target on this buy-phase board.
TEST(ChooseSkillTarget, WorksOnCopiesAndHonoursThePhase) {
  const CombatState state = skill_board();
  const Dict before = state.to_dict();
  HeroSkill combat_only = buy_stats(5, 1);
  combat_only["usable_phase"] = "COMBAT_PHASE";
  EXPECT_TRUE(AIPolicy::choose_skill_target(state, 0, combat_only).empty());
  // The returned target does not matter here: a skill this strong makes the search try it on the
  // board, which is the moment the given state could be changed.
  AIPolicy::choose_skill_target(state, 0, buy_stats(5, 1));
  EXPECT_EQ(state.to_dict(), before);
  // Only sides 0 and 1 exist, and any other number must give the empty target instead of reading
  // past the two heroes.
  EXPECT_TRUE(AIPolicy::choose_skill_target(state, 2, buy_stats(5, 1)).empty());
}

TEST(ChooseSkillTarget, UsesASkillOnlyWhenItBeatsTheBoardByHalfAPoint) {
  const CombatState state = skill_board();
  const int uid = state.unit_at(0, 0)->uid;
  const TargetRef mine = CombatAction::target_unit(uid);
  // What the skill does is the interpreter's business; measure its gain here.
  auto gain = [&](const HeroSkill& skill) {
    // The skill runs on a copy, so the gain is the difference between two evaluations of the same
    // starting board and repeated calls don't add up.
    CombatState trial = state;
    CombatEngine engine(trial);
    engine.quiet = true;
    CombatEffects::execute_hero_skill(engine, 0, skill, mine);
    return AIPolicy::evaluate(trial, 0) - AIPolicy::evaluate(state, 0);
  };
  // With no gain measured, the loop below would expect the empty target each time and prove
  // nothing about the threshold.
  if (gain(buy_stats(5, 1)) == 0.0) GTEST_SKIP() << "the hero-skill interpreter does not run BUY_STATS yet";
  // The values run from a strong buff to none. The expected answer follows from the gain measured
  // for each, so the test holds when evaluation weights change. A gain of exactly 0.5 is not
  // enough, and gold spent on a buff of 0 must not look like progress.
  for (int value : {5, 1, 0}) {
    const HeroSkill skill = buy_stats(value, 1);
    const TargetRef got = AIPolicy::choose_skill_target(state, 0, skill);
    if (gain(skill) > 0.5)
      EXPECT_TRUE(CombatAction::same_target(got, mine)) << value;
    else
      EXPECT_TRUE(got.empty()) << value;
  }
  // A price the side cannot pay is refused before anything is tried.
  EXPECT_TRUE(AIPolicy::choose_skill_target(state, 0, buy_stats(5, 6)).empty());
}

}  // namespace
