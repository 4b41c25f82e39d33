// Content numbers beyond what the fight code can add up or loop over are
// clamped when a file is read, each with a warning; deep files are refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/log.h"
#include "model/data/card_database.h"
#include "model/data/content_limits.h"
#include "model/data/hero_database.h"

namespace {

const std::string FUZZ = std::string(QUORVAL_FIXTURES) + "/fuzz/";
// Narrowed to int so that it compares directly with the int fields of a card. The limit is
// 1000000000, as the warning below spells out, so the sum of two clamped values, 2000000000, still
// fits a 32-bit int.
constexpr int kLimit = static_cast<int>(content_limits::VALUE_LIMIT);

// Matches a part of a line, so a test can leave out the tail of a message, such as the path after
// "Failed to parse JSON from".
bool any_contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(ContentLimits, CardValuesAreClampedAtLoadWithAWarning) {
  // The capture has to exist before the load, since the clamp warnings are logged while the file
  // is read.
  LogCapture log;
  CardDatabase db;
  db.load_database_from_json(FUZZ + "cards/hostile_values.json");
  const CardPtr big = db.get_card("card_big");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->base_attack, kLimit);
  EXPECT_EQ(big->base_health, kLimit);
  EXPECT_EQ(big->max_health, kLimit);
  // Clamping works in both directions and keeps the sign: a value below the range stops at
  // -kLimit.
  EXPECT_EQ(big->xp_bounty, -kLimit);
  ASSERT_EQ(big->abilities.size(), 4u);
  // The limit depends on the effect. Effects that add creatures stop at MAX_CREATURES, 1000 in the
  // warning below, while plain amounts such as CHILL and GRANT_ATTACK may go up to kLimit either
  // way.
  EXPECT_EQ(big->abilities[0].effect_value, content_limits::MAX_CREATURES);  // ADD_CREATURES 1e9
  EXPECT_EQ(big->abilities[1].effect_value, -kLimit);                        // CHILL INT_MIN
  EXPECT_EQ(big->abilities[2].effect_value, kLimit);                         // GRANT_ATTACK INT_MAX
  const CardPtr drowned = db.get_card("card_drowned");
  ASSERT_TRUE(drowned);
  EXPECT_EQ(drowned->abilities[1].effect_value, content_limits::MAX_CREATURES);  // SUMMON 2e9
  const std::vector<std::string> warnings = log.texts(LogLevel::Warning);
  EXPECT_TRUE(any_contains(warnings, "CardDatabase: Card 'card_big' 'base_attack' is out of range; clamped to 1000000000."));
  EXPECT_TRUE(any_contains(warnings, "CardDatabase: Card 'card_big' ability ADD_CREATURES value is out of range; clamped to 1000."));
  EXPECT_TRUE(any_contains(warnings, "CardDatabase: Card 'card_drowned' ability SUMMON value"));
}

TEST(ContentLimits, HeroSkillValuesAreClampedAtLoadWithAWarning) {
  LogCapture log;
  HeroDatabase db;
  db.load_database_from_json(FUZZ + "heroes/hostile_values.json");
  const Dict hero = db.get_hero("hero_hostile");
  ASSERT_TRUE(hero.is_object());
  const Dict& tier_1 = hero["skills"]["tier_1"];
  EXPECT_EQ(dict_int64(tier_1[0], "value"), content_limits::MAX_SUMMON_ROUNDS);  // SUMMON_RANDOM INT_MAX
  // 1e300 fits no 64-bit integer, and converting such a real is undefined in C++, so this case
  // needs the limit applied before the conversion.
  EXPECT_EQ(dict_int64(tier_1[1], "value"), content_limits::MAX_SUMMON_ROUNDS);  // SUMMON_RANDOM 1e300
  EXPECT_EQ(dict_int64(tier_1[1], "cost"), -kLimit);
  const Dict& tier_2 = hero["skills"]["tier_2"];
  // Skills have two count limits: SUMMON_RANDOM is held to MAX_SUMMON_ROUNDS, 16 in the warning
  // below, and LEGION_RAISE to MAX_CREATURES. The cost and value2 fields take the general limit.
  EXPECT_EQ(dict_int64(tier_2[0], "value"), content_limits::MAX_CREATURES);  // LEGION_RAISE 1e9
  EXPECT_EQ(dict_int64(tier_2[0], "value2"), -kLimit);
  // The checks above read the hero's Dict; this one reads the HeroData record, so both views must
  // carry limited numbers.
  const std::vector<HeroData> records = db.get_all_hero_data();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].max_health, kLimit);
  EXPECT_TRUE(any_contains(log.texts(LogLevel::Warning),
                           "HeroDatabase: Hero 'hero_hostile' skill 's1' value is out of range; clamped to 16."));
}

// A refused file leaves its database empty. The log then holds two entries: an error naming the
// database that failed, and a warning giving the depth limit as the reason.
TEST(ContentLimits, DeeplyNestedContentFilesAreRefusedWithTheReason) {
  LogCapture log;
  CardDatabase cards;
  cards.load_database_from_json(FUZZ + "cards/deep.json");
  EXPECT_TRUE(cards.all_cards().empty());
  HeroDatabase heroes;
  heroes.load_database_from_json(FUZZ + "heroes/deep.json");
  EXPECT_TRUE(heroes.get_all_heroes().empty());
  EXPECT_TRUE(any_contains(log.texts(LogLevel::Error), "CardDatabase: Failed to parse JSON from"));
  EXPECT_TRUE(any_contains(log.texts(LogLevel::Error), "HeroDatabase: Failed to parse JSON from"));
  EXPECT_TRUE(any_contains(log.texts(LogLevel::Warning), "nested deeper than 64 levels"));
}

TEST(ContentLimits, ThePackagedContentNeedsNoClamp) {
  LogCapture log;
  CardDatabase cards;
  cards.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
  HeroDatabase heroes;
  heroes.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/heroes.json");
  // A card file that failed to load would produce no clamp warning either, so the list must also
  // be non-empty.
  EXPECT_FALSE(cards.all_cards().empty());
  EXPECT_FALSE(any_contains(log.texts(LogLevel::Warning), "out of range"));
}

}  // namespace
