/*
 * Extends the effect-case runner with more steps, two more rendered lines and checks on side
 * counters. run_step and render_line here try their own kinds first and hand the rest to the
 * functions of the same name in effect_cases, so the calls in run_case must reach these versions.
 * Passives and counters are loaded into the state before the engine is built. At the end the
 * expected state is split: unit, hero, gold and board keys go to the shared checker, side lists
 * and counters to check_sides.
 */
#pragma once
// Small fixture fights for the reactions, auras, squads and settlements
// (tests/fixtures/combat/guards/*.json). A case is an effect case (see
// effect_case_runner.h) plus hero passives per side ("passives_a": skill
// dictionaries), starting tallies and counters, steps for the operations of
// these rules, and checks of tallies, counters and the fired-once lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combat/combat_effects.h"
#include "effect_case_runner.h"

namespace guard_cases {

using effect_cases::Case;
using effect_cases::named;
using effect_cases::side_of;
using engine_test::Fight;

inline std::vector<Case> load(const std::string& file) {
  std::vector<Case> out;
  const Dict doc = engine_test::load_json(std::string(QUORVAL_FIXTURES) + "/combat/guards/" + file);
  for (const Dict& c : dict_arr(doc, "cases")) out.push_back({file, c});
  return out;
}

// Spending prints with a minus, "gold a -2", so it cannot be mistaken for the "gold a +2" of a
// grant, which the shared renderer prints.
inline std::string render_line(const Fight& f, const Dict& e) {
  const std::string type = dict_str(e, "type", "");
  const std::string side = dict_int(e, "side", -1) == 0 ? "a" : "b";
  if (type == CombatEvent::PASSIVE_FIRED)
    return "passive_fired " + side + " " + dict_str(e, "skill_id", "") + " " + dict_str(e, "trigger", "");
  if (type == CombatEvent::GOLD_SPENT) return "gold " + side + " -" + std::to_string(dict_int64(e, "amount", 0));
  return effect_cases::render_line(f, e);
}

inline int side_in(const Dict& step) { return side_of(dict_str(step, "side", "a")); }

// Gives -1 when the step names no unit, the value used here for "no source".
inline int uid_in(Fight& f, const Dict& step, const char* key) {
  CombatUnit* u = named(f, step, key);
  return u ? u->uid : -1;
}

// The steps of these rules; anything else goes to the effect-case steps.
inline std::vector<Dict> run_step(CombatEngine& engine, Fight& f, const Dict& step) {
  CombatState& state = f.state;
  const std::string kind = dict_str(step, "do", "");
  // Looked up before the kind is known, so a wrong "unit" name fails whichever step follows. Steps
  // without a unit simply get null.
  CombatUnit* unit = named(f, step, "unit");
  const int side = side_in(step);
  const int amount = dict_int(step, "amount", 0);
  const std::string card = dict_str(step, "card", "");
  if (kind == "hit") {
    // Calls damage_unit itself, whereas the shared "damage" step goes through
    // damage_unit_and_resolve. The step's "kind" field is the damage kind here, not the step's own
    // word, which is "do".
    engine.damage_unit(unit, amount, uid_in(f, step, "source"), dict_str(step, "kind", "attack"));
  } else if (kind == "hero_damage") {
    engine.damage_hero(side, amount, uid_in(f, step, "source"));
  } else if (kind == "hero_heal") {
    engine.heal_hero(side, amount);
  } else if (kind == "drown") {
    CombatEffects::drown(engine, unit);
  } else if (kind == "grant_status") {
    CombatEffects::grant_combat_status(engine, unit, dict_str(step, "status", ""));
  } else if (kind == "combat_buff") {
    CombatEffects::combat_buff(engine, unit, dict_int(step, "attack", 0), dict_int(step, "health", 0));
  } else if (kind == "refresh_auras") {
    CombatEffects::refresh_adjacent_auras(engine);
  } else if (kind == "apply_auras") {
    CombatEffects::apply_auras(engine, unit);
  } else if (kind == "enter") {
    CombatEffects::on_unit_entered(engine, unit);
  } else if (kind == "unlock") {
    const Dict skill = dict::get(step, "skill");
    // The passive is added first, so on_skill_unlocked runs with it already in the state.
    state.add_hero_passive(side, skill);
    CombatEffects::on_skill_unlocked(engine, side, skill);
  } else if (kind == "summon") {
    // A count below 1 is raised to 1 here: 0 and -3 both summon with 1. The other summoning steps
    // pass their count unchanged.
    CombatEffects::summon_for(engine, side, card, dict_int(step, "slot", -1), -1, std::max(1, dict_int(step, "count", 1)),
                              dict_bool(step, "combat_only", false));
  } else if (kind == "hero_summon") {
    CombatEffects::hero_summon(engine, side, card, dict_int(step, "count", 1), dict_int(step, "slot", -1));
  } else if (kind == "join_squad") {
    CombatEffects::join_squad(engine, side, card, dict_int(step, "count", 1), -1, dict_bool(step, "mirror", true));
  } else if (kind == "release") {
    CombatEffects::release_waiting(engine, side);
  } else if (kind == "raise_legion") {
    CombatEffects::raise_legion(engine, side, card, dict_int(step, "count", 1), dict_int(step, "slot", -1));
  } else if (kind == "raise_in_place") {
    CombatEffects::_raise_in_place(engine, side, card, dict_int(step, "slot", -1));
  } else if (kind == "ascend") {
    CombatEffects::upgrade_elemental(engine, unit);
  } else if (kind == "settle") {
    // The four settlements run in this order within one step, so their events form a single batch
    // and a later one sees the gold and counters left by the earlier ones.
    CombatEffects::settle_debt(engine, side);
    CombatEffects::settle_pending_gold(engine, side);
    CombatEffects::settle_comeback(engine, side);
    CombatEffects::settle_interest(engine, side);
  } else if (kind == "passives") {
    CombatEffects::run_hero_passives(engine, side, dict_str(step, "trigger", ""));
  } else if (kind == "move") {
    // "side" is the argument for the move, and a step that omits it means side a. A refused move
    // fails the case.
    EXPECT_TRUE(engine.move_unit(unit, side));
  } else if (kind == "damage_all") {
    CombatEffects::_damage_all(engine, side, amount);
  } else {
    // Returns directly because the shared function collects the events itself; taking them again
    // here would be redundant.
    return effect_cases::run_step(engine, f, step);
  }
  return engine.take_events();
}

// "tally_a": {"debt": 0}, "counter_b": {"join_wait:imp": 4}, "fired_once_a": ["redirect"].
inline void check_sides(const Fight& f, const Dict& want) {
  for (int side = 0; side < 2; ++side) {
    const std::string s = side == 0 ? "_a" : "_b";
    // Both words are read through the same counter lookup, so "tally_a" and "counter_a" differ
    // only in how the fixture spells them.
    for (const char* key : {"tally", "counter"}) {
      const Dict& values = dict::get(want, key + s);
      if (!values.is_object()) continue;
      for (auto it = values.begin(); it != values.end(); ++it)
        EXPECT_EQ(f.state.counter(side, it.key()), dict::to_int(it.value(), 0)) << key << s << " " << it.key();
    }
    if (want.contains("fired_once" + s)) {
      // The whole list is compared, order included, so an extra entry fails as well.
      EXPECT_EQ(f.state.fired_once[static_cast<size_t>(side)], dict_str_list(want, "fired_once" + s));
    }
  }
}

// Copies the expected state without the keys that check_sides handles. The shared checker would
// take "tally_a" for a unit name and fail to find it.
inline Dict unit_checks(const Dict& want) {
  Dict out = Dict::object();
  for (auto it = want.begin(); it != want.end(); ++it)
    if (it.key().rfind("tally_", 0) != 0 && it.key().rfind("counter_", 0) != 0 && it.key().rfind("fired_once_", 0) != 0)
      out[it.key()] = it.value();
  return out;
}

// Follows the sequence of the effect cases, with passives and counters added to the setup and no
// comparison of generator draws.
inline void run_case(const Dict& spec) {
  std::unique_ptr<Fight> fight = engine_test::build_fight(spec);
  Fight& f = *fight;
  const Dict& gold = dict::get(spec, "gold");
  for (size_t s = 0; s < 2 && gold.is_array() && s < gold.size(); ++s)
    f.state.gold[s] = static_cast<int>(dict::to_int(gold[s], 0));
  for (int side = 0; side < 2; ++side) {
    const std::string s = side == 0 ? "_a" : "_b";
    for (const Dict& p : dict_arr(spec, "passives" + s)) f.state.add_hero_passive(side, p);
    const Dict& counters = dict::get(spec, "counters" + s);
    // add_counter adds to the current value, so the fixture's number is an increase over what the
    // builder left.
    if (counters.is_object())
      for (auto it = counters.begin(); it != counters.end(); ++it)
        f.state.add_counter(side, it.key(), dict::to_int(it.value(), 0));
  }
  const bool fighting = dict_str(spec, "phase", "fight") == "fight";
  if (fighting) {
    f.state.started = true;
    f.state.opening_turn_pending = false;
  }
  effect_cases::dress_units(f, spec, fighting);
  CombatEngine engine(f.state);
  // Created after the setup, so only warnings raised by the steps are compared.
  LogCapture log;

  std::vector<std::string> trace;
  for (const Dict& step : dict_arr(spec, "steps")) {
    const std::vector<Dict> events = run_step(engine, f, step);
    // Names come before rendering, since a summon's own event already refers to the new unit.
    effect_cases::name_new_units(f);
    for (const Dict& e : events) {
      EXPECT_EQ(CombatEvent::shape_error(e), "") << e.dump();
      trace.push_back(render_line(f, e));
    }
  }
  const std::vector<std::string> only = dict_str_list(spec, "only");
  std::vector<std::string> shown;
  for (const std::string& line : trace)
    if (effect_cases::kept(line, only)) shown.push_back(line);
  if (spec.contains("trace")) {
    EXPECT_EQ(shown, dict_str_list(spec, "trace"));
  }
  // A case that lists no warnings expects none.
  EXPECT_EQ(log.texts(LogLevel::Warning), dict_str_list(spec, "warnings"));
  const Dict& want = dict::get(spec, "state");
  if (want.is_object()) {
    effect_cases::check_state(f, unit_checks(want));
    check_sides(f, want);
  }
}

}  // namespace guard_cases
