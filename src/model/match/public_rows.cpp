/*
 * Rebuilds the shared rows only when none are held or the log length differs.
 */
#include "model/match/public_rows.h"

#include "model/match/match_model.h"
#include "model/match/seat_view.h"

PublicRows::Table PublicRows::of(const MatchState& state, size_t logged) const {
  if (!_table || _at != logged) {
    // A fresh vector each time, so views still holding the old table keep their rows.
    auto rows = std::make_shared<std::vector<RivalSeatView>>();
    rows->reserve(state.seats.size());
    for (const SeatState& s : state.seats) rows->push_back(SeatView::public_row(s));
    _table = std::move(rows);
    _at = logged;
  }
  return _table;
}

void PublicRows::forget_past(size_t logged) {
  if (_at > logged) _table.reset();
}
