/*
 * Builds a draft offer by filtering a fresh copy of the mutation table against the unit's tags,
 * shuffling what is left and cutting it to the wanted count.
 */
#include "model/match/tavern/mutation_manager.h"

#include <algorithm>
#include <utility>

#include "core/random_source.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"

namespace {

// Only the tag is trimmed and lowercased; the id is compared as it stands, so one with capitals
// would never match.
bool owned(const std::vector<std::string>& tags, const std::string& id) {
  return std::any_of(tags.begin(), tags.end(), [&](const std::string& t) { return text::lower(text::trim(t)) == id; });
}

}  // namespace

std::vector<Dict> MutationManager::mutation_pool() {
  std::vector<Dict> out;
  for (const char* id : CombatEffects::MUTATION_POOL) out.push_back(Dict{{"id", id}});
  return out;
}

std::vector<Dict> MutationManager::get_random_options(int count, const std::vector<std::string>& owned_tags,
                                                      const Picker& pick) {
  std::vector<Dict> eligible;
  if (count <= 0) return eligible;
  for (Dict& record : mutation_pool()) {
    const std::string id = dict_str(record, "id", "");
    if (id == "hp" || id == "atk" || !owned(owned_tags, id)) eligible.push_back(std::move(record));
  }
  // Fisher-Yates from the back; a picker answering out of range keeps the element in place.
  for (size_t i = eligible.size(); i > 1; --i) {
    const int64_t hi = static_cast<int64_t>(i) - 1;
    int64_t j = pick ? pick(0, hi) : hi;
    if (j < 0 || j > hi) j = hi;
    std::swap(eligible[i - 1], eligible[static_cast<size_t>(j)]);
  }
  // The smaller size wins because resizing upward would append empty records: two eligible with a
  // count of 3 stay two.
  eligible.resize(std::min(eligible.size(), static_cast<size_t>(count)));
  return eligible;
}
