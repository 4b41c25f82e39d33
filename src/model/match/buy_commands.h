#pragma once
// One seat's commands of the buy phase: buying, selling, rerolling, the
// tavern's upgrade, the board's moves and joins, a split, a play's target, a
// skill cast or learnt and a mutation drafted. The match model checks the
// command against the phase and the turn, hands it the seat it changes and
// the outcome it answers, and logs the command or puts the seat back when it
// is refused; the shop's rows, the pool and the board steps stay the model's.
#include <functional>
#include <string>

#include "core/dict_fwd.h"
#include "model/match/match_command.h"

class CombatEngine;
class MatchModel;
struct SeatState;

class BuyCommands {
 public:
  BuyCommands(MatchModel& model, SeatState& seat, Outcome& out) : _model(model), _seat(seat), _out(out) {}

  MatchError buy(const Command& c);
  MatchError sell(const Command& c);
  MatchError reroll();
  MatchError upgrade();
  // A move onto another slot, or a swap, merge, fusion, graft or absorption of two units.
  MatchError board_pair(const Command& sent);
  MatchError split(const Command& c);
  // The target of the play the seat owes.
  MatchError play(const Command& c);
  MatchError cast(const Command& c);
  MatchError mutation(const Command& c);
  MatchError unlock(const Command& c);

 private:
  void offer_mutation(const std::string& instance_key, int drafts);
  void pay_gold(int amount);
  Dict find_skill(const std::string& skill_id) const;
  // A board step on the seat, its events answered in the outcome.
  void step(const std::function<void(CombatEngine&, int side)>& step);

  MatchModel& _model;
  SeatState& _seat;
  Outcome& _out;
};
