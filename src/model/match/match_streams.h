#pragma once
// Every draw of a match comes from one of these streams, each a DetRng seeded
// from the match seed, the stream's purpose and the seat (or the round), so a
// match replays from its seed and command log, and adding draws to one stream
// never shifts another.
#include <cstdint>

#include "model/combat/det_rng.h"

enum class StreamKind : uint64_t {
  POOL = 1,       // general offers drawn from the shared pool, per seat
  MUTATIONS = 2,  // mutation options, per seat
  BOARD = 3,      // the generator of a seat's buy-phase board steps
  FIGHT = 4,      // fight seeds, per round
  HEROES = 5,     // hero offers and random heroes, per seat
  BOT = 6,        // a bot's own choices, per seat
  FACTION = 7,    // a random faction, per seat
  ROYALE = 8,     // the offline royale's own choices: pairs, leftovers, ghosts, fight seeds
};

class MatchStreams {
 public:
  // A random seed (entropy) for a match that was given none.
  static uint64_t random_seed();
  // splitmix64 of the three parts: well spread even for neighbouring inputs.
  static uint64_t derive(uint64_t match_seed, StreamKind kind, uint64_t index);
  static DetRng stream(uint64_t match_seed, StreamKind kind, uint64_t index) {
    return DetRng(static_cast<int64_t>(derive(match_seed, kind, index) & 0x7FFFFFFFFFFFFFFFull));
  }
};
