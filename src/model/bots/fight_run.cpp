/*
 * Plays a fight step by step from its opening to its outcome. Both constructors open the fight on
 * the engine and collect the opening events; advance then repeats _step, which takes a recorded or
 * bot action, applies it, logs it and collects its events, until the fight is over or the step
 * limit is met, and _close finishes it. The static play drives a match's side fight with the same
 * bot_move, so both make their decisions in one place.
 */
#include "model/bots/fight_run.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "model/bots/ai_policy.h"
#include "model/combat/combat_rules.h"
#include "model/combat/det_rng.h"
#include "model/match/match_fight.h"

namespace {

// A missing difficulty and an empty one both give the default.
std::string difficulty_of(const RoyaleSeat& seat) {
  const std::string difficulty = dict_str(seat, "difficulty", "");
  return difficulty.empty() ? FightRun::DEFAULT_DIFFICULTY : difficulty;
}

}  // namespace

int FightRun::replies_of(const RoyaleSeat& seat) { return replies_for(dict_int64(seat, "reply_candidates", 0)); }

// With a 32-bit int, a width of 0 gives the policy's own, 12 stays 12 and 3000000000 becomes
// 2147483647 instead of wrapping round.
int FightRun::replies_for(int64_t width) {
  if (width <= 0) return AIPolicy::REPLY_CANDIDATES;
  // The search never checks more candidates than there are actions, so a
  // huge width from outside only needs to fit an int.
  return static_cast<int>(std::min<int64_t>(width, std::numeric_limits<int>::max()));
}

// A steady clock never runs backwards when the system time is set, so differences between two
// readings are sound; a single reading means nothing.
int64_t FightRun::monotonic_usec() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Members are initialised in the header's order: the seats come first, then the state built from
// them, then the engine on that state. The later initialisers read seat_a and seat_b because a and
// b have been moved from by then.
FightRun::FightRun(RoyaleSeat a, RoyaleSeat b, int64_t seed, std::shared_ptr<const CombatCatalog> catalog,
                   std::vector<CombatActionRecord> recorded, const CombatTimers& timers)
    : seat_a(std::move(a)),
      seat_b(std::move(b)),
      seed_value(seed),
      recorded_actions(std::move(recorded)),
      state(RoyaleFightSim::build_state(seat_a, seat_b, seed_value, catalog)),
      engine(state),
      diff_a(difficulty_of(seat_a)),
      diff_b(difficulty_of(seat_b)),
      replies{replies_of(seat_a), replies_of(seat_b)} {
  engine.timers = timers;
  _collect(engine.begin(CombatRules::FIRST_BY_BOARDS));
}

// The empty seat records carry no is_ghost flag, so _close leaves the experience of both sides as
// counted.
FightRun::FightRun(CombatState opening, int64_t seed, std::vector<CombatActionRecord> recorded)
    : seat_a(Dict::object()),
      seat_b(Dict::object()),
      seed_value(seed),
      recorded_actions(std::move(recorded)),
      state(std::move(opening)),
      engine(state),
      replies{AIPolicy::REPLY_CANDIDATES, AIPolicy::REPLY_CANDIDATES} {
  _collect(engine.begin(CombatRules::FIRST_BY_BOARDS));
}

bool FightRun::advance(int64_t budget_usec) {
  if (finished) return true;
  const UsecClock now = clock ? clock : UsecClock(&FightRun::monotonic_usec);
  // Without a budget the clock is never read.
  const int64_t started = budget_usec >= 0 ? now() : 0;
  while (steps < RoyaleFightSim::MAX_STEPS && !state.is_over) {
    _step();
    // Checked after the step, so a budget of 0 still plays one step per call. When that step ended
    // the fight the answer is still false; the next call skips the loop, closes the run and
    // returns true.
    if (budget_usec >= 0 && now() - started >= budget_usec) return false;
  }
  _close();
  finished = true;
  return true;
}

std::optional<CombatAction> FightRun::_next_action(int side) {
  // Records are used up in order whichever side is to move, and a refused one is not tried again.
  if (action_index < recorded_actions.size()) return CombatAction::from_dict(recorded_actions[action_index++]);
  const size_t s = static_cast<size_t>(side);
  // The log's size is this step's index, since the step is logged after it is applied: after three
  // recorded actions the first bot decision is seeded with step 3.
  return bot_move(state, side, seed_value, static_cast<int64_t>(actions_log.size()), s == 0 ? diff_a : diff_b,
                  replies[s]);
}

std::optional<CombatAction> FightRun::bot_move(const CombatState& state, int side, int64_t fight_seed, int64_t step,
                                               const std::string& line, int replies) {
  // Headless sides never use hero skills.
  DetRng rng(RoyaleFightSim::ai_step_seed(fight_seed, step));
  // The first legal strike at the enemy hero is taken without drawing from the generator.
  if (line == HERO_RUSH) {
    const TargetRef enemy_hero = CombatAction::target_hero(CombatState::opponent(side));
    for (const CombatAction& a : AIPolicy::legal_actions(state, side))
      if (a.type == CombatAction::Type::ATTACK && CombatAction::same_target(a.target, enemy_hero)) return a;
  }
  return AIPolicy::choose_combat_action(state, side, line == HERO_RUSH ? DEFAULT_DIFFICULTY : line, rng, {},
                                        replies);
}

bool FightRun::play(SideFight& fight, const std::array<std::string, 2>& lines, const std::array<int, 2>& replies,
                    int64_t budget_usec, const UsecClock& clock) {
  fight.begin();
  const UsecClock now = clock ? clock : UsecClock(&FightRun::monotonic_usec);
  const int64_t started = budget_usec >= 0 ? now() : 0;
  std::array<std::string, 2> line = lines;
  for (std::string& l : line)
    if (l.empty()) l = DEFAULT_DIFFICULTY;
  while (!fight.over()) {
    const size_t side = static_cast<size_t>(fight.side_to_move());
    const std::optional<CombatAction> move =
        bot_move(fight.fight().state, static_cast<int>(side), fight.seed(),
                 static_cast<int64_t>(fight.fight().moves().size()), line[side], replies[side]);
    // No move the fight takes costs the side its move; a fight that takes
    // not even that has nothing left to play.
    if (!(move && fight.move(*move)) && !fight.timeout()) return true;
    // Unlike advance, this answers true at once when the move that used up the budget also ended
    // the fight.
    if (budget_usec >= 0 && now() - started >= budget_usec) return fight.over();
  }
  return true;
}

void FightRun::_step() {
  // Counted before the action is known to be accepted, so refused actions also bring the step
  // limit nearer.
  ++steps;
  const int side = state.current_side;
  CombatAction action = _next_action(side).value_or(CombatAction::timeout(side));
  ApplyResult applied = engine.apply(action);
  if (!applied.ok) {
    // A refused action (a stale record, a record for the other side) costs
    // the side its move; the engine then strikes at random.
    action = CombatAction::timeout(side);
    applied = engine.apply(action);
  }
  // Logged even in the unlikely case that the time-out is refused too, so the
  // log keeps one entry per step and a re-run meets the same step seeds.
  actions_log.push_back(action.to_dict());
  _collect(std::move(applied.events));
}

// Reached with the fight still open only at the step limit; the loop then ends turns, up to its
// bound, to bring the fight to an end.
void FightRun::_close() {
  // Not logged: a re-run of the log reaches the same point and repeats them.
  for (int i = 0; i < FightSides::DEFAULT_CLOSING_END_TURNS && !state.is_over; ++i)
    _collect(engine.apply(CombatAction::end_turn(state.current_side)).events);
  // Must follow the loop above: each _collect overwrites xp from kills, which would bring a
  // ghost's experience back.
  if (dict_bool(seat_a, "is_ghost", false)) xp[0] = 0;
  if (dict_bool(seat_b, "is_ghost", false)) xp[1] = 0;
}

void FightRun::_collect(std::vector<Dict> events) {
  for (Dict& event : events) {
    // The bounty reads the event before it is moved into the log, which leaves it unusable here.
    kills.take(event);
    all_events.push_back(std::move(event));
  }
  xp = kills.xp;
  in_end_step = kills.in_end_step;
}

FightResult FightRun::result() const {
  FightResult r = outcome();
  r.events = all_events;
  return r;
}

FightResult FightRun::outcome() const {
  FightResult r;
  // If the closing turns did not end the fight either, ok is false and the end reason stays empty.
  r.ok = state.is_over;
  r.seed = seed_value;
  r.event_fingerprint = RoyaleFightSim::fingerprint_events(all_events);
  r.end_reason = state.is_over ? state.end_reason : "";
  r.loser_side = state.loser_side;
  r.hero_hp_a = state.hero_hp[0];
  r.hero_hp_b = state.hero_hp[1];
  r.xp_a = xp[0];
  r.xp_b = xp[1];
  r.survivors_a = RoyaleFightSim::board_rows_from_state(state, CombatState::SIDE_A);
  r.survivors_b = RoyaleFightSim::board_rows_from_state(state, CombatState::SIDE_B);
  r.actions = actions_log;
  r.tally_a = state.get_tally(CombatState::SIDE_A);
  r.tally_b = state.get_tally(CombatState::SIDE_B);
  return r;
}
