#pragma once
// Shows a match manager in a phase without playing to it, for a screen's test
// that lays the screen out for one phase: only the phase is set, nothing is
// announced (the test emits what it wants the screens to hear).
// It also reads what the online match kept of the server's last result.
#include "services/match/game_manager.h"
#include "services/match/online_match_flow.h"

struct GameManagerTestAccess {
  static void show_phase(GameManager& gm, MatchPhase phase) { gm._phase = phase; }
  static bool rating_settled(const GameManager& gm) { return gm._online_flow->rating_settled(); }
  static const Dict& account_progress(const GameManager& gm) { return gm._online_flow->last_account_progress(); }
};
