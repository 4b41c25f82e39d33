#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"

namespace {

// Timer settings are process-wide: every test starts from the built-in
// defaults and leaves them so.
class CombatTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    _old_content = Paths::content();
    CombatRules::reset_timers();
  }
  void TearDown() override {
    Paths::set_content(_old_content);
    CombatRules::reset_timers();
  }
  static std::string fixture(const std::string& name) { return std::string(QUORVAL_FIXTURES) + "/combat/" + name; }

 private:
  std::string _old_content;
};

TEST_F(CombatTimers, ConfiguredValuesHaveFloors) {
  struct Case {
    Dict timers;
    double strike, bonus;
  };
  const std::vector<Case> cases = {
      {{{"strike_turn_sec", 1}}, 3.0, 5.0},
      {{{"first_strike_bonus_sec", -2}}, 10.0, 0.0},
      {{{"strike_turn_sec", 7.5}, {"first_strike_bonus_sec", 1.5}}, 7.5, 1.5},
      {{{"strike_turn_sec", "12"}}, 12.0, 5.0},
      {{{"strike_turn_sec", "slow"}, {"first_strike_bonus_sec", Dict::array()}}, 10.0, 5.0},
      {{{"strike_turn_sec", 1e300}}, CombatRules::MAX_TIMER_SEC, 5.0},
      {Dict::object(), 10.0, 5.0},
      {Dict("not timers"), 10.0, 5.0},
  };
  Paths::set_content(fixture("rules_timers"));  // must not be read once configured
  for (const Case& c : cases) {
    CombatRules::reset_timers();
    CombatRules::configure_timers(c.timers);
    EXPECT_TRUE(CombatRules::timers_configured());
    EXPECT_DOUBLE_EQ(CombatRules::strike_turn_sec(), c.strike) << c.timers.dump();
    EXPECT_DOUBLE_EQ(CombatRules::first_strike_bonus_sec(), c.bonus) << c.timers.dump();
  }
}

TEST_F(CombatTimers, MissingKeysKeepTheCurrentValue) {
  CombatRules::configure_timers({{"strike_turn_sec", 20}, {"first_strike_bonus_sec", 8}});
  CombatRules::configure_timers({{"first_strike_bonus_sec", 1}});
  EXPECT_DOUBLE_EQ(CombatRules::strike_turn_sec(), 20.0);
  EXPECT_DOUBLE_EQ(CombatRules::first_strike_bonus_sec(), 1.0);
}

TEST_F(CombatTimers, TimeBankAndTurnLimit) {
  Paths::set_content(fixture("missing_folder"));
  EXPECT_DOUBLE_EQ(CombatRules::combat_time_bank(4), 45.0);
  EXPECT_DOUBLE_EQ(CombatRules::combat_time_bank(0), 5.0);
  EXPECT_DOUBLE_EQ(CombatRules::combat_time_bank(-3), 5.0);
  CombatState s;
  s.time_bank = {0.4, 17.25};
  EXPECT_DOUBLE_EQ(CombatRules::turn_time_limit_for(s, 0), 1.0);
  EXPECT_DOUBLE_EQ(CombatRules::turn_time_limit_for(s, 1), 17.25);
  EXPECT_DOUBLE_EQ(CombatRules::turn_time_limit_for(s, 5), CombatRules::MIN_TURN_SEC);
}

TEST_F(CombatTimers, FirstUseReadsTheRulesFileOnce) {
  struct Case {
    const char* folder;
    double bank_for_two;  // two strikes
  };
  const std::vector<Case> cases = {
      {"rules_timers", 2 * 12.0 + 2.0},
      {"rules_broken", 2 * 10.0 + 5.0},
      {"rules_timers_not_object", 2 * 10.0 + 5.0},
      {"rules_no_timers", 2 * 10.0 + 5.0},
      {"missing_folder", 2 * 10.0 + 5.0},
  };
  for (const Case& c : cases) {
    CombatRules::reset_timers();
    Paths::set_content(fixture(c.folder));
    LogCapture log;
    EXPECT_DOUBLE_EQ(CombatRules::combat_time_bank(2), c.bank_for_two) << c.folder;
    // Loaded once: a changed file is not read again until the settings are reset.
    Paths::set_content(fixture("rules_timers"));
    EXPECT_DOUBLE_EQ(CombatRules::combat_time_bank(2), c.bank_for_two) << c.folder;
  }
}

TEST_F(CombatTimers, PackagedRulesGiveTheDefaults) {
  Paths::set_content(QUORVAL_CONTENT);
  LogCapture log;
  EXPECT_DOUBLE_EQ(CombatRules::combat_time_bank(1), 15.0);
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(CombatTimers, ConcurrentFirstUseAgrees) {
  Paths::set_content(fixture("rules_timers"));
  LogCapture log;
  std::vector<double> banks(4, 0.0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < banks.size(); ++i) threads.emplace_back([&banks, i] { banks[i] = CombatRules::combat_time_bank(3); });
  for (std::thread& t : threads) t.join();
  for (double b : banks) EXPECT_DOUBLE_EQ(b, 3 * 12.0 + 2.0);
}

}  // namespace
