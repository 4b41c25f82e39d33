// Whole bot-against-bot fights on boards drawn from the packaged cards: every
// chosen action must pass the rules, and the hard bot must beat the easy one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "model/bots/ai_policy.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"

namespace {

constexpr int HERO_HP = 40;
constexpr int MAX_ACTIONS = RoyaleFightSim::MAX_STEPS;

// The packaged cards, read once per test program.
struct Content {
  CardDatabase cards;
  std::shared_ptr<const CombatCatalog> catalog;
  std::vector<std::string> pool;  // board units a tavern can sell, in file order

  Content() {
    cards.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
    catalog = CombatCatalog::from_database(cards);
    for (const CardPtr& c : cards.all_cards())
      if (CardDatabase::is_shoppable(c.get()) && CardDatabase::is_valid_unit(c.get()) && !c->is_consumable)
        pool.push_back(c->id);
  }
  static const Content& get() {
    static const Content content;
    return content;
  }
};

// 5 to 8 units drawn with the board's own seed, the same row on both sides:
// only the play tells the sides apart (and who strikes first, which the
// fight's generator settles on a tie of strike weights).
struct Board {
  int64_t seed = 0;
  std::array<std::vector<std::string>, 2> units;
};

Board draw_board(int64_t seed) {
  const std::vector<std::string>& pool = Content::get().pool;
  Board board;
  board.seed = seed;
  DetRng rng(seed);
  const int64_t count = rng.randi_range(5, CombatState::DEFAULT_SLOTS);
  for (int64_t i = 0; i < count; ++i)
    board.units[0].push_back(pool[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1))]);
  board.units[1] = board.units[0];
  return board;
}

CombatState build(const Board& board) {
  const Content& content = Content::get();
  CombatState state;
  state.catalog = content.catalog;
  state.set_seed(board.seed);
  for (int side = 0; side < 2; ++side) {
    state.hero_present[side] = true;
    state.hero_hp[side] = state.hero_max_hp[side] = HERO_HP;
    for (const std::string& id : board.units[static_cast<size_t>(side)])
      state.add_unit(CombatUnit::from_card_data(content.catalog->get_card(id), content.catalog->get_faction_key(id)), side);
  }
  return state;
}

struct Outcome {
  int winner = -1;  // -1: drawn
  bool hero_killed = false;
  int actions = 0;
  std::vector<std::string> refusals;  // chosen actions the rules refused, with their error
  bool finished = false;
};

// Side `side` of the board is played by difficulty[side]. Each decision draws
// from a fresh generator seeded from the board's seed and the action count.
// A fight no hero loses goes to the side the board evaluation puts ahead.
Outcome play(const Board& board, const std::array<std::string, 2>& difficulty) {
  CombatState state = build(board);
  CombatEngine engine(state);
  engine.quiet = true;
  engine.begin(CombatRules::FIRST_BY_BOARDS);
  Outcome out;
  while (!state.is_over && out.actions < MAX_ACTIONS) {
    const int side = state.current_side;
    DetRng rng(RoyaleFightSim::ai_step_seed(board.seed, out.actions));
    std::optional<CombatAction> action = AIPolicy::choose_combat_action(state, side, difficulty[side], rng);
    if (!action) {
      out.refusals.push_back("no action while the fight runs");
      break;
    }
    const std::string code = CombatRules::validate(state, *action);
    if (!code.empty()) {
      out.refusals.push_back(code + " " + action->to_dict().dump());
      break;
    }
    if (!engine.apply(*action).ok) {
      out.refusals.push_back("refused by the engine " + action->to_dict().dump());
      break;
    }
    ++out.actions;
  }
  out.finished = state.is_over;
  if (state.loser_side >= 0) {
    out.hero_killed = true;
    out.winner = CombatState::opponent(state.loser_side);
  } else {
    const double lead = AIPolicy::evaluate(state, CombatState::SIDE_A, false);
    out.winner = lead > 0 ? CombatState::SIDE_A : lead < 0 ? CombatState::SIDE_B : -1;
  }
  return out;
}

// The result of one ordered pairing over a run of boards: side A played by
// one difficulty, side B by the other.
struct Tally {
  int wins_a = 0;
  int wins_b = 0;
  int draws = 0;
  int hero_kills = 0;
  int fights = 0;
  std::vector<std::string> refusals;

  void add(const Outcome& o, int64_t seed) {
    ++fights;
    if (o.hero_killed) ++hero_kills;
    if (o.winner == CombatState::SIDE_A)
      ++wins_a;
    else if (o.winner == CombatState::SIDE_B)
      ++wins_b;
    else
      ++draws;
    for (const std::string& r : o.refusals) refusals.push_back("board " + std::to_string(seed) + ": " + r);
    if (!o.finished) refusals.push_back("board " + std::to_string(seed) + ": fight not over");
  }
};

Tally pairing(const std::string& a, const std::string& b, int64_t first_seed, int boards) {
  // The effect interpreter's notes on unusual cards would drown the output.
  LogCapture quiet;
  Tally t;
  for (int64_t seed = first_seed; seed < first_seed + boards; ++seed) t.add(play(draw_board(seed), {a, b}), seed);
  return t;
}

constexpr int64_t FIRST_BOARD = 1;
constexpr int PAIRING_BOARDS = 12;
constexpr int STRENGTH_BOARDS = 40;

TEST(BotFights, EveryChosenActionValidatesAtEveryPairing) {
  ASSERT_GE(Content::get().pool.size(), 20u) << "the packaged cards did not load";
  std::printf("win rates over %d boards (side A / side B / drawn):\n", PAIRING_BOARDS);
  for (const char* a : AIPolicy::DIFFICULTIES) {
    for (const char* b : AIPolicy::DIFFICULTIES) {
      const Tally t = pairing(a, b, FIRST_BOARD, PAIRING_BOARDS);
      std::printf("  A %-6s B %-6s  %3d / %3d / %3d  (%d heroes fell)\n", a, b, t.wins_a, t.wins_b, t.draws,
                  t.hero_kills);
      for (const std::string& r : t.refusals) ADD_FAILURE() << a << " against " << b << ", " << r;
    }
  }
}

TEST(BotFights, HardBeatsEasyClearlyWithSidesSwapped) {
  ASSERT_GE(Content::get().pool.size(), 20u) << "the packaged cards did not load";
  const Tally hard_a = pairing("hard", "easy", FIRST_BOARD, STRENGTH_BOARDS);
  const Tally hard_b = pairing("easy", "hard", FIRST_BOARD, STRENGTH_BOARDS);
  for (const std::string& r : hard_a.refusals) ADD_FAILURE() << r;
  for (const std::string& r : hard_b.refusals) ADD_FAILURE() << r;
  const int hard = hard_a.wins_a + hard_b.wins_b;
  const int easy = hard_a.wins_b + hard_b.wins_a;
  const int fights = hard_a.fights + hard_b.fights;
  std::printf("hard against easy over %d fights: hard %d, easy %d, drawn %d\n", fights, hard, easy,
              fights - hard - easy);
  // Over many more boards hard takes about 84% of these fights and easy 13%.
  EXPECT_GE(hard, 3 * easy) << "hard " << hard << ", easy " << easy;
  EXPECT_GT(hard, fights * 7 / 10);
}

}  // namespace
