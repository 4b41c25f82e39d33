/*
 * Answers the questions of a bot's buy turn from the units and numbers passed in. facts() sums up
 * the board first, and its result feeds the offer, reroll, replacement and join decisions, so it
 * has to be taken again once the board changes. AIPolicy supplies the values and thresholds, and
 * the functions here combine them into a score, a yes or no, or a choice of units. Returned
 * indexes refer to the units vector of that call and go stale when it changes.
 */
#include "model/bots/bot_buy_plan.h"

#include <algorithm>

#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"

namespace {

constexpr const char* DEFENDER = "defender";

}  // namespace

bool BotBuyPlan::guards(const CombatUnit* unit, bool by_tag) {
  return unit && (by_tag ? unit->has_tag(DEFENDER) : unit->is_defender());
}

BotBuyPlan::Facts BotBuyPlan::facts(const Units& units, int tavern_tier, bool full, bool smart,
                                    const std::vector<GiantProfile>& rivals, bool by_tag) {
  Facts f;
  for (const CombatUnit* u : units) {
    f.ids.push_back(u->card_id);
    if (guards(u, by_tag)) ++f.defenders;
    if (AIPolicy::breaks_guard(u->card_data.get())) ++f.siege_count;
  }
  f.units = static_cast<int>(units.size());
  // Never negative: with 2 defenders wanted, 1 on the board gives a gap of 1, and 3 give 0.
  f.defender_gap = std::max(0, AIPolicy::defenders_wanted(tavern_tier, f.units, true) - f.defenders);
  f.full = full;
  // Without a smart bot and at least one rival profile both threats stay 0, and the code below
  // reads that as no threat.
  if (smart && !rivals.empty()) {
    const int best = AIPolicy::best_attack(units);
    f.giant = AIPolicy::giant_threat(rivals, best);
    f.siege = AIPolicy::siege_threat(rivals, best);
  }
  return f;
}

double BotBuyPlan::offer_score(const CardData* card, const Facts& f, int missing_hp, bool smart, bool easy,
                               int tavern_tier, const StrategyBuild& build, const CombatUnit* target, DetRng& rng,
                               const BotTuning& tuning) {
  const double counter = AIPolicy::counter_bonus(card, f.giant, target, f.siege, f.siege_count);
  double score =
      AIPolicy::purchase_score(card, tuning, f.ids, missing_hp, smart, f.defender_gap, tavern_tier, build, counter);
  // Drawn once per scored offer, so the number and order of offers scored decide where the
  // generator stands afterwards.
  if (easy) score += rng.randf_range(0.0, 3.0);
  return score;
}

bool BotBuyPlan::freeze_for(const CardData* wanted, int gold, int income, int hero_hp, int hero_max_hp) {
  // With 3 gold and an income of 5, costs 4 to 8 pass: 3 can be paid now and 9 is still too dear
  // next round.
  if (!wanted || wanted->cost <= gold || wanted->cost > gold + income) return false;
  return AIPolicy::blood_purchase_ok(wanted, hero_hp, hero_max_hp);
}

bool BotBuyPlan::reroll_worth(int gold, int cost, int cheapest_offer, const Facts& f) {
  // The cheapest offer raises the reserve, so a reroll leaves at least that much gold. With a
  // cheapest offer of 4 and a reroll cost of 1, 5 gold is enough and 4 is not.
  const int reserve = std::max(GOLD_RESERVE_AFTER_UPGRADE, cheapest_offer);
  if (gold - cost < reserve) return false;
  // A full board with no defender gap must also keep FULL_BOARD_REROLL_GOLD after paying; a gap or
  // a free place lifts that second bar.
  return !(f.full && f.defender_gap == 0 && gold - cost < AIPolicy::FULL_BOARD_REROLL_GOLD);
}

std::optional<size_t> BotBuyPlan::unit_to_replace(const Units& units, const CardData* card, const Facts& f,
                                                  int tavern_tier, const StrategyBuild& build, bool smart,
                                                  const std::string& difficulty, int gold, bool by_tag,
                                                  const BotTuning& tuning) {
  if (!card) return std::nullopt;
  const int wanted = AIPolicy::defenders_wanted(tavern_tier, f.units, true);
  const bool keep = f.defenders <= wanted;
  const bool offer_defends = card->has_tag(DEFENDER);
  // Gap 0 together with keep means the board has exactly the wanted defenders. A defender on offer
  // may then only replace another defender, which leaves their number unchanged.
  const bool swap = keep && offer_defends && f.defender_gap == 0 && f.defenders >= 1;
  std::optional<size_t> weakest;
  double weakest_worth = 0.0;
  bool copy = false;
  for (size_t i = 0; i < units.size(); ++i) {
    const CombatUnit* u = units[i];
    // Checked before the skip below, so a copy held by a protected unit counts too.
    if (u->card_id == card->id) copy = true;
    const bool defends = guards(u, by_tag);
    // In a swap only defenders are candidates; otherwise defenders are passed over while keep
    // holds. Above the wanted number every unit may go.
    if (swap ? !defends : (keep && defends)) continue;
    double worth = smart ? AIPolicy::unit_worth(u, tuning) : AIPolicy::unit_value(u);
    if (AIPolicy::in_build(build, u->card_id)) worth *= AIPolicy::BUILD_KEEP_FACTOR;
    if (f.siege >= AIPolicy::SIEGE_FROM && AIPolicy::breaks_guard(u->card_data.get()))
      worth *= AIPolicy::COUNTER_SIEGE_KEEP;
    if (!weakest || worth < weakest_worth) {
      weakest = i;
      weakest_worth = worth;
    }
  }
  // Reached with an empty board or when every unit was passed over.
  if (!weakest) return std::nullopt;
  double value = AIPolicy::card_value(card, smart, tuning);
  // A defender that closes a gap takes the weakest non-defender's place without any comparison of
  // worth.
  const bool forced = offer_defends && f.defender_gap > 0 && !guards(units[*weakest], by_tag);
  if (forced) return weakest;
  // The build factor raises only the first copy, so a card already on the board competes at its
  // plain value.
  if (AIPolicy::in_build(build, card->id) && !copy) value *= AIPolicy::BUILD_KEEP_FACTOR;
  const int spare = gold - card->cost;
  if (!AIPolicy::worth_replacing(weakest_worth, value, difficulty, true, spare)) return std::nullopt;
  // Below RICH_GOLD a smart bot also wants a margin that grows with the price: a card costing 3
  // must beat the weakest unit by 1.8. A free card is treated as costing 1.
  if (smart && spare < AIPolicy::RICH_GOLD &&
      value - weakest_worth < SELL_MARGIN_PER_GOLD * std::max(1, card->cost))
    return std::nullopt;
  return weakest;
}

std::optional<BotBuyPlan::Join> BotBuyPlan::next_join(const Units& units, const Facts& f, int tavern_tier, bool easy,
                                                      bool force_room, const CombatCatalog* catalog, bool by_tag) {
  const bool copies_ok = !easy && (f.units >= STACK_WHEN_UNITS || force_room);
  const bool keep = f.defenders <= AIPolicy::defenders_wanted(tavern_tier, f.units, true);
  for (size_t i = 0; i < units.size(); ++i) {
    for (size_t j = i + 1; j < units.size(); ++j) {
      const CombatUnit* ui = units[i];
      const CombatUnit* uj = units[j];
      // The host goes first in the Join, so both directions are tried and the indexes swapped for
      // the second. The first pair that can join in any way wins, even if a later pair could
      // graft.
      if (AIPolicy::bot_graft(ui->card_id, uj->card_id, catalog)) return Join{i, j, JoinKind::GRAFT, ""};
      if (AIPolicy::bot_graft(uj->card_id, ui->card_id, catalog)) return Join{j, i, JoinKind::GRAFT, ""};
      // Merging two defenders leaves one fewer, so it is refused while the board has no more than
      // it wants. Unique cards never merge.
      if (ui->card_id == uj->card_id && copies_ok && !(keep && guards(ui, by_tag) && guards(uj, by_tag)) &&
          !(ui->card_data && ui->card_data->is_unique))
        return Join{i, j, JoinKind::MERGE, ""};
      std::string fused = AIPolicy::bot_fusion(ui->card_id, uj->card_id);
      if (!fused.empty()) return Join{i, j, JoinKind::FUSE, std::move(fused)};
    }
  }
  return std::nullopt;
}

std::vector<std::pair<size_t, int>> BotBuyPlan::arrangement(const Units& units, int tavern_tier, int slot_count,
                                                            bool by_tag, const BotTuning& tuning) {
  std::vector<LayoutFlags> flags;
  std::vector<FeedInfo> feed;
  std::vector<int> current;
  AIPolicy::Layout present(static_cast<size_t>(std::max(0, slot_count)), CombatState::EMPTY_SLOT);
  for (size_t i = 0; i < units.size(); ++i) {
    const CombatUnit* u = units[i];
    const bool defends = guards(u, by_tag);
    flags.push_back(LayoutFlags{defends, AIPolicy::neighbourly(u->card_data.get())});
    feed.push_back(AIPolicy::feed_info(u->card_data.get(), defends, tuning));
    current.push_back(u->slot);
    // present maps slot to unit index: unit 0 in slot 2 and unit 1 in slot 0 give 1, empty, 0 over
    // three slots. A unit outside the slots is left out, so a layout that places it differs from
    // present.
    if (u->slot >= 0 && static_cast<size_t>(u->slot) < present.size())
      present[static_cast<size_t>(u->slot)] = static_cast<int>(i);
  }
  std::vector<std::pair<size_t, int>> moves;
  const AIPolicy::Layout layout = AIPolicy::arranged_layout(tavern_tier, flags, feed, current, present);
  // Once anything differs, the list names every placed unit, including those already standing in
  // their slot.
  if (layout == present) return moves;
  for (size_t slot = 0; slot < layout.size(); ++slot) {
    const int index = layout[slot];
    if (index >= 0 && static_cast<size_t>(index) < units.size())
      moves.emplace_back(static_cast<size_t>(index), static_cast<int>(slot));
  }
  return moves;
}
