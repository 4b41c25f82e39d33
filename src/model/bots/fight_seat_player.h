#pragma once
// A bot giving its seat's moves in the match's hosted fight: it reads the
// fight its seat takes part in through the seat's port, decides with the bot
// policy and sends the move as the seat's command, as a player's screen does. It never gives a
// time-out: that is the match owner's.
#include <cstdint>
#include <optional>
#include <string>

#include "model/combat/combat_action.h"
#include "model/combat/det_rng.h"
#include "model/match/seat_port.h"

class FightSeatPlayer {
 public:
  explicit FightSeatPlayer(SeatPort port, std::string difficulty = "normal");

  // The seat's command for a fight action; nothing for a time-out (the owner's).
  static std::optional<Command> command_for(int seat, const CombatAction& action);
  // The move the bot would make now, drawing from rng; nothing when the seat
  // is not the one to move or has no move.
  std::optional<CombatAction> decide(DetRng& rng) const;
  // Decides and sends the move; the outcome of the command (refused with
  // NOT_YOUR_TURN when the seat is not to move, or FIGHT_REFUSED when it had none).
  Outcome play_move(DetRng& rng);

  int seat_index() const { return _seat; }

 private:
  SeatPort _port;
  int _seat = 0;
  std::string _difficulty;
};
