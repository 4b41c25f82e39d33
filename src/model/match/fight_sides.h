#pragma once
// How a fight's sides are held and how a fight the owner played ended for a
// seat: plain records the match model's header names without the fight itself.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/match/seat_tally.h"

// How a fight the owner played ended for one of its seats: a side fight, or
// the hosted fight's side the owner played, as the fight's end state gives it
// (MatchFight::fought_side). The model reads the seat's result from it
// (fought_result): hit points below zero count as zero, and of the seat's own
// units those stay whose slot holds a unit of the same card at the end; the
// fight's passing changes to them do not. The settlement's log record keeps
// these, so a log replays without fighting again.
struct FoughtSide {
  int seat = -1;
  int side = 0;         // the seat's side in that fight
  int loser_side = -1;  // 0, 1, or -1 for a draw
  int hero_hp = 0;
  int xp = 0;
  SeatTally tally;  // the side's tally at the end
  std::vector<std::pair<int, std::string>> survivors;  // slot and card id of each unit standing at the end
  Dict to_dict() const;
  static FoughtSide from_dict(const Dict& d);
};

// How the host holds a fight's sides: side 1 may be a ghost (a copy of its
// seat's board and hero, no hero to hit, settling nothing), and a side may be
// played by the host itself (the royale's opponents), whose moves then come
// only as the host's records. A move cap closes a long fight as the royale's
// headless fights close: after that many moves, end-of-turns until it is over.
struct FightSides {
  // The match's defaults (MatchSetup), and the headless fights' own.
  static constexpr int DEFAULT_MOVE_CAP = 400;
  static constexpr int DEFAULT_CLOSING_END_TURNS = 4;

  bool ghost_b = false;
  std::array<bool, 2> host_plays{false, false};
  int move_cap = 0;  // 0: none
  int closing_end_turns = DEFAULT_CLOSING_END_TURNS;
  bool any() const { return ghost_b || host_plays[0] || host_plays[1] || move_cap > 0; }
};
