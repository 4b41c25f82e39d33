#pragma once
// The phases of a match. They travel as plain integers in the hub's
// phase_changed; the match lifecycle re-exports the enum as its own
// GameManager::GamePhase so both spellings name the same values.
enum class GamePhase : int {
  LOBBY = 0,
  HERO_DRAFT = 1,
  BUY_PHASE = 2,
  COMBAT_PHASE = 3,
};

inline constexpr int phase_value(GamePhase phase) { return static_cast<int>(phase); }
