#pragma once
// One round's pairs of a royale: the living seats shuffled, a leftover on odd
// counts (not the last round's leftover when another can be), greedy pairs
// that avoid last round's opponents, and a ghost copy of another seat for the
// leftover. Every draw comes from the royale's generator, in a fixed order:
// the shuffle, the leftover, the ghost-source shuffle, one seed per pair.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/det_rng.h"

struct RoyalePair {
  std::string fight_id;  // "r%d_%s_vs_%s" as formed, before the player moves to side a
  std::string a;
  std::string b;       // the opponent, or "ghost:" and the source
  std::string b_real;  // the opponent, or the ghost's source
  int64_t seed = 0;
  bool is_ghost = false;
  std::string ghost_source;
  bool is_focus = false;
  bool resolved = false;

  Dict to_dict() const;
};

struct RoyalePairing {
  std::vector<RoyalePair> pairs;
  std::string leftover;  // "" after an even pairing

  static constexpr const char* GHOST_PREFIX = "ghost:";
  // living: in seat order, the player first when alive. last_opponent: each
  // seat's opponent of its last pair ("ghost:%s" for a seat that fought a ghost).
  static RoyalePairing pair(const std::vector<std::string>& living, int round_index, const std::string& player_id,
                            const std::map<std::string, std::string>& last_opponent,
                            const std::string& last_leftover, DetRng& rng);
  // Fisher-Yates from the last index down, one draw per swap.
  static void shuffle(std::vector<std::string>& list, DetRng& rng);
};
