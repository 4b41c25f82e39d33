#pragma once
// The body the server client posts after a finished offline match. It is
// built from the newest local-history entry (the match just recorded), the
// match statistics and the player's tavern tier and earned experience.
#include <string>

#include "core/dict_fwd.h"

class MatchStats;

struct OfflineMatchSummary {
  static constexpr const char* DEFAULT_MODE = "offline_1v1";
  static constexpr int MAX_TAVERN_TIER = 10;
  static constexpr int MAX_HERO_XP = 5000;

  std::string match_key;
  std::string mode = DEFAULT_MODE;
  bool won = false;
  int placement = 0;
  int players = 2;
  int rounds = 0;
  int units_bought = 0;
  int rerolls = 0;
  int gold_spent = 0;
  int hero_damage = 0;
  int tavern_tier = 1;
  int board_units = 0;
  std::string faction;
  std::string hero_id;
  int hero_xp = 0;

  // stats may be null (all its counters count as 0).
  static OfflineMatchSummary build(const Dict& history_entry, bool won, const MatchStats* stats, int tavern_tier,
                                   int board_units, int hero_xp);
  // Whether a history entry is an offline match this client recorded.
  static bool is_offline_entry(const Dict& history_entry);
  // The fields in the order the server reads them.
  Dict to_dict() const;
};
