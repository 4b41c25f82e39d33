#pragma once
// Whole-number arithmetic on values that come from content files and
// snapshots (stats, gold, counts). Results stay within +-LIMIT, so an int
// never overflows and two bounded values still add without overflow.
#include <algorithm>
#include <cstdint>

namespace sat {

inline constexpr int64_t LIMIT = 1000000000;

constexpr int clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -LIMIT, LIMIT)); }
constexpr int add(int a, int b) { return clamp(int64_t{a} + b); }
constexpr int sub(int a, int b) { return clamp(int64_t{a} - b); }
constexpr int mul(int a, int b) { return clamp(int64_t{a} * b); }
constexpr int neg(int a) { return clamp(-int64_t{a}); }

}  // namespace sat
