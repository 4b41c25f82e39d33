#pragma once
// Every seat's public row, as the views list their rivals (SeatView::public_row):
// built by the first view after a record of the log and shared by the views
// taken until the next one. The seats change only by the log's records (a
// refused command and a dry run change nothing), so a table built at this
// length of the log holds the seats as they stand.
#include <cstddef>
#include <memory>
#include <vector>

struct MatchState;
struct RivalSeatView;

class PublicRows {
 public:
  using Table = std::shared_ptr<const std::vector<RivalSeatView>>;

  // The table of the seats as they stand, `logged` records into the log.
  Table of(const MatchState& state, size_t logged) const;
  // The log went back to `logged` (a dry run's record taken back): a table
  // built past it is of a state put back.
  void forget_past(size_t logged);
  // The seats changed outside the log (a test's arrangement).
  void forget() { _table.reset(); }

 private:
  // Built from a const model: the model is read from one thread at a time
  // (as its dry runs also rely on).
  mutable Table _table;
  mutable size_t _at = 0;
};
