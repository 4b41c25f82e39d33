#pragma once
// The decisions of a bot's buy turn, written once for every bot that buys:
// the seat player that sends the match model's commands and the duel bot's
// turn on its board. Each function reads the seat's living units (in board
// order) and the seat's numbers and answers what to do; the caller carries
// it out its own way. Nothing here changes a seat.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/bots/ai_policy.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

class BotTuning;
class CombatCatalog;
class DetRng;

class BotBuyPlan {
 public:
  static constexpr int MAX_ACTIONS_PER_PHASE = 24;
  static constexpr int GOLD_RESERVE_AFTER_UPGRADE = 3;
  static constexpr int STACK_WHEN_UNITS = 7;
  static constexpr double SELL_MARGIN_PER_GOLD = 0.6;
  static constexpr double FREEZE_FACTOR = 1.5;
  static constexpr int MAX_SKILL_UNLOCKS = 9;
  static constexpr int MAX_LEFTOVER_UPGRADES = 2;

  using Units = std::vector<const CombatUnit*>;

  // What the turn reads of its board.
  struct Facts {
    std::vector<std::string> ids;
    int units = 0;
    int defenders = 0;
    int defender_gap = 0;
    bool full = false;
    double giant = 0.0;
    double siege = 0.0;
    int siege_count = 0;
  };

  // A unit guards by its status, or (where the board shows only what the
  // card says) by its tag.
  static bool guards(const CombatUnit* unit, bool by_tag);
  // rivals are read only by a smart bot.
  static Facts facts(const Units& units, int tavern_tier, bool full, bool smart,
                     const std::vector<GiantProfile>& rivals, bool by_tag);

  // How much the bot wants an offer; target is where an item would go. An
  // easy bot's whim is one draw from rng.
  static double offer_score(const CardData* card, const Facts& f, int missing_hp, bool smart, bool easy,
                            int tavern_tier, const StrategyBuild& build, const CombatUnit* target, DetRng& rng,
                            const BotTuning& tuning);
  // Whether a smart bot freezes the row for an offer it cannot pay yet but
  // will next round.
  static bool freeze_for(const CardData* wanted, int gold, int income, int hero_hp, int hero_max_hp);
  // Whether a reroll at cost leaves the reserve and is worth it on this board.
  static bool reroll_worth(int gold, int cost, int cheapest_offer, const Facts& f);

  // The unit (index into units) to sell for the card when the board is full;
  // none when the card is not worth the swap.
  static std::optional<size_t> unit_to_replace(const Units& units, const CardData* card, const Facts& f,
                                               int tavern_tier, const StrategyBuild& build, bool smart,
                                               const std::string& difficulty, int gold, bool by_tag,
                                               const BotTuning& tuning);

  // The next two units to join: graft, merge copies or fuse.
  enum class JoinKind { GRAFT, MERGE, FUSE };
  struct Join {
    size_t first = 0;  // the one that takes the other in (the graft's host)
    size_t second = 0;
    JoinKind kind = JoinKind::MERGE;
    std::string fused;  // the fusion's result
  };
  static std::optional<Join> next_join(const Units& units, const Facts& f, int tavern_tier, bool easy,
                                       bool force_room, const CombatCatalog* catalog, bool by_tag);

  // Where each unit should stand: (index into units, slot) for every unit the
  // layout places; empty when the board already stands so.
  static std::vector<std::pair<size_t, int>> arrangement(const Units& units, int tavern_tier, int slot_count,
                                                         bool by_tag, const BotTuning& tuning);

  // The unit a bought card's play effect aims at: the least valuable one.
  template <typename UnitPtr>
  static UnitPtr play_target(const std::vector<UnitPtr>& candidates) {
    UnitPtr chosen = nullptr;
    double lowest = 0.0;
    for (UnitPtr c : candidates) {
      const double v = AIPolicy::unit_value(c);
      if (!chosen || v < lowest) {
        chosen = c;
        lowest = v;
      }
    }
    return chosen;
  }
};
