#pragma once
// The general, unseeded random source for choices outside a fight (random
// faction or hero, tavern draws, new fight seeds). Tests may seed it to make
// such choices repeatable; fights never use it.
#include <cstdint>

class RandomSource {
 public:
  // Uniform in [lo, hi]; lo when hi < lo.
  static int64_t range(int64_t lo, int64_t hi);
  static uint64_t next_u64();
  static void seed(uint64_t seed);
};
