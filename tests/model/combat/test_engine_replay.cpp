// Reproducibility and robustness: a recorded fight replays from its snapshot
// to exactly the same events, fights recorded in a fixture keep their event
// logs, and many seeded random fights keep the engine's invariants.
#include <gtest/gtest.h>

#include <set>

#include "combat_test_support.h"
#include "core/hashing.h"
#include "model/combat/combat_policy.h"
#include "model/combat/det_rng.h"
#include "test_engine_support.h"

namespace {

using combat_test::make_card;

// Unlike a bare marker this one has a value, for passives such as SCORCH_DEFENDERS that are given
// 2 here. The others take the default of 1.
Dict passive(const char* effect, int value = 1) {
  return Dict{{"trigger", "PASSIVE"}, {"effect", effect}, {"value", value}};
}

// A varied card pool: every keyword the strikes read and the passive markers the engine itself honours.
std::vector<CardPtr> pool() {
  struct Spec {
    const char* id;
    int attack;
    int health;
    std::vector<std::string> tags;
    std::vector<Dict> abilities;
  };
  const std::vector<Spec> specs = {
      {"grunt", 2, 3, {}, {}},
      {"archer", 2, 2, {"ranged"}, {}},
      {"brute", 4, 5, {"cleave"}, {}},
      {"maniac", 2, 4, {"madness"}, {}},
      {"viper", 1, 3, {"poison"}, {}},
      {"runner", 1, 2, {"swift"}, {}},
      {"twin", 1, 3, {"inspiration"}, {}},
      {"bat", 2, 2, {"vampirism"}, {}},
      {"crab", 1, 4, {"carapace", "defender"}, {}},
      {"lancer", 3, 2, {"pierce"}, {}},
      {"elder", 1, 3, {"legacy"}, {}},
      {"medic", 1, 3, {"healer"}, {}},
      {"shade", 2, 2, {"invisible"}, {passive("AMBUSH")}},
      {"idol", 0, 6, {"cannot_attack"}, {}},
      {"flood", 3, 4, {}, {passive("OVERFLOW_STRIKE")}},
      {"pyro", 2, 3, {}, {passive("SCORCH_DEFENDERS", 2)}},
      {"toad", 1, 4, {}, {passive("POISON_ANY_HIT")}},
      {"drummer", 1, 3, {}, {passive("DOUBLE_BATTLE_START"), Dict{{"trigger", "ON_BATTLE_START"}, {"effect", "BUFF_STATS"}}}},
  };
  std::vector<CardPtr> out;
  for (const Spec& s : specs) {
    // Works on a copy, so the abilities and the attack count set below belong to this pool's card
    // alone.
    auto card = std::make_shared<CardData>(*make_card(s.id, s.attack, s.health, s.tags));
    for (const Dict& a : s.abilities) card->abilities.push_back(AbilityData::from_dictionary(a));
    // The tag is paired with a second attack per turn, which lets random fights reach the
    // follow-up strike.
    if (card->has_tag("inspiration")) card->max_attacks = 2;
    out.push_back(card);
  }
  return out;
}

// Both boards drawn from the pool with a generator of their own.
CombatState random_state(const std::shared_ptr<const CombatCatalog>& catalog, const std::vector<CardPtr>& cards,
                         int64_t seed) {
  // Boards come from a generator apart from the one that set_seed() starts in the state, so
  // drawing them uses up none of the fight's own numbers. Seed 11 draws from 11 x 7919 + 1 =
  // 87110. The order of the draws below is part of the result: one more or one fewer changes the
  // boards of each seed and with them the fights the tests count on.
  DetRng draw(seed * 7919 + 1);
  CombatState s;
  s.catalog = catalog;
  s.set_seed(seed);
  for (int side = 0; side < 2; ++side) {
    // The range includes both ends, so a hero is missing in one case of ten. Health is then drawn
    // from 5 to 30 under a fixed maximum of 30, so many heroes start wounded.
    s.hero_present[static_cast<size_t>(side)] = draw.randi_range(0, 9) > 0;
    s.hero_hp[static_cast<size_t>(side)] = static_cast<int>(draw.randi_range(5, 30));
    s.hero_max_hp[static_cast<size_t>(side)] = 30;
    // Zero is possible, so some fights start with one or both boards empty and may end before an
    // action is taken.
    const int count = static_cast<int>(draw.randi_range(0, 8));
    for (int i = 0; i < count; ++i) {
      const CardPtr& card = cards[static_cast<size_t>(draw.randi_range(0, static_cast<int64_t>(cards.size()) - 1))];
      CombatUnit unit = CombatUnit::from_card_data(card, catalog->get_faction_key(card->id));
      // One unit in six becomes a squad of two. The totals have to be doubled with the count: a
      // 2/3 grunt turns into 4/6, and health is set last so that it follows the new maximum.
      if (draw.randi_range(0, 5) == 0) {
        unit.stack_count = 2;
        unit.attack *= 2;
        unit.max_health *= 2;
        unit.health = unit.max_health;
      }
      if (draw.randi_range(0, 7) == 0) {
        // The stack and the "poisoned" tag are set together, so the unit enters the fight with
        // both.
        unit.poison_stacks.push_back(PoisonStack{1, 3});
        unit.add_tag("poisoned");
      }
      if (draw.randi_range(0, 9) == 0) unit.add_tag("drowned");
      // Slots are drawn independently, so two units may ask for the same one. Where they end up is
      // decided by add_unit().
      s.add_unit(std::move(unit), side, static_cast<int>(draw.randi_range(0, 7)));
    }
  }
  return s;
}

// Holds what a replay needs (the snapshot and the timed actions) and what it is compared with (the
// events and the final state).
struct Recorded {
  CombatSnapshot snapshot;
  std::vector<std::pair<double, CombatActionRecord>> actions;  // time spent before each, the action
  std::vector<Dict> events;
  CombatSnapshot final_state;
};

// Takes the state by value, so the caller's board is not changed by the fight. The policy
// generator is separate from the state's, and a replay does not need it, because the chosen
// actions are stored.
Recorded record_random_fight(CombatState state, int64_t policy_seed) {
  Recorded rec;
  // Taken before begin(), since the replay calls begin() itself and must produce those opening
  // events again.
  rec.snapshot = state.to_dict();
  CombatEngine engine(state);
  DetRng policy(policy_seed);
  rec.events = engine.begin(CombatRules::FIRST_BY_BOARDS);
  // The guard bounds the loop in case a fight does not end. The recording then simply stops, and
  // it is still valid to replay.
  for (int guard = 0; guard < 2000 && !state.is_over; ++guard) {
    std::optional<CombatAction> action = CombatPolicy::random_legal_action(state, policy);
    if (!action) break;
    // Gives 0 to 10 in quarter steps. Quarters are exact in binary, so adding them up brings in no
    // rounding error.
    const double spent = static_cast<double>(policy.randi_range(0, 40)) / 4.0;
    // A hero skill spends no time. The drawn figure is stored all the same, so the replay has to
    // make the same exception or its clock would drift from the recording.
    if (action->type != CombatAction::Type::HERO_SKILL) engine.spend_time(action->side, spent);
    ApplyResult r = engine.apply(*action);
    EXPECT_TRUE(r.ok) << r.error;
    rec.actions.emplace_back(spent, action->to_dict());
    rec.events.insert(rec.events.end(), r.events.begin(), r.events.end());
  }
  rec.final_state = state.to_dict();
  return rec;
}

// The state and the actions pass through their dictionary forms before being replayed, so a field
// lost in saving shows up as a different event or final state. Both runs must use the same rule
// for who goes first.
TEST(EngineReplay, RecordedFightsReplayToTheSameEvents) {
  const std::vector<CardPtr> cards = pool();
  const auto catalog = CombatCatalog::from_cards(cards);
  int played = 0;
  for (int64_t seed = 1; seed <= 40; ++seed) {
    const Recorded rec = record_random_fight(random_state(catalog, cards, seed), seed + 1000);
    // A fight that is over after begin() has no actions and would prove nothing, so it is not
    // counted. The check at the end keeps such skips below ten of the 40 seeds.
    if (rec.actions.empty()) continue;
    ++played;

    CombatState replay = CombatState::from_dict(rec.snapshot, catalog);
    CombatEngine engine(replay);
    std::vector<Dict> events = engine.begin(CombatRules::FIRST_BY_BOARDS);
    for (const auto& [spent, record] : rec.actions) {
      const CombatAction action = CombatAction::from_dict(record);
      if (action.type != CombatAction::Type::HERO_SKILL) engine.spend_time(action.side, spent);
      ApplyResult r = engine.apply(action);
      ASSERT_TRUE(r.ok) << "seed " << seed << ": " << r.error;
      events.insert(events.end(), r.events.begin(), r.events.end());
    }
    // The sizes are compared first and a mismatch ends the test, so the loop below cannot read
    // past the end of the recorded events.
    ASSERT_EQ(events.size(), rec.events.size()) << "seed " << seed;
    for (size_t i = 0; i < events.size(); ++i) ASSERT_EQ(events[i], rec.events[i]) << "seed " << seed << " event " << i;
    EXPECT_EQ(replay.to_dict(), rec.final_state) << "seed " << seed;
  }
  EXPECT_GT(played, 30) << "most seeds produce a fight with actions";
}

TEST(EngineReplay, SameSeedSameFightDifferentSeedDiverges) {
  const std::vector<CardPtr> cards = pool();
  const auto catalog = CombatCatalog::from_cards(cards);
  const Recorded a = record_random_fight(random_state(catalog, cards, 11), 5);
  const Recorded b = record_random_fight(random_state(catalog, cards, 11), 5);
  EXPECT_EQ(a.events, b.events);
  bool any_differs = false;
  // The policy seed stays 5 and only the board seed changes. One differing fight is enough, so the
  // loop stops at the first.
  for (int64_t seed = 12; seed < 20 && !any_differs; ++seed)
    any_differs = record_random_fight(random_state(catalog, cards, seed), 5).events != a.events;
  EXPECT_TRUE(any_differs);
}

// Fights recorded once (fights/recorded.json: boards, seed, the actions with
// the time spent before each) must keep giving exactly the recorded events:
// the trace shows where a change shows up, the digest of the whole canonical
// event log catches any field the trace leaves out.
TEST(EngineReplay, RecordedFixtureFightsKeepTheirEvents) {
  const Dict doc = engine_test::load_json(engine_test::fixture_path("recorded.json"));
  const Dict fights = dict_arr(doc, "fights");
  ASSERT_FALSE(fights.empty());
  for (const Dict& recorded : fights) {
    const std::string name = dict_str(recorded, "name", "");
    // The cards are stored once for the whole document, so they are added to a copy of each fight
    // before it is built.
    Dict spec = recorded;
    spec["cards"] = dict::get(doc, "cards");
    std::unique_ptr<engine_test::Fight> fight = engine_test::build_fight(spec);
    CombatEngine engine(fight->state);
    std::vector<Dict> events = engine.begin(CombatRules::FIRST_BY_BOARDS);
    for (const Dict& step : dict_arr(recorded, "actions")) {
      const CombatAction action = CombatAction::from_dict(dict::get(step, "action"));
      engine.spend_time(action.side, dict_double(step, "spent", 0.0));
      ApplyResult r = engine.apply(action);
      ASSERT_TRUE(r.ok) << name << ": " << r.error;
      events.insert(events.end(), r.events.begin(), r.events.end());
    }
    EXPECT_EQ(engine_test::render_all(*fight, events), dict_str_list(recorded, "trace")) << name;
    // The digest covers the events as one JSON array in canonical form, so the order of keys
    // inside an event cannot change it, but the order of events does.
    Dict log = Dict::array();
    for (const Dict& e : events) log.push_back(e);
    EXPECT_EQ(Hashing::sha256_hex(Hashing::canonical_json(log)), dict_str(recorded, "events_sha256", "")) << name;
    const Dict& final_state = dict::get(recorded, "final");
    EXPECT_TRUE(fight->state.is_over) << name;
    EXPECT_EQ(fight->state.end_reason, dict_str(final_state, "reason", "")) << name;
    EXPECT_EQ(fight->state.loser_side, dict_int(final_state, "loser", -2)) << name;
    EXPECT_EQ(fight->state.turn_number, dict_int(final_state, "turn", -1)) << name;
    const Dict hero_hp = dict_arr(final_state, "hero_hp");
    ASSERT_EQ(hero_hp.size(), 2u) << name;
    EXPECT_EQ(fight->state.hero_hp[0], dict::to_int(hero_hp[0], -1)) << name;
    EXPECT_EQ(fight->state.hero_hp[1], dict::to_int(hero_hp[1], -1)) << name;
  }
}

// Invariants every fight keeps, whatever the boards and the choices.
void check_board(const CombatState& s) {
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < s.slot_count(side); ++slot) {
      const CombatUnit* u = s.unit_at(side, slot);
      if (!u) continue;
      ASSERT_FALSE(u->is_dead) << "a dead unit still holds slot " << slot;
      ASSERT_EQ(u->side, side);
      ASSERT_EQ(u->slot, slot);
    }
  }
  // This list also holds the dead, unlike the walk over the slots above. A dead unit must have
  // given up its slot, shown as -1.
  for (const CombatUnit& u : s.units()) {
    if (u.is_dead) {
      ASSERT_EQ(u.slot, -1);
    }
    ASSERT_GE(u.attacks_left, 0);
  }
  ASSERT_GE(s.hero_hp[0], 0);
  ASSERT_GE(s.hero_hp[1], 0);
}

// The quick membership test agrees with the full target list for every unit and hero reference.
void check_target_test(const CombatState& s) {
  // Beyond real targets the list has a unit reference without a uid and a slot reference, and the
  // loop below adds dead units too. The quick test has to reject whatever the full list leaves
  // out, and not merely accept what it contains.
  std::vector<TargetRef> refs = {CombatAction::target_hero(0), CombatAction::target_hero(1), TargetRef::from_dict(Dict{{"kind", "unit"}}),
                                 CombatAction::target_slot(0, 0)};
  for (const CombatUnit& u : s.units()) refs.push_back(CombatAction::target_unit(u.uid));
  for (const CombatUnit* attacker : s.all_living_units()) {
    const std::vector<TargetRef> listed = CombatRules::attack_targets(s, attacker);
    ASSERT_EQ(CombatRules::has_attack_target(s, attacker), !listed.empty());
    for (const TargetRef& ref : refs)
      ASSERT_EQ(CombatRules::is_attack_target(s, attacker, ref), CombatAction::contains_target(listed, ref)) << ref.dump();
  }
}

// Before each action the offered list is checked from three directions: each entry validates, the
// first-action shortcut matches the front of the list, and the target tests agree. The board is
// checked after each action. The same seed always gives the same fight, so the seed in a failure
// message is enough to repeat it.
TEST(EngineFuzz, RandomFightsValidateEndAndKeepTheBoardSound) {
  const std::vector<CardPtr> cards = pool();
  const auto catalog = CombatCatalog::from_cards(cards);
  std::map<std::string, int> reasons;
  for (int64_t seed = 1; seed <= 400; ++seed) {
    CombatState state = random_state(catalog, cards, seed);
    CombatEngine engine(state);
    DetRng policy(seed);
    std::vector<Dict> events = engine.begin(CombatRules::FIRST_BY_BOARDS);
    int actions = 0;
    while (!state.is_over) {
      // Stops a fight that would run on without end and names its seed.
      ASSERT_LT(actions, 500) << "seed " << seed << " does not end";
      const std::vector<CombatAction> legal = CombatPolicy::legal_actions(state);
      ASSERT_FALSE(legal.empty()) << "seed " << seed << ": a running fight always offers an action";
      for (const CombatAction& a : legal) ASSERT_EQ(CombatRules::validate(state, a), "") << "seed " << seed;
      const std::optional<CombatAction> first = CombatPolicy::first_legal_action(state);
      ASSERT_TRUE(first.has_value()) << "seed " << seed;
      ASSERT_EQ(first->to_dict(), legal.front().to_dict()) << "seed " << seed << ": the shortcut skips no action";
      check_target_test(state);
      const auto pick = static_cast<size_t>(policy.randi_range(0, static_cast<int64_t>(legal.size()) - 1));
      // Each fifth seed lets every turn run out instead of choosing, so fights without a single
      // strike are covered as well. The pick above is drawn anyway and goes unused.
      const CombatAction action = seed % 5 == 0 ? CombatAction::timeout(state.current_side) : legal[pick];
      ApplyResult r = engine.apply(action);
      ASSERT_TRUE(r.ok) << "seed " << seed << ": " << r.error;
      events.insert(events.end(), r.events.begin(), r.events.end());
      check_board(state);
      ++actions;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(dict_str(events.back(), "type", ""), "combat_ended") << "seed " << seed;
    for (const Dict& e : events) ASSERT_EQ(CombatEvent::shape_error(e), "") << "seed " << seed;
    EXPECT_TRUE(CombatPolicy::legal_actions(state).empty());
    EXPECT_FALSE(CombatPolicy::first_legal_action(state).has_value());
    // An action sent after the end must be refused with this error, even one as plain as ending
    // the turn.
    EXPECT_EQ(engine.apply(CombatAction::end_turn(state.current_side)).error, "combat_over");
    reasons[state.end_reason] += 1;
  }
  // The boards are varied enough to reach every way a fight ends.
  for (const char* reason : {"hero_killed", "boards_empty", "exhausted", "no_attackers"}) {
    EXPECT_GT(reasons[reason], 0) << reason;
  }
}

// The units are listed out of slot order on purpose of the check: a2 comes before a1 and b3 before
// b1, yet a1 attacks b1 first. The idol in slot 0 is passed over because it cannot attack.
TEST(EnginePolicy, FirstLegalActionPrefersHostileTargetsInModelOrder) {
  Dict spec;
  ASSERT_TRUE(parse_dict(R"({
    "cards": {"plain": {"attack": 1, "health": 10}, "idol": {"attack": 1, "health": 10, "tags": ["cannot_attack"]}},
    "a": [{"card": "idol", "slot": 0}, {"card": "plain", "slot": 2}, {"card": "plain", "slot": 1}],
    "b": [{"card": "plain", "slot": 3}, {"card": "plain", "slot": 1}]
  })", spec));
  std::unique_ptr<engine_test::Fight> fight = engine_test::build_fight(spec);
  CombatEngine engine(fight->state);
  engine.begin(CombatState::SIDE_A);
  const std::optional<CombatAction> first = CombatPolicy::first_legal_action(fight->state);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->attacker_uid, fight->uid_of("a1")) << "the first ready attacker in slot order";
  EXPECT_TRUE(CombatAction::same_target(first->target, CombatAction::target_unit(fight->uid_of("b1"))));
  const std::vector<CombatAction> all = CombatPolicy::legal_actions(fight->state);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().to_dict(), first->to_dict());
  EXPECT_EQ(all.back().type, CombatAction::Type::END_TURN);
  // a1: b1, b3, hero_b, then allies a0 and a2 and the own hero.
  EXPECT_TRUE(CombatAction::same_target(all[2].target, CombatAction::target_hero(1)));
  EXPECT_EQ(CombatRules::target_side(fight->state, all[3].target), 0);
}

// The random pick draws over the same list legal_actions builds, whatever
// the board offers after the enemy units: a healer's wounded allies and own
// hero only, a mad unit no friendly target, a defender hiding the enemy hero,
// an absent hero, a follow-up unit alone.
TEST(EnginePolicy, RandomPickIsTheDrawnEntryOfTheLegalList) {
  // board is the inside of a JSON object without its braces. It is joined to the shared cards
  // text, which for that reason ends in a comma.
  struct Case {
    const char* name;
    const char* board;
    bool hero_a_absent = false;
    bool hero_b_absent = false;
    bool follow_up = false;
  };
  const Case cases[] = {
      {"plain", R"("a": [{"card": "plain", "slot": 0}, {"card": "plain", "slot": 2}],
                   "b": [{"card": "plain", "slot": 1}, {"card": "plain", "slot": 3}])"},
      {"healer", R"("a": [{"card": "medic", "slot": 0}, {"card": "plain", "slot": 1, "health": 3},
                          {"card": "plain", "slot": 2}], "heroes": [12, 20],
                    "b": [{"card": "plain", "slot": 1}])"},
      {"healer, all whole", R"("a": [{"card": "medic", "slot": 0}, {"card": "plain", "slot": 1}], "heroes": [40, 20],
                              "b": [{"card": "plain", "slot": 1}])"},
      {"mad", R"("a": [{"card": "mad", "slot": 0}, {"card": "plain", "slot": 1}],
                 "b": [{"card": "plain", "slot": 0}, {"card": "ghost", "slot": 2}])"},
      {"defender", R"("a": [{"card": "plain", "slot": 0}, {"card": "plain", "slot": 1}],
                      "b": [{"card": "wall", "slot": 0}, {"card": "plain", "slot": 1}, {"card": "wall", "slot": 2}])"},
      {"no heroes", R"("a": [{"card": "plain", "slot": 0}, {"card": "medic", "slot": 1, "health": 2}],
                       "b": [{"card": "ghost", "slot": 0}])", true, true},
      {"follow-up", R"("a": [{"card": "twice", "slot": 0}, {"card": "plain", "slot": 1}],
                       "b": [{"card": "plain", "slot": 0}])", false, false, true},
  };
  const std::string cards = R"("cards": {
    "plain": {"attack": 1, "health": 10}, "medic": {"attack": 1, "health": 10, "tags": ["healer"]},
    "mad": {"attack": 1, "health": 10, "tags": ["madness"]}, "ghost": {"attack": 1, "health": 10, "tags": ["invisible"]},
    "wall": {"attack": 1, "health": 10, "tags": ["defender"]}, "twice": {"attack": 1, "health": 30, "max_attacks": 2}},)";
  for (const Case& c : cases) {
    Dict spec;
    ASSERT_TRUE(parse_dict("{" + cards + c.board + "}", spec)) << c.name;
    std::unique_ptr<engine_test::Fight> fight = engine_test::build_fight(spec);
    // Set after the fight is built and before begin(), so the opening already sees which heroes
    // are missing.
    fight->state.hero_present = {!c.hero_a_absent, !c.hero_b_absent};
    CombatEngine engine(fight->state);
    engine.begin(CombatState::SIDE_A);
    // The first action uses one of the two attacks of the unit in slot 0, and follow_up_uid then
    // names it. The list built below is the one offered while that second strike is pending.
    if (c.follow_up) {
      const std::optional<CombatAction> first = CombatPolicy::first_legal_action(fight->state);
      ASSERT_TRUE(first.has_value()) << c.name;
      ASSERT_TRUE(engine.apply(*first).ok) << c.name;
      ASSERT_GE(fight->state.follow_up_uid, 0) << c.name << ": the second strike is pending";
    }
    const std::vector<CombatAction> legal = CombatPolicy::legal_actions(fight->state);
    ASSERT_GT(legal.size(), 1u) << c.name;
    std::set<size_t> drawn;
    for (int64_t seed = 1; seed <= 60; ++seed) {
      // Two generators start from the same seed. One picks an index into the full list, the other
      // goes to the policy, and both must lead to the same action.
      DetRng rng(seed);
      DetRng same(seed);
      const auto at = static_cast<size_t>(same.randi_range(0, static_cast<int64_t>(legal.size()) - 1));
      const std::optional<CombatAction> pick = CombatPolicy::random_legal_action(fight->state, rng);
      ASSERT_TRUE(pick.has_value()) << c.name;
      EXPECT_EQ(pick->to_dict(), legal[at].to_dict()) << c.name << " seed " << seed;
      // Equal next values show that the policy used up exactly as many numbers as a single draw
      // over the list. An extra draw would shift the later choices of a seeded fight even if this
      // pick were right.
      EXPECT_EQ(rng.randi_range(0, 1000), same.randi_range(0, 1000)) << c.name << ": one draw, as over the list";
      drawn.insert(at);
    }
    // Sixty seeds must reach more than half of the entries, so the match is not limited to the
    // front of the list.
    EXPECT_GT(drawn.size(), legal.size() / 2) << c.name << ": the seeds reach most of the list";
  }
}

}  // namespace
