#pragma once
// Where a bot puts its units (spread against cleave, each feeder beside what
// it eats), how it measures its rivals' boards (giants, guards to break) and
// which consumable fits which unit. Static functions and constant tables
// only; part of the bots' policy (ai_policy.h).
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/bots/bot_valuation.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

class BotTuning;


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

class BotLayout {
 public:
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

};
