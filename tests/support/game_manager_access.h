#pragma once
// Shows a match manager in a phase without playing to it, for a screen's test
// that lays the screen out for one phase: only the phase is set, nothing is
// announced (the test emits what it wants the screens to hear).
#include "services/match/game_manager.h"

struct GameManagerTestAccess {
  static void show_phase(GameManager& gm, MatchPhase phase) { gm._phase = phase; }
};
