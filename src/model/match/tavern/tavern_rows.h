#pragma once
// The local player's two tavern rows and what the shop remembers about them:
// the racial row (a fixed choice of the player's faction, refilled only when
// the faction or the tier changed or the row is empty) and the general row
// (drawn from the shared pool, given back to it before every new roll). Offer
// ids are unique across both rows for the life of this object.
#include <functional>
#include <string>
#include <vector>

#include "model/data/card_ptr.h"
#include "model/match/tavern/shop_row.h"

enum class ShopRowKind { RACIAL, GENERAL };

class TavernRows {
 public:
  // One draw with a tier cap; nullptr when the pool has nothing for it.
  using Draw = std::function<CardPtr(int tier_limit)>;
  using Release = std::function<void(const std::string& card_id)>;
  using Candidates = std::function<std::vector<CardPtr>()>;

  ShopRow& racial() { return _racial; }
  const ShopRow& racial() const { return _racial; }
  ShopRow& general() { return _general; }
  const ShopRow& general() const { return _general; }
  ShopRow& row(ShopRowKind kind) { return kind == ShopRowKind::RACIAL ? _racial : _general; }
  const ShopRow& row(ShopRowKind kind) const { return kind == ShopRowKind::RACIAL ? _racial : _general; }

  const std::string& racial_faction() const { return _racial_faction; }
  int racial_tier() const { return _racial_tier; }

  // Brings the racial row up to date: it stays as it is when it holds cards
  // and was filled for this (non-empty) faction id and tier; otherwise it is
  // refilled with the candidates and the faction and tier are remembered.
  // True when it was refilled.
  bool update_racial(const std::string& faction_id, int tier, const Candidates& candidates);
  // Gives every general offer back (one copy of its trimmed id each) and
  // empties the row, whose slot count becomes the full eight.
  void release_general(const Release& release);
  // Releases the row, then draws up to the tier's offer count into slots
  // 0, 1, 2, ...; stops at the first draw that finds nothing. Answers the
  // number of offers drawn.
  int roll_general(int tier, const Release& release, const Draw& draw);
  // One more offer after a tier upgrade, in the slot the shop rules choose;
  // the slot, or -1 when there was no slot or nothing to draw.
  int add_general_offer(int tier, const Draw& draw);
  // A story tavern: its cards in the racial row, nothing in the general row.
  // The faction memory is dropped so the next ordinary roll refills the row.
  void fill_story(const std::vector<CardPtr>& cards);

  // Puts each card into the slot of its index while the row has one; a
  // missing card leaves its slot empty.
  void fill(ShopRow& row, const std::vector<CardPtr>& cards);
  // A new offer for a card in an empty slot; its id, or 0 when not placed.
  int put_offer(ShopRow& row, int slot, const CardPtr& card);

  // Drops the remembered faction and tier (a new match fills the row anew).
  void forget();
  // Empties both rows without giving anything back (the pool goes with the match).
  void clear();

 private:
  ShopRow _racial{ShopRow::DEFAULT_SLOTS};
  ShopRow _general{ShopRow::DEFAULT_SLOTS};
  std::string _racial_faction;
  int _racial_tier = -1;
  int _next_offer_id = 1;
};
