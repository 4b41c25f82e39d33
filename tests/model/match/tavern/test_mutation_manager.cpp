// The mutation draft's offer: eligibility by the unit's tags, the count, and
// the shuffle through the injected picker.
#include "model/match/tavern/mutation_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/dict.h"
#include "core/random_source.h"

namespace {

std::vector<std::string> ids(const std::vector<Dict>& records) {
  std::vector<std::string> out;
  for (const Dict& r : records) out.push_back(dict_str(r, "id", ""));
  return out;
}

// A picker that always answers the low end: the Fisher-Yates walk then
// rotates the list in a known way.
int64_t lowest(int64_t lo, int64_t) { return lo; }

TEST(MutationOffers, EligibleMutationsFollowTheUnitsTags) {
  struct Row {
    std::vector<std::string> owned;
    std::set<std::string> eligible;
  };
  const std::vector<Row> rows = {
      {{}, {"hp", "atk", "defender", "poison", "vampirism", "regeneration", "inspiration"}},
      {{"defender", "poison"}, {"hp", "atk", "vampirism", "regeneration", "inspiration"}},
      {{"defender", "poison", "vampirism", "regeneration", "inspiration", "hp", "atk"}, {"hp", "atk"}},
  };
  for (const Row& row : rows) {
    // Asking for more than there are returns every eligible one exactly once.
    const std::vector<std::string> all = ids(MutationManager::get_random_options(99, row.owned, lowest));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), row.eligible);
    EXPECT_EQ(all.size(), row.eligible.size());
    for (int64_t seed = 1; seed <= 10; ++seed) {
      RandomSource random(static_cast<uint64_t>(seed));
      const std::vector<std::string> two = ids(MutationManager::get_random_options(
          2, row.owned, [&random](int64_t lo, int64_t hi) { return random.range(lo, hi); }));
      ASSERT_EQ(two.size(), 2u);
      EXPECT_NE(two[0], two[1]);
      for (const std::string& id : two) EXPECT_TRUE(row.eligible.count(id)) << id;
    }
  }
}

TEST(MutationOffers, NothingForACountOfZeroOrLess) {
  EXPECT_TRUE(MutationManager::get_random_options(0, {}, lowest).empty());
  EXPECT_TRUE(MutationManager::get_random_options(-3, {}, lowest).empty());
}

TEST(MutationOffers, ThePickerDecidesTheShuffle) {
  // Always swapping with index 0 rotates the table one step to the left...
  EXPECT_EQ(ids(MutationManager::get_random_options(7, {}, lowest)),
            std::vector<std::string>({"atk", "defender", "poison", "vampirism", "regeneration", "inspiration", "hp"}));
  // ...and a picker that keeps every element in place leaves the table order.
  const auto keep = [](int64_t, int64_t hi) { return hi; };
  EXPECT_EQ(ids(MutationManager::get_random_options(3, {}, keep)), std::vector<std::string>({"hp", "atk", "defender"}));
  // An answer out of range is treated as keeping the element in place.
  const auto wild = [](int64_t, int64_t) { return int64_t{99}; };
  EXPECT_EQ(ids(MutationManager::get_random_options(2, {}, wild)), std::vector<std::string>({"hp", "atk"}));
}

TEST(MutationOffers, RecordsAreCopiesOfTheTable) {
  std::vector<Dict> offer = MutationManager::get_random_options(7, {}, lowest);
  offer[0]["id"] = "changed";
  EXPECT_EQ(ids(MutationManager::mutation_pool()),
            std::vector<std::string>({"hp", "atk", "defender", "poison", "vampirism", "regeneration", "inspiration"}));
}

}  // namespace
