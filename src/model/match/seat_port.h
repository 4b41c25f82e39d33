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

// What a seat may know besides its own record and its view: a player's
// seat only that; a bot's seat also the boards of its living rivals, which
// the bots scout (the royale's and the duel's bots read them before buying).
enum class SeatSight { SEAT, BOT };

class SeatPort {
 public:
  // The owner of the match hands out ports; the model outlives them.
  SeatPort(MatchModel& model, int seat, SeatSight sight = SeatSight::SEAT)
      : _model(&model), _seat(seat), _sight(sight) {}

  int seat() const { return _seat; }
  // The seat's own record (the whole of it is the seat's to see).
  const SeatState& state() const { return _model->seat(_seat); }

  // ---- what every seat of the match shares: its rules and catalogues, the round and phase
  const GameRules& rules() const { return _model->rules(); }
  const MatchCatalogs& catalogs() const { return _model->catalogs(); }
  CardPtr card(const std::string& card_id) const { return _model->card(card_id); }
  int round() const { return _model->state().round; }
  MatchPhase phase() const { return _model->state().phase; }
  int seat_count() const { return _model->seat_count(); }
  // The seat's own stream of the bot's choices (derived from the match seed, which stays hidden).
  DetRng bot_stream() const;

  // ---- the seat's own reads, as the rules work them out
  // A one-sided board of the seat (side 0), its economy and passives filled in.
  CombatState board_state() const { return _model->board_state(state()); }
  std::vector<SkillHandle> passives() const { return _model->passives(state()); }
  MatchError buy_error(ShopRowId row, int index) const { return _model->buy_error(state(), row, index); }
  std::vector<Dict> pending_mutations() const { return _model->pending_mutations(state()); }
  // The round's hosted fight when the seat fights in it (it shows the other side's board); else null.
  const MatchFight* own_fight() const;
  // A bot's port: the boards of the living rivals as one-sided boards (side 0); empty for a player's.
  std::vector<CombatState> scouted_boards() const;
  int living_rivals() const;

  // The model's answer, or WRONG_SEAT / OWNER_ONLY / SERVER_ONLY (the fight's
  // clock and time-outs) before the model is asked. It carries only what the
  // seat may know: its own events, what every seat sees of the others (hit
  // points, eliminations, heroes chosen), and the events of a fight it takes part in.
  Outcome apply(const Command& command);
  MatchError check(const Command& command) const;
  // The part of an outcome of the model the seat may know (as apply answers it).
  Outcome seen(Outcome outcome) const;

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
  SeatSight _sight;
};
