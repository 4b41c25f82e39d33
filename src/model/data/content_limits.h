#pragma once
// Bounds on the whole numbers of content files (cards, heroes, skills). A
// value beyond them is clamped when the file is read, with a warning; the
// fight code applies the same bounds to values that reach it from snapshots.
#include <cstdint>
#include <string_view>

#include "core/saturating.h"

namespace content_limits {

// Any stat, cost or effect value.
inline constexpr int64_t VALUE_LIMIT = sat::LIMIT;
// A number of creatures or units one effect adds (a squad never grows past it).
inline constexpr int MAX_CREATURES = 1000;
// Rounds of a random summon: a board has far fewer slots, so the rounds past
// them only draw.
inline constexpr int MAX_SUMMON_ROUNDS = 16;

// The bound a counting effect's value gets at load; 0 for effects whose value
// counts nothing.
constexpr int count_limit(std::string_view effect) {
  if (effect == "SUMMON_RANDOM") return MAX_SUMMON_ROUNDS;
  if (effect == "ADD_CREATURES" || effect == "SUMMON" || effect == "SPAWN_TOKEN" || effect == "SUMMON_SQUAD" ||
      effect == "SUMMON_FILL" || effect == "LEGION_RAISE" || effect == "LEGION_FILL" || effect == "JOIN_SQUAD")
    return MAX_CREATURES;
  return 0;
}

// Clamps v into [lo, hi]; true when it lay outside.
constexpr bool clamp_into(int64_t& v, int64_t lo, int64_t hi) {
  const int64_t was = v;
  v = v < lo ? lo : (v > hi ? hi : v);
  return v != was;
}

}  // namespace content_limits
