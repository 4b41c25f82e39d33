// Random boards drawn from the whole packaged card pack: a buy phase on each
// board (placing with its play triggers, consumables, the round hooks), then a
// fight to the end. After every step the board must be sound: each uid in at
// most one slot, every unit in a slot where its own record says it stands and
// none there with negative health, no effect key the interpreter lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/match/tavern/buy_board_ops.h"
#include "packaged_pack.h"

namespace {

// Far beyond any real fight; a fight that reaches it is stuck in a loop.
constexpr int ACTION_CAP = 4000;

class ContentFights : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { _pack = new PackagedPack(); }
  static void TearDownTestSuite() {
    delete _pack;
    _pack = nullptr;
  }

  // Every slot of both rows: a uid stands once, on a unit that says it stands
  // there, with health never below zero.
  static void expect_sound(const CombatState& state, const std::string& where) {
    std::set<int> seen;
    for (int side = 0; side < 2; ++side) {
      const std::vector<int>& row = state.slots[static_cast<size_t>(side)];
      for (size_t slot = 0; slot < row.size(); ++slot) {
        const int uid = row[slot];
        if (uid == CombatState::EMPTY_SLOT) continue;
        ASSERT_TRUE(seen.insert(uid).second) << where << ": uid " << uid << " stands in two slots";
        const CombatUnit* unit = state.get_unit(uid);
        ASSERT_NE(unit, nullptr) << where << ": slot " << side << "/" << slot << " names the missing uid " << uid;
        EXPECT_EQ(unit->side, side) << where << ": " << unit->card_id << " uid " << uid;
        EXPECT_EQ(unit->slot, static_cast<int>(slot)) << where << ": " << unit->card_id << " uid " << uid;
        EXPECT_GE(unit->health, 0) << where << ": " << unit->card_id << " uid " << uid << " on the board";
      }
    }
  }

  // A board of one to eight random unit cards, placed as the buy phase places
  // them, with now and then a consumable played on it.
  static void buy_board(CombatEngine& engine, int side, DetRng& draw) {
    const int count = static_cast<int>(draw.randi_range(1, 8));
    for (int i = 0; i < count; ++i) {
      const CardPtr& card = _pack->units[static_cast<size_t>(draw.randi_range(0, static_cast<int64_t>(_pack->units.size()) - 1))];
      BuyBoardOps::place(engine, BuyBoardOps::new_unit(engine, card->id), side);
      if (!_pack->items.empty() && draw.randi_range(0, 5) == 0) {
        const CardPtr& item =
            _pack->items[static_cast<size_t>(draw.randi_range(0, static_cast<int64_t>(_pack->items.size()) - 1))];
        BuyBoardOps::consume_for_bot(engine, side, item);
      }
    }
  }

  // One seeded round: both buy phases, then the fight to its end; adds the
  // fight's actions to `actions`.
  static void play(int64_t seed, int64_t& total_actions) {
    const std::string where = "seed " + std::to_string(seed);
    DetRng draw(seed * 7919 + 13);
    CombatState state;
    state.catalog = _pack->catalog;
    state.set_seed(seed);
    for (int side = 0; side < 2; ++side) {
      state.hero_present[static_cast<size_t>(side)] = true;
      state.hero_max_hp[static_cast<size_t>(side)] = 40;
      state.hero_hp[static_cast<size_t>(side)] = static_cast<int>(draw.randi_range(5, 40));
      state.gold[static_cast<size_t>(side)] = static_cast<int>(draw.randi_range(0, 12));
    }
    {
      CombatEngine shop(state);
      shop.quiet = draw.randi_range(0, 1) == 0;
      for (int side = 0; side < 2; ++side) {
        buy_board(shop, side, draw);
        BuyBoardOps::start_of_round(shop, side);
        BuyBoardOps::end_of_round(shop, side);
      }
      ASSERT_NO_FATAL_FAILURE(expect_sound(state, where + " after the buy phase"));
    }

    CombatEngine engine(state);
    engine.quiet = draw.randi_range(0, 1) == 0;
    DetRng policy(seed);
    const bool random_a = draw.randi_range(0, 1) == 0;
    const bool random_b = draw.randi_range(0, 1) == 0;
    engine.begin(CombatRules::FIRST_BY_BOARDS);
    ASSERT_NO_FATAL_FAILURE(expect_sound(state, where + " at the opening"));
    int actions = 0;
    while (!state.is_over) {
      ASSERT_LT(actions, ACTION_CAP) << where << ": the fight does not end";
      const bool random = state.current_side == CombatState::SIDE_A ? random_a : random_b;
      // Either pick is the action the whole legal list holds there: the first,
      // or the one the same draw over the list's length names.
      const std::vector<CombatAction> legal = CombatPolicy::legal_actions(state);
      DetRng same_draw = policy;
      const CombatAction* expected =
          legal.empty() ? nullptr
          : random ? &legal[static_cast<size_t>(same_draw.randi_range(0, static_cast<int64_t>(legal.size()) - 1))]
                   : &legal.front();
      const std::optional<CombatAction> action =
          random ? CombatPolicy::random_legal_action(state, policy) : CombatPolicy::first_legal_action(state);
      ASSERT_TRUE(action.has_value()) << where << ": no legal action in a running fight";
      ASSERT_NE(expected, nullptr) << where;
      EXPECT_EQ(action->type, expected->type) << where << " action " << actions;
      EXPECT_EQ(action->attacker_uid, expected->attacker_uid) << where << " action " << actions;
      EXPECT_EQ(action->target, expected->target) << where << " action " << actions;
      const ApplyResult result = engine.apply(*action);
      ASSERT_TRUE(result.ok) << where << ": a legal action was refused: " << result.error;
      ++actions;
      ASSERT_NO_FATAL_FAILURE(expect_sound(state, where + " after action " + std::to_string(actions)));
    }
    total_actions += actions;
  }

  static void play_range(int64_t first, int64_t count) {
    LogCapture log;
    int64_t actions = 0;
    for (int64_t seed = first; seed < first + count; ++seed) {
      ASSERT_NO_FATAL_FAILURE(play(seed, actions));
      // Every effect of the pack has a branch: a fight never meets one it cannot run.
      for (const LogCapture::Line& line : log.lines())
        ASSERT_EQ(line.text.find("unhandled effect"), std::string::npos) << "seed " << seed << ": " << line.text;
      log.clear();
    }
    // Boards of one to eight units on each side: fights are played out, not skipped.
    EXPECT_GT(actions, 3 * count);
  }

  static PackagedPack* _pack;
};

PackagedPack* ContentFights::_pack = nullptr;

// The seeds are split so that each case stays short under the sanitizers too.
constexpr int64_t FIGHTS_PER_CASE = 500;

TEST_F(ContentFights, PackLoads) {
  ASSERT_GT(_pack->units.size(), 100u);
  ASSERT_FALSE(_pack->items.empty());
}
TEST_F(ContentFights, Seeds0000To0499) { play_range(0 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds0500To0999) { play_range(1 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds1000To1499) { play_range(2 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds1500To1999) { play_range(3 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds2000To2499) { play_range(4 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds2500To2999) { play_range(5 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds3000To3499) { play_range(6 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }
TEST_F(ContentFights, Seeds3500To3999) { play_range(7 * FIGHTS_PER_CASE, FIGHTS_PER_CASE); }

// The same seed replays to the same events: boards, buy phase and fight draw
// only from seeded generators.
TEST_F(ContentFights, SameSeedSameEvents) {
  auto events_of = [](int64_t seed) {
    DetRng draw(seed);
    CombatState state;
    state.catalog = _pack->catalog;
    state.set_seed(seed);
    state.hero_present = {true, true};
    state.hero_hp = {40, 40};
    state.hero_max_hp = {40, 40};
    std::vector<Dict> events;
    {
      CombatEngine shop(state);
      for (int side = 0; side < 2; ++side) {
        buy_board(shop, side, draw);
        BuyBoardOps::start_of_round(shop, side);
      }
      events = shop.take_events();
    }
    CombatEngine engine(state);
    for (Dict& e : engine.begin(CombatRules::FIRST_BY_BOARDS).to_vector()) events.push_back(std::move(e));
    DetRng policy(seed);
    for (int i = 0; i < ACTION_CAP && !state.is_over; ++i) {
      const std::optional<CombatAction> action = CombatPolicy::random_legal_action(state, policy);
      if (!action) break;
      for (Dict& e : engine.apply(*action).events.to_vector()) events.push_back(std::move(e));
    }
    return events;
  };
  LogCapture quiet;
  for (int64_t seed : {3, 77, 1234}) {
    const std::vector<Dict> first = events_of(seed);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, events_of(seed)) << "seed " << seed;
  }
}

}  // namespace
