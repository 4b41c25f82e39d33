#pragma once
// A story battle's own part of the match: its start (the hero's loadout and
// gifts, the story tavern's offers at their prices), the rows that hold the
// tavern's offers, the round's end that notes the watched cards that fell,
// decides the battle and brings the next wave, and the story tavern's opening
// and closing with the campaign's gold. It keeps the player's board as the
// round's fight began and the priced offers; the seats and the story state
// are the match model's, which logs each accepted record as the owner's.
#include <string>
#include <vector>

#include "model/combat/combat_unit.h"
#include "model/data/card_ptr.h"

class MatchModel;
struct Outcome;
struct SeatState;

class StoryRound {
 public:
  // At the match's start, after the round's opening; a story whose seats
  // are not two of the match's is dropped.
  void start(MatchModel& model);
  // The seat's rows in a story battle (false: the match is none).
  bool rows(const MatchModel& model, SeatState& seat) const;
  // A story tavern's offer at its price; null for any other card.
  CardPtr card(const std::string& card_id) const;
  // The player's board as the round's fight begins.
  void note_fight(const MatchModel& model);

  // The records (MatchModel's end_story_round, open_story_tavern, close_story_tavern).
  Outcome end_round(MatchModel& model);
  Outcome open_tavern(MatchModel& model, int campaign_gold);
  Outcome close_tavern(MatchModel& model);

 private:
  std::vector<CombatUnit> _fought;
  std::vector<CardPtr> _cards;
};
