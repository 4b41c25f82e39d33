#pragma once
// The offline royale's reading of a match configuration: the seat count, the
// seed, the fight log's place and one entry per bot seat. Out-of-range values
// are clamped; a log path that would leave the user-data folder falls back to
// the default with a warning.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/match/rules/game_rules.h"

struct RoyaleBotSpec {
  std::string name;
  std::string faction;  // empty: the model chooses
  std::string hero;     // empty: the model chooses
  std::string difficulty;
};

struct RoyaleConfig {
  static constexpr int LOBBY_SIZE = 10;
  static constexpr int MIN_PLAYERS = 2;
  static constexpr int MAX_PLAYERS = 100;
  static constexpr const char* DEFAULT_LOG_PATH = "royale_last_match.json";

  int lobby_size = LOBBY_SIZE;
  uint64_t seed = 0;  // 0: a random seed is drawn at set-up
  // Relative to the user-data folder; empty: no fight log is written.
  std::string log_path = DEFAULT_LOG_PATH;
  std::string difficulty = "normal";
  std::string player_name = "You";
  std::string player_faction;
  std::string player_hero;
  // Without a hero of their own the player picks one (the draft on the screen):
  // seat 0 waits for its choose-hero command and the bots' buying waits with it.
  bool player_picks_hero = false;
  std::vector<RoyaleBotSpec> bots;  // lobby_size - 1 entries, in seat order
  GameRules rules;

  static RoyaleConfig from_dict(const Dict& config);
  // A log path the royale may write: relative, inside the user-data folder,
  // no "..", no scheme. Empty is allowed (no log).
  static bool log_path_allowed(const std::string& path);
};
