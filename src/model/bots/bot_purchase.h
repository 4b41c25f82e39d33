#pragma once
// The rest of a bot's buy phase: how much it wants each offer, whether to
// replace a unit or pay hit points for a card, which mutation and hero skill
// to take, when to use the blood price, and where to aim a buy-phase hero
// skill. Static functions and constant tables only; the scores build on the
// valuation (bot_valuation.h) and the threat measures (bot_layout.h). Part of
// the bots' policy (ai_policy.h).
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/bots/bot_valuation.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

class BotTuning;

using HeroSkill = Dict;

class BotPurchase {
 public:
  static constexpr double BLOOD_HP_WEIGHT = 1.2;
  static constexpr double COPY_FADE = 2.0;
  // Copies of a card the build names fade less than others, but still fade.
  static constexpr double BUILD_COPY_FADE = 1.0;
  // A mutation that guards the hero while the board lacks the defenders it wants.
  static constexpr double DEFENDER_MUTATION_BONUS = 4.0;
  static constexpr double FUSION_PLAN_BONUS = 6.0;
  static constexpr double DEFENDER_MUST_BONUS = 100.0;
  static constexpr double COUNTER_KEYWORD_BONUS = 3.0;
  static constexpr double COUNTER_POISON_PER_ATTACK = 0.5;
  static constexpr double COUNTER_POISON_CAP = 40.0;
  static constexpr double COUNTER_SIEGE_BONUS = 12.0;
  static constexpr double HP_PAY_FLOOR = 0.4;
  static constexpr int RICH_GOLD = 12;
  static constexpr double RICH_MARGIN = 1.1;
  static constexpr double GOLD_GAIN_WEIGHT = 1.5;
  static const std::vector<std::pair<std::string, double>> MUTATION_VALUE;
  static const std::vector<std::string> USEFUL_MODIFIERS;
  static const std::vector<std::pair<std::string, std::string>> MODIFIER_NEEDS;
  static constexpr double FIRST_ACTIVE_BONUS = 1.0;
  static constexpr int BLOOD_PRICE_HP_FLOOR = 40;
  static const std::vector<std::string> BLOOD_PRICE_GROWERS;

  static double counter_bonus(const CardData* card, double giant, const CombatUnit* poison_target = nullptr,
                              double siege = 0.0, int sieges_owned = 0);
  // NEG_INF for a missing card or an item that cannot be used.
  static double purchase_score(const CardData* card, const BotTuning& tuning, const std::vector<std::string>& board_ids,
                               int hero_missing_hp,
                               bool smart = false, int defender_gap = 0, int tavern_tier = 0,
                               const StrategyBuild& build = Dict::object(), double counter = 0.0);
  static bool blood_purchase_ok(const CardData* card, int hero_hp, int hero_max_hp);
  static bool worth_replacing(double weakest_value, double offer_value, const std::string& difficulty,
                              bool plan = false, int spare_gold = 0);
  // options: mutation ids, or dictionaries with an "id".
  static std::string choose_mutation(const std::vector<Dict>& options, const CombatUnit* unit, double giant = 0.0,
                                     bool wants_defender = false);
  static int blood_price_use(const CardData* card, int gold, int hero_hp, const HeroSkill& skill, int left,
                             const std::vector<std::string>& board_ids);
  static HeroSkill choose_skill_unlock(const Dict& hero, const std::vector<std::string>& unlocked_ids, int points,
                                       int active_count, const std::string& faction = "");
  // The TargetRef worth using a buy-phase skill on, {} when none beats the present board.
  static TargetRef choose_skill_target(const CombatState& state, int side, const HeroSkill& skill);
};
