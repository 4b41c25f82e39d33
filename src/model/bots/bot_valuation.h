#pragma once
// What a bot's buy phase puts a number on: the worth of cards and units, the
// tavern schedule (when to upgrade, how many defenders), joining two units,
// and the strategy (build) it steers towards. Static functions and constant
// tables only; the tuning tables (card power, the builds) are the match's
// (bot_tuning.h), handed to the functions that read them. The bots' policy
// (ai_policy.h) gathers this with the layout and purchase scoring.
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

class BotTuning;
class CombatCatalog;

using StrategyBuild = Dict;

class BotValuation {
 public:
  // The score of a refused or pointless choice, in every part of the policy.
  static constexpr double NEG_INF = -std::numeric_limits<double>::infinity();

  static constexpr std::array<const char*, 4> INCOME_TRIGGERS = {"ON_PHASE_END", "ON_COMBAT_PHASE_END",
                                                                 "ON_BUY_PHASE_START", "ON_BUY_PHASE_END"};
  static const std::vector<int> TAVERN_TIER_BY_ROUND;
  static constexpr int UPGRADE_MIN_UNITS = 5;
  static constexpr int FIRST_DEFENDER_UNITS = 3;
  static constexpr double TIER_FADE = 4.5;
  static constexpr double BUILD_CORE_BONUS = 2.0;
  static constexpr double BUILD_CORE_PER_TIER = 0.25;
  static constexpr double BUILD_SUPPORT_BONUS = 1.25;
  static constexpr double BUILD_SUPPORT_PER_TIER = 0.15;
  static constexpr double BUILD_COPY_FACTOR = 0.6;
  static constexpr double BUILD_MIN_TIER_FACTOR = 0.35;
  static constexpr double BUILD_COMMIT_FIT = 2.0;
  static constexpr double BUILD_SWITCH_MARGIN = 2.0;
  static constexpr double BUILD_KEEP_FACTOR = 1.5;
  static const std::vector<std::pair<std::string, int>> PLAN_REROLLS;
  static constexpr int FULL_BOARD_REROLL_GOLD = 12;

  static int plan_rerolls(const std::string& difficulty);
  // The unit by its card's measured power and its growth since (its plain value without an entry).
  static double unit_worth(const CombatUnit* unit, const BotTuning& tuning);
  static bool income_card(const CardData* card);
  // smart: by the measured power where the table has an entry.
  static double card_value(const CardData* card, bool smart, const BotTuning& tuning);
  static double card_value(const CardData* card);
  static int tavern_tier_wanted(int round_no, const std::vector<int>& table = TAVERN_TIER_BY_ROUND);
  // A tavern ahead of the standard schedule: its tier came at least a buy turn
  // before the schedule wants it at this round (what the rosters call an early tavern).
  static bool tavern_early(int round_no, int tavern_tier);
  static bool upgrade_first(int round_no, int tavern_tier, int units, int gold, int cost,
                            const std::vector<int>& table = TAVERN_TIER_BY_ROUND, int min_units = UPGRADE_MIN_UNITS);
  static int defenders_wanted(int tavern_tier, int units = 0, bool plan = false);
  static std::string bot_fusion(const std::string& id_a, const std::string& id_b);
  // Cards are looked up in the given fight catalogue (none: no graft).
  static bool bot_graft(const std::string& id_a, const std::string& id_b, const CombatCatalog* catalog = nullptr);
  static bool fusion_need(const std::string& card_id, const std::vector<std::string>& board_ids);
  static double tier_fade(int card_tier, int tavern_tier);
  static double build_bonus(const StrategyBuild& build, const std::string& card_id, int card_tier, int tavern_tier,
                            int copies);
  static bool in_build(const StrategyBuild& build, const std::string& card_id);
  static double build_fit(const StrategyBuild& build, const std::string& hero_id,
                          const std::vector<std::string>& board_ids, const std::vector<std::string>& shop_ids);
  static StrategyBuild adapt_build(const std::vector<StrategyBuild>& builds, const std::string& faction,
                                   const std::string& hero_id, const std::vector<std::string>& board_ids,
                                   const std::vector<std::string>& shop_ids, const StrategyBuild& current);

};
