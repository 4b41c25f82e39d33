#pragma once
// A whole bot-vs-bot duel whose fights are hosted by the match model: the
// bots buy through their seats, and each round's fight is played move by
// move through the seats' fight commands, with this duel as the match's
// owner keeping the fight's clock and giving its time-outs. The owner's
// decisions are the log's records, so the duel replays from its seed and log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/bots/bot_seat_player.h"
#include "model/bots/fight_seat_player.h"
#include "model/match/match_host.h"
#include "model/match/match_model.h"

class HostedDuel {
 public:
  struct Options {
    uint64_t seed = 0;
    std::vector<std::string> difficulties;  // per seat; "normal" when missing
    bool hero_draft = true;
    GameRules rules;
    std::optional<CombatTimers> fight_clock;  // unset: the rules table's fight timers
    // The time a bot's move takes on the owner's clock.
    int think_ms = 700;
  };
  HostedDuel(const Options& options, const MatchCatalogs& catalogs);

  // One phase: the draft's answers, the bots' buy turns, or the round's fight with its settlement.
  void step();
  // Steps to game over, at most max_rounds rounds.
  void run(int max_rounds = 1000);

  MatchModel& model() { return *_model; }
  const MatchModel& model() const { return *_model; }
  // Fight moves the seats sent that the fight refused (a sound bot sends none).
  int refused_moves() const { return _refused_moves; }
  int fights() const { return _fights; }

  // The owner's part of one fight, for a match owned elsewhere: plays the
  // running fight to its end with the given seats' bots, drawing each move
  // from the fight's step seeds. The match's move cap closes a long fight;
  // one that outlasts it is closed by the owner's record.
  static void play_fight(MatchModel& model, std::vector<FightSeatPlayer>& seats, int think_ms, int* refused = nullptr);
  static void play_fight(MatchHost& host, std::vector<FightSeatPlayer>& seats, int think_ms, int* refused = nullptr);

 private:
  void fight_round();

  std::unique_ptr<MatchModel> _model;
  std::vector<BotSeatPlayer> _buyers;
  std::vector<FightSeatPlayer> _fighters;
  int _think_ms = 0;
  int _refused_moves = 0;
  int _fights = 0;
};
