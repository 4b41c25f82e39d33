#pragma once
// What one seat of a match may see: its own seat whole (offers, board,
// economy, hero, the choice it owes) with the prices its screen shows, and of
// every other seat only what a player sees across the table: the name, the
// hero, its health, the tavern tier and whether it still plays. Nothing of the
// seed, the pool, the streams, or another seat's offers, gold or board.
//
// It is what a server sends a client and what a screen draws; to_dict turns it
// into the same keys the full state's dictionary uses, so a view is a part of
// MatchState::to_dict (plus its "choice" and "quotes").
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/match/match_model.h"
#include "model/match/seat_state.h"

// The seat's own record without its streams.
struct OwnSeatView {
  int index = 0;
  std::string name;
  std::string faction;
  bool alive = true;
  bool ended_turn = false;
  int placement = 0;
  SeatEconomy economy;
  SeatHero hero;
  SeatRows rows;
  std::vector<CombatUnit> board;
  SeatStats stats;
  std::optional<PendingChoice> pending;
  Dict to_dict() const;
};

// Another seat, as it is seen across the table. Its board is not seen
// between fights: only the seat's opponent in the round's hosted fight sees
// it, from the fight's start until the round is settled.
struct RivalSeatView {
  int index = 0;
  std::string name;
  std::string hero_id;
  int hp = 0;
  int max_hp = 0;
  int tavern_tier = 1;
  bool alive = true;
  int placement = 0;
  std::string faction;
  int hero_level = 1;
  int units = 0;  // units on its board (their count, never the units)
  // The board the rival brought into the fight against the viewing seat; unset: not revealed.
  std::optional<std::vector<CombatUnit>> board;
  Dict to_dict() const;
};

// The other seats' rows of a view, in seat order. The model builds every
// seat's public row once per record of its log, and the views taken until
// the next record share that one table (each skipping its own seat), so a
// view of a 100-seat match costs its own seat and not 99 copied rows. A list
// that is written to (a revealed board, the rows a client keeps of the
// seats it is shown) takes a copy of its own first; the table never changes.
class RivalRows {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RivalSeatView;
    using difference_type = std::ptrdiff_t;
    using pointer = const RivalSeatView*;
    using reference = const RivalSeatView&;
    const_iterator() = default;
    const_iterator(const RivalRows* rows, size_t at) : _rows(rows), _at(at) {}
    reference operator*() const { return (*_rows)[_at]; }
    pointer operator->() const { return &(*_rows)[_at]; }
    const_iterator& operator++() {
      ++_at;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++_at;
      return was;
    }
    bool operator==(const const_iterator& o) const { return _at == o._at; }
    bool operator!=(const const_iterator& o) const { return _at != o._at; }

   private:
    const RivalRows* _rows = nullptr;
    size_t _at = 0;
  };

  RivalRows() = default;
  RivalRows(std::vector<RivalSeatView> rows) : _own(std::move(rows)) {}
  // Every seat's row of the match, shown without the viewing seat's.
  RivalRows(std::shared_ptr<const std::vector<RivalSeatView>> table, int skip)
      : _table(std::move(table)), _skip(skip) {}

  size_t size() const {
    if (!_table) return _own.size();
    const size_t n = _table->size();
    return _skip >= 0 && static_cast<size_t>(_skip) < n ? n - 1 : n;
  }
  bool empty() const { return size() == 0; }
  const RivalSeatView& operator[](size_t i) const {
    if (!_table) return _own[i];
    return (*_table)[_skip >= 0 && i >= static_cast<size_t>(_skip) ? i + 1 : i];
  }
  const RivalSeatView& front() const { return (*this)[0]; }
  const RivalSeatView& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  // Writing: the list is made its own first.
  RivalSeatView& operator[](size_t i) { return own()[i]; }
  RivalSeatView& front() { return own().front(); }
  RivalSeatView& back() { return own().back(); }
  std::vector<RivalSeatView>::iterator begin() { return own().begin(); }
  std::vector<RivalSeatView>::iterator end() { return own().end(); }
  void push_back(RivalSeatView row) { own().push_back(std::move(row)); }
  void clear() {
    _table.reset();
    _own.clear();
  }

 private:
  std::vector<RivalSeatView>& own();

  std::shared_ptr<const std::vector<RivalSeatView>> _table;  // shared, never written
  int _skip = -1;
  std::vector<RivalSeatView> _own;  // when there is no table
};

// The prices the seat's screen shows, as the rules give them now.
struct SeatQuotes {
  int reroll = 0;
  int upgrade = -1;  // -1: the tavern is at its top tier
  // The gold each offer costs the seat (discounts included, no blood price); -1 for an empty offer.
  std::vector<int> racial;
  std::vector<int> general;
  // The sell price of each board slot; -1 for an empty slot.
  std::vector<int> sell;
  int top_tier = 1;  // the tavern's top tier by the match's rules
  // The seat's actives it may use now in the buy phase and in its fight.
  std::vector<std::string> buy_skills;
  std::vector<std::string> fight_skills;
  Dict to_dict() const;
  // The prices a server sent (to_dict's keys); a value out of range reads as none.
  static SeatQuotes from_dict(const Dict& d);
};

struct SeatView {
  int seat = -1;
  int round = 0;
  MatchPhase phase = MatchPhase::HERO_SELECT;
  int winner = -1;
  OwnSeatView own;
  RivalRows rivals;  // every other seat, in seat order
  SeatQuotes quotes;
  Dict to_dict() const;

  // An empty view (seat -1) for a seat the match does not have.
  static SeatView of(const MatchModel& model, int seat);
  // What every seat sees of a seat: its row among the rivals, its board unrevealed.
  static RivalSeatView public_row(const SeatState& seat);
  static SeatQuotes quotes_of(const MatchModel& model, const SeatState& seat);
};
