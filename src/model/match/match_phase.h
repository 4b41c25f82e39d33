#pragma once
// The phases of a match, the one set every layer names. Outside a match (the
// lobby, before the first round and after the last) a client's lifecycle is
// at GAME_OVER. Where a phase travels as a plain integer (the event hub's
// phase_changed, the screens' hooks) it is phase_value() of one of these.
enum class MatchPhase { HERO_SELECT, BUY, COMBAT, GAME_OVER };
const char* phase_name(MatchPhase phase);

inline constexpr int phase_value(MatchPhase phase) { return static_cast<int>(phase); }
