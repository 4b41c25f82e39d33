#pragma once
// The headless fight of two match-model seats: each seat's board, hero and
// passives become a side of one fight, the bot policy decides both sides, and
// the report carries the heroes' hit points and maxima, the experience, the
// tallies and every combat event as the combat model wrote them.
#include <memory>
#include <string>
#include <vector>

#include "model/bots/royale_fight_sim.h"
#include "model/match/match_model.h"

class CombatCatalog;

class MatchFights {
 public:
  // The seat as one side of a headless fight.
  static RoyaleSeat fight_seat(const MatchModel& model, const SeatState& seat, const std::string& difficulty);
  // A resolver for MatchModel; difficulties[i] is seat i's fighting bot ("normal" when missing).
  static FightResolver resolver(std::vector<std::string> difficulties = {});
  static FightReport resolve(const MatchModel& model, const FightRequest& request,
                             const std::vector<std::string>& difficulties);
};
