/*
 * Turns a local-history entry, the match counters and the player's end state into one flat record,
 * then into the object that is posted. Tier, board size and experience are held to a range on the
 * way, while the counters are copied as they stand.
 */
#include "services/match/match_summary.h"

#include <algorithm>

#include "services/match/match_stats.h"

bool OfflineMatchSummary::is_offline_entry(const Dict& entry) {
  if (!entry.is_object()) return false;
  const std::string id = dict_str(entry, "id", "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "local-7" passes and "x-local-7" fails.
  return dict_bool(entry, "offline", false) && id.rfind("local-", 0) == 0;
}

OfflineMatchSummary OfflineMatchSummary::build(const Dict& entry, bool won, const MatchStats* stats,
                                               int tavern_tier, int board_units, int hero_xp) {
  OfflineMatchSummary s;
  s.match_key = dict_str(entry, "id", "");
  s.mode = dict_str(entry, "mode", DEFAULT_MODE);
  // An entry that carries an empty mode also ends up with the default.
  if (s.mode.empty()) s.mode = DEFAULT_MODE;
  s.won = won;
  s.placement = dict_int(entry, "placement", 0);
  // A missing or smaller count becomes 2; an 8 stays 8.
  s.players = std::max(2, dict_int(entry, "players", 2));
  s.rounds = dict_int(entry, "rounds", 0);
  if (stats) {
    s.units_bought = stats->units_bought;
    s.rerolls = stats->rerolls;
    s.gold_spent = stats->gold_spent;
    s.hero_damage = stats->damage_dealt;
  }
  s.tavern_tier = std::clamp(tavern_tier, 1, MAX_TAVERN_TIER);
  s.board_units = std::max(0, board_units);
  s.faction = dict_str(entry, "faction", "");
  s.hero_id = dict_str(entry, "hero_id", "");
  s.hero_xp = std::clamp(hero_xp, 0, MAX_HERO_XP);
  return s;
}

Dict OfflineMatchSummary::to_dict() const {
  Dict d = Dict::object();
  d["match_key"] = match_key;
  d["mode"] = mode;
  d["won"] = won;
  d["placement"] = placement;
  d["players"] = players;
  d["rounds"] = rounds;
  d["units_bought"] = units_bought;
  d["rerolls"] = rerolls;
  d["gold_spent"] = gold_spent;
  d["hero_damage"] = hero_damage;
  d["tavern_tier"] = tavern_tier;
  d["board_units"] = board_units;
  d["faction"] = faction;
  d["hero_id"] = hero_id;
  d["hero_xp"] = hero_xp;
  return d;
}
