#pragma once
// The bots' one scoring library. Its combat policy lives here: legal actions
// tried on copies of the fight, one board evaluation, noise by difficulty, the
// hard bot's look at the opponent's best reply. The buy phase's parts are
// classes of their own that the policy gathers, so every function is reached
// as AIPolicy's: card valuation and the tavern schedule (BotValuation, in
// bot_valuation.h), board layout and threat measures (BotLayout, bot_layout.h)
// and purchase scoring (BotPurchase, bot_purchase.h).
// Static functions and constant tables only; nothing is kept between calls.
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/bots/bot_layout.h"
#include "model/bots/bot_purchase.h"
#include "model/bots/bot_valuation.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/compiled_skill.h"

class DetRng;

class AIPolicy : public BotValuation, public BotLayout, public BotPurchase {
 public:
  static constexpr std::array<const char*, 3> DIFFICULTIES = {"easy", "normal", "hard"};
  static constexpr double LETHAL_SCORE = 10000.0;
  // A hero's hit point against a unit's worth: high enough that Normal and
  // Hard answer a line that strikes only their hero, low enough that fights
  // still trade units rather than race (higher values end duels in ~5 rounds).
  static constexpr double HERO_HP_WEIGHT = 1.5;
  static constexpr double EASY_RANDOM_STRIKE = 0.35;
  static constexpr int REPLY_CANDIDATES = 5;
  static constexpr int LIGHT_REPLY_CANDIDATES = 2;
  static constexpr int LIGHT_SEARCH_BOTS = 10;
  static constexpr double FRIENDLY_STRIKE_MIN_GAIN = 0.5;
  static constexpr double PERMANENT_GROWTH_WEIGHT = 1.5;
  static const std::vector<std::pair<std::string, double>> KEYWORD_VALUE;

  static double keyword_value(const std::string& tag);
  static double unit_value(const CombatUnit* unit, bool with_strikes = true);
  static double side_value(const CombatState& state, int side, bool with_strikes = true);
  static double evaluate(const CombatState& state, int side, bool with_strikes = true);
  // skills: the side's usable skills, compiled once by the caller.
  static std::vector<CombatAction> legal_actions(const CombatState& state, int side,
                                                 const std::vector<SkillHandle>& skills = {});
  // NEG_INF for an action that is refused or pointless.
  static double action_score(const CombatState& state, const CombatAction& action, int side);
  // Nothing when the side has no legal action (the fight is over or not its turn).
  static std::optional<CombatAction> choose_combat_action(const CombatState& state, int side,
                                                          const std::string& difficulty, DetRng& rng,
                                                          const std::vector<SkillHandle>& skills = {},
                                                          int reply_candidates = REPLY_CANDIDATES);
};
