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
  std::vector<RivalSeatView> rivals;  // every other seat, in seat order
  SeatQuotes quotes;
  Dict to_dict() const;

  // An empty view (seat -1) for a seat the match does not have.
  static SeatView of(const MatchModel& model, int seat);
  // What every seat sees of a seat: its row among the rivals, its board unrevealed.
  static RivalSeatView public_row(const SeatState& seat);
  static SeatQuotes quotes_of(const MatchModel& model, const SeatState& seat);
};
