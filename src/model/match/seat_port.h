#pragma once
// A seat's port: what an actor of a match (the player's screen, a bot, a
// server room's client, the replay of one seat) holds instead of the model.
// It is bound to one seat and gives only that seat's commands: a command that
// names another seat, or an operation of the match's owner, is refused and
// changes nothing. It also answers the seat's questions without changing
// anything: the error a command would get, the seat's view and its prices.
#include "model/match/match_command.h"
#include "model/match/match_model.h"
#include "model/match/seat_view.h"

// What buying one offer would cost the seat now.
struct BuyQuote {
  MatchError error = MatchError::OK;  // NO_OFFER, BOARD_LIMIT, or what the price asks of the seat
  int gold = 0;
  int blood = 0;  // hit points, the card's own blood cost and the blood price
};

class SeatPort {
 public:
  // The owner of the match hands out ports; the model outlives them.
  SeatPort(MatchModel& model, int seat) : _model(&model), _seat(seat) {}

  int seat() const { return _seat; }
  // The seat's own record (the whole of it is the seat's to see).
  const SeatState& state() const { return _model->seat(_seat); }
  // Reads of the match's catalogues and rules, which every seat shares.
  const MatchModel& rules_of_match() const { return *_model; }

  // The model's answer, or WRONG_SEAT / OWNER_ONLY / SERVER_ONLY (the fight's
  // clock and time-outs) before the model is asked.
  Outcome apply(const Command& command);
  MatchError check(const Command& command) const;

  SeatView view() const { return SeatView::of(*_model, _seat); }
  SeatQuotes quotes() const { return SeatView::quotes_of(*_model, state()); }
  BuyQuote buy_quote(ShopRowId row, int index, bool blood_price = false) const;
  // The gold selling the unit on the slot gives; -1 for an empty slot.
  int sell_price(int slot) const;
  int reroll_cost() const { return state().reroll_cost(); }
  // The upgrade's price after discounts; -1 at the top tier.
  int upgrade_cost() const;
  // What a move of the seat's card from one slot onto another would do.
  MoveJoin move_join(int from, int to, bool fusion_wanted) const {
    return _model->move_join(state(), from, to, fusion_wanted);
  }

 private:
  MatchError refusal(const Command& command) const;

  MatchModel* _model;
  int _seat;
};
