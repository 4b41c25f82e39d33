#pragma once
// Whether the match would take a seat's command, answered without changing
// or logging anything (MatchModel::check): the phase, the turn and the choice
// the seat owes, then a dry run of the command on the model that puts back
// what it touched (its seat, the pool, the log, the other seats' revisions),
// so a check costs what the seat costs, not a copy of the whole match.
#include "model/match/match_command.h"

class MatchModel;

class CommandCheck {
 public:
  explicit CommandCheck(MatchModel& model) : _model(model) {}

  // The seat may give the command now: it plays, the phase takes it, its
  // turn has not ended and it owes no choice the command does not answer.
  MatchError seat_may_act(const Command& c) const;
  // The error apply would answer.
  MatchError check(const Command& c);

 private:
  MatchError dry_run_seat(const Command& c);

  MatchModel& _model;
};
