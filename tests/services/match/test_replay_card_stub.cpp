// Stand-by cards for ids the running catalogue lacks.
#include <gtest/gtest.h>

#include "core/dict.h"
#include "model/combat/combat_unit.h"
#include "services/match/replay_card_stub.h"

namespace {

// An empty id becomes "unknown" with the name "Unknown", while a given id doubles as the name. An
// empty faction falls back to neutral. Health is raised to at least 1, so 0 and -3 both give 1,
// but an attack of 0 passes through unchanged.
TEST(ReplayCardStub, MakeKeepsTheRecordedNumbersWithSafeDefaults) {
  struct Case {
    std::string id, faction;
    int attack, health;
    std::string want_id, want_name, want_faction;
    int want_health;
  } cases[] = {
      {"card_x", "undeads", 3, 4, "card_x", "card_x", "undeads", 4},
      {"", "", 2, 0, "unknown", "Unknown", CardData::FACTION_NEUTRAL, 1},
      {"card_y", "", 0, -3, "card_y", "card_y", CardData::FACTION_NEUTRAL, 1},
  };
  for (const Case& c : cases) {
    const CardData card = ReplayCardStub::make(c.id, c.attack, c.health, c.faction);
    EXPECT_EQ(card.id, c.want_id);
    EXPECT_EQ(card.card_name, c.want_name);
    EXPECT_EQ(card.faction, c.want_faction);
    EXPECT_EQ(card.base_attack, c.attack);
    EXPECT_EQ(card.base_health, c.want_health);
    EXPECT_EQ(card.max_health, c.want_health);
    EXPECT_EQ(card.cost, 0);
    EXPECT_EQ(card.tier, 1);
  }
}

// Where a row carries two keys for one value, the unit's own key wins: faction_key "humans" beats
// faction "x", and max_health 5 beats base_health 9. A missing attack reads as 0. Missing health
// and an explicit 0 both end as 1.
TEST(ReplayCardStub, AUnitRowFallsBackThroughItsKeys) {
  struct Case {
    const char* row;
    const char* id;
    int attack, health;
    const char* faction;
  } cases[] = {
      {R"({"card_id":"c1","attack":3,"health":2,"faction_key":"humans","faction":"x"})", "c1", 3, 2, "humans"},
      {R"({"card_id":"c2","base_attack":4,"max_health":5,"base_health":9,"faction":"undeads"})", "c2", 4, 5, "undeads"},
      {R"({"card_id":"c3","base_health":7})", "c3", 0, 7, CardData::FACTION_NEUTRAL},
      {R"({})", "unknown", 0, 1, CardData::FACTION_NEUTRAL},
      {R"({"card_id":"c4","health":0})", "c4", 0, 1, CardData::FACTION_NEUTRAL},
  };
  for (const Case& c : cases) {
    const CardData card = ReplayCardStub::from_unit_dict(Dict::parse(c.row));
    // The row text is streamed into the failure message because the loop shares one set of checks.
    EXPECT_EQ(card.id, c.id) << c.row;
    EXPECT_EQ(card.base_attack, c.attack) << c.row;
    EXPECT_EQ(card.max_health, c.health) << c.row;
    EXPECT_EQ(card.faction, c.faction) << c.row;
  }
}

TEST(ReplayCardStub, ACombatUnitGivesItsOwnRecordOrItsNumbers) {
  EXPECT_EQ(ReplayCardStub::from_combat_unit(nullptr).id, "unknown");

  // No card_data is set here, so the card must be built from the unit's fields, with max_health 0
  // raised to 1.
  CombatUnit bare;
  bare.card_id = "card_far";
  bare.attack = 6;
  bare.max_health = 0;
  bare.faction_key = "elementals";
  const CardData from_numbers = ReplayCardStub::from_combat_unit(&bare);
  EXPECT_EQ(from_numbers.id, "card_far");
  EXPECT_EQ(from_numbers.base_attack, 6);
  EXPECT_EQ(from_numbers.max_health, 1);
  EXPECT_EQ(from_numbers.faction, "elementals");

  CardData record;
  record.id = "card_known";
  record.cost = 3;
  record.tier = 4;
  // The copy keeps card_id "card_far" and attack 6, so getting "card_known" back shows that a
  // carried record takes precedence over the unit's own numbers.
  CombatUnit carried = bare;
  carried.card_data = std::make_shared<const CardData>(record);
  const CardData same = ReplayCardStub::from_combat_unit(&carried);
  EXPECT_EQ(same.id, "card_known");
  EXPECT_EQ(same.tier, 4);
  EXPECT_EQ(same.cost, 3);
}

}  // namespace
