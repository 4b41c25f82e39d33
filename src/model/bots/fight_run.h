#pragma once
// One headless fight between two seats that can be advanced in slices.
// Recorded actions are replayed first; wherever none is left the bot policy
// decides for the side to move, each decision drawing from a fresh generator
// seeded from the fight seed and the action's index. So a run is reproduced
// exactly from its seats, seed and recorded actions, however it is sliced.
//
// Constructed on the main thread (it reads the catalogue); after that one
// worker may advance it while nothing else touches it. The engine refers to
// the run's own state, so a run is never copied.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/bots/fight_result.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "model/combat/kill_bounty.h"

class CombatCatalog;
class SideFight;

class FightRun {
 public:
  // Monotonic microseconds; only decides where a slice ends, never an outcome.
  using UsecClock = std::function<int64_t()>;
  static constexpr const char* DEFAULT_DIFFICULTY = "normal";
  // A test line, not a bot: every strike goes at the enemy hero whenever one
  // may; otherwise it plays as a normal bot. Tools measure the bots against it.
  static constexpr const char* HERO_RUSH = "hero_rush";

  static int64_t monotonic_usec();
  // The bot's move for the side to move at a fight's step (its index among
  // the fight's moves): the decision a run makes there, drawn from that
  // step's own generator, so a fight played move by move elsewhere (the
  // match model's) meets the same moves. Nothing: the side has none.
  static std::optional<CombatAction> bot_move(const CombatState& state, int side, int64_t fight_seed, int64_t step,
                                              const std::string& difficulty, int replies);
  // The width of the bot's reply search a seat record asks for.
  static int replies_of(const RoyaleSeat& seat);
  // The width for a side that asks for `width` (0 or less: the policy's own).
  static int replies_for(int64_t width);
  // Plays a side fight the match model issued, both sides by the bot policy
  // as a run of the same seats plays them (each side's line and reply width,
  // the step's own generator, a time-out where the side has no move the
  // fight takes), opening it first. A negative budget plays to the end;
  // otherwise the call stops after the first move that finds the budget (in
  // microseconds) used up. True once nothing is left to play.
  static bool play(SideFight& fight, const std::array<std::string, 2>& lines, const std::array<int, 2>& replies,
                   int64_t budget_usec = -1, const UsecClock& clock = {});

  // timers: the match's fight timers (the built-in ones for a fight of no match).
  FightRun(RoyaleSeat seat_a, RoyaleSeat seat_b, int64_t seed_value, std::shared_ptr<const CombatCatalog> catalog,
           std::vector<CombatActionRecord> recorded_actions = {}, const CombatTimers& timers = {});
  // A run over a fight state built elsewhere (the match model's opening of a
  // hosted fight, whose banks it already holds), both sides at the default difficulty.
  FightRun(CombatState opening, int64_t seed_value, std::vector<CombatActionRecord> recorded_actions = {});
  FightRun(const FightRun&) = delete;
  FightRun& operator=(const FightRun&) = delete;

  // Runs steps; true once the run is finished. A negative budget runs to the
  // end; otherwise the call stops after the first step that finds the budget
  // (in microseconds) used up, so every call makes a step while steps remain.
  bool advance(int64_t budget_usec);
  // The outcome as it stands; read once advance() has answered true.
  FightResult result() const;
  // The same without the list of events (the fingerprint stays), for callers
  // that read only the outcome: nothing of the log is copied.
  FightResult outcome() const;

  // Read by callers; only the run changes them.
  const RoyaleSeat seat_a;
  const RoyaleSeat seat_b;
  const int64_t seed_value;
  const std::vector<CombatActionRecord> recorded_actions;
  CombatState state;
  CombatEngine engine;
  std::vector<Dict> all_events;
  // The kills' experience as counted so far (kills), mirrored in xp and in_end_step.
  KillBounty kills;
  std::array<int64_t, 2> xp{0, 0};
  bool in_end_step = false;
  std::vector<CombatActionRecord> actions_log;
  size_t action_index = 0;
  int steps = 0;
  std::string diff_a = DEFAULT_DIFFICULTY;
  std::string diff_b = DEFAULT_DIFFICULTY;
  std::array<int, 2> replies;
  bool finished = false;
  // Tests replace it to cut slices without waiting.
  UsecClock clock = &FightRun::monotonic_usec;

 private:
  void _step();
  std::optional<CombatAction> _next_action(int side);
  void _close();
  void _collect(std::vector<Dict> events);
};
