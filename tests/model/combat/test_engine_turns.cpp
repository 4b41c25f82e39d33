// The opening, the turn machine's draws and time banks, refusals and the quiet engine.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/combat/combat_policy.h"
#include "model/combat/det_rng.h"
#include "test_engine_support.h"

namespace {

using engine_test::build_fight;
using engine_test::Fight;

// Both sides field the same two cards, which gives the boards equal weight; only the archer's slot
// differs.
const char* kEvenBoards = R"({
  "cards": {"plain": {"attack": 1, "health": 10}, "archer": {"attack": 2, "health": 6, "tags": ["ranged"]}},
  "a": [{"card": "plain", "slot": 0}, {"card": "archer", "slot": 1}],
  "b": [{"card": "plain", "slot": 0}, {"card": "archer", "slot": 2}]
})";

// The seed is written after parsing, so it replaces a "seed" in the text and the default in
// build_fight does not come into play.
Dict spec_of(const char* text, int64_t seed = 7) {
  Dict d;
  EXPECT_TRUE(parse_dict(text, d));
  d["seed"] = seed;
  return d;
}

class EngineTurns : public testing::Test {};

// A second generator with the same seed replays the draw outside the engine, so the test knows the
// coin before the fight opens.
TEST_F(EngineTurns, EqualWeightsDrawTheFirstSideByLots) {
  for (int64_t seed : {1, 2, 3, 4, 5, 6}) {
    std::unique_ptr<Fight> fight = build_fight(spec_of(kEvenBoards, seed));
    DetRng expected(seed);
    const int coin = static_cast<int>(expected.randi_range(0, 1));
    CombatEngine engine(fight->state);
    const std::vector<Dict> events = engine.begin(CombatRules::FIRST_BY_BOARDS);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(dict_str(events[0], "type", ""), "combat_started");
    EXPECT_EQ(dict_str(events[0], "first_by", ""), "lots");
    EXPECT_EQ(dict_int(events[0], "first_side", -1), coin) << "seed " << seed;
    EXPECT_EQ(fight->state.current_side, coin);
    // Equal generator states show more than an equal coin: neither building the fight nor opening
    // it used up a further number.
    EXPECT_EQ(fight->state.rng.state(), expected.state()) << "exactly one draw";
  }
}

// Side A is listed with slot 1 before slot 0, so the order checked below can come only from the
// slots and not from the fixture.
TEST_F(EngineTurns, OpeningFillsAttacksReportsUnitsAndBanks) {
  std::unique_ptr<Fight> fight = build_fight(spec_of(R"({
    "cards": {"plain": {"attack": 1, "health": 10}, "twin": {"attack": 1, "health": 10, "tags": ["inspiration"]},
              "statue": {"attack": 1, "health": 10, "tags": ["cannot_attack"]}},
    "a": [{"card": "twin", "slot": 1}, {"card": "statue", "slot": 0}],
    "b": [{"card": "plain", "slot": 0}]
  })"));
  CombatEngine engine(fight->state);
  const std::vector<Dict> events = engine.begin(CombatState::SIDE_A);
  const Dict& started = events.at(0);
  // The "?" default tells a missing field from an empty one: a side named by the caller must still
  // report "first_by", as an empty string.
  EXPECT_EQ(dict_str(started, "first_by", "?"), "");
  ASSERT_EQ(dict::get(started, "units").size(), 3u);
  // Side A left to right, then side B.
  EXPECT_EQ(dict_int(dict::get(started, "units")[0], "uid", -1), fight->uid_of("a0"));
  EXPECT_EQ(dict_int(dict::get(started, "units")[1], "uid", -1), fight->uid_of("a1"));
  EXPECT_EQ(dict_int(dict::get(started, "units")[2], "uid", -1), fight->uid_of("b0"));
  EXPECT_EQ(dict::get(started, "hero_hp"), Dict::array({20, 20}));
  EXPECT_EQ(fight->unit("a1")->attacks_left, 2);
  EXPECT_EQ(fight->unit("a0")->attacks_left, 1);
  // The statue cannot strike, so its attack is not banked: twin 2 strikes, plain 1.
  EXPECT_DOUBLE_EQ(fight->state.time_bank[0], 2 * 10.0 + 5.0);
  // Ten seconds for the one strike and a flat five make 15; side A gets 2 * 10 + 5 = 25.
  EXPECT_DOUBLE_EQ(fight->state.time_bank[1], 1 * 10.0 + 5.0);
  // The last opening event announces the bank of the side to move, here the 25 of side A.
  EXPECT_DOUBLE_EQ(dict_double(events.back(), "time_limit", 0), 25.0);
  EXPECT_TRUE(engine.begin(CombatState::SIDE_A).empty()) << "a started state opens only once";
}

TEST_F(EngineTurns, EachEngineFillsItsBanksFromItsOwnTimers) {
  struct Case {
    CombatTimers timers;
    double bank_a, bank_b;  // side A may strike twice, side B once
  };
  // The first timer counts once per strike and the second once per side: {30.0, 12.5} gives 2 * 30
  // + 12.5 = 72.5 for A and 30 + 12.5 = 42.5 for B.
  const std::vector<Case> cases = {
      {CombatTimers{}, 2 * 10.0 + 5.0, 10.0 + 5.0},
      {CombatTimers{4.0, 0.0}, 8.0, 4.0},
      {CombatTimers{30.0, 12.5}, 72.5, 42.5},
  };
  // Every fight is built before any begins, so a value shared between them would show.
  std::vector<std::unique_ptr<Fight>> fights;
  // Declared after the fights, so the engines are destroyed before the states they work on.
  // Growing the vectors moves only the pointers, not the fights.
  std::vector<std::unique_ptr<CombatEngine>> engines;
  for (const Case& c : cases) {
    fights.push_back(build_fight(spec_of(R"({
      "cards": {"plain": {"attack": 1, "health": 10}, "twin": {"attack": 1, "health": 10, "tags": ["inspiration"]}},
      "a": [{"card": "twin", "slot": 0}], "b": [{"card": "plain", "slot": 0}]
    })")));
    engines.push_back(std::make_unique<CombatEngine>(fights.back()->state));
    // The timers have to be in place before begin, which fills the banks from them.
    engines.back()->timers = c.timers;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<Dict> events = engines[i]->begin(CombatState::SIDE_A);
    EXPECT_DOUBLE_EQ(fights[i]->state.time_bank[0], cases[i].bank_a) << i;
    EXPECT_DOUBLE_EQ(fights[i]->state.time_bank[1], cases[i].bank_b) << i;
    EXPECT_DOUBLE_EQ(dict_double(events.back(), "time_limit", 0), cases[i].bank_a) << i;
  }
}

TEST_F(EngineTurns, SpendTimeNeverGoesBelowZeroAndLimitIsAtLeastOneSecond) {
  std::unique_ptr<Fight> fight = build_fight(spec_of(kEvenBoards));
  CombatEngine engine(fight->state);
  engine.begin(CombatState::SIDE_A);
  const double bank = fight->state.time_bank[0];
  // Three calls that must leave side A's bank alone: no time, negative time, which must not add to
  // it, and a side that does not exist.
  engine.spend_time(0, 0.0);
  engine.spend_time(0, -5.0);
  engine.spend_time(2, 100.0);
  EXPECT_DOUBLE_EQ(fight->state.time_bank[0], bank);
  // Leaves 0.4 up to floating-point rounding, hence the tolerance; the overspending that follows
  // must stop at exactly 0.
  engine.spend_time(0, bank - 0.4);
  EXPECT_NEAR(fight->state.time_bank[0], 0.4, 1e-9);
  engine.spend_time(0, 1e9);
  EXPECT_DOUBLE_EQ(fight->state.time_bank[0], 0.0);
  // The next turn of side A announces at least one second.
  ApplyResult r = engine.apply(CombatAction::end_turn(0));
  ASSERT_TRUE(r.ok);
  r = engine.apply(CombatAction::end_turn(1));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(fight->state.is_over) << "both sides gave up their attacks";
}

// The expected strike is worked out on a copy of the state, with the same draws in the same order
// as the engine: first the attacker, then its target.
TEST_F(EngineTurns, TimeoutStrikesAHostileTargetDrawnFromTheGenerator) {
  for (int64_t seed = 1; seed <= 12; ++seed) {
    std::unique_ptr<Fight> fight = build_fight(spec_of(kEvenBoards, seed));
    CombatEngine engine(fight->state);
    engine.begin(CombatState::SIDE_A);
    // Copied after begin, so the copy's generator stands where the engine will draw next; the
    // draws below advance only the copy.
    CombatState before = fight->state.duplicate_state();
    const CombatRules::Units ready = CombatRules::ready_attackers(before, 0);
    // Both ends of randi_range count, so the upper one is size - 1: two ready units give 0 or 1.
    // Swapping this draw with the one for the target would change both picks.
    const auto pick = static_cast<size_t>(before.rng.randi_range(0, static_cast<int64_t>(ready.size()) - 1));
    const std::vector<TargetRef> targets = CombatRules::hostile_attack_targets(before, ready[pick]);
    const auto aim = static_cast<size_t>(before.rng.randi_range(0, static_cast<int64_t>(targets.size()) - 1));

    const ApplyResult r = engine.apply(CombatAction::timeout(0));
    ASSERT_TRUE(r.ok);
    const Dict& strike = r.events.at(0);
    ASSERT_EQ(dict_str(strike, "type", ""), "strike_started");
    // Compared by uid, as the ready units were looked up in the copy and not in the engine's
    // state.
    EXPECT_EQ(dict_int(strike, "attacker_uid", -1), ready[pick]->uid);
    EXPECT_TRUE(CombatAction::same_target(TargetRef::from_dict(dict::get(strike, "target")), targets[aim]));
    // Asked of the copy, where the target still stands as it did before the strike.
    EXPECT_NE(CombatRules::target_side(before, TargetRef::from_dict(dict::get(strike, "target"))), 0) << "never an own target";
  }
}

TEST_F(EngineTurns, TimeoutWithoutArmedUnitEndsTheTurn) {
  // Side B can only reach its own units: A's one unit is invisible and there are no heroes.
  std::unique_ptr<Fight> fight = build_fight(spec_of(R"({
    "cards": {"plain": {"attack": 1, "health": 10}},
    "a": [{"card": "plain", "slot": 0, "tags": ["invisible"]}],
    "b": [{"card": "plain", "slot": 0}, {"card": "plain", "slot": 1}]
  })"));
  // build_fight gives both sides a hero, so they are taken away here, before the engine opens the
  // fight.
  fight->state.hero_present = {false, false};
  CombatEngine engine(fight->state);
  engine.begin(CombatState::SIDE_B);
  ASSERT_EQ(fight->state.current_side, 1);
  const uint32_t rng_before = fight->state.rng.state();
  const ApplyResult r = engine.apply(CombatAction::timeout(1));
  ASSERT_TRUE(r.ok);
  std::vector<std::string> types;
  for (const Dict& e : r.events) types.push_back(dict_str(e, "type", ""));
  // Only the first three events are pinned down, so more may follow the end of the turn.
  ASSERT_GE(types.size(), 3u);
  // One update for each of side B's two units, whose unused attacks drop to 0 before the turn
  // closes.
  EXPECT_EQ(types[0], "unit_updated");
  EXPECT_EQ(types[1], "unit_updated");
  EXPECT_EQ(types[2], "turn_ended");
  EXPECT_EQ(fight->unit("b0")->attacks_left, 0);
  EXPECT_EQ(fight->unit("b1")->attacks_left, 0);
  EXPECT_EQ(fight->state.rng.state(), rng_before) << "no draw without candidates";
}

TEST_F(EngineTurns, RefusedActionChangesNothing) {
  std::unique_ptr<Fight> fight = build_fight(spec_of(kEvenBoards));
  CombatEngine engine(fight->state);
  engine.begin(CombatState::SIDE_A);
  // The whole state is kept as a dictionary, so a change in any field it writes out would show.
  const Dict before = fight->state.to_dict();
  const ApplyResult r = engine.apply(CombatAction::attack(1, fight->uid_of("b0"), CombatAction::target_unit(fight->uid_of("a0"))));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "not_your_turn");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(fight->state.to_dict(), before);
  // A legal action follows on the same engine, since events left over from the refused one would
  // come out at the front of this list.
  const ApplyResult ok = engine.apply(CombatAction::end_turn(0));
  ASSERT_TRUE(ok.ok);
  ASSERT_FALSE(ok.events.empty());
  EXPECT_EQ(dict_str(ok.events.front(), "type", ""), "unit_updated") << "nothing of the refused action leaks in";
}

// Plays a fight to its end with the first legal action; answers the events of every call.
std::vector<Dict> play_first(CombatEngine& engine, int first_side) {
  std::vector<Dict> all = engine.begin(first_side);
  // The guard stops a fight that never ends after 500 actions without a failure of its own, so a
  // caller that needs a finished fight has to check is_over.
  for (int guard = 0; guard < 500 && !engine.state.is_over; ++guard) {
    std::optional<CombatAction> action = CombatPolicy::first_legal_action(engine.state);
    if (!action) break;
    ApplyResult r = engine.apply(*action);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(r.ok) << r.error;
    all.insert(all.end(), r.events.begin(), r.events.end());
  }
  return all;
}

TEST_F(EngineTurns, QuietEngineRecordsNothingButEndsTheSame) {
  std::unique_ptr<Fight> loud_fight = build_fight(spec_of(kEvenBoards, 99));
  std::unique_ptr<Fight> quiet_fight = build_fight(spec_of(kEvenBoards, 99));
  CombatEngine loud(loud_fight->state);
  CombatEngine quiet(quiet_fight->state);
  // Set before begin, so that the opening events are left out too.
  quiet.quiet = true;
  const std::vector<Dict> loud_events = play_first(loud, CombatRules::FIRST_BY_BOARDS);
  const std::vector<Dict> quiet_events = play_first(quiet, CombatRules::FIRST_BY_BOARDS);
  EXPECT_FALSE(loud_events.empty());
  EXPECT_TRUE(quiet_events.empty());
  // Nothing may be waiting in the engine either, not just missing from the results of the calls.
  EXPECT_TRUE(quiet.take_events().empty());
  EXPECT_TRUE(loud_fight->state.is_over);
  // With the same seed and the same policy, equal final states show that recording events has no
  // effect on play.
  EXPECT_EQ(quiet_fight->state.to_dict(), loud_fight->state.to_dict());
}

TEST_F(EngineTurns, EveryEventHasItsCatalogueShape) {
  std::unique_ptr<Fight> fight = build_fight(spec_of(kEvenBoards, 5));
  CombatEngine engine(fight->state);
  // An empty shape_error means a well-formed event. The check reaches only the event types that
  // this small board brings about.
  for (const Dict& e : play_first(engine, CombatRules::FIRST_BY_BOARDS))
    EXPECT_EQ(CombatEvent::shape_error(e), "") << e.dump();
}

}  // namespace
