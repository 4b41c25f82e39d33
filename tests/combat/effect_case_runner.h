/*
 * Turns a JSON description into a fight, plays its steps on a real engine and compares what came
 * out with what the description expects. run_case controls the flow: it prepares the units, lets
 * run_step translate a step into engine calls, names units that have just appeared, and renders
 * the step's events into a text trace. The name and uid maps in Fight link the fixture's unit
 * names to the engine's uids, so they must be current before events are rendered. Filtering and
 * state checks come last, once the steps have run. The helpers are separate functions so that
 * other runners can wrap their own steps and checks around them.
 */
#pragma once
// Runs one small fixture case of an ability-effect family: a board built from
// JSON (engine_test::build_fight, plus per-unit "statuses" and "attacks_left"),
// a list of steps (an ability executed from a unit, a trigger, a strike, a
// kill, a mutation, a buy-board operation, the end of the fight), and checks
// of the events (one rendered line each), the generator draws, the logged
// warnings and the resulting state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/buy_board_ops.h"
#include "combat/combat_effects.h"
#include "core/log.h"
#include "test_engine_support.h"

namespace effect_cases {

using engine_test::Fight;

struct Case {
  std::string file;
  Dict spec;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.file << ": " << dict_str(c.spec, "name", ""); }

inline std::vector<Case> load(const std::string& file) {
  std::vector<Case> out;
  const Dict doc = engine_test::load_json(std::string(QUORVAL_FIXTURES) + "/combat/effects/" + file);
  for (const Dict& c : dict_arr(doc, "cases")) out.push_back({file, c});
  return out;
}

// GoogleTest requires parameter names to be unique within a suite and made of letters, digits and
// underscores, so a fixture's "name" must be too. A case without one gets its index, such as
// "case3".
inline std::string case_name(const testing::TestParamInfo<Case>& info) {
  return dict_str(info.param.spec, "name", "case" + std::to_string(info.index));
}

// Units that appear during a case are named by card and place ("imp@a2").
inline void name_new_units(Fight& f) {
  for (CombatUnit* u : f.state.unit_list()) {
    // A unit keeps the name it was first given, even if it later moves to another slot.
    if (f.names.count(u->uid)) continue;
    // A unit that is already off the board has a negative slot, so the slot it died in supplies
    // the place.
    const int slot = u->slot >= 0 ? u->slot : u->death_slot;
    const std::string name = u->card_id + "@" + (u->side == 0 ? "a" : "b") + std::to_string(slot);
    f.names[u->uid] = name;
    // If a second imp appears at a2 after the first, "imp@a2" now resolves to the newer uid, while
    // both uids still render under that name.
    f.uids[name] = u->uid;
  }
}

// Produces the short text that fixtures list under "trace", for example "gold a +3". Types not
// handled here, and unit updates with a reason other than "creatures_added", fall through to the
// engine tests' renderer. A missing side reads as -1 and therefore prints as "b".
inline std::string render_line(const Fight& f, const Dict& e) {
  const std::string type = dict_str(e, "type", "");
  auto n = [&](const char* key) { return f.name_of(dict_int(e, key, -1)); };
  auto i = [&](const char* key) { return std::to_string(dict_int64(e, key, 0)); };
  const std::string side = dict_int(e, "side", -1) == 0 ? "a" : "b";
  if (type == CombatEvent::ABILITY_FX) return "fx " + n("source_uid") + " -> " + n("target_uid");
  if (type == CombatEvent::GOLD_GRANTED) return "gold " + side + " +" + i("amount");
  if (type == CombatEvent::MUTATED) return "mutated " + n("uid") + " " + dict_str(e, "mutation_id", "");
  if (type == CombatEvent::UNIT_MOVED) return "unit_moved " + n("uid") + " to " + side + i("slot");
  if (type == CombatEvent::UNIT_SUMMONED) return "unit_summoned " + n("uid") + " from " + n("source_uid");
  if (type == CombatEvent::UNIT_UPDATED && dict_str(e, "reason", "") == "creatures_added")
    return "unit_updated " + n("uid") + " creatures_added +" + i("count");
  return engine_test::render(f, e);
}

// Null has two causes: the step lacks the key, which is allowed, or the name is unknown, which
// also records a failure. That failure does not stop the step, so the caller goes on with null.
inline CombatUnit* named(Fight& f, const Dict& step, const char* key) {
  const std::string name = dict_str(step, key, "");
  if (name.empty()) return nullptr;
  CombatUnit* u = f.unit(name);
  if (!u) ADD_FAILURE() << "no unit named " << name;
  return u;
}

// The fallback serves only an absent key. A key that is present is looked up, whatever its name
// resolves to.
inline int uid_or(Fight& f, const Dict& context, const char* key, int fallback) {
  if (!context.contains(key)) return fallback;
  return f.uid_of(dict_str(context, key, ""));
}

// Runs with the step's context fields set, then puts them back.
inline void with_context(CombatEngine& engine, Fight& f, const Dict& step, const std::function<void()>& run) {
  const Dict& c = dict::get(step, "context");
  // Read before any field is overwritten. These values serve both as fallbacks for fields the step
  // omits and as what is put back, so one step's context does not leak into the next.
  const int victim = engine.kill_victim_uid, dying = engine.dying_uid, entered = engine.entered_uid;
  const int chosen = engine.chosen_ally_uid;
  engine.kill_victim_uid = uid_or(f, c, "kill_victim", victim);
  engine.dying_uid = uid_or(f, c, "dying", dying);
  engine.entered_uid = uid_or(f, c, "entered", entered);
  engine.chosen_ally_uid = uid_or(f, c, "chosen", chosen);
  run();
  engine.kill_victim_uid = victim;
  engine.dying_uid = dying;
  engine.entered_uid = entered;
  engine.chosen_ally_uid = chosen;
}

inline int side_of(const std::string& letter) { return letter == "b" ? 1 : 0; }

// Maps the step's "do" word to one engine operation and returns the events it produced. An attack
// takes them from the result of apply; the other kinds drain the engine's queue at the end. An
// unknown word records a failure and still drains, so leftovers do not show up under the next
// step.
inline std::vector<Dict> run_step(CombatEngine& engine, Fight& f, const Dict& step) {
  const std::string kind = dict_str(step, "do", "");
  CombatUnit* unit = named(f, step, "unit");
  if (kind == "execute") {
    // The fixture gives the ability as card data, and this passes it through AbilityData to get
    // the effect dictionary that execute receives.
    const Dict effect = AbilityData::from_dictionary(dict::get(step, "ability")).to_effect_dictionary();
    with_context(engine, f, step, [&] { CombatEffects::execute(engine, unit, effect); });
  } else if (kind == "fire") {
    with_context(engine, f, step, [&] { engine.resolve_trigger(unit, dict_str(step, "trigger", "")); });
  } else if (kind == "attack") {
    // The turn is handed to the attacker's side first, so a fixture can let either side strike
    // without playing the turns between.
    f.state.current_side = unit ? unit->side : 0;
    const ApplyResult result =
        engine.apply(CombatAction::attack(f.state.current_side, unit ? unit->uid : -1,
                                          engine_test::target_from(f, dict_str(step, "target", ""))));
    EXPECT_TRUE(result.ok) << result.error;
    return result.events;
  } else if (kind == "kill") {
    CombatUnit* killer = named(f, step, "killer");
    // With no killer named, the uid is -1 and the last argument is false.
    engine.kill_unit(unit, killer ? killer->uid : -1, killer != nullptr);
  } else if (kind == "damage") {
    CombatUnit* from = named(f, step, "source");
    engine.damage_unit_and_resolve(unit, dict_int(step, "amount", 0), from ? from->uid : -1);
  } else if (kind == "mutate") {
    CombatEffects::apply_mutation(engine, unit, dict_str(step, "id", ""));
  } else if (kind == "random_mutation") {
    CombatEffects::apply_random_mutation(engine, unit);
  } else if (kind == "play") {
    BuyBoardOps::resolve_chosen_play(engine, unit, named(f, step, "chosen"));
  } else if (kind == "consume") {
    const CardPtr card = f.state.catalog->get_card(dict_str(step, "card", ""));
    BuyBoardOps::consume(engine, side_of(dict_str(step, "side", "a")), card, named(f, step, "chosen"));
  } else if (kind == "graft") {
    EXPECT_TRUE(BuyBoardOps::graft(engine, unit, named(f, step, "target")));
  } else if (kind == "refresh_carapaces") {
    CombatEffects::refresh_carapaces(engine, side_of(dict_str(step, "side", "a")));
  } else if (kind == "end_fight") {
    CombatEffects::clear_combat_statuses(engine);
  } else {
    ADD_FAILURE() << "unknown step " << kind;
  }
  return engine.take_events();
}

inline bool kept(const std::string& line, const std::vector<std::string>& only) {
  if (only.empty()) return true;
  // Only the start of the line counts: the prefix "gold" keeps "gold a +3" and drops "mutated a0
  // ...". One matching prefix is enough.
  for (const std::string& prefix : only)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

// Compares only the properties the fixture mentions, so a case can stay silent about the rest. The
// assertion on a missing unit leaves this function alone; the caller continues with the next key.
inline void check_unit(const Fight& f, const std::string& name, const Dict& want) {
  const CombatUnit* u = f.state.get_unit(f.uid_of(name));
  ASSERT_NE(u, nullptr) << name;
  const std::vector<std::pair<const char*, int>> fields = {
      {"health", u->health},           {"attack", u->attack},           {"max_health", u->max_health},
      {"base_attack", u->base_attack}, {"base_health", u->base_health}, {"stack_count", u->stack_count},
      {"attacks_left", u->attacks_left}, {"side", u->side},             {"slot", u->slot}};
  for (const auto& [key, value] : fields)
    if (want.contains(key)) {
      EXPECT_EQ(value, dict_int(want, key, 0)) << name << " " << key;
    }
  if (want.contains("dead")) {
    EXPECT_EQ(u->is_dead, dict_bool(want, "dead", false)) << name << " dead";
  }
  if (want.contains("card")) {
    EXPECT_EQ(u->card_id, dict_str(want, "card", "")) << name << " card";
  }
  if (want.contains("tags")) {
    EXPECT_EQ(u->tag_list(), dict_str_list(want, "tags")) << name << " tags";
  }
  for (const std::string& key : dict_str_list(want, "has")) EXPECT_TRUE(u->has_status(key)) << name << " has " << key;
  for (const std::string& key : dict_str_list(want, "lacks"))
    EXPECT_FALSE(u->status(key)) << name << " lacks " << key;
  const Dict& ints = dict::get(want, "status_int");
  if (ints.is_object()) {
    // The default of -999 makes an absent status differ from an expected 0, so a fixture can tell
    // "zero" from "not there".
    for (auto it = ints.begin(); it != ints.end(); ++it)
      EXPECT_EQ(u->status_int(it.key(), -999), dict::to_int(it.value(), 0)) << name << " " << it.key();
  }
}

// Lists a side's living units by card id, with "-" for an empty slot or a dead unit. Trailing
// dashes are cut, so slots imp, empty, knight, empty give imp, -, knight, and fixtures need not
// know the slot count.
inline std::vector<std::string> board(const CombatState& state, int side) {
  std::vector<std::string> out;
  for (int slot = 0; slot < state.slot_count(side); ++slot) {
    const CombatUnit* u = state.unit_at(side, slot);
    out.push_back(u && u->is_alive() ? u->card_id : "-");
  }
  while (!out.empty() && out.back() == "-") out.pop_back();
  return out;
}

inline void check_state(const Fight& f, const Dict& want) {
  for (auto it = want.begin(); it != want.end(); ++it) {
    const std::string key = it.key();
    // The side comes from the "_b" ending. The length test keeps substr from starting before the
    // string, which would throw for a one-letter key.
    const int side = key.size() > 2 && key.substr(key.size() - 2) == "_b" ? 1 : 0;
    if (key == "hero_a" || key == "hero_b") {
      EXPECT_EQ(f.state.hero_hp[static_cast<size_t>(side)], dict::to_int(it.value(), 0)) << key;
    } else if (key == "gold_a" || key == "gold_b") {
      EXPECT_EQ(f.state.gold[static_cast<size_t>(side)], dict::to_int(it.value(), 0)) << key;
    } else if (key == "board_a" || key == "board_b") {
      std::vector<std::string> wanted;
      for (const Dict& v : it.value()) wanted.push_back(dict::to_str(v));
      EXPECT_EQ(board(f.state, side), wanted) << key;
    } else {
      // A key that is none of the six reserved words is taken as a unit name, so runners with
      // extra keys must remove them before calling this.
      check_unit(f, key, it.value());
    }
  }
}

// Per-unit statuses (numbers or flags) and attacks the board builder does not set.
inline void dress_units(Fight& f, const Dict& spec, bool fighting) {
  // The full allowance goes in first, so that an explicit "attacks_left" below can override it.
  for (CombatUnit* u : f.state.unit_list())
    if (fighting) u->attacks_left = u->max_attacks;
  for (const char* key : {"a", "b"}) {
    for (const Dict& u : dict_arr(spec, key)) {
      CombatUnit* unit = f.unit(std::string(key) + std::to_string(dict_int(u, "slot", -1)));
      if (!unit) continue;
      if (u.contains("attacks_left")) unit->attacks_left = dict_int(u, "attacks_left", 0);
      const Dict& statuses = dict::get(u, "statuses");
      if (!statuses.is_object()) continue;
      for (auto it = statuses.begin(); it != statuses.end(); ++it) {
        // JSON true and false become flags, anything else a number; the two go through different
        // setters.
        if (it.value().is_boolean())
          unit->set_status(it.key(), it.value().get<bool>());
        else
          unit->set_status_int(it.key(), dict::to_int(it.value(), 0));
      }
    }
  }
}

// Builds, runs and checks one case.
inline void run_case(const Dict& spec) {
  std::unique_ptr<Fight> fight = engine_test::build_fight(spec);
  Fight& f = *fight;
  const Dict& gold = dict::get(spec, "gold");
  // A missing or short "gold" array leaves the remaining sides at what the builder set.
  for (size_t s = 0; s < 2 && gold.is_array() && s < gold.size(); ++s)
    f.state.gold[s] = static_cast<int>(dict::to_int(gold[s], 0));
  const bool fighting = dict_str(spec, "phase", "fight") == "fight";
  if (fighting) {
    // Puts the state in the middle of a running fight. Any phase other than "fight" skips this and
    // also gets no attacks from dress_units.
    f.state.started = true;
    f.state.opening_turn_pending = false;
  }
  dress_units(f, spec, fighting);
  CombatEngine engine(f.state);
  // Capture starts after the setup, so warnings from building the board do not count against the
  // case.
  LogCapture log;

  // A copy of the generator from before the first step. For "draws": 2 it is advanced twice below
  // and must then match the state the engine left, which catches both extra and missing draws.
  DetRng before = f.state.rng;
  std::vector<std::string> trace;
  for (const Dict& step : dict_arr(spec, "steps")) {
    const std::vector<Dict> events = run_step(engine, f, step);
    // Must come before rendering: this step's events may mention units that have no name yet.
    name_new_units(f);
    for (const Dict& e : events) {
      EXPECT_EQ(CombatEvent::shape_error(e), "") << e.dump();
      trace.push_back(render_line(f, e));
    }
  }

  const std::vector<std::string> only = dict_str_list(spec, "only");
  std::vector<std::string> shown;
  for (const std::string& line : trace)
    if (kept(line, only)) shown.push_back(line);
  if (spec.contains("trace")) {
    EXPECT_EQ(shown, dict_str_list(spec, "trace"));
  }
  if (spec.contains("draws")) {
    for (int64_t k = 0; k < dict_int64(spec, "draws", 0); ++k) before.next_u32();
    EXPECT_EQ(f.state.rng.state(), before.state()) << "generator draws";
  }
  // Unlike "trace" and "draws", warnings are compared even when the fixture has no such key, so an
  // unexpected warning fails the case.
  EXPECT_EQ(log.texts(LogLevel::Warning), dict_str_list(spec, "warnings"));
  const Dict& want = dict::get(spec, "state");
  if (want.is_object()) check_state(f, want);
}

}  // namespace effect_cases
