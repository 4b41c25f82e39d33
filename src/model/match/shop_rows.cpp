/*
 * Fills a seat's two shop rows. The racial row is looked up by faction and tier, while the general
 * row is drawn from the match's shared pool, to which its old cards go back first. set_up must run
 * before the rest, as it supplies the cards for both.
 */
#include "model/match/shop_rows.h"

#include "model/data/card_database.h"
#include "model/match/match_model.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/tavern/pool_draw.h"

void ShopRows::set_up(const CardDatabase* cards) {
  _cards = cards;
  _neutral.clear();
  if (cards) _neutral = PoolDraw::neutral_shop_cards(*cards);
}

// Gaps left by purchases stay while faction and tier are unchanged; a row with no cards left is
// filled again.
void ShopRows::update_racial(SeatState& seat) const {
  SeatRows& rows = seat.rows;
  const int tier = seat.economy.tavern_tier;
  if (rows.racial_count() > 0 && rows.racial_faction == seat.faction && rows.racial_tier == tier) return;
  rows.racial.assign(ShopRules::RACIAL_SLOT_COUNT, "");
  if (_cards) {
    const std::vector<CardPtr> cards = _cards->get_racial_cards_sorted(seat.faction, ShopRules::RACIAL_SLOT_COUNT, tier);
    for (size_t i = 0; i < cards.size() && i < rows.racial.size(); ++i) rows.racial[i] = cards[i]->id;
  }
  rows.racial_faction = seat.faction;
  rows.racial_tier = tier;
}

// Leaves GENERAL_SLOT_MAX blank slots, which draw_general needs because it refuses a slot outside
// the row.
void ShopRows::release_general(SeatState& seat, MatchState& state) const {
  for (const std::string& id : seat.rows.general)
    if (!id.empty()) ShopRules::return_to_pool(state.pool, state.pool_capacity, id, 1);
  seat.rows.general.assign(ShopRules::GENERAL_SLOT_MAX, "");
}

bool ShopRows::draw_general(SeatState& seat, int slot, MatchState& state) const {
  if (slot < 0 || slot >= static_cast<int>(seat.rows.general.size())) return false;
  const CardPtr drawn = PoolDraw::draw_seeded(_neutral, state.pool, ShopRules::general_max_level(seat.economy.tavern_tier),
                                              seat.pool_rng);
  if (!drawn) return false;
  seat.rows.general[static_cast<size_t>(slot)] = drawn->id;
  return true;
}

void ShopRows::roll(SeatState& seat, bool force, MatchState& state) const {
  update_racial(seat);
  // With force, the row is replaced even when frozen, and the flag is left as it was.
  if (seat.economy.frozen && !force) {
    // A frozen row is kept once.
    seat.economy.frozen = false;
    if (seat.rows.general.empty()) seat.rows.general.assign(ShopRules::GENERAL_SLOT_MAX, "");
    return;
  }
  // Released before drawing, so the seat's old cards are back in the pool for the new row.
  release_general(seat, state);
  const int count = ShopRules::general_slot_count(seat.economy.tavern_tier);
  // The first failed draw ends the loop; the remaining slots stay blank.
  for (int i = 0; i < count; ++i)
    if (!draw_general(seat, i, state)) break;
}
