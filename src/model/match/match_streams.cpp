/*
 * Turns device entropy into match seeds and mixes a match seed down to stream seeds.
 */
#include "model/match/match_streams.h"

#include <random>

namespace {

uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

uint64_t MatchStreams::random_seed() {
  std::random_device device;
  const uint64_t high = device();
  // The mask clears the top bit, so the seed fits a signed 64-bit integer.
  return ((high << 32) | device()) & 0x7FFFFFFFFFFFFFFFull;
}

uint64_t MatchStreams::derive(uint64_t match_seed, StreamKind kind, uint64_t index) {
  return mix(mix(mix(match_seed) ^ static_cast<uint64_t>(kind)) ^ index);
}
