#pragma once
// An offline royale played to its end without a screen: the player's seat is
// played by a bot, and the live fight is a headless run of the very seats and
// seed the screen would fight. For tests, the royale tool and benchmarks.
#include <memory>
#include <string>

#include "model/royale/offline_royale.h"

class HeadlessRoyale {
 public:
  HeadlessRoyale(RoyaleConfig config, const MatchCatalogs& catalogs, RoyaleEnv env,
                 std::string player_difficulty = "normal");

  // One round: the player's turn, the bots' turns, the live fight, the round
  // end (ticking until the side fights are done). False once nothing is left.
  bool play_round();
  // Rounds until the match and its play-out are over, at most max_ticks frames in all.
  void play_to_end(int max_ticks = 1000000);
  // Ticks until the round end is applied; false when max_ticks ran out.
  bool tick_until_round_end(int max_ticks = 1000000);

  OfflineRoyale& royale() { return *_royale; }
  const OfflineRoyale& royale() const { return *_royale; }
  // The live fights' own fingerprints, in order (to compare with the records).
  const std::vector<std::string>& live_fingerprints() const { return _live_fingerprints; }
  // Places, heroes and hit points of every seat, as JSON.
  Dict standings_json() const;
  int ticks() const { return _ticks; }
  // The bot that plays the player's seat, through that seat's port.
  const BotSeatPlayer& player() const { return *_player; }

 private:
  std::unique_ptr<OfflineRoyale> _royale;
  std::unique_ptr<BotSeatPlayer> _player;
  std::vector<std::string> _live_fingerprints;
  int _ticks = 0;
};
