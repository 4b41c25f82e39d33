/*
 * Guards the key lists of AbilityCatalog against accidental change. One test checks size, first
 * key, uniqueness and letter case for five lists; the other checks that the two smaller effect
 * groups are part of EFFECTS, and which keys close a list, are left out or must be offered. A key
 * added to or taken from a list means updating the numbers here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/data/ability_catalog.h"

namespace {

bool contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

TEST(AbilityCatalogTest, ListsHoldEachUpperCaseKeyOnceWithTheirSizes) {
  struct Case {
    const char* name;
    const std::vector<std::string>* list;
    size_t size;
    const char* first;
  };
  const std::vector<Case> cases = {
      {"TRIGGERS", &AbilityCatalog::TRIGGERS, 41, "ON_PLAY"},
      {"EFFECTS", &AbilityCatalog::EFFECTS, 68, "DEAL_DAMAGE"},
      {"TARGETS", &AbilityCatalog::TARGETS, 22, "SELF"},
      {"CARD_EFFECTS", &AbilityCatalog::CARD_EFFECTS, 4, "SUMMON"},
      {"STATUS_EFFECTS", &AbilityCatalog::STATUS_EFFECTS, 3, "APPLY_STATUS"},
  };
  for (const auto& c : cases) {
    const auto& list = *c.list;
    EXPECT_EQ(list.size(), c.size) << c.name;
    // A set drops duplicates, so a repeated key makes it smaller than the list.
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << c.name << " repeats a key";
    // Stops the test here, because front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), c.first) << c.name;
    for (const std::string& key : list) {
      EXPECT_FALSE(key.empty()) << c.name;
      // Rejects the letters a to z and nothing else; digits and underscores pass.
      EXPECT_TRUE(std::none_of(key.begin(), key.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; }))
          << c.name << ": " << key;
    }
  }
}

TEST(AbilityCatalogTest, PayloadGroupsAreEffectsAndListsEndWhereExpected) {
  for (const auto* group : {&AbilityCatalog::CARD_EFFECTS, &AbilityCatalog::STATUS_EFFECTS}) {
    for (const std::string& key : *group) EXPECT_TRUE(contains(AbilityCatalog::EFFECTS, key)) << key;
  }
  // The last keys are pinned as well, so a key appended at the end fails here and not only in the
  // size check.
  EXPECT_EQ(AbilityCatalog::TRIGGERS.back(), "ON_ENEMY_POISON_DAMAGE");
  EXPECT_EQ(AbilityCatalog::EFFECTS.back(), "JOIN_SQUAD");
  EXPECT_EQ(AbilityCatalog::TARGETS.back(), "ADJACENT_ONE");
  // Older target keys are understood elsewhere but never offered.
  EXPECT_FALSE(contains(AbilityCatalog::TARGETS, "ALL"));
  EXPECT_FALSE(contains(AbilityCatalog::TARGETS, "FRIENDLY_BOARD"));
  // Synonym triggers are all offered.
  for (const char* key : {"ON_BATTLE_START", "ON_COMBAT_START", "ON_STORE_START", "ON_BUY_PHASE_START", "ON_BUY_START",
                          "ON_BUY_PHASE_END", "ON_PHASE_END", "ON_STORE_END", "ON_SPAWN", "PASSIVE"}) {
    EXPECT_TRUE(contains(AbilityCatalog::TRIGGERS, key)) << key;
  }
}
