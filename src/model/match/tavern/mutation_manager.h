#pragma once
// The offer of a mutation draft: a few mutations of the combat effects'
// table that the unit may still take. Drawn outside a fight, so it uses the
// general random source; tests and callers that need a repeatable offer
// pass their own picker.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class MutationManager {
 public:
  // Uniform whole number in [lo, hi], from one of the match's streams.
  using Picker = std::function<int64_t(int64_t lo, int64_t hi)>;

  // The mutation table as records {"id": ...}, in table order.
  static std::vector<Dict> mutation_pool();

  // Up to count records of the eligible mutations in shuffled order: "hp" and
  // "atk" always, a keyword only when owned_tags does not hold it. Empty for a
  // count of 0 or less.
  static std::vector<Dict> get_random_options(int count, const std::vector<std::string>& owned_tags,
                                              const Picker& pick);
};
