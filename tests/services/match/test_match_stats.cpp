// The match statistics' best card and length, read from the fight events and
// the match's clock.
#include <gtest/gtest.h>

#include <limits>

#include "model/combat/combat_event.h"
#include "services/match/match_stats.h"

namespace {

Dict unit(int uid, const std::string& card, int side) { return {{"uid", uid}, {"card_id", card}, {"side", side}}; }

TEST(MatchStatsTest, ABestCardTieGoesToTheCardCreditedFirst) {
  MatchStats stats(nullptr);
  stats.begin();
  EXPECT_EQ(stats.best_card(), "") << "nothing credited yet";
  const std::vector<Dict> events = {
      {{"type", CombatEvent::COMBAT_STARTED}, {"units", Dict::array({unit(1, "archer", 0), unit(2, "knight", 0),
                                                                      unit(3, "ghoul", 1)})}},
      // The knight is credited first: 2 damage and a kill (12), then the archer's 12 damage.
      {{"type", CombatEvent::DAMAGE}, {"source_uid", 2}, {"dealt", 2}},
      {{"type", CombatEvent::UNIT_DIED}, {"killer_uid", 2}, {"side", 1}},
      {{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 12}},
  };
  stats.count_combat_events(events, 0);
  ASSERT_EQ(stats.card_order.size(), 2u);
  EXPECT_EQ(stats.by_card.at("knight").kills, 1);
  EXPECT_EQ(stats.by_card.at("archer").damage, 12);
  EXPECT_EQ(stats.best_card(), "knight");
  stats.count_combat_events({{{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 1}}}, 0);
  EXPECT_EQ(stats.best_card(), "archer") << "a strictly higher score takes the lead";
}

TEST(MatchStatsTest, MinutesRoundToTheNearestAndAreAtLeastOne) {
  double now = 500.0;
  MatchStats stats(nullptr);
  stats.now = [&now] { return now; };
  stats.begin();
  struct Case {
    double seconds;
    int minutes;
  };
  for (const Case c : {Case{0, 1}, Case{29, 1}, Case{89, 1}, Case{90, 2}, Case{149, 2}, Case{150, 3}}) {
    now = 500.0 + c.seconds;
    EXPECT_EQ(stats.minutes(), c.minutes) << c.seconds << " s";
  }
}

// Hit points and damage a server names may sit anywhere in the int range: the
// counts of a whole match saturate at the game's bound instead of overflowing.
TEST(MatchStatsTest, CountsOfHitPointsAndDamageAtTheEdgesOfTheRangeSaturate) {
  constexpr int TOP = std::numeric_limits<int>::max();
  MatchStats stats(nullptr);
  stats.begin();
  for (int i = 0; i < 4; ++i) {
    stats.count_hp_change(TOP, -TOP, 40);
    stats.count_hero_damage(TOP);
  }
  EXPECT_EQ(stats.damage_taken, 1000000000);
  EXPECT_EQ(stats.damage_dealt, 1000000000);
  std::vector<Dict> events = {{{"type", CombatEvent::COMBAT_STARTED}, {"units", Dict::array({unit(1, "archer", 0)})}}};
  for (int i = 0; i < 3; ++i) {
    events.push_back({{"type", CombatEvent::HERO_DAMAGED}, {"side", 1}, {"source_uid", 1}, {"amount", TOP}});
    events.push_back({{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", TOP}});
  }
  stats.count_combat_events(events, 0);
  EXPECT_EQ(stats.damage_dealt, 1000000000);
  EXPECT_EQ(stats.by_card.at("archer").damage, 1000000000);
  EXPECT_EQ(stats.best_card(), "archer");
}

}  // namespace
