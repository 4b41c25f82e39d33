#pragma once
// The bots' one scoring library: the combat policy (legal actions tried on
// copies of the fight, one board evaluation, noise by difficulty, the hard
// bot's look at the opponent's best reply), card valuation and the tavern
// schedule, board layout and threat measures, and purchase scoring.
// Static functions and constant tables only; nothing is kept between calls.
// The tuning tables (card power, the power model, the builds) are the match's
// (bot_tuning.h), handed to the functions that read them.
//
// The implementation is split by topic: ai_policy.cpp (combat),
// ai_policy_valuation.cpp, ai_policy_layout.cpp, ai_policy_purchase.cpp.
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"
#include "model/data/compiled_skill.h"

class BotTuning;
class CombatCatalog;
class DetRng;

using StrategyBuild = Dict;
using HeroSkill = Dict;

// One unit's layout traits, in the order of the board's units.
struct LayoutFlags {
  bool defender = false;
  bool neighbourly = false;
};
// What a unit means to the eaters' arrangement.
struct FeedInfo {
  bool eats_left = false;
  bool defender = false;
  bool returns_fed = false;
  double feed_loss = 0.0;
};
// A rival board's health shape: the top unit's health, the board's total, and
// whether that top unit is a defender (1) or not (0).
struct GiantProfile {
  int top = 0;
  int total = 0;
  int guard = 0;
  bool operator==(const GiantProfile&) const = default;
};

class AIPolicy {
 public:
  static constexpr double NEG_INF = -std::numeric_limits<double>::infinity();

  // ------------------------------------------------------------ combat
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

  // ------------------------------------------------------------ valuation, schedule, builds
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

  // ------------------------------------------------------------ layout, threats, items
  using Layout = std::vector<int>;
  using LayoutRow = std::vector<std::optional<LayoutFlags>>;

  static constexpr int CLEAVE_SPREAD_TIER = 3;
  static constexpr double FEED_LOSS_LIMIT = 4.0;
  static constexpr double ITEM_KEYWORD_VALUE = 6.0;
  static constexpr double ITEM_MUTATION_VALUE = 5.0;
  static constexpr double ITEM_TIER_VALUE = 5.0;
  static constexpr double GIANT_SHARE_FROM = 0.4;
  static constexpr double GIANT_SHARE_FULL = 0.7;
  static constexpr double GIANT_HITS_FROM = 2.0;
  static constexpr double GIANT_HITS_FULL = 6.0;
  static constexpr double SIEGE_FROM = 0.5;
  static constexpr double COUNTER_SIEGE_KEEP = 3.0;

  static int defender_units(const std::vector<const CombatUnit*>& units);
  static bool neighbourly(const CardData* card);
  static Layout cleave_layout(const std::vector<LayoutFlags>& units, int slots = CombatState::DEFAULT_SLOTS);
  static int cleave_exposure(const LayoutRow& row);
  static LayoutRow layout_row(const Layout& layout, const std::vector<LayoutFlags>& flags);
  // The layout or its mirror image, whichever moves fewer units, and that count.
  static std::pair<Layout, int> mirror_cost(const Layout& layout, const std::vector<int>& current);
  static bool eats_left(const CardData* card);
  static bool returns_fed(const CardData* card);
  static double feed_loss(const CardData* card, const BotTuning& tuning);
  static FeedInfo feed_info(const CardData* card, bool defender, const BotTuning& tuning);
  static Layout feed_layout(const Layout& layout, const std::vector<FeedInfo>& units);
  // Where a bot puts its units: spread against cleave from the spread tier on
  // when that exposes fewer, then each feeder beside what it eats. present[slot]
  // is the unit index there; current[i] is unit i's slot.
  static Layout arranged_layout(int tavern_tier, const std::vector<LayoutFlags>& flags,
                                const std::vector<FeedInfo>& feed, const std::vector<int>& current,
                                const Layout& present);
  // NEG_INF when the item cannot be used on such a board.
  static double item_value(const CardData* card, int board_count, int board_slots = CombatState::DEFAULT_SLOTS);
  static GiantProfile giant_profile(const std::vector<Dict>& rows);
  static GiantProfile giant_profile(const std::vector<const CombatUnit*>& units);
  static int best_attack(const std::vector<const CombatUnit*>& units);
  static double giant_threat(const std::vector<GiantProfile>& profiles, int our_best_attack);
  static double siege_threat(const std::vector<GiantProfile>& profiles, int our_best_attack);
  static bool breaks_guard(const CardData* card);
  static std::string item_status(const CardData* card);
  static const CombatUnit* item_target(const CardData* card, const std::vector<const CombatUnit*>& candidates,
                                       const BotTuning& tuning);

  // ------------------------------------------------------------ purchases, mutations, skills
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
