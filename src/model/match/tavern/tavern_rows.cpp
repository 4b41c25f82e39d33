/*
 * Fills and empties the racial and the general row through callbacks that supply, draw and release
 * cards. Every new offer is built in put_offer, directly or by way of fill, and gets its id there.
 * The shop rules decide how many cards the general row gets, their level cap and the slot of an
 * added one.
 */
#include "model/match/tavern/tavern_rows.h"

#include "core/text.h"
#include "model/data/card_data.h"
#include "model/match/rules/shop_rules.h"

bool TavernRows::update_racial(const std::string& faction_id, int tier, const Candidates& candidates) {
  if (!_racial.is_empty() && !faction_id.empty() && faction_id == _racial_faction && tier == _racial_tier) {
    return false;
  }
  _racial.clear();
  _racial_faction = faction_id;
  _racial_tier = tier;
  // When no candidates come back the row stays empty, so the next call refills it even for the
  // same faction and tier.
  fill(_racial, candidates ? candidates() : std::vector<CardPtr>{});
  return true;
}

void TavernRows::release_general(const Release& release) {
  if (_general.max_slots() != ShopRules::GENERAL_SLOT_MAX) {
    // Offers past the limit are given back first, because the resize destroys them.
    for (int i = ShopRules::GENERAL_SLOT_MAX; i < _general.max_slots(); ++i) {
      const ShopOffer* offer = _general.offer_at(i);
      if (offer && release) release(text::trim(offer->card->id));
    }
    _general.set_max_slots(ShopRules::GENERAL_SLOT_MAX);
  }
  for (const ShopOffer* offer : _general.offers())
    if (release) release(text::trim(offer->card->id));
  _general.clear();
}

int TavernRows::roll_general(int tier, const Release& release, const Draw& draw) {
  // The old offers must leave first: fill cannot place a card into a taken slot.
  release_general(release);
  std::vector<CardPtr> drawn;
  const int count = ShopRules::general_slot_count(tier);
  const int cap = ShopRules::general_max_level(tier);
  // With a count of 4 and nothing on the third draw, slots 0 and 1 are filled and the answer is 2.
  for (int i = 0; i < count && draw; ++i) {
    CardPtr card = draw(cap);
    if (!card) break;
    drawn.push_back(std::move(card));
  }
  fill(_general, drawn);
  return static_cast<int>(drawn.size());
}

int TavernRows::add_general_offer(int tier, const Draw& draw) {
  if (_general.max_slots() != ShopRules::GENERAL_SLOT_MAX) _general.set_max_slots(ShopRules::GENERAL_SLOT_MAX);
  const int slot = ShopRules::general_offer_slot(_general.occupied(), ShopRules::general_slot_count(tier));
  // The slot is checked before drawing, so no card is drawn without a place for it.
  if (slot < 0 || !draw) return -1;
  CardPtr card = draw(ShopRules::general_max_level(tier));
  if (!card) return -1;
  return put_offer(_general, slot, card) != 0 ? slot : -1;
}

void TavernRows::fill_story(const std::vector<CardPtr>& cards) {
  _racial.clear();
  _general.clear();
  fill(_racial, cards);
  forget();
}

void TavernRows::fill(ShopRow& row, const std::vector<CardPtr>& cards) {
  for (size_t i = 0; i < cards.size() && static_cast<int>(i) < row.max_slots(); ++i) {
    if (cards[i]) put_offer(row, static_cast<int>(i), cards[i]);
  }
}

int TavernRows::put_offer(ShopRow& row, int slot, const CardPtr& card) {
  ShopOffer offer;
  offer.offer_id = _next_offer_id;
  offer.card = card;
  // An id is used up only on success: with 5 next, a taken slot answers 0 and the following offer
  // still gets 5.
  if (!row.put(slot, std::move(offer))) return 0;
  return _next_offer_id++;
}

void TavernRows::forget() {
  _racial_faction.clear();
  _racial_tier = -1;
}

void TavernRows::clear() {
  _racial.clear();
  _general.clear();
  forget();
}
