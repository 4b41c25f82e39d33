#pragma once
// A whole match of bot seats without any screen: the match model, one bot per
// seat and the headless fights. Each buy phase the bots play their turns in
// seat order; ending the last turn runs the fights. Everything comes from the
// seed, so the same seed gives the same command log and result every time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/bots/bot_seat_player.h"
#include "model/match/match_model.h"

class HeadlessMatch {
 public:
  struct Options {
    uint64_t seed = 0;
    int seats = 2;
    std::vector<std::string> difficulties;  // per seat; "normal" when missing
    bool hero_draft = true;
    GameRules rules;
  };

  HeadlessMatch(const Options& options, const MatchCatalogs& catalogs);

  // One phase: the draft's answers, or every bot's buy turn (which ends with the fights).
  void step();
  // Steps to game over, at most max_rounds buy phases.
  void run(int max_rounds = 1000);

  MatchModel& model() { return *_model; }
  const MatchModel& model() const { return *_model; }
  const std::vector<BotSeatPlayer>& bots() const { return _bots; }
  std::vector<BotSeatPlayer>& bots_mut() { return _bots; }
  // From now on each seat's bought card ids are appended to bought[seat] (one
  // entry per buy), and also(seat, command, outcome) is called after every
  // accepted bot command when given.
  using BotObserver = std::function<void(int seat, const Command& command, const Outcome& outcome)>;
  void record_buys(std::vector<std::vector<std::string>>& bought, BotObserver also = {});
  // One line: seed, rounds, winner and each seat's place and hit points.
  std::string summary() const;

 private:
  std::unique_ptr<MatchModel> _model;
  std::vector<BotSeatPlayer> _bots;
};
