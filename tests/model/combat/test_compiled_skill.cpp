// Hero skills compiled once: what the compiled form reads from a skill's
// dictionary, and, for every active skill of the content, that a compiled
// skill and the same skill carried through its dictionary form (the server,
// files, replays) use alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat_test_support.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"

namespace {

using Effect = CompiledSkill::Effect;
using Target = CompiledSkill::Target;

// Each row is compiled and compared field by field. Text is trimmed and read in any case, so "
// deal_damage " becomes DEAL_DAMAGE and "buy_phase " becomes BUY_PHASE.
TEST(CompiledSkill, ReadsTheDictionaryAsTheRulesDo) {
  struct Case {
    const char* name;
    Dict skill;
    // Needs a non-empty object: text, an empty object and null give false, while a lone "id" key
    // is enough for true.
    bool valid;
    bool passive;
    // UNKNOWN stands for a missing key, a number where text belongs and the passive row's
    // SPELL_POWER alike. Those rows stay valid, so `valid` alone does not promise an effect that
    // can run.
    Effect effect;
    // NONE means no target was asked for, by a missing key or by text that is blank once trimmed.
    // Text that names no known target gives OTHER instead, so a misspelt key can still be told
    // from an absent one.
    Target target;
    std::string phase;
  };
  const std::vector<Case> cases = {
      {"folded and trimmed", {{"effect", " deal_damage "}, {"target", " any_unit_or_hero"}, {"usable_phase", "buy_phase "}},
       true, false, Effect::DEAL_DAMAGE, Target::ANY_UNIT_OR_HERO, "BUY_PHASE"},
      {"missing keys read as their defaults", {{"id", "x"}}, true, false, Effect::UNKNOWN, Target::NONE,
       CompiledSkill::DEFAULT_PHASE},
      {"an empty target is none", {{"effect", "HEAL"}, {"target", "  "}}, true, false, Effect::HEAL, Target::NONE,
       CompiledSkill::DEFAULT_PHASE},
      {"an unknown target lists nothing", {{"effect", "HEAL"}, {"target", "SOMEWHERE"}}, true, false, Effect::HEAL,
       Target::OTHER, CompiledSkill::DEFAULT_PHASE},
      {"passive in any case", {{"type", " Passive"}, {"effect", "SPELL_POWER"}}, true, true, Effect::UNKNOWN,
       Target::NONE, CompiledSkill::DEFAULT_PHASE},
      {"a number for a text", {{"effect", 7}, {"type", 1}}, true, false, Effect::UNKNOWN, Target::NONE,
       CompiledSkill::DEFAULT_PHASE},
      {"no object", Dict("bolt"), false, false, Effect::UNKNOWN, Target::NONE, CompiledSkill::DEFAULT_PHASE},
      {"an empty object", Dict::object(), false, false, Effect::UNKNOWN, Target::NONE, CompiledSkill::DEFAULT_PHASE},
      {"null", Dict(), false, false, Effect::UNKNOWN, Target::NONE, CompiledSkill::DEFAULT_PHASE},
  };
  for (const Case& c : cases) {
    const SkillHandle s = CompiledSkill::compile(c.skill);
    EXPECT_EQ(s->valid, c.valid) << c.name;
    EXPECT_EQ(s->passive, c.passive) << c.name;
    EXPECT_EQ(s->effect, c.effect) << c.name;
    EXPECT_EQ(s->target, c.target) << c.name;
    EXPECT_EQ(s->usable_phase, c.phase) << c.name;
    // The record must be the input itself, with its spaces, case and odd types, even in the rows
    // that are not valid. Folding affects the compiled fields only.
    EXPECT_EQ(s->record(), c.skill) << c.name;
  }
}

TEST(CompiledSkill, KeepsTheUnfoldedReadingsWhereTheRulesUseThem) {
  const SkillHandle s = CompiledSkill::compile({{"id", " echo "},
                                                {"effect", "legion_raise"},
                                                {"cooldown_type", "every_other_buy_phase"},
                                                {"string_value", " card_1 "},
                                                {"value", 1e12},
                                                {"value2", "3"}});
  EXPECT_EQ(s->id, "echo");
  EXPECT_EQ(s->effect, Effect::LEGION_RAISE);
  EXPECT_FALSE(s->raw_legion_raise) << "the legion's own target needs the effect written in capitals";
  EXPECT_EQ(s->cooldown, "EVERY_OTHER_BUY_PHASE");
  EXPECT_EQ(s->cooldown_raw, "every_other_buy_phase") << "the recharge after a use compares the text as written";
  EXPECT_EQ(s->string_value, "card_1");
  // 1e12 arrives as a double and fits the wide field exactly. It is too large for an int, so the
  // narrow reading below stops at the int maximum instead of wrapping round.
  EXPECT_EQ(s->value, 1000000000000);
  EXPECT_EQ(s->value_int, std::numeric_limits<int>::max());
  // Numeric text is accepted where a number belongs, while a number where text belongs (effect 7
  // in the table above) falls back to the default.
  EXPECT_EQ(s->value2, 3);
  EXPECT_FALSE(s->has_fx);

  // The sound is trimmed, but the status for the fx event keeps its leading space. An empty vfx
  // object is kept as an object and does not turn into null.
  const SkillHandle fx = CompiledSkill::compile(
      {{"effect", "APPLY_STATUS"}, {"string_value", " taunt"}, {"sound_effect", " zap "}, {"vfx", Dict::object()}});
  EXPECT_TRUE(fx->has_fx);
  EXPECT_EQ(fx->sound, "zap");
  EXPECT_EQ(fx->vfx, Dict::object());
  EXPECT_EQ(fx->fx_status, " taunt") << "the fx event names the status as written";
  EXPECT_TRUE(CompiledSkill::compile({{"effect", "SACRIFICE_AOE"}})->sacrifice);
}

// hero_skill compiles the dictionary when the action is made. Writing 9 afterwards must reach
// neither the compiled value nor the dictionary written from the action; both still say 2.
TEST(CompiledSkill, ACompiledSkillDoesNotFollowLaterChangesToItsDictionary) {
  Dict skill = {{"id", "bolt"}, {"effect", "DEAL_DAMAGE"}, {"value", 2}};
  const CombatAction action = CombatAction::hero_skill(0, skill, CombatAction::target_hero(1));
  skill["value"] = 9;
  EXPECT_EQ(action.skill->value, 2);
  EXPECT_EQ(action.to_dict()["skill"]["value"], 2);
}

// ------------------------------------------------------------ the content's skills

std::vector<Dict> content_actives(const HeroDatabase& heroes) {
  // Gathers the active skills of all heroes over the three tiers, as copies. A twin is tested
  // apart from the skill that holds it, so an active twin of a passive skill is still collected,
  // and an active pair gives two entries.
  std::vector<Dict> out;
  const Dict& all = heroes.all_heroes();
  for (auto hero = all.begin(); hero != all.end(); ++hero) {
    const Dict& tiers = dict::get(hero.value(), "skills");
    for (const char* tier : {"tier_1", "tier_2", "tier_3"}) {
      const Dict& list = dict::get(tiers, tier);
      // A tier that is absent or not a list adds nothing, so heroes need not fill all three.
      if (!list.is_array()) continue;
      for (const Dict& skill : list) {
        if (dict_str(skill, "type", "") == "active") out.push_back(skill);
        const Dict& twin = dict::get(skill, "phase_twin");
        if (twin.is_object() && dict_str(twin, "type", "") == "active") out.push_back(twin);
      }
    }
  }
  return out;
}

// Both sides with units (one a machine), heroes at 20 of 40, gold and a free slot.
CombatState content_board(const std::shared_ptr<const CombatCatalog>& catalog) {
  using combat_test::make_unit;
  using combat_test::place;
  CombatState state = combat_test::started_state();
  state.catalog = catalog;
  state.hero_ids = {"hero_a", "hero_b"};
  state.gold = {20, 20};
  place(state, make_unit("own_a", 3, 5), 0, 0);
  place(state, make_unit("own_b", 2, 7), 0, 2);
  CombatUnit* machine = place(state, make_unit("machine", 1, 4), 0, 4);
  machine->set_status("machine", true);
  place(state, make_unit("foe_a", 4, 4), 1, 1);
  place(state, make_unit("foe_b", 1, 9), 1, 3);
  state.counters[0].set("heart", 3);
  // Comes last, so that the refresh sees the units, the machine status and the counter set above.
  state.refresh_capabilities();
  return state;
}

// Copies the events into a plain vector, which gtest can compare and print element by element;
// their order counts as well.
std::vector<Dict> events_of(const CombatEventList& list) {
  std::vector<Dict> out;
  for (const Dict& e : list) out.push_back(e);
  return out;
}

// For each target the rules list, the skill runs twice from equal copies of one board: once as
// compiled, once after a trip through to_dict and from_dict. The refusal code, the events and the
// whole final state must agree.
TEST(CompiledSkill, EveryContentSkillUsesAlikeCompiledAndThroughItsDictionary) {
  HeroDatabase heroes;
  heroes.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/heroes.json");
  CardDatabase cards;
  cards.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
  const std::vector<Dict> actives = content_actives(heroes);
  // With no skills the loop below would check nothing, so the test stops here and shows the cause.
  ASSERT_FALSE(actives.empty());
  const CombatState board = content_board(CombatCatalog::from_database(cards));

  int uses = 0;
  for (const Dict& skill : actives) {
    const SkillHandle compiled = CompiledSkill::compile(skill);
    const std::string name = dict_str(skill, "id", "?");
    EXPECT_NE(compiled->effect, Effect::UNKNOWN) << name << ": an active skill the engine cannot run";
    EXPECT_STREQ(CompiledSkill::effect_label(compiled->effect), compiled->effect_name.c_str()) << name;
    EXPECT_NE(compiled->target, Target::OTHER) << name << ": a target key that lists nothing";

    // Validation uses the phase the skill names for itself, so no single fixed phase decides which
    // skills get tried.
    const std::string phase = compiled->usable_phase;
    for (const TargetRef& target : CombatRules::hero_skill_targets(board, 0, *compiled)) {
      // A fresh copy for each target keeps one use from changing the board the next one meets.
      CombatState direct_state = board;
      const std::string code = CombatRules::validate_hero_skill(direct_state, 0, *compiled, target, phase);
      // The dictionary form, as the server and the replays carry it.
      const CombatAction back = CombatAction::from_dict(CombatAction::hero_skill(0, compiled, target).to_dict());
      ASSERT_TRUE(back.skill) << name;
      EXPECT_EQ(CombatRules::validate_hero_skill(board, 0, *back.skill, back.target, phase), code) << name;
      // An empty code means the use is allowed. For a refused target it is enough that both forms
      // were refused with the same code.
      if (!code.empty()) continue;

      // The copied state includes the random generator, so both runs start from the same position
      // and their random picks can be compared.
      CombatState carried_state = board;
      CombatEngine direct(direct_state);
      CombatEngine carried(carried_state);
      HeroSkills::execute(direct, 0, *compiled, target);
      HeroSkills::execute(carried, 0, *back.skill, back.target);
      EXPECT_EQ(events_of(direct.take_events()), events_of(carried.take_events())) << name;
      EXPECT_EQ(direct_state.to_dict(), carried_state.to_dict()) << name;
      ++uses;
    }
  }
  // Counts pairs of skill and target that really ran. With 10 skills the bound is 5, so at least 6
  // uses are needed; it keeps the test from passing when nearly all targets are refused.
  EXPECT_GT(uses, static_cast<int>(actives.size()) / 2) << "most skills find a target on the board";
}

}  // namespace
