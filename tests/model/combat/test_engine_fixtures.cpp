// Small fixture fights (tests/fixtures/combat/fights/*.json), one per keyword
// interaction or turn rule: each case fights its actions and compares the
// events, rendered one line each and interleaved with the abilities the
// engine fired ("fire a0 ON_KILL BUFF_STATS"), and the final state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_engine_support.h"

namespace {

using engine_test::Fight;

// Plays whole fights described in JSON and compares a readable trace and the end state with what
// each case expects. load_cases turns the files into parameters, and the test builds the fight,
// hooks an observer into the engine and applies the listed actions in turn. After each engine
// call, merge weaves the abilities the observer noted into the events of that call. The joined
// lines are then filtered and compared, and the state section is checked key by key.
struct FixtureCase {
  std::string file;
  Dict spec;
};

// gtest finds this by argument lookup, so it has to stay in the namespace of FixtureCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file << ": " << dict_str(c.spec, "name", ""); }

std::vector<FixtureCase> load_cases() {
  std::vector<FixtureCase> out;
  for (const char* file : {"keywords.json", "strikes.json", "turns.json", "triggers.json"}) {
    // The document lives for one pass of the loop only, so each case is copied into the result.
    const Dict doc = engine_test::load_json(engine_test::fixture_path(file));
    for (const Dict& c : dict_arr(doc, "cases")) out.push_back({file, c});
  }
  return out;
}

// gtest wants names that are unique within the suite and made of letters, digits and underscores,
// so the "name" in a fixture has to keep to that. A case without one gets its index, such as
// "case3".
std::string case_name(const testing::TestParamInfo<FixtureCase>& info) {
  return dict_str(info.param.spec, "name", "case" + std::to_string(info.index));
}

// An empty list keeps every line; otherwise a line stays if it starts with at least one of the
// prefixes.
bool kept(const std::string& line, const std::vector<std::string>& only) {
  if (only.empty()) return true;
  for (const std::string& prefix : only)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

class EngineFixtureFight : public testing::TestWithParam<FixtureCase> {
 protected:
  // Events and fired abilities of one engine call, in the order they happened.
  struct Recorder {
    std::vector<std::pair<size_t, std::string>> fired;  // position in the pending events, line
  };

  // A line noted at position n goes in front of event n. With events e0 and e1 and one ability
  // noted at 1, the result is e0, the ability, e1. Several lines at one position keep their order.
  static std::vector<std::string> merge(const Fight& fight, const std::vector<Dict>& events, Recorder& rec) {
    std::vector<std::string> out;
    size_t next = 0;
    // The loop runs one step past the last event, to pick up abilities that fired after it.
    for (size_t i = 0; i <= events.size(); ++i) {
      while (next < rec.fired.size() && rec.fired[next].first == i) out.push_back(rec.fired[next++].second);
      if (i < events.size()) out.push_back(engine_test::render(fight, events[i]));
    }
    // Positions count from the start of one call's events, so lines left over from this call would
    // land in the wrong place in the next.
    rec.fired.clear();
    return out;
  }

  // Only the fields named in the case are compared, so a fixture can leave out what it does not
  // care about. An unknown unit ends this function but not the test: the remaining state keys are
  // still checked.
  static void check_unit(const Fight& fight, const std::string& name, const Dict& want) {
    const CombatUnit* u = fight.state.get_unit(fight.uid_of(name));
    ASSERT_NE(u, nullptr) << name;
    if (want.contains("health")) {
      EXPECT_EQ(u->health, dict_int(want, "health", 0)) << name << " health";
    }
    if (want.contains("attack")) {
      EXPECT_EQ(u->attack, dict_int(want, "attack", 0)) << name << " attack";
    }
    if (want.contains("max_health")) {
      EXPECT_EQ(u->max_health, dict_int(want, "max_health", 0)) << name << " max";
    }
    if (want.contains("stack_count")) {
      EXPECT_EQ(u->stack_count, dict_int(want, "stack_count", 0)) << name << " stack";
    }
    if (want.contains("attacks_left")) {
      EXPECT_EQ(u->attacks_left, dict_int(want, "attacks_left", 0)) << name << " attacks_left";
    }
    if (want.contains("dead")) {
      EXPECT_EQ(u->is_dead, dict_bool(want, "dead", false)) << name << " dead";
    }
    if (want.contains("side")) {
      EXPECT_EQ(u->side, dict_int(want, "side", 0)) << name << " side";
    }
    if (want.contains("poison_stacks")) {
      EXPECT_EQ(static_cast<int>(u->poison_stacks.size()), dict_int(want, "poison_stacks", 0)) << name << " poison";
    }
    for (const std::string& tag : dict_str_list(want, "has")) {
      EXPECT_TRUE(u->has_status(tag)) << name << " has " << tag;
    }
    for (const std::string& tag : dict_str_list(want, "lacks")) {
      EXPECT_FALSE(u->has_status(tag)) << name << " lacks " << tag;
    }
  }
};

TEST_P(EngineFixtureFight, EventsAndStateMatch) {
  const Dict& spec = GetParam().spec;
  std::unique_ptr<Fight> fight = engine_test::build_fight(spec);
  CombatEngine engine(fight->state);
  Recorder rec;
  // The lambda holds references to the fight, the recorder and the engine, so all three must
  // outlive every engine call. It is set before begin so that abilities fired by the opening are
  // noted too.
  engine.ability_observer = [&](const CombatUnit& unit, const std::string& key, const Dict& effect) {
    std::string line = "fire " + fight->name_of(unit.uid) + " " + key + " " + dict_str(effect, "effect", "");
    const std::string filter = dict_str(effect, "filter", "");
    if (!filter.empty()) line += " filter=" + filter;
    // The number of pending events at this moment is the position merge needs: with two events
    // pending, the line goes between the second and the third.
    rec.fired.emplace_back(engine.pending_events().size(), line);
  };

  std::vector<std::string> trace;
  std::vector<Dict> opening = engine.begin(dict_int(spec, "first_side", CombatState::SIDE_A));
  // The merge is done even when the opening is not shown, because it also empties the recorder
  // before the first action.
  std::vector<std::string> opening_lines = merge(*fight, opening, rec);
  if (dict_bool(spec, "trace_begin", false)) trace = opening_lines;

  for (const Dict& step : dict_arr(spec, "actions")) {
    // A step is either the action itself or an object with the action under "do" and the expected
    // "error".
    const Dict& act = step.is_object() ? dict::get(step, "do") : step;
    // A step without an expected error must succeed, since the result's error is then compared
    // with an empty text.
    const std::string want_error = step.is_object() ? dict_str(step, "error", "") : "";
    const ApplyResult result = engine.apply(engine_test::action_from(*fight, act));
    EXPECT_EQ(result.error, want_error) << act.dump();
    std::vector<std::string> lines = merge(*fight, result.events, rec);
    trace.insert(trace.end(), lines.begin(), lines.end());
  }

  const std::vector<std::string> only = dict_str_list(spec, "only");
  std::vector<std::string> shown;
  for (const std::string& line : trace)
    if (kept(line, only)) shown.push_back(line);
  // The trace is optional, so a case can check the final state alone.
  if (spec.contains("trace")) {
    EXPECT_EQ(shown, dict_str_list(spec, "trace")) << GetParam().file;
  }

  const Dict& want = dict::get(spec, "state");
  // Without a state section the test ends here, with the trace and the errors already compared.
  if (!want.is_object()) return;
  for (auto it = want.begin(); it != want.end(); ++it) {
    const std::string key = it.key();
    // The names handled in this chain are taken before unit names, so a unit called "over" or
    // "turn" could not be checked here.
    if (key == "hero_a" || key == "hero_b") {
      EXPECT_EQ(fight->state.hero_hp[key == "hero_a" ? 0 : 1], static_cast<int>(dict::to_int(it.value(), 0))) << key;
    } else if (key == "over") {
      EXPECT_EQ(fight->state.is_over, dict::to_bool(it.value(), false));
    } else if (key == "reason") {
      EXPECT_EQ(fight->state.end_reason, dict::to_str(it.value()));
    } else if (key == "loser") {
      EXPECT_EQ(fight->state.loser_side, dict::to_int(it.value(), -2));
    } else if (key == "turn") {
      EXPECT_EQ(fight->state.turn_number, dict::to_int(it.value(), -1));
    } else if (key == "current") {
      // Only "b" means side 1; any other text is read as side 0.
      EXPECT_EQ(fight->state.current_side, dict::to_str(it.value()) == "b" ? 1 : 0);
    } else if (key == "counters_a" || key == "counters_b") {
      const int side = key == "counters_a" ? 0 : 1;
      // Only the counters listed in the case are compared; others may hold any value.
      for (auto c = it.value().begin(); c != it.value().end(); ++c) {
        EXPECT_EQ(fight->state.counter(side, c.key()), dict::to_int(c.value(), 0)) << key << "." << c.key();
      }
    } else {
      // Every key not matched above is taken as a unit name, so a misspelt field name fails as an
      // unknown unit instead of being skipped.
      check_unit(*fight, key, it.value());
    }
  }
}

// The cases are loaded while gtest registers the tests, before any test body runs.
INSTANTIATE_TEST_SUITE_P(Fights, EngineFixtureFight, testing::ValuesIn(load_cases()), case_name);

}  // namespace
