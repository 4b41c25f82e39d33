/*
 * Checks how turn timers are read from rules data and turned into time limits. A dictionary or
 * rules file yields two durations, each clamped or replaced by a fallback when unusable. The bank
 * is strikes times the strike duration plus the bonus, and the turn limit is then read from the
 * bank stored in the combat state. The file-based tests follow the same path from a fixture or the
 * packaged rules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dict.h"
#include "core/log.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/match/rules/game_rules.h"

namespace {

std::string fixture_rules(const std::string& folder) {
  return std::string(QUORVAL_FIXTURES) + "/combat/" + folder + "/" + GameRules::RULES_PATH;
}

TEST(CombatTimers, ValuesFromTheRulesHaveFloorsAndCeilings) {
  struct Case {
    Dict timers;
    double strike, bonus;
  };
  // A number out of range is clamped (1 becomes 3, -2 becomes 0), numeric text is converted, and
  // other kinds fall back to 10 and 5.
  const std::vector<Case> cases = {
      {{{"strike_turn_sec", 1}}, 3.0, 5.0},
      {{{"first_strike_bonus_sec", -2}}, 10.0, 0.0},
      {{{"strike_turn_sec", 7.5}, {"first_strike_bonus_sec", 1.5}}, 7.5, 1.5},
      {{{"strike_turn_sec", "12"}}, 12.0, 5.0},
      {{{"strike_turn_sec", "slow"}, {"first_strike_bonus_sec", Dict::array()}}, 10.0, 5.0},
      {{{"strike_turn_sec", 1e300}}, CombatTimers::MAX_TIMER_SEC, 5.0},
      {Dict::object(), 10.0, 5.0},
      {Dict("not timers"), 10.0, 5.0},
  };
  for (const Case& c : cases) {
    const CombatTimers t = CombatTimers::from_dict(c.timers);
    EXPECT_DOUBLE_EQ(t.strike_turn_sec, c.strike) << c.timers.dump();
    EXPECT_DOUBLE_EQ(t.first_strike_bonus_sec, c.bonus) << c.timers.dump();
  }
}

TEST(CombatTimers, MissingKeysKeepTheBaseValue) {
  const CombatTimers base = CombatTimers::from_dict({{"strike_turn_sec", 20}, {"first_strike_bonus_sec", 8}});
  const CombatTimers t = CombatTimers::from_dict({{"first_strike_bonus_sec", 1}}, base);
  EXPECT_DOUBLE_EQ(t.strike_turn_sec, 20.0);
  EXPECT_DOUBLE_EQ(t.first_strike_bonus_sec, 1.0);
}

TEST(CombatTimers, TimeBankAndTurnLimit) {
  const CombatTimers t;
  // 4 * 10 + 5 = 45. A negative count is treated as 0, which leaves the bonus alone.
  EXPECT_DOUBLE_EQ(t.time_bank(4), 45.0);
  EXPECT_DOUBLE_EQ(t.time_bank(0), 5.0);
  EXPECT_DOUBLE_EQ(t.time_bank(-3), 5.0);
  EXPECT_DOUBLE_EQ(CombatTimers::from_dict({{"strike_turn_sec", 12}, {"first_strike_bonus_sec", 2}}).time_bank(2), 26.0);
  CombatState s;
  // The 0.4 seconds left are raised to 1, while 17.25 passes unchanged. Side 5 has no bank and
  // gets the minimum.
  s.time_bank = {0.4, 17.25};
  EXPECT_DOUBLE_EQ(CombatRules::turn_time_limit_for(s, 0), 1.0);
  EXPECT_DOUBLE_EQ(CombatRules::turn_time_limit_for(s, 1), 17.25);
  EXPECT_DOUBLE_EQ(CombatRules::turn_time_limit_for(s, 5), CombatRules::MIN_TURN_SEC);
}

TEST(CombatTimers, ARulesTableGivesItsTimers) {
  struct Case {
    const char* folder;
    double bank_for_two;  // two strikes
  };
  // Only the first folder supplies timers, 12 and 2. The others, including one that does not
  // exist, must give 2 * 10 + 5 = 25 without failing.
  const std::vector<Case> cases = {
      {"rules_timers", 2 * 12.0 + 2.0},
      {"rules_broken", 2 * 10.0 + 5.0},
      {"rules_timers_not_object", 2 * 10.0 + 5.0},
      {"rules_no_timers", 2 * 10.0 + 5.0},
      {"missing_folder", 2 * 10.0 + 5.0},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const CombatTimers t = CombatTimers::from_rules(GameRules::load_file(fixture_rules(c.folder)));
    EXPECT_DOUBLE_EQ(t.time_bank(2), c.bank_for_two) << c.folder;
  }
}

TEST(CombatTimers, PackagedRulesGiveTheDefaults) {
  LogCapture log;
  const CombatTimers t =
      CombatTimers::from_rules(GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH));
  EXPECT_EQ(t, CombatTimers{});
  EXPECT_DOUBLE_EQ(t.time_bank(1), 15.0);
  // Catches packaged rules that reach the default values only through a fallback that warns.
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

}  // namespace
