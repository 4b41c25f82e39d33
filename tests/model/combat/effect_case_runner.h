/*
 * Plays combat cases written as data and compares what happened with what each case expects.
 * run_case builds and dresses a board, hands its state to a CombatEngine and sends the steps
 * through run_step, whose events become lines of a trace. The name and uid maps in Fight are
 * shared by steps, trace lines and state checks, so units go by the same short names everywhere.
 * New units must therefore be named after each step and before its events are rendered. Trace,
 * draws, warnings and state are checked once the last step is done.
 */
#pragma once
// The one runner of the small combat fixture cases (tests/fixtures/combat/
// effects, heroes and guards). A case is a board built from JSON
// (engine_test::build_fight, plus per-unit "statuses" and "attacks_left",
// gold, tallies, hero passives and counters), a list of steps (an ability
// executed from a unit, a trigger, a strike, a kill, a mutation, a buy-board
// operation, a hero's passives, the end of the fight, ...), and checks of the
// events (one rendered line each), the generator draws, the logged warnings
// and the resulting state. A family of cases adds its own step kinds, event
// lines and checks through a Family (hero_case_runner.h, guards_case_runner.h).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "model/combat/combat_effects.h"
#include "model/match/tavern/buy_board_ops.h"
#include "test_engine_support.h"

namespace effect_cases {

using engine_test::Fight;

// The spec is the case's whole JSON object; the file name is kept beside it so that a printed case
// can be traced to its fixture.
struct Case {
  std::string file;
  Dict spec;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing parameter is printed as raw bytes.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.file << ": " << dict_str(c.spec, "name", ""); }

// The cases of one file in tests/fixtures/combat/<folder>.
inline std::vector<Case> load_from(const std::string& folder, const std::string& file) {
  std::vector<Case> out;
  // The fixture root comes from a macro that the build must define; load_from("guards", "x.json")
  // reads combat/guards/x.json below it.
  const Dict doc = engine_test::load_json(std::string(QUORVAL_FIXTURES) + "/combat/" + folder + "/" + file);
  for (const Dict& c : dict_arr(doc, "cases")) out.push_back({file, c});
  return out;
}

inline std::vector<Case> load(const std::string& file) { return load_from("effects", file); }

// GoogleTest requires these names to be unique within a suite and made of letters, digits and
// underscores, so the "name" fields of the fixtures must keep to that. An unnamed case at index 3
// becomes "case3".
inline std::string case_name(const testing::TestParamInfo<Case>& info) {
  return dict_str(info.param.spec, "name", "case" + std::to_string(info.index));
}

// Any value but 0 gives "b", including the -1 that render_line uses for an event without a side.
// side_of leans the other way: any text but "b" is side 0.
inline std::string side_letter(int side) { return side == 0 ? "a" : "b"; }
inline int side_of(const std::string& letter) { return letter == "b" ? 1 : 0; }

// Units that appear during a case are named by card and place ("imp@a2").
inline void name_new_units(Fight& f) {
  for (CombatUnit* u : f.state.unit_list()) {
    // A unit keeps the first name it was given even after it moves or changes card, so later steps
    // and checks can go on using that name.
    if (f.names.count(u->uid)) continue;
    // A unit that was summoned and died within one step no longer has a slot, so the place of its
    // death is used: an imp that died in slot 2 of side 0 is still "imp@a2".
    const int slot = u->slot >= 0 ? u->slot : u->death_slot;
    const std::string name = u->card_id + "@" + side_letter(u->side) + std::to_string(slot);
    // Both maps must be filled together: names serves the rendering and uids the lookup. If a
    // second imp later appears in the same place, the name then leads to the newer unit.
    f.names[u->uid] = name;
    f.uids[name] = u->uid;
  }
}

// Event types with a compact form here are handled first and the rest go to the engine tests'
// renderer. Gold of 3 granted to side 0 gives "gold a +3". Fixture traces compare these strings
// exactly, so a change of wording here breaks every trace that contains the line.
inline std::string render_line(const Fight& f, const Dict& e) {
  const std::string type = dict_str(e, "type", "");
  auto n = [&](const char* key) { return f.name_of(dict_int(e, key, -1)); };
  auto i = [&](const char* key) { return std::to_string(dict_int64(e, key, 0)); };
  const std::string side = side_letter(dict_int(e, "side", -1));
  if (type == CombatEvent::ABILITY_FX) return "fx " + n("source_uid") + " -> " + n("target_uid");
  if (type == CombatEvent::GOLD_GRANTED) return "gold " + side + " +" + i("amount");
  if (type == CombatEvent::GOLD_SPENT) return "gold " + side + " -" + i("amount");
  if (type == CombatEvent::INCOME_GRANTED) return "income " + side + " +" + i("amount");
  if (type == CombatEvent::UPGRADE_DISCOUNTED)
    return "upgrade_discounted " + side + " " + i("amount") + " from " + n("source_uid");
  if (type == CombatEvent::MUTATED) return "mutated " + n("uid") + " " + dict_str(e, "mutation_id", "");
  if (type == CombatEvent::UNIT_MOVED) return "unit_moved " + n("uid") + " to " + side + i("slot");
  if (type == CombatEvent::UNIT_SUMMONED) return "unit_summoned " + n("uid") + " from " + n("source_uid");
  // Other reasons for a unit update fall through to the shared renderer below.
  if (type == CombatEvent::UNIT_UPDATED && dict_str(e, "reason", "") == "creatures_added")
    return "unit_updated " + n("uid") + " creatures_added +" + i("count");
  if (type == CombatEvent::SKILL_USED) return "skill_used " + side + " " + dict_str(e, "skill_id", "");
  if (type == CombatEvent::HERO_MAX_HP_CHANGED) return "hero_max " + side + " " + i("max_hp") + " hp=" + i("hp");
  return engine_test::render(f, e);
}

// A step may leave the field out, which gives null without complaint. A name that matches no unit
// is recorded as a failure but also gives null, and the case runs on, so callers must cope with
// null in both cases.
inline CombatUnit* named(Fight& f, const Dict& step, const char* key) {
  const std::string name = dict_str(step, key, "");
  if (name.empty()) return nullptr;
  CombatUnit* u = f.unit(name);
  if (!u) ADD_FAILURE() << "no unit named " << name;
  return u;
}

// Presence decides, not the value: a field that is there is looked up by name, and the fallback
// serves just for an absent one.
inline int uid_or(Fight& f, const Dict& context, const char* key, int fallback) {
  if (!context.contains(key)) return fallback;
  return f.uid_of(dict_str(context, key, ""));
}

// Runs with the step's context fields set, then puts the engine's back.
inline void with_context(CombatEngine& engine, Fight& f, const Dict& step, const std::function<void()>& run) {
  const Dict& c = dict::get(step, "context");
  // The old values double as fallbacks, so a context field the step does not name keeps what the
  // engine had.
  const int victim = engine.kill_victim_uid, dying = engine.dying_uid, entered = engine.entered_uid;
  const int chosen = engine.chosen_ally_uid, hit = engine.hit_source_uid;
  engine.kill_victim_uid = uid_or(f, c, "kill_victim", victim);
  engine.dying_uid = uid_or(f, c, "dying", dying);
  engine.entered_uid = uid_or(f, c, "entered", entered);
  engine.chosen_ally_uid = uid_or(f, c, "chosen", chosen);
  engine.hit_source_uid = uid_or(f, c, "hit_source", hit);
  // These two belong to the state and are not put back after the run; later steps see the values
  // set here.
  f.state.last_attacker_uid = uid_or(f, c, "last_attacker", f.state.last_attacker_uid);
  f.state.last_defender_uid = uid_or(f, c, "last_defender", f.state.last_defender_uid);
  run();
  engine.kill_victim_uid = victim;
  engine.dying_uid = dying;
  engine.entered_uid = entered;
  engine.chosen_ally_uid = chosen;
  engine.hit_source_uid = hit;
}

// A passive trigger's context: values that name units are written as unit names.
inline Dict context_of(const Fight& f, const Dict& spec) {
  Dict context = Dict::object();
  // A step without a context still passes on an object, just an empty one.
  if (!spec.is_object()) return context;
  for (auto it = spec.begin(); it != spec.end(); ++it) {
    const std::string key = it.key();
    // Only text under these two keys is turned into a uid. A number is passed on as it is, so a
    // case can also give a raw uid.
    if ((key == "uid" || key == "killer_uid") && it.value().is_string())
      context[key] = f.uid_of(it.value().get<std::string>());
    else
      context[key] = it.value();
  }
  return context;
}

// One step being run: the engine, the fight, the step's fields, and the
// events a step returns itself (an applied action); the engine's pending
// events follow them.
struct Step {
  // The step borrows the engine, the fight and the spec, so it must not outlive the run_step call
  // that made it.
  CombatEngine& engine;
  Fight& f;
  const Dict& spec;
  CombatUnit* subject;  // the step's "unit", looked up before it runs
  std::vector<Dict> events;

  CombatUnit* unit() const { return subject; }
  // Looks the name up at the moment of the call, unlike the subject, which was found before the
  // step ran.
  CombatUnit* unit(const char* key) { return named(f, spec, key); }
  // Gives -1 for a unit that is left out or unknown, which the steps pass on as "no source".
  int uid(const char* key) {
    CombatUnit* u = unit(key);
    return u ? u->uid : -1;
  }
  int side() const { return side_of(dict_str(spec, "side", "a")); }
  int num(const char* key, int fallback = 0) const { return dict_int(spec, key, fallback); }
  std::string str(const char* key) const { return dict_str(spec, key, ""); }
};

using StepTable = std::map<std::string, std::function<void(Step&)>>;

// The step kinds every family has.
inline const StepTable& shared_steps() {
  // Built once, on the first call, and keyed by the "do" field of a step. The lambdas capture
  // nothing and get all they need from the Step, so one table can serve all cases.
  static const StepTable table = {
      {"execute",
       [](Step& s) {
         // The ability takes the same form as in card data and is converted through AbilityData,
         // so that conversion is tested too. The "raw" step below skips it and hands its record
         // straight to the executor.
         const Dict effect = AbilityData::from_dictionary(dict::get(s.spec, "ability")).to_effect_dictionary();
         CombatUnit* unit = s.unit();
         with_context(s.engine, s.f, s.spec, [&] { CombatEffects::execute(s.engine, unit, effect); });
       }},
      {"raw",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         with_context(s.engine, s.f, s.spec,
                      [&] { CombatEffects::execute(s.engine, unit, dict::get(s.spec, "record")); });
       }},
      {"fire",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         with_context(s.engine, s.f, s.spec, [&] { s.engine.resolve_trigger(unit, s.str("trigger")); });
       }},
      {"attack",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         // The turn is given to the attacker's side first, so a case can let side b strike without
         // a step that ends a's turn.
         s.f.state.current_side = unit ? unit->side : 0;
         const ApplyResult result = s.engine.apply(CombatAction::attack(
             s.f.state.current_side, unit ? unit->uid : -1, engine_test::target_from(s.f, s.str("target"))));
         EXPECT_TRUE(result.ok) << result.error;
         // apply returns its events in its result. They are kept here so that run_step can put
         // them ahead of anything still pending in the engine.
         s.events = result.events;
       }},
      {"kill",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         CombatUnit* killer = s.unit("killer");
         // Without a killer the uid is -1 and the last argument is false, so a kill nobody caused
         // can be tested as well.
         s.engine.kill_unit(unit, killer ? killer->uid : -1, killer != nullptr);
       }},
      {"damage",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         s.engine.damage_unit_and_resolve(unit, s.num("amount"), s.uid("source"));
       }},
      {"mutate", [](Step& s) { Mutations::apply(s.engine, s.unit(), s.str("id")); }},
      {"random_mutation", [](Step& s) { Mutations::apply_random(s.engine, s.unit()); }},
      {"play",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         BuyBoardOps::resolve_chosen_play(s.engine, unit, s.unit("chosen"));
       }},
      {"consume",
       [](Step& s) {
         // The card comes from the catalog and is not a unit on the board; just the chosen target
         // is.
         const CardPtr card = s.f.state.catalog->get_card(s.str("card"));
         BuyBoardOps::consume(s.engine, s.side(), card, s.unit("chosen"));
       }},
      {"graft",
       [](Step& s) {
         CombatUnit* unit = s.unit();
         EXPECT_TRUE(BuyBoardOps::graft(s.engine, unit, s.unit("target")));
       }},
      {"refresh_carapaces", [](Step& s) { CombatEffects::refresh_carapaces(s.engine, s.side()); }},
      {"end_fight", [](Step& s) { CombatEffects::clear_combat_statuses(s.engine); }},
      {"hero_damage", [](Step& s) { s.engine.damage_hero(s.side(), s.num("amount"), s.uid("source")); }},
      {"heal_hero", [](Step& s) { s.engine.heal_hero(s.side(), s.num("amount")); }},
      {"hero_heal", [](Step& s) { s.engine.heal_hero(s.side(), s.num("amount")); }},
      {"unlock",
       [](Step& s) {
         const Dict skill = dict::get(s.spec, "skill");
         // The passive is added to the state first, so it is already held when its unlock rules
         // run.
         s.f.state.add_hero_passive(s.side(), skill);
         HeroPassives::on_unlocked(s.engine, s.side(), skill);
       }},
      {"passives",
       [](Step& s) {
         HeroPassives::run(s.engine, s.side(), s.str("trigger"), context_of(s.f, dict::get(s.spec, "context")));
       }},
  };
  return table;
}

// What a family of cases adds to the shared runner.
struct Family {
  StepTable steps;  // looked up before the shared steps
  // A fight case starts past the opening turn with every unit's strikes ready;
  // without it, units keep the strikes their card gives them (none).
  bool under_way = true;
  // The line of an event the family renders its own way, or "" for the shared line.
  std::function<std::string(const Fight&, const Dict&)> render;
  std::function<void(Fight&)> prepare;                    // before the engine is made
  std::function<void(const CombatEngine&)> check_after;  // after the steps
};

// An empty list keeps every line. Otherwise a line stays if it begins with one of the prefixes:
// "gold a" keeps "gold a +3" and drops "gold b +3".
inline bool kept(const std::string& line, const std::vector<std::string>& only) {
  if (only.empty()) return true;
  for (const std::string& prefix : only)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

// Compares just the fields the case names, so a fixture can state the one number it is about and
// ignore the rest.
inline void check_unit(const Fight& f, const std::string& name, const Dict& want) {
  const CombatUnit* u = f.state.get_unit(f.uid_of(name));
  // A fatal assertion leaves this function alone: the null unit is not read below, and the caller
  // goes on to the other keys.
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
  // Neither held (as a keyword or a truthy status) nor recorded at all.
  for (const std::string& key : dict_str_list(want, "lacks")) {
    EXPECT_FALSE(u->has_status(key)) << name << " lacks " << key;
    EXPECT_FALSE(u->status(key)) << name << " lacks " << key;
  }
  // Each stack is written as [amount, turns left], so [[2, 3]] is a single stack of 2 with 3 turns
  // to go. The order of the stacks counts.
  if (want.contains("poison")) {
    Dict stacks = Dict::array();
    for (const PoisonStack& p : u->poison_stacks) stacks.push_back(Dict::array({p.amount, p.turns_left}));
    EXPECT_EQ(stacks, dict::get(want, "poison")) << name << " poison";
  }
  // The fallback of -999 keeps a status that was never set from passing as an expected 0.
  const Dict& ints = dict::get(want, "status_int");
  if (ints.is_object()) {
    for (auto it = ints.begin(); it != ints.end(); ++it)
      EXPECT_EQ(u->status_int(it.key(), -999), dict::to_int(it.value(), 0)) << name << " " << it.key();
  }
}

inline std::vector<std::string> board(const CombatState& state, int side) {
  std::vector<std::string> out;
  for (int slot = 0; slot < state.slot_count(side); ++slot) {
    const CombatUnit* u = state.unit_at(side, slot);
    // A dead unit still standing in its slot is shown like an empty one.
    out.push_back(u && u->is_alive() ? u->card_id : "-");
  }
  while (!out.empty() && out.back() == "-") out.pop_back();
  // Empty places at the end are gone by now, while gaps in between stay: imp, nothing, orc,
  // nothing gives ["imp", "-", "orc"]. An expected list must therefore not end in "-", and an
  // empty board is an empty list.
  return out;
}

// "hero_a": 18, "board_b": ["imp", "-", "orc"], "counters_a" (or "counter_a",
// "tally_a"): {"debt": 2}, "used_a": [...], "fired_once_b": [...], and any
// other key a unit's name with its checks.
inline void check_state(const Fight& f, const Dict& want) {
  for (auto it = want.begin(); it != want.end(); ++it) {
    const std::string key = it.key();
    // The cut is at the last underscore, so "hero_max_a" splits into "hero_max" and "a". A unit
    // such as "dire_wolf@a2" splits into "dire" and "wolf@a2", which is no side letter, and so
    // reaches check_unit under its full name.
    const size_t cut = key.rfind('_');
    const std::string what = cut == std::string::npos ? key : key.substr(0, cut);
    const std::string letter = cut == std::string::npos ? "" : key.substr(cut + 1);
    const bool sided = letter == "a" || letter == "b";
    const size_t side = letter == "b" ? 1 : 0;
    if (sided && what == "hero") {
      EXPECT_EQ(f.state.hero_hp[side], dict::to_int(it.value(), 0)) << key;
    } else if (sided && what == "hero_max") {
      EXPECT_EQ(f.state.hero_max_hp[side], dict::to_int(it.value(), 0)) << key;
    } else if (sided && what == "gold") {
      EXPECT_EQ(f.state.gold[side], dict::to_int(it.value(), 0)) << key;
    } else if (sided && what == "board") {
      std::vector<std::string> wanted;
      for (const Dict& v : it.value()) wanted.push_back(dict::to_str(v));
      EXPECT_EQ(board(f.state, static_cast<int>(side)), wanted) << key;
    } else if (sided && (what == "counters" || what == "counter" || what == "tally")) {
      // Counters the case does not list are not compared.
      for (auto c = it.value().begin(); c != it.value().end(); ++c)
        EXPECT_EQ(f.state.counter(static_cast<int>(side), c.key()), dict::to_int(c.value(), 0)) << key << " " << c.key();
    } else if (sided && what == "used") {
      EXPECT_EQ(f.state.used_skills[side], dict_str_list(want, key)) << key;
    } else if (sided && what == "fired_once") {
      EXPECT_EQ(f.state.fired_once[side], dict_str_list(want, key)) << key;
    } else {
      check_unit(f, key, it.value());
    }
  }
}

// The board as a case starts it: gold, tallies, hero passives and counters
// per side, and per-unit statuses (numbers or flags) and attacks the board
// builder does not set.
inline void dress(Fight& f, const Dict& spec, bool fighting, bool under_way) {
  const Dict& gold = dict::get(spec, "gold");
  // The list may be shorter than two; a side without an entry keeps the gold the board builder
  // gave it.
  for (size_t s = 0; s < 2 && gold.is_array() && s < gold.size(); ++s)
    f.state.gold[s] = static_cast<int>(dict::to_int(gold[s], 0));
  for (int side = 0; side < 2; ++side) {
    const std::string letter = side_letter(side);
    const Dict& tally = dict::get(spec, "tally_" + letter);
    if (tally.is_object()) f.state.set_tally(side, tally);
    for (const Dict& p : dict_arr(spec, "passives_" + letter)) f.state.add_hero_passive(side, p);
    const Dict& counters = dict::get(spec, "counters_" + letter);
    if (counters.is_object())
      for (auto it = counters.begin(); it != counters.end(); ++it)
        f.state.add_counter(side, it.key(), dict::to_int(it.value(), 0));
  }
  f.state.started = fighting;
  // Outside a fight the opening turn and the strikes are left alone, whatever the family asks for.
  if (fighting && under_way) {
    f.state.opening_turn_pending = false;
    for (CombatUnit* u : f.state.unit_list()) u->attacks_left = u->max_attacks;
  }
  for (const char* key : {"a", "b"}) {
    for (const Dict& u : dict_arr(spec, key)) {
      CombatUnit* unit = f.unit(std::string(key) + std::to_string(dict_int(u, "slot", -1)));
      if (!unit) continue;
      // Comes after the refill above, so a number given in the case replaces the full count.
      if (u.contains("attacks_left")) unit->attacks_left = dict_int(u, "attacks_left", 0);
      const Dict& statuses = dict::get(u, "statuses");
      if (!statuses.is_object()) continue;
      for (auto it = statuses.begin(); it != statuses.end(); ++it) {
        // A JSON true or false is stored as a flag and anything else as a number, so true and 1
        // are different ways to set a status.
        if (it.value().is_boolean())
          unit->set_status(it.key(), it.value().get<bool>());
        else
          unit->set_status_int(it.key(), dict::to_int(it.value(), 0));
      }
    }
  }
  // The statuses were written behind the state's back.
  f.state.refresh_capabilities();
}

inline std::vector<Dict> run_step(const Family& family, CombatEngine& engine, Fight& f, const Dict& spec) {
  const std::string kind = dict_str(spec, "do", "");
  // The subject is looked up once, before the step acts, so a bad name is reported even if the
  // step kind never uses it.
  Step step{engine, f, spec, named(f, spec, "unit"), {}};
  // The family's table comes first, so a family can replace a shared kind by using the same name.
  auto own = family.steps.find(kind);
  if (own != family.steps.end()) {
    own->second(step);
  } else if (auto shared = shared_steps().find(kind); shared != shared_steps().end()) {
    shared->second(step);
  } else {
    ADD_FAILURE() << "unknown step " << kind;
  }
  // The engine's events are drained after every step, so each step returns its own and none are
  // carried into the next one.
  for (Dict& e : engine.take_events().to_vector()) step.events.push_back(std::move(e));
  return step.events;
}

// Builds, runs and checks one case.
inline void run_case(const Family& family, const Dict& spec) {
  // The engine made below works on the state inside this fight, so the fight is created first and
  // destroyed last.
  std::unique_ptr<Fight> fight = engine_test::build_fight(spec);
  Fight& f = *fight;
  // A case that names no phase is a fight; any other phase leaves the state not started.
  dress(f, spec, dict_str(spec, "phase", "fight") == "fight", family.under_way);
  if (family.prepare) family.prepare(f);
  CombatEngine engine(f.state);
  // The capture starts after the board is built and dressed, so the expected warnings are those of
  // the steps.
  LogCapture log;

  // A copy of the generator as it stands before the first step. Further down it is advanced by the
  // expected number of draws and must then match the real one: with "draws" 3, a case that drew
  // two or four numbers fails. A case with "draws" 0 asserts that nothing was random.
  DetRng before = f.state.rng;
  std::vector<std::string> trace;
  for (const Dict& step : dict_arr(spec, "steps")) {
    const std::vector<Dict> events = run_step(family, engine, f, step);
    // Has to come before the rendering, since a summon event refers to a unit that had no name
    // until now.
    name_new_units(f);
    for (const Dict& e : events) {
      EXPECT_EQ(CombatEvent::shape_error(e), "") << e.dump();
      const std::string own = family.render ? family.render(f, e) : std::string();
      // An empty string from the family means that it has no line of its own for this event.
      trace.push_back(own.empty() ? render_line(f, e) : own);
    }
  }

  // The filter applies to what happened and not to the expected trace, so the trace must list just
  // lines that begin with one of these prefixes.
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
  // Checked for every case: one that lists no warnings expects that none were logged.
  EXPECT_EQ(log.texts(LogLevel::Warning), dict_str_list(spec, "warnings"));
  if (family.check_after) family.check_after(engine);
  const Dict& want = dict::get(spec, "state");
  if (want.is_object()) check_state(f, want);
}

// The ability-effect families (tests/fixtures/combat/effects).
inline void run_case(const Dict& spec) { run_case(Family{}, spec); }

}  // namespace effect_cases
