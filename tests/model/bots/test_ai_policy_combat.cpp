/*
 * Checks how the bot policy lists, scores and picks combat actions, using small boards whose
 * outcome can be worked out by hand. A test builds a Fight from a few cards, places units, sets
 * any passives and then begins it, because no action is legal before that. Expected scores come
 * from playing the action on a copy of the state and evaluating the result, so a bonus shows up as
 * the difference. Choices are made with seeded generators, which lets a test replay the draws and
 * foresee which branch the easy bot takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai_test_support.h"
#include "model/bots/ai_policy.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/combat/det_rng.h"

namespace {

using ai_test::card;

const std::vector<std::string> EVERY_DIFFICULTY = {"easy", "normal", "hard"};

// A begun fight on a small card set: heroes of 20 hit points, side A to move.
struct Fight {
  CombatState state;
  explicit Fight(const std::vector<CardPtr>& cards) {
    // The catalogue must be set before the first put, which looks up its card there.
    state.catalog = ai_test::catalog(cards);
    state.hero_present = {true, true};
    state.hero_hp = {20, 20};
    state.hero_max_hp = {20, 20};
  }
  CombatUnit* put(const std::string& id, int side, int slot = -1) { return ai_test::place(state, id, side, slot); }
  void begin(int first = CombatState::SIDE_A) {
    // An engine is built for each call and works on the state by reference, so everything that
    // must last between calls lives in the state.
    CombatEngine engine(state);
    engine.begin(first);
  }
  bool apply(const CombatAction& action) {
    CombatEngine engine(state);
    engine.quiet = true;
    return engine.apply(action).ok;
  }
  // The evaluation after the action, worked out on a copy.
  double evaluate_after(const CombatAction& action, int side) const {
    // The copy keeps the real fight unchanged, so one test can evaluate several actions from the
    // same position. The check below is an EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    CombatState copy = state.duplicate_state();
    CombatEngine engine(copy);
    engine.quiet = true;
    EXPECT_TRUE(engine.apply(action).ok);
    return AIPolicy::evaluate(copy, side);
  }
};

// Turns actions into dictionaries so that whole lists can be compared by value, order included.
std::vector<Dict> records(const std::vector<CombatAction>& actions) {
  std::vector<Dict> out;
  for (const CombatAction& a : actions) out.push_back(a.to_dict());
  return out;
}

TargetRef unit_ref(const CombatUnit* u) { return CombatAction::target_unit(u->uid); }

HeroSkill skill(const std::string& id, const std::string& effect, const std::string& target, int value = 0) {
  // The usable phase is fixed to combat, so these skills are not held back by their phase during a
  // fight.
  return Dict{{"id", id}, {"effect", effect}, {"target", target}, {"value", value}, {"usable_phase", "COMBAT_PHASE"}};
}

// ------------------------------------------------------------------ legal actions

TEST(LegalActions, AttackersInSlotOrderTargetsInRulesOrderSkillsThenEndTurn) {
  Fight f({card("u", Dict{{"attack", 2}, {"health", 5}})});
  CombatUnit* a0 = f.put("u", 0, 0);
  CombatUnit* a1 = f.put("u", 0, 2);
  CombatUnit* b0 = f.put("u", 1, 1);
  CombatUnit* b1 = f.put("u", 1, 4);
  f.begin();
  const HeroSkill bolt = skill("bolt", "DEAL_DAMAGE", "ENEMY_UNIT", 2);
  HeroSkill spent = skill("spent", "DEAL_DAMAGE", "ENEMY_UNIT", 2);
  // Used skills are kept per side by id. This one would have the same targets as the bolt, so only
  // this entry keeps it off the list.
  f.state.used_skills[0].push_back("spent");

  // Each attacker gets the other friendly unit, the enemies by slot, its own hero and then the
  // enemy hero, but never itself. That makes 2 x 5 attacks, 2 bolt targets and the end turn: 13
  // actions. Strikes on friends are listed because the rules allow them; scoring weeds them out
  // later.
  const std::vector<CombatAction> expected = {
      CombatAction::attack(0, a0->uid, unit_ref(a1)),       CombatAction::attack(0, a0->uid, unit_ref(b0)),
      CombatAction::attack(0, a0->uid, unit_ref(b1)),       CombatAction::attack(0, a0->uid, CombatAction::target_hero(0)),
      CombatAction::attack(0, a0->uid, CombatAction::target_hero(1)),
      CombatAction::attack(0, a1->uid, unit_ref(a0)),       CombatAction::attack(0, a1->uid, unit_ref(b0)),
      CombatAction::attack(0, a1->uid, unit_ref(b1)),       CombatAction::attack(0, a1->uid, CombatAction::target_hero(0)),
      CombatAction::attack(0, a1->uid, CombatAction::target_hero(1)),
      CombatAction::hero_skill(0, bolt, unit_ref(b0)),      CombatAction::hero_skill(0, bolt, unit_ref(b1)),
      CombatAction::end_turn(0),
  };
  // The spent skill comes first in the list, so the policy has to skip it and still go on to the
  // bolt.
  EXPECT_EQ(records(AIPolicy::legal_actions(f.state, 0, CompiledSkill::compile_all({spent, bolt}))), records(expected));
  for (const CombatAction& a : AIPolicy::legal_actions(f.state, 0, CompiledSkill::compile_all({spent, bolt})))
    EXPECT_EQ(CombatRules::validate(f.state, a), CombatRules::OK) << a.to_dict().dump();
}

TEST(LegalActions, NothingOutsideTheSidesRunningTurn) {
  Fight f({card("u")});
  f.put("u", 0);
  f.put("u", 1);
  DetRng rng(1);
  EXPECT_TRUE(AIPolicy::legal_actions(f.state, 0).empty()) << "a board that has not begun";
  f.begin();
  EXPECT_FALSE(AIPolicy::legal_actions(f.state, 0).empty());
  EXPECT_TRUE(AIPolicy::legal_actions(f.state, 1).empty()) << "not side B's turn";
  // A side number that does not exist gives an empty list too.
  EXPECT_TRUE(AIPolicy::legal_actions(f.state, 7).empty());
  // With nothing legal the choice is an empty optional, not an end turn.
  for (const std::string& d : EVERY_DIFFICULTY) EXPECT_FALSE(AIPolicy::choose_combat_action(f.state, 1, d, rng));
  f.state.is_over = true;
  EXPECT_TRUE(AIPolicy::legal_actions(f.state, 0).empty());
  for (const std::string& d : EVERY_DIFFICULTY) EXPECT_FALSE(AIPolicy::choose_combat_action(f.state, 0, d, rng));
}

TEST(LegalActions, APendingFollowUpLeavesOnlyThatUnit) {
  Fight f({card("twice", Dict{{"attack", 1}, {"health", 9}, {"tags", {"inspiration"}}}),
           card("u", Dict{{"attack", 1}, {"health", 9}})});
  CombatUnit* twice = f.put("twice", 0);
  f.put("u", 0);
  CombatUnit* foe = f.put("u", 1);
  f.begin();
  // Attack 1 against health 9 leaves both units alive, so the follow-up has an attacker and a
  // target. The strike sets follow_up_uid, which shuts the second friendly unit out until the
  // follow-up is settled.
  ASSERT_TRUE(f.apply(CombatAction::attack(0, twice->uid, unit_ref(foe))));
  ASSERT_EQ(f.state.follow_up_uid, twice->uid);
  const std::vector<CombatAction> actions = AIPolicy::legal_actions(f.state, 0);
  // More than one action means the loop below sees at least one beyond the end turn.
  ASSERT_GT(actions.size(), 1u);
  for (const CombatAction& a : actions) {
    if (a.type == CombatAction::Type::ATTACK) {
      EXPECT_EQ(a.attacker_uid, twice->uid);
    }
    EXPECT_EQ(CombatRules::validate(f.state, a), CombatRules::OK) << a.to_dict().dump();
  }
  EXPECT_EQ(actions.back().type, CombatAction::Type::END_TURN);
}

TEST(LegalActions, ACopySkillNamesEveryEmptySlotWithItsSource) {
  Fight f({card("engine", Dict{{"attack", 1}, {"health", 4}, {"tags", {"machine"}}}), card("u")});
  CombatUnit* machine = f.put("engine", 0, 1);
  f.put("u", 0, 3);
  f.put("u", 1);
  f.begin();
  const HeroSkill copy = skill("copy", "SUMMON_COPY", "FRIENDLY_MACHINE");
  // Slots 1 and 3 of the eight are taken, which leaves 0, 2, 4, 5, 6 and 7. Only the unit tagged
  // as a machine can be the source, so each slot appears once.
  std::vector<int> slots;
  for (const CombatAction& a : AIPolicy::legal_actions(f.state, 0, CompiledSkill::compile_all({copy}))) {
    if (a.type != CombatAction::Type::HERO_SKILL) continue;
    EXPECT_TRUE(a.target.is_slot());
    EXPECT_EQ(a.target.side, 0);
    EXPECT_EQ(a.target.source_uid, machine->uid);
    EXPECT_EQ(CombatRules::validate(f.state, a), CombatRules::OK);
    // A target without a slot would be recorded as -1 and fail the comparison below.
    slots.push_back(TargetRef::int_or(a.target.slot, -1));
  }
  EXPECT_EQ(slots, (std::vector<int>{0, 2, 4, 5, 6, 7}));
}

// ------------------------------------------------------------------ action score

TEST(ActionScore, RefusedAndPointlessFriendlyHarmScoreMinusInfinity) {
  Fight f({card("u", Dict{{"attack", 2}, {"health", 5}}), card("guard", Dict{{"attack", 1}, {"health", 5}, {"tags", {"defender"}}})});
  CombatUnit* a0 = f.put("u", 0);
  CombatUnit* a1 = f.put("u", 0);
  f.put("guard", 1);
  f.begin();
  struct Case {
    const char* name;
    CombatAction action;
  };
  // The first two actions are refused by the rules. The others harm the own side without gain, and
  // strikes on an ally or the own hero are legal, so the score alone keeps the bot from them. The
  // effect written in lower case with spaces around it must still be recognised as damage.
  const std::vector<Case> cases = {
      {"hero behind a defender", CombatAction::attack(0, a0->uid, CombatAction::target_hero(1))},
      {"not this side's unit", CombatAction::attack(1, a0->uid, unit_ref(a1))},
      {"striking an ally for nothing", CombatAction::attack(0, a0->uid, unit_ref(a1))},
      {"striking the own hero", CombatAction::attack(0, a0->uid, CombatAction::target_hero(0))},
      {"damage skill on the own hero", CombatAction::hero_skill(0, skill("zap", " deal_damage ", "ANY_UNIT_OR_HERO", 1),
                                                                CombatAction::target_hero(0))},
      {"damage skill on an ally that gains nothing",
       CombatAction::hero_skill(0, skill("zap", "DEAL_DAMAGE", "ANY_UNIT_OR_HERO", 1), unit_ref(a1))},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPolicy::action_score(f.state, c.action, 0), AIPolicy::NEG_INF) << c.name;
  // An honest strike on the enemy scores its evaluation.
  const CombatAction strike = CombatAction::attack(0, a0->uid, unit_ref(f.state.living_units(1).front()));
  EXPECT_DOUBLE_EQ(AIPolicy::action_score(f.state, strike, 0), f.evaluate_after(strike, 0));
}

TEST(ActionScore, DamageSkillThatCanKillAnEnemyUnitGetsTheKillBias) {
  Fight f({card("u", Dict{{"attack", 1}, {"health", 9}}), card("small", Dict{{"attack", 1}, {"health", 4}})});
  f.put("u", 0);
  CombatUnit* small = f.put("small", 1);
  CombatUnit* big = f.put("u", 1);
  // Spell power adds 1 to the bolt's 3, exactly the small unit's health of 4. Without the passive
  // the bolt would fall one short and the first case would earn no bias.
  f.state.set_hero_passives(0, {Dict{{"id", "power"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 1}}});
  f.begin();
  // The odd case and the leading space are deliberate: effect and target keys must match
  // regardless of them.
  const HeroSkill bolt = skill("bolt", "Deal_Damage", " any_unit_or_hero", 3);
  // Deals the same damage as the bolt, so it would kill the small unit too; only its target key
  // differs, and that alone denies it the bias.
  const HeroSkill narrow = skill("needle", "DEAL_DAMAGE", "ENEMY_UNIT", 3);
  struct Case {
    const char* name;
    CombatAction action;
    double bias;
  };
  const std::vector<Case> cases = {
      {"value plus spell power reaches its health", CombatAction::hero_skill(0, bolt, unit_ref(small)), 5.0},
      {"too healthy", CombatAction::hero_skill(0, bolt, unit_ref(big)), 0.0},
      {"other target keys get no bias", CombatAction::hero_skill(0, narrow, unit_ref(small)), 0.0},
      {"the enemy hero is no unit", CombatAction::hero_skill(0, bolt, CombatAction::target_hero(1)), 0.0},
  };
  // Taking away the plain evaluation leaves just the bias, 5 for the kill and 0 elsewhere.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(AIPolicy::action_score(f.state, c.action, 0) - f.evaluate_after(c.action, 0), c.bias) << c.name;
}

TEST(ActionScore, FriendlyStrikeThatGrowsAnAllyForGoodEarnsTheGrowthBonus) {
  // The healer's heal tempers the ally: +2 attack for good through the hero's passive.
  Fight f({card("medic", Dict{{"attack", 3}, {"health", 4}, {"tags", {"healer"}}}), card("u", Dict{{"attack", 2}, {"health", 6}})});
  CombatUnit* medic = f.put("medic", 0);
  CombatUnit* ally = f.put("u", 0);
  f.put("u", 1);
  f.state.set_hero_passives(0, {Dict{{"id", "temper"}, {"trigger", "MODIFIER"}, {"effect", "HEAL_TEMPER"}, {"value", 2}}});
  f.begin();
  // The ally is wounded to 3 of 6 so that the heal has something to restore.
  ally->health = 3;
  const CombatAction heal = CombatAction::attack(0, medic->uid, unit_ref(ally));
  // The bonus is 1.5 for each point of lasting attack, so 2 points give 3.
  EXPECT_DOUBLE_EQ(AIPolicy::action_score(f.state, heal, 0) - f.evaluate_after(heal, 0), 2 * 1.5);
  // The same heal without the passive is a plain evaluation.
  f.state.set_hero_passives(0, {});
  EXPECT_DOUBLE_EQ(AIPolicy::action_score(f.state, heal, 0), f.evaluate_after(heal, 0));
}

// ------------------------------------------------------------------ choosing

TEST(ChooseCombatAction, TheKillingStrikeWinsAtEveryDifficultyWhateverTheNoise) {
  Fight f({card("u", Dict{{"attack", 6}, {"health", 9}}), card("weak", Dict{{"attack", 1}, {"health", 1}})});
  CombatUnit* a0 = f.put("u", 0);
  f.put("u", 0);
  f.put("weak", 1);
  f.put("weak", 1);
  // Either friendly unit's 6 attack is enough for 5 hit points, and no defender stands in the way,
  // so two different strikes are lethal.
  f.state.hero_hp[1] = 5;
  f.begin();
  const CombatAction lethal = CombatAction::attack(0, a0->uid, CombatAction::target_hero(1));
  EXPECT_DOUBLE_EQ(AIPolicy::action_score(f.state, lethal, 0), AIPolicy::LETHAL_SCORE);
  for (int64_t seed = 0; seed < 40; ++seed) {
    for (const std::string& d : EVERY_DIFFICULTY) {
      DetRng rng(seed);
      // A twin with the same seed shows what the first draw will be without moving the generator
      // the policy uses.
      DetRng first_draw(seed);
      std::optional<CombatAction> chosen = AIPolicy::choose_combat_action(f.state, 0, d, rng);
      ASSERT_TRUE(chosen);
      // The easy bot's random strike at the enemy is the one exception.
      if (d == "easy" && first_draw.randf() < AIPolicy::EASY_RANDOM_STRIKE) {
        // In this branch the bot picks at random among strikes at the enemy, so it may hit a weak
        // unit. Only the target's side can be relied on.
        EXPECT_EQ(CombatRules::target_side(f.state, chosen->target), 1);
        continue;
      }
      EXPECT_EQ(CombatRules::target_side(f.state, chosen->target), 1) << d << " seed " << seed;
      // The score is compared instead of the action because both attackers can deliver the killing
      // blow.
      EXPECT_DOUBLE_EQ(AIPolicy::action_score(f.state, *chosen, 0), AIPolicy::LETHAL_SCORE) << d << " seed " << seed;
    }
  }
}

TEST(ChooseCombatAction, EndTurnWhenEveryOtherActionIsPruned) {
  // The enemy is a ghost board of invisible units: only friendly strikes remain.
  Fight f({card("u", Dict{{"attack", 2}, {"health", 5}}), card("shade", Dict{{"attack", 1}, {"health", 3}, {"tags", {"invisible"}}})});
  f.put("u", 0);
  f.put("u", 0);
  f.put("shade", 1);
  // With the hero absent and the only enemy unit invisible, nothing on the other side can be
  // struck.
  f.state.hero_present[1] = false;
  f.begin();
  // Makes sure there were other legal actions to prune, so that the end turn is a real choice and
  // not the only entry.
  ASSERT_GT(AIPolicy::legal_actions(f.state, 0).size(), 1u);
  for (const std::string& d : EVERY_DIFFICULTY) {
    for (int64_t seed = 0; seed < 10; ++seed) {
      DetRng rng(seed);
      std::optional<CombatAction> chosen = AIPolicy::choose_combat_action(f.state, 0, d, rng);
      ASSERT_TRUE(chosen);
      EXPECT_EQ(chosen->type, CombatAction::Type::END_TURN) << d;
      EXPECT_EQ(chosen->side, 0);
    }
  }
}

TEST(ChooseCombatAction, GeneratorAdvancesOneDrawPerScoredActionPlusTheEasyDraws) {
  Fight f({card("u", Dict{{"attack", 2}, {"health", 5}}), card("shade", Dict{{"attack", 1}, {"health", 3}, {"tags", {"invisible"}}})});
  f.put("u", 0);
  f.put("u", 0);
  f.put("u", 1);
  f.put("shade", 1);
  f.begin();
  // Pruned actions draw no noise and are left out, while the end turn counts. Here each of the two
  // attackers can strike the visible enemy or the enemy hero, so 2 x 2 + 1 gives 5.
  int scored = 0;
  for (const CombatAction& a : AIPolicy::legal_actions(f.state, 0))
    if (AIPolicy::action_score(f.state, a, 0) != AIPolicy::NEG_INF) ++scored;
  ASSERT_GT(scored, 1);
  // Steps a copy of the starting generator until its state equals the final one and returns the
  // number of steps. The comparison comes before the step, so 0 is possible; -1 means no match
  // within 1000 draws.
  auto draws_made = [](const DetRng& start, const DetRng& end) {
    DetRng r = start;
    for (int n = 0; n < 1000; ++n, r.next_u32())
      if (r.state() == end.state()) return n;
    return -1;
  };
  for (int64_t seed = 0; seed < 20; ++seed) {
    for (const std::string& d : {std::string("normal"), std::string("hard")}) {
      DetRng rng(seed);
      ASSERT_TRUE(AIPolicy::choose_combat_action(f.state, 0, d, rng));
      EXPECT_EQ(draws_made(DetRng(seed), rng), scored) << d;
    }
    DetRng first(seed);
    // These seeds are skipped because the random strike ends the choice before any scoring.
    if (first.randf() < AIPolicy::EASY_RANDOM_STRIKE) continue;  // a random strike: two draws and done
    DetRng rng(seed);
    ASSERT_TRUE(AIPolicy::choose_combat_action(f.state, 0, "easy", rng));
    // The extra draw is the easy bot's opening one, made even when it does not lead to a random
    // strike.
    EXPECT_EQ(draws_made(DetRng(seed), rng), scored + 1);
  }
  // Without a strike at the enemy the easy bot's low draw falls through to scoring.
  Fight ghost({card("u", Dict{{"attack", 2}, {"health", 5}}), card("shade", Dict{{"tags", {"invisible"}}})});
  ghost.put("u", 0);
  ghost.put("u", 0);
  ghost.put("shade", 1);
  ghost.state.hero_present[1] = false;
  ghost.begin();
  // Counts the seeds that reach the low-draw case, so the test cannot pass with a loop that
  // skipped them all.
  int low_seeds = 0;
  for (int64_t seed = 0; seed < 20; ++seed) {
    DetRng first(seed);
    if (first.randf() >= AIPolicy::EASY_RANDOM_STRIKE) continue;
    ++low_seeds;
    DetRng rng(seed);
    ASSERT_TRUE(AIPolicy::choose_combat_action(ghost.state, 0, "easy", rng));
    EXPECT_EQ(draws_made(DetRng(seed), rng), 1 + 1) << "the first draw and the end turn's noise";
  }
  EXPECT_GT(low_seeds, 0);
}

TEST(ChooseCombatAction, EqualScoresKeepTheEarlierLegalAction) {
  // The defender rules out strikes at the hero, so the wall is the only enemy target. With 0
  // attack it deals no damage back, and with 30 health it survives either blow.
  Fight f({card("u", Dict{{"attack", 2}, {"health", 5}}), card("wall", Dict{{"attack", 0}, {"health", 30}, {"tags", {"defender"}}})});
  CombatUnit* first = f.put("u", 0, 0);
  f.put("u", 0, 1);
  CombatUnit* wall = f.put("wall", 1);
  f.begin();
  // Both attackers striking the wall leave mirror-image boards of equal worth.
  for (int64_t seed = 0; seed < 5; ++seed) {
    // The earlier attacker must win for each seed, so the noise drawn at this difficulty must not
    // break the tie.
    DetRng rng(seed);
    std::optional<CombatAction> chosen = AIPolicy::choose_combat_action(f.state, 0, "hard", rng);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->attacker_uid, first->uid);
    EXPECT_TRUE(CombatAction::same_target(chosen->target, unit_ref(wall)));
  }
}

TEST(ChooseCombatAction, HardLooksAtTheReplyAndKeepsItsDefenderHome) {
  // Killing the valuable foe costs the lone defender its life and opens the
  // hero to a lethal reply; striking the enemy hero keeps the defender up.
  Fight f({card("guard", Dict{{"attack", 10}, {"health", 2}, {"tags", {"defender"}}}),
           card("prize", Dict{{"attack", 12}, {"health", 9}, {"tags", {"cleave", "vampirism", "regeneration", "pierce"}}}),
           card("brute", Dict{{"attack", 5}, {"health", 30}})});
  CombatUnit* guard = f.put("guard", 0);
  CombatUnit* prize = f.put("prize", 1);
  f.put("brute", 1);
  // At 4 hit points the hero dies to the brute's 5 attack once the guard is gone. The guard's 10
  // attack kills the prize with its 9 health, but the 12 coming back is far more than the guard's
  // 2.
  f.state.hero_hp[0] = 4;
  f.begin();
  const CombatAction greedy = CombatAction::attack(0, guard->uid, unit_ref(prize));
  // Both runs start from seed 3, so the width is the only thing that differs between them.
  DetRng narrow_rng(3);
  // The last argument is how many of the best candidates are checked against the enemy's reply.
  // With 1 there is nothing to compare, so the top-scored move stands.
  std::optional<CombatAction> narrow = AIPolicy::choose_combat_action(f.state, 0, "hard", narrow_rng, {}, 1);
  ASSERT_TRUE(narrow);
  ASSERT_EQ(narrow->to_dict(), greedy.to_dict()) << "the best-looking move on its own";
  DetRng wide_rng(3);
  // The default width lets the reply count against the greedy move, and the strike at the hero
  // overtakes it.
  std::optional<CombatAction> wide = AIPolicy::choose_combat_action(f.state, 0, "hard", wide_rng);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->to_dict(), CombatAction::attack(0, guard->uid, CombatAction::target_hero(1)).to_dict());
  // A width of 0 or less still checks one candidate.
  for (int width : {0, -3}) {
    DetRng rng(3);
    std::optional<CombatAction> chosen = AIPolicy::choose_combat_action(f.state, 0, "hard", rng, {}, width);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->to_dict(), greedy.to_dict());
  }
}

TEST(ChooseCombatAction, LeavesTheFightUntouchedAndRepeatsItself) {
  Fight f({card("u", Dict{{"attack", 3}, {"health", 4}, {"tags", {"cleave"}}}), card("p", Dict{{"attack", 2}, {"health", 5}, {"tags", {"poison"}}})});
  // The two cards alternate in opposite order on the two sides. Cleave and poison make a simulated
  // strike touch more than its target's health, so a simulation that leaked into the real fight
  // would be easier to notice.
  for (int i = 0; i < 4; ++i) f.put(i % 2 ? "u" : "p", 0);
  for (int i = 0; i < 4; ++i) f.put(i % 2 ? "p" : "u", 1);
  f.state.set_seed(99);
  f.begin();
  // Taken after begin, so whatever begin changes is already part of the reference.
  const Dict before = f.state.to_dict();
  for (const std::string& d : EVERY_DIFFICULTY) {
    DetRng one(5), two(5);
    std::optional<CombatAction> a = AIPolicy::choose_combat_action(f.state, 0, d, one);
    std::optional<CombatAction> b = AIPolicy::choose_combat_action(f.state, 0, d, two);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->to_dict(), b->to_dict()) << d;
    // Equal end states show that both runs made the same number of draws, not merely the same
    // choice.
    EXPECT_EQ(one.state(), two.state());
    EXPECT_EQ(f.state.to_dict(), before) << d << ": the real fight, its generator included, is unchanged";
  }
}

}  // namespace
