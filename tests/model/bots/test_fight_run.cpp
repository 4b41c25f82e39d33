// Headless fights between two seats: reproducible from seed and recorded
// actions, the same however the run is sliced, with the bots deciding
// wherever no recorded action is left.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ai_test_support.h"
#include "model/bots/ai_policy.h"
#include "model/bots/fight_result.h"
#include "model/bots/fight_run.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_rules.h"
#include "model/combat/det_rng.h"

namespace {

using ai_test::ability;
using ai_test::card;

class FightRunTest : public ::testing::Test {
 protected:
  std::shared_ptr<const CombatCatalog> cat = ai_test::catalog({
      card("grunt", Dict{{"attack", 2}, {"health", 5}, {"max_attacks", 2}}),
      card("brute", Dict{{"attack", 4}, {"health", 7}, {"max_attacks", 2}}),
      card("guard", Dict{{"attack", 1}, {"health", 9}, {"tags", {"defender"}}}),
      card("wall", Dict{{"attack", 1}, {"health", 500}}),
      // Hits every enemy hard once the fight is ending.
      card("bomber", Dict{{"attack", 1},
                          {"health", 500},
                          {"abilities", Dict::array({ability("ON_COMBAT_PHASE_END", "DEAL_DAMAGE", 999, "ALL_ENEMIES")})}}),
      // Strikes for nothing but is handed a strike every turn: a fight of
      // these never ends on its own.
      card("spinner", Dict{{"attack", 0},
                           {"health", 50},
                           {"abilities", Dict::array({ability("ON_TURN_START", "GRANT_ATTACK", 1)})}}),
  });

  static RoyaleSeat seat(const std::vector<std::string>& ids, Dict extra = Dict::object()) {
    RoyaleSeat s = std::move(extra);
    Dict units = Dict::array();
    for (const std::string& id : ids) units.push_back(Dict{{"card_id", id}});
    s["units"] = std::move(units);
    if (!s.contains("hero_hp")) s["hero_hp"] = 20;
    return s;
  }

  // Two full-ish boards whose bot fight lasts well over ten actions.
  RoyaleSeat big_a() const { return seat({"grunt", "brute", "guard", "grunt", "brute", "grunt"}); }
  RoyaleSeat big_b() const { return seat({"brute", "grunt", "grunt", "guard", "brute", "grunt"}); }

  // Actions that a first-legal-action player makes in the fight FightRun
  // builds from these seats, found by playing a twin of its state.
  std::vector<CombatActionRecord> first_legal_actions(const RoyaleSeat& a, const RoyaleSeat& b, int64_t seed,
                                                      size_t count) const {
    CombatState state = RoyaleFightSim::build_state(a, b, seed, cat);
    CombatEngine engine(state);
    engine.begin(CombatRules::FIRST_BY_BOARDS);
    std::vector<CombatActionRecord> out;
    while (out.size() < count && !state.is_over) {
      std::optional<CombatAction> action = CombatPolicy::first_legal_action(state);
      if (!action || !engine.apply(*action).ok) break;
      out.push_back(action->to_dict());
    }
    return out;
  }

  static std::vector<Dict> events_of_type(const FightResult& r, const char* type) {
    std::vector<Dict> out;
    for (const Dict& e : r.events)
      if (dict_str(e, "type", "") == type) out.push_back(e);
    return out;
  }
};

// A clock that moves on by a fixed amount at every reading.
struct SteppingClock {
  int64_t now = 0;
  int64_t step = 1;
  FightRun::UsecClock bind() {
    return [this] { return now += step; };
  }
};

TEST_F(FightRunTest, SameSeedAndActionsGiveTheSameFightAndAChangedActionChangesIt) {
  const int64_t seed = 9001;
  const FightResult bots = RoyaleFightSim::simulate(big_a(), big_b(), seed, cat);
  ASSERT_TRUE(bots.ok);
  ASSERT_GT(bots.actions.size(), 10u);
  EXPECT_FALSE(bots.event_fingerprint.empty());
  EXPECT_EQ(bots.event_fingerprint, RoyaleFightSim::fingerprint_events(bots.events));

  // Bots alone, twice, and a replay of the logged actions from a record.
  EXPECT_EQ(RoyaleFightSim::simulate(big_a(), big_b(), seed, cat).to_dict(), bots.to_dict());
  Dict actions = Dict::array();
  for (const Dict& a : bots.actions) actions.push_back(a);
  const Dict record = {{"seat_a", big_a()}, {"seat_b", big_b()}, {"seed", std::to_string(seed)}, {"actions", actions}};
  const FightResult replayed = RoyaleFightSim::resimulate(record, cat);
  EXPECT_EQ(replayed.event_fingerprint, bots.event_fingerprint);
  EXPECT_EQ(replayed.actions, bots.actions);
  EXPECT_EQ(replayed.to_dict(), bots.to_dict());

  // The same record with its first move made by another unit.
  FightRun probe(big_a(), big_b(), seed, cat);
  const CombatAction first = CombatAction::from_dict(bots.actions.front());
  std::optional<CombatAction> other;
  for (const CombatAction& a : CombatPolicy::legal_actions(probe.state))
    if (a.type == CombatAction::Type::ATTACK && a.attacker_uid != first.attacker_uid) other = a;
  ASSERT_TRUE(other);
  std::vector<CombatActionRecord> changed = bots.actions;
  changed.front() = other->to_dict();
  const FightResult diverged = RoyaleFightSim::simulate(big_a(), big_b(), seed, cat, changed);
  EXPECT_EQ(diverged.actions.front(), other->to_dict());
  EXPECT_NE(diverged.event_fingerprint, bots.event_fingerprint);

  // Another seed, other fight.
  EXPECT_NE(RoyaleFightSim::simulate(big_a(), big_b(), seed + 1, cat).to_dict(), bots.to_dict());
}

// Whatever re-runs these fights must make the same decisions: each one comes
// from a fresh generator seeded with the step seed of its action index (0 for
// the first), with the seat's difficulty and reply width and no hero skills.
TEST_F(FightRunTest, EachBotDecisionDrawsFromTheStepSeedOfItsActionIndex) {
  RoyaleSeat a = big_a();
  a["difficulty"] = "hard";
  a["reply_candidates"] = 2;
  RoyaleSeat b = big_b();
  b["difficulty"] = "easy";
  const int64_t seed = 606;
  FightRun run(a, b, seed, cat);
  SteppingClock fake;
  run.clock = fake.bind();
  int checked = 0;
  while (!run.state.is_over && run.steps < RoyaleFightSim::MAX_STEPS) {
    const int side = run.state.current_side;
    const size_t index = run.actions_log.size();
    DetRng rng(RoyaleFightSim::ai_step_seed(seed, static_cast<int64_t>(index)));
    const CombatState before = run.state.duplicate_state();
    std::optional<CombatAction> expected =
        AIPolicy::choose_combat_action(before, side, side == 0 ? "hard" : "easy", rng, {}, side == 0 ? 2 : 5);
    ASSERT_TRUE(expected);
    run.advance(0);
    ASSERT_EQ(run.actions_log.size(), index + 1);
    EXPECT_EQ(run.actions_log.back(), expected->to_dict()) << "action " << index;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST_F(FightRunTest, RecordedActionsAloneDecideAndAChangedOneChangesTheFingerprint) {
  const int64_t seed = 77;
  const std::vector<CombatActionRecord> script = first_legal_actions(big_a(), big_b(), seed, 1000);
  ASSERT_GT(script.size(), 3u);
  const FightResult one = RoyaleFightSim::simulate(big_a(), big_b(), seed, cat, script);
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.actions, script);
  EXPECT_EQ(RoyaleFightSim::simulate(big_a(), big_b(), seed, cat, script).event_fingerprint, one.event_fingerprint);

  // Turn the second action into an end of turn: the fight is another one.
  std::vector<CombatActionRecord> changed = script;
  changed[1] = CombatAction::end_turn(dict_int(changed[1], "side", 0)).to_dict();
  const FightResult other = RoyaleFightSim::simulate(big_a(), big_b(), seed, cat, changed);
  EXPECT_EQ(dict_str(other.actions[1], "type", ""), "END_TURN");
  EXPECT_NE(other.event_fingerprint, one.event_fingerprint);
}

TEST_F(FightRunTest, ReplayingAPrefixThenLettingTheBotsGoOnMakesTheBotsFight) {
  for (const char* difficulty : {"easy", "normal", "hard"}) {
    RoyaleSeat a = big_a();
    RoyaleSeat b = big_b();
    a["difficulty"] = b["difficulty"] = difficulty;
    const FightResult bots = RoyaleFightSim::simulate(a, b, 4242, cat);
    ASSERT_GT(bots.actions.size(), 10u) << difficulty;
    const std::vector<CombatActionRecord> prefix(bots.actions.begin(), bots.actions.begin() + 10);
    const FightResult resumed = RoyaleFightSim::simulate(a, b, 4242, cat, prefix);
    EXPECT_EQ(resumed.to_dict(), bots.to_dict()) << difficulty;
  }
}

TEST_F(FightRunTest, SlicedRunsMakeTheSameFightAsOneRun) {
  const FightResult whole = RoyaleFightSim::simulate(big_a(), big_b(), 31337, cat);
  ASSERT_TRUE(whole.ok);

  // advance(0): exactly one step per call, then one closing call.
  FightRun stepwise(big_a(), big_b(), 31337, cat);
  SteppingClock fake;
  stepwise.clock = fake.bind();
  int calls = 0;
  while (!stepwise.advance(0)) {
    ++calls;
    ASSERT_EQ(stepwise.steps, calls);
    ASSERT_LT(calls, RoyaleFightSim::MAX_STEPS + 1);
  }
  EXPECT_EQ(stepwise.steps, calls);
  EXPECT_EQ(static_cast<size_t>(calls), whole.actions.size());
  EXPECT_TRUE(stepwise.finished);
  EXPECT_EQ(stepwise.result().to_dict(), whole.to_dict());
  EXPECT_TRUE(stepwise.advance(0));  // a finished run answers at once
  EXPECT_EQ(stepwise.steps, calls);

  // Slices of a few steps each: the clock moves 1 per reading, so a budget
  // of 3 ends a slice after its third step.
  FightRun sliced(big_a(), big_b(), 31337, cat);
  SteppingClock slow;
  sliced.clock = slow.bind();
  int slices = 1;
  while (!sliced.advance(3)) {
    ++slices;
    ASSERT_EQ(sliced.steps % 3, 0);
  }
  EXPECT_EQ(slices, static_cast<int>(whole.actions.size()) / 3 + 1);
  EXPECT_EQ(sliced.result().to_dict(), whole.to_dict());

  // A negative budget never reads the clock's verdict.
  FightRun unbounded(big_a(), big_b(), 31337, cat);
  unbounded.clock = [] { return int64_t{1} << 40; };
  EXPECT_TRUE(unbounded.advance(-1));
  EXPECT_EQ(unbounded.result().to_dict(), whole.to_dict());
}

// Runs built here and advanced on other threads at once make the fights that
// one thread makes alone: nothing but the catalogue is shared.
TEST_F(FightRunTest, RunsAdvancedOnWorkerThreadsMatchTheSameRunsInLine) {
  const std::vector<int64_t> seeds = {11, 12, 13, 14};
  std::vector<std::unique_ptr<FightRun>> runs;
  for (int64_t seed : seeds) {
    RoyaleSeat a = big_a();
    a["difficulty"] = seed % 2 ? "hard" : "easy";
    runs.push_back(std::make_unique<FightRun>(a, big_b(), seed, cat));
  }
  std::vector<std::thread> workers;
  for (auto& run : runs) workers.emplace_back([&run] { run->advance(-1); });
  for (std::thread& w : workers) w.join();
  for (size_t i = 0; i < runs.size(); ++i) {
    ASSERT_TRUE(runs[i]->finished);
    EXPECT_EQ(runs[i]->result().to_dict(),
              RoyaleFightSim::simulate(runs[i]->seat_a, runs[i]->seat_b, seeds[i], cat).to_dict());
  }
}

TEST_F(FightRunTest, ARefusedRecordedActionBecomesATimeOutOfTheSideToMove) {
  FightRun probe(big_a(), big_b(), 5, cat);
  const int first = probe.state.current_side;
  const std::vector<CombatActionRecord> wrong_side = {CombatAction::end_turn(CombatState::opponent(first)).to_dict()};
  const std::vector<CombatActionRecord> stale_unit = {
      CombatAction::attack(first, 999, CombatAction::target_hero(CombatState::opponent(first))).to_dict()};
  const FightResult as_timeout =
      RoyaleFightSim::simulate(big_a(), big_b(), 5, cat, {CombatAction::timeout(first).to_dict()});
  for (const auto& script : {wrong_side, stale_unit}) {
    const FightResult r = RoyaleFightSim::simulate(big_a(), big_b(), 5, cat, script);
    ASSERT_FALSE(r.actions.empty());
    EXPECT_EQ(r.actions.front(), CombatAction::timeout(first).to_dict());
    EXPECT_EQ(r.event_fingerprint, as_timeout.event_fingerprint);
  }
}

TEST_F(FightRunTest, EmptyBoardsEndWhileTheFightBegins) {
  FightRun run(seat({}), seat({}), 1, cat);
  EXPECT_TRUE(run.state.is_over);
  EXPECT_TRUE(run.advance(0));
  const FightResult r = run.result();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.end_reason, "boards_empty");
  EXPECT_EQ(r.loser_side, -1);
  EXPECT_TRUE(r.actions.empty());
  EXPECT_EQ(run.steps, 0);
  EXPECT_EQ(r.seed, 1);
  EXPECT_EQ(r.hero_hp_a, 20);
  EXPECT_TRUE(r.survivors_a.empty());
  EXPECT_NE(r.event_fingerprint.find("end:boards_empty:-1"), std::string::npos);
}

TEST_F(FightRunTest, SeatsSetDifficultyAndReplyWidth) {
  struct Case {
    const char* name;
    Dict extra;
    std::string difficulty;
    int replies;
  };
  const std::vector<Case> cases = {
      {"nothing said", Dict::object(), "normal", AIPolicy::REPLY_CANDIDATES},
      {"empty difficulty", Dict{{"difficulty", ""}}, "normal", AIPolicy::REPLY_CANDIDATES},
      {"hard without width", Dict{{"difficulty", "hard"}}, "hard", AIPolicy::REPLY_CANDIDATES},
      {"reduced width", Dict{{"difficulty", "hard"}, {"reply_candidates", 2}}, "hard", 2},
      {"zero width is the standard", Dict{{"reply_candidates", 0}}, "normal", AIPolicy::REPLY_CANDIDATES},
      {"easy", Dict{{"difficulty", "easy"}, {"reply_candidates", -3}}, "easy", AIPolicy::REPLY_CANDIDATES},
  };
  for (const Case& c : cases) {
    FightRun run(seat({"grunt"}, c.extra), seat({"grunt"}), 3, cat);
    EXPECT_EQ(run.diff_a, c.difficulty) << c.name;
    EXPECT_EQ(run.replies[0], c.replies) << c.name;
    EXPECT_EQ(run.diff_b, "normal") << c.name;
    EXPECT_EQ(run.replies[1], AIPolicy::REPLY_CANDIDATES) << c.name;
  }
}

TEST_F(FightRunTest, AGhostEarnsNoExperienceAndItsHeroCannotBeStruck) {
  const RoyaleSeat ghost = seat({"brute", "brute", "brute"}, Dict{{"is_ghost", true}, {"hero_hp", 12}});
  // The defender keeps the brutes on units, so kills happen whoever they value more.
  const RoyaleSeat weak = seat({"guard", "grunt", "grunt"});
  const FightResult r = RoyaleFightSim::simulate(weak, ghost, 8, cat);
  ASSERT_TRUE(r.ok);
  bool ghost_killed = false;
  for (const Dict& e : events_of_type(r, CombatEvent::UNIT_DIED)) ghost_killed |= dict_int(e, "side", -1) == 0;
  ASSERT_TRUE(ghost_killed);
  EXPECT_EQ(r.xp_b, 0);
  EXPECT_EQ(r.hero_hp_b, 12);
  for (const Dict& e : events_of_type(r, CombatEvent::HERO_DAMAGED)) EXPECT_NE(dict_int(e, "side", -1), 1);

  // The same boards without the ghost: the kills are worth experience.
  RoyaleSeat real = ghost;
  real["is_ghost"] = false;
  EXPECT_GT(RoyaleFightSim::simulate(weak, real, 8, cat).xp_b, 0);
}

TEST_F(FightRunTest, KillsEarnTheirBountyOnlyBeforeTheFightEnds) {
  // Nobody dies in the fight itself; the bomber kills both enemies as it ends.
  const FightResult r = RoyaleFightSim::simulate(seat({"bomber"}), seat({"grunt", "grunt"}), 12, cat);
  ASSERT_TRUE(r.ok);
  bool ending = false;
  int late_deaths = 0;
  for (const Dict& e : r.events) {
    const std::string type = dict_str(e, "type", "");
    if (type == CombatEvent::COMBAT_ENDING) ending = true;
    if (type == CombatEvent::UNIT_DIED) {
      EXPECT_TRUE(ending) << "no unit was meant to die during the fight";
      EXPECT_GT(dict_int(e, "xp_bounty", 0), 0);
      ++late_deaths;
    }
  }
  ASSERT_EQ(late_deaths, 2);
  EXPECT_EQ(r.xp_a, 0);
  EXPECT_TRUE(r.survivors_b.empty());

  // A kill in the fight is worth its bounty to the other side.
  const FightResult fought = RoyaleFightSim::simulate(seat({"brute", "brute"}), seat({"guard"}), 12, cat);
  ASSERT_TRUE(fought.ok);
  int64_t bounty = 0;
  for (const Dict& e : events_of_type(fought, CombatEvent::UNIT_DIED))
    if (dict_int(e, "side", -1) == 1) bounty += dict_int(e, "xp_bounty", 0);
  ASSERT_GT(bounty, 0);
  EXPECT_EQ(fought.xp_a, bounty);
}

TEST_F(FightRunTest, TheStepLimitClosesTheFightWithUnloggedEndTurns) {
  const RoyaleSeat a = seat({"spinner"});
  const RoyaleSeat b = seat({"spinner"});
  const std::vector<CombatActionRecord> script = first_legal_actions(a, b, 2, RoyaleFightSim::MAX_STEPS + 50);
  ASSERT_EQ(script.size(), static_cast<size_t>(RoyaleFightSim::MAX_STEPS + 50));

  FightRun run(a, b, 2, cat, script);
  EXPECT_TRUE(run.advance(-1));
  const FightResult r = run.result();
  EXPECT_EQ(run.steps, RoyaleFightSim::MAX_STEPS);
  ASSERT_EQ(r.actions.size(), static_cast<size_t>(RoyaleFightSim::MAX_STEPS));
  EXPECT_EQ(r.actions, std::vector<CombatActionRecord>(script.begin(), script.begin() + RoyaleFightSim::MAX_STEPS));
  for (const Dict& a : r.actions) EXPECT_EQ(dict_str(a, "type", ""), "ATTACK");
  // The closing end turns show in the events, not in the actions: the first
  // spends the mover's strikes, the other side is handed one at its turn's
  // start and spends it with the second, and nobody has a strike left.
  EXPECT_EQ(events_of_type(r, CombatEvent::TURN_ENDED).size(), 2u);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.end_reason, "exhausted");
  EXPECT_EQ(r.hero_hp_a, 20);
  EXPECT_EQ(r.hero_hp_b, 20);
}

}  // namespace

namespace {

using ai_test::card;

// The tools' hero_rush line: every strike at the enemy hero while one may,
// and a normal bot's choice once a defender guards the hero.
TEST(FightRunLines, HeroRushStrikesTheHeroWhileItMayAndPlaysOnAsANormalBot) {
  const std::shared_ptr<const CombatCatalog> cat = ai_test::catalog({
      card("grunt", Dict{{"attack", 2}, {"health", 5}}),
      card("guard", Dict{{"attack", 1}, {"health", 9}, {"tags", {"defender"}}}),
  });
  auto seat = [](const std::vector<std::string>& ids, const std::string& line) {
    RoyaleSeat s = Dict{{"hero_hp", 30}, {"difficulty", line}};
    Dict units = Dict::array();
    for (const std::string& id : ids) units.push_back(Dict{{"card_id", id}});
    s["units"] = std::move(units);
    return s;
  };
  FightRun rush(seat({"grunt", "grunt", "grunt"}, FightRun::HERO_RUSH), seat({"grunt", "grunt"}, "normal"), 5, cat);
  rush.advance(-1);
  int at_hero = 0;
  int at_units = 0;
  for (const CombatActionRecord& a : rush.actions_log) {
    if (dict_int(a, "side", -1) != 0 || dict_str(a, "type", "") != "ATTACK") continue;
    const bool hero = dict_str(dict::get(a, "target"), "kind", "") == CombatAction::KIND_HERO;
    (hero ? at_hero : at_units) += 1;
  }
  EXPECT_GT(at_hero, 0);
  EXPECT_EQ(at_units, 0) << "no strike at a unit while the hero stood open";
  EXPECT_EQ(rush.state.hero_hp[1], 30 - 2 * at_hero);

  // A defender closes the hero: the line strikes units as a normal bot would.
  FightRun guarded(seat({"grunt"}, FightRun::HERO_RUSH), seat({"guard"}, "normal"), 5, cat);
  guarded.advance(-1);
  EXPECT_EQ(guarded.state.hero_hp[1], 30);
}

}  // namespace
