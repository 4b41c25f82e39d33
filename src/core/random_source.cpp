/*
 * Draws numbers from one Mersenne Twister engine, whose every use after construction is under the
 * mutex.
 */
#include "core/random_source.h"

RandomSource::RandomSource() : _engine(std::random_device{}()) {}

RandomSource::RandomSource(uint64_t seed) : _engine(seed) {}

int64_t RandomSource::range(int64_t lo, int64_t hi) {
  // Returns without drawing, so the engine does not advance; the distribution requires lo <= hi.
  if (hi <= lo) return lo;
  std::lock_guard lock(_mutex);
  std::uniform_int_distribution<int64_t> dist(lo, hi);
  return dist(_engine);
}

uint64_t RandomSource::next_u64() {
  std::lock_guard lock(_mutex);
  return _engine();
}

void RandomSource::seed(uint64_t seed) {
  std::lock_guard lock(_mutex);
  _engine.seed(seed);
}
