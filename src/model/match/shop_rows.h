#pragma once
// A seat's two rows of offers and the match's shared card pool they draw
// from: the racial row of the seat's faction at its tier, the general row
// drawn from the pool by the seat's own stream, a frozen row kept once, and
// the copies a row lets go back to the pool. It keeps the catalogue's
// shoppable neutral cards (the general row's draw); the pool is the match's
// state, handed in by the model.
#include <string>
#include <vector>

#include "model/data/card_ptr.h"

class CardDatabase;
struct MatchState;
struct SeatState;

class ShopRows {
 public:
  void set_up(const CardDatabase* cards);

  // The rows of a new round (or of a reroll, `force`: a frozen row is rolled too).
  void roll(SeatState& seat, bool force, MatchState& state) const;
  // The racial row for the seat's faction and tier, when either changed.
  void update_racial(SeatState& seat) const;
  // The general row's offers go back to the pool; the row is emptied.
  void release_general(SeatState& seat, MatchState& state) const;
  // One offer drawn into the general row's slot; false when the pool has none.
  bool draw_general(SeatState& seat, int slot, MatchState& state) const;

 private:
  const CardDatabase* _cards = nullptr;
  std::vector<CardPtr> _neutral;  // shoppable neutral cards in catalogue order
};
