#include "core/random_source.h"

#include <mutex>
#include <random>

namespace {
struct Source {
  std::mutex mutex;
  std::mt19937_64 engine{std::random_device{}()};
};
Source& source() {
  static Source s;
  return s;
}
}  // namespace

int64_t RandomSource::range(int64_t lo, int64_t hi) {
  if (hi <= lo) return lo;
  std::lock_guard lock(source().mutex);
  std::uniform_int_distribution<int64_t> dist(lo, hi);
  return dist(source().engine);
}

uint64_t RandomSource::next_u64() {
  std::lock_guard lock(source().mutex);
  return source().engine();
}

void RandomSource::seed(uint64_t seed) {
  std::lock_guard lock(source().mutex);
  source().engine.seed(seed);
}
