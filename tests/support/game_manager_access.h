#pragma once
// Shows a match manager in a phase without playing to it, for a screen's test
// that lays the screen out for one phase: only the phase is set, nothing is
// announced (the test emits what it wants the screens to hear).
// It also drives the lifecycle's own steps and reads its state, for the
// lifecycle's tests.
#include "services/match/game_manager.h"
#include "services/match/online_match_flow.h"

struct GameManagerTestAccess {
  // The lifecycle's own steps and state, driven and read directly.
  static void set_fight_driver(GameManager& gm, FightDriver* fights) { gm._fights = fights; }
  static void start_combat_phase(GameManager& gm) { gm.start_combat_phase(); }
  static bool is_combat_starting(const GameManager& gm) { return gm._combat_starting; }
  static bool round_limit_reached(const GameManager& gm) { return gm.round_limit_reached(); }
  static bool has_pending_buy_state(const GameManager& gm) { return gm._online_flow->has_pending_buy_state(); }
  static void show_phase(GameManager& gm, MatchPhase phase) { gm._phase = phase; }
  static bool rating_settled(const GameManager& gm) { return gm._online_flow->rating_settled(); }
  static const Dict& account_progress(const GameManager& gm) { return gm._online_flow->last_account_progress(); }
  // What the program wired in, and the last game-over result (none before it).
  static MatchAccount* account(const GameManager& gm) { return gm._account; }
  static MatchNotices* notices(const GameManager& gm) { return gm._notices; }
  static std::optional<bool> last_result(const GameManager& gm) { return gm._last_result; }
};
