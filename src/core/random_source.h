#pragma once
// A general random generator for choices that are no match draw: the menu's
// backdrop and card fan, generated player names, a random hero or faction
// outside a match, the seed of a match given none. The program owns one and
// hands it to who draws; a match's own draws come from its seeded streams.
#include <cstdint>
#include <mutex>
#include <random>

class RandomSource {
 public:
  RandomSource();  // seeded from the system's entropy
  explicit RandomSource(uint64_t seed);
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;

  // Uniform in [lo, hi]; lo when hi < lo.
  int64_t range(int64_t lo, int64_t hi);
  uint64_t next_u64();
  void seed(uint64_t seed);

 private:
  std::mutex _mutex;
  std::mt19937_64 _engine;
};
