/*
 * Adds skill use, passives and recharge to the shared effect-case steps, and checks what these
 * leave behind in the state. run_case loads passives and counters, builds the engine, then passes
 * steps to the local run_step, which hands unknown kinds to the shared one. Unit names in targets
 * and contexts are translated to uids just before the call, because units may have appeared in
 * earlier steps. After the steps it also checks that two engine fields are back at their resting
 * values, and sorts the expected keys between local checks and the shared state checker.
 */
#pragma once
// Runs one small fixture case of hero skills and passives: the board of an
// effect case (effect_case_runner.h) plus the heroes' passives and tallies,
// and steps that use a skill, run a trigger's passives, unlock a passive or
// hurt a hero; any effect-case step works too. Checks the rendered events,
// the generator draws, warnings, units, heroes, gold and side counters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect_case_runner.h"

namespace hero_cases {

using effect_cases::Case;
using engine_test::Fight;

inline std::vector<Case> load(const std::string& file) {
  std::vector<Case> out;
  const Dict doc = engine_test::load_json(std::string(QUORVAL_FIXTURES) + "/combat/heroes/" + file);
  for (const Dict& c : dict_arr(doc, "cases")) out.push_back({file, c});
  return out;
}

// Any value but 0 gives "b", including the -1 that render_line uses for a missing side.
inline std::string side_letter(int side) { return side == 0 ? "a" : "b"; }

// "b0" a unit, "hero_a" a hero ("hero" one without a side), "slot:a3" a slot, "slot:a3@b1" a slot with a
// copy source, "" or "none" no target.
inline TargetRef target_of(const Fight& f, const std::string& name) {
  if (name.empty() || name == "none") return Dict::object();
  if (name.rfind("slot:", 0) == 0) {
    const std::string rest = name.substr(5);
    // For "slot:a3@b1" the rest is "a3@b1" and the @ is at 2, so the place is "a3": side 0, slot
    // 3, with b1's uid as source. Without an @ the position is npos, substr takes the whole rest
    // and no source is set.
    const size_t at = rest.find('@');
    const std::string place = rest.substr(0, at);
    TargetRef t = CombatAction::target_slot(place[0] == 'b' ? 1 : 0, std::stoi(place.substr(1)));
    if (at != std::string::npos) t["source_uid"] = f.uid_of(rest.substr(at + 1));
    return t;
  }
  if (name == "hero_a" || name == "hero_b") return engine_test::target_from(f, name);
  // This reference carries no side, so a case can show how a skill treats a hero target that does
  // not say whose hero it is.
  if (name == "hero") return Dict{{"kind", CombatAction::KIND_HERO}};
  const int uid = f.uid_of(name);
  // An unknown name stands for a uid the state has never had.
  return CombatAction::target_unit(uid < 0 ? 999 : uid);
}

// Context values that name units are written as unit names.
inline Dict context_of(const Fight& f, const Dict& spec) {
  Dict context = Dict::object();
  if (!spec.is_object()) return context;
  for (auto it = spec.begin(); it != spec.end(); ++it) {
    const std::string key = it.key();
    // Only these two keys are translated, and only when given as strings. A number is passed on as
    // it stands, which lets a fixture supply a raw uid.
    if ((key == "uid" || key == "killer_uid") && it.value().is_string())
      context[key] = f.uid_of(it.value().get<std::string>());
    else
      context[key] = it.value();
  }
  return context;
}

// A fired passive prints as "passive a ...", not the "passive_fired a ..." of the guard cases, so
// trace lines cannot be copied between the two fixture sets unchanged.
inline std::string render_line(const Fight& f, const Dict& e) {
  const std::string type = dict_str(e, "type", "");
  const std::string side = side_letter(dict_int(e, "side", -1));
  auto i = [&](const char* key) { return std::to_string(dict_int64(e, key, 0)); };
  if (type == CombatEvent::PASSIVE_FIRED)
    return "passive " + side + " " + dict_str(e, "skill_id", "") + " " + dict_str(e, "trigger", "");
  if (type == CombatEvent::SKILL_USED) return "skill_used " + side + " " + dict_str(e, "skill_id", "");
  if (type == CombatEvent::GOLD_SPENT) return "gold " + side + " -" + i("amount");
  if (type == CombatEvent::INCOME_GRANTED) return "income " + side + " +" + i("amount");
  if (type == CombatEvent::HERO_MAX_HP_CHANGED) return "hero_max " + side + " " + i("max_hp") + " hp=" + i("hp");
  return effect_cases::render_line(f, e);
}

// Runs one step and returns its events. The shared runner handles any kind not listed here and
// drains the queue itself.
inline std::vector<Dict> run_step(CombatEngine& engine, Fight& f, const Dict& step) {
  const std::string kind = dict_str(step, "do", "");
  const int side = effect_cases::side_of(dict_str(step, "side", "a"));
  if (kind == "skill") {
    CombatEffects::execute_hero_skill(engine, side, dict::get(step, "skill"),
                                      target_of(f, dict_str(step, "target", "")));
  } else if (kind == "passives") {
    CombatEffects::run_hero_passives(engine, side, dict_str(step, "trigger", ""),
                                     context_of(f, dict::get(step, "context")));
  } else if (kind == "unlock") {
    // Stored before the unlock call, so the handler finds the passive in place.
    f.state.add_hero_passive(side, dict::get(step, "skill"));
    CombatEffects::on_skill_unlocked(engine, side, dict::get(step, "skill"));
  } else if (kind == "hero_damage") {
    engine.damage_hero(side, dict_int(step, "amount", 0), -1);
  } else if (kind == "heal_hero") {
    engine.heal_hero(side, dict_int(step, "amount", 0));
  } else if (kind == "round_start") {
    // What the next round does to recharge counters.
    const Dict tally = f.state.get_tally(side);
    for (auto it = tally.begin(); it != tally.end(); ++it)
      if (it.key().rfind(CombatState::SKILL_RECHARGE_PREFIX, 0) == 0)
        f.state.counters[static_cast<size_t>(side)].set(it.key(),
                                                        std::max<int64_t>(0, dict::to_int(it.value(), 0) - 1));
  } else {
    return effect_cases::run_step(engine, f, step);
  }
  return engine.take_events();
}

// Checks only the counters the fixture names; others may hold anything.
inline void check_counters(const Fight& f, const Dict& want, int side) {
  if (!want.is_object()) return;
  for (auto it = want.begin(); it != want.end(); ++it)
    EXPECT_EQ(f.state.counter(side, it.key()), dict::to_int(it.value(), 0)) << side_letter(side) << " " << it.key();
}

// Builds, runs and checks one case.
inline void run_case(const Dict& spec) {
  std::unique_ptr<Fight> fight = engine_test::build_fight(spec);
  Fight& f = *fight;
  const Dict& gold = dict::get(spec, "gold");
  for (size_t s = 0; s < 2 && gold.is_array() && s < gold.size(); ++s)
    f.state.gold[s] = static_cast<int>(dict::to_int(gold[s], 0));
  const bool fighting = dict_str(spec, "phase", "fight") == "fight";
  if (fighting) {
    f.state.started = true;
    f.state.opening_turn_pending = false;
  }
  // Both sides get a fixed hero id, whatever the fixture says.
  f.state.hero_ids = {"hero_a", "hero_b"};
  for (int side = 0; side < 2; ++side) {
    const std::string letter = side_letter(side);
    for (const Dict& p : dict_arr(spec, "passives_" + letter)) f.state.add_hero_passive(side, p);
    const Dict& counters = dict::get(spec, "counters_" + letter);
    // The values are set, not added, so the fixture's number is the starting value itself.
    if (counters.is_object())
      for (auto it = counters.begin(); it != counters.end(); ++it)
        f.state.counters[static_cast<size_t>(side)].set(it.key(), dict::to_int(it.value(), 0));
  }
  effect_cases::dress_units(f, spec, fighting);
  CombatEngine engine(f.state);
  LogCapture log;

  // Copied after the setup, so only draws made by the steps are counted.
  DetRng before = f.state.rng;
  std::vector<std::string> trace;
  for (const Dict& step : dict_arr(spec, "steps")) {
    const std::vector<Dict> events = run_step(engine, f, step);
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
  if (spec.contains("draws")) {
    for (int64_t k = 0; k < dict_int64(spec, "draws", 0); ++k) before.next_u32();
    EXPECT_EQ(f.state.rng.state(), before.state()) << "generator draws";
  }
  EXPECT_EQ(log.texts(LogLevel::Warning), dict_str_list(spec, "warnings"));
  // Skills change these two fields while they run. Checking them after the last step catches a
  // path that returns without restoring them.
  EXPECT_EQ(engine.skill_side, -1) << "skill_side restored";
  EXPECT_FALSE(engine.sacrificing) << "sacrificing restored";
  const Dict& want = dict::get(spec, "state");
  // A case without "state" ends here, after the trace, draw and warning checks above.
  if (!want.is_object()) return;
  // Collects the keys not handled below, which include "hero_a", "gold_a" and "board_a" as well as
  // unit names. The shared checker reads unknown keys as units, so the local ones must not reach
  // it.
  Dict units = Dict::object();
  for (auto it = want.begin(); it != want.end(); ++it) {
    const std::string key = it.key();
    if (key == "counters_a" || key == "counters_b") {
      check_counters(f, it.value(), key.back() == 'b' ? 1 : 0);
    } else if (key == "used_a" || key == "used_b") {
      EXPECT_EQ(f.state.used_skills[key.back() == 'b' ? 1u : 0u], dict_str_list(want, key)) << key;
    } else if (key == "hero_max_a" || key == "hero_max_b") {
      EXPECT_EQ(f.state.hero_max_hp[key.back() == 'b' ? 1u : 0u], dict::to_int(it.value(), 0)) << key;
    } else if (key == "fired_once_a" || key == "fired_once_b") {
      EXPECT_EQ(f.state.fired_once[key.back() == 'b' ? 1u : 0u], dict_str_list(want, key)) << key;
    } else {
      units[key] = it.value();
    }
  }
  effect_cases::check_state(f, units);
}

}  // namespace hero_cases
