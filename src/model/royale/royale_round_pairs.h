#pragma once
// The royale's pairs of the round under way: who fights whom (a ghost copy of
// another seat for an odd seat out), the player's opponent or ghost, and which
// pairs are fought. Each round's pairing avoids the last round's opponents and
// leftover, which it remembers from round to round.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/combat/det_rng.h"
#include "model/royale/royale_pairing.h"

class RoyaleRoundPairs {
 public:
  explicit RoyaleRoundPairs(std::string player_id) : _player_id(std::move(player_id)) {}

  // Pairs the living seats (in seat order, the player first when alive) for
  // the round, with the royale's generator; none when nobody lives.
  void pair(const std::vector<std::string>& living, int round_index, DetRng& rng);
  // The round's opponents, which the next pairing avoids.
  void remember_opponents();

  const std::vector<RoyalePair>& pairs() const { return _pairs; }
  // The pair a participant fights in this round (a ghost's source is in none of its own).
  const RoyalePair* pair_of(const std::string& participant_id) const;
  // The participant's pair is fought (or resolved).
  bool pair_finished(const std::string& participant_id) const;
  bool fought(const std::string& fight_id) const { return _finished_fight_ids.count(fight_id) > 0; }
  void mark_fought(const std::string& fight_id) { _finished_fight_ids.insert(fight_id); }
  // The live fight is fought: its pair is resolved.
  void resolve(const std::string& fight_id);

  // The player's opponent this round; empty when it is a ghost or none.
  const std::string& opponent_id() const { return _opponent_id; }
  bool focus_is_ghost() const { return _focus_is_ghost; }
  const std::string& ghost_source_id() const { return _ghost_source_id; }
  // Whom the player's fight shows: the ghost's source or the opponent.
  const std::string& focus_id() const { return _focus_is_ghost ? _ghost_source_id : _opponent_id; }

 private:
  std::string _player_id;
  std::vector<RoyalePair> _pairs;
  std::map<std::string, size_t> _pair_by_participant;
  std::set<std::string> _finished_fight_ids;
  std::map<std::string, std::string> _last_opponent;
  std::string _last_leftover;
  std::string _opponent_id;
  bool _focus_is_ghost = false;
  std::string _ghost_source_id;
};
