/*
 * Keeps the current round's pairs, finds them by participant and tracks which are finished.
 * remember_opponents() has to run before the next pair(), which replaces the pairs but relies on
 * the remembered opponents to avoid rematches.
 */
#include "model/royale/royale_round_pairs.h"

#include <utility>

void RoyaleRoundPairs::pair(const std::vector<std::string>& living, int round_index, DetRng& rng) {
  // Cleared before the empty check, so an empty lobby leaves nothing of the old round. The last
  // opponents and leftover survive on purpose for the next draw.
  _pairs.clear();
  _pair_by_participant.clear();
  _finished_fight_ids.clear();
  _opponent_id.clear();
  _focus_is_ghost = false;
  _ghost_source_id.clear();
  if (living.empty()) return;
  RoyalePairing pairing = RoyalePairing::pair(living, round_index, _player_id, _last_opponent, _last_leftover, rng);
  _last_leftover = pairing.leftover;
  _pairs = std::move(pairing.pairs);
  for (size_t i = 0; i < _pairs.size(); ++i) {
    const RoyalePair& p = _pairs[i];
    _pair_by_participant[p.a] = i;
    // A ghost's source is not entered, as it has a pair of its own that this would overwrite.
    if (!p.is_ghost) _pair_by_participant[p.b] = i;
    if (p.is_focus && p.a == _player_id) {
      if (p.is_ghost) {
        _focus_is_ghost = true;
        _ghost_source_id = p.ghost_source;
      } else {
        _opponent_id = p.b_real;
      }
    }
  }
}

void RoyaleRoundPairs::remember_opponents() {
  for (const RoyalePair& p : _pairs) {
    if (p.is_ghost) {
      // Stored with the ghost prefix; the source's own last opponent is left alone.
      _last_opponent[p.a] = p.b;
    } else {
      _last_opponent[p.a] = p.b;
      _last_opponent[p.b] = p.a;
    }
  }
}

// The pointer goes stale at the next pair().
const RoyalePair* RoyaleRoundPairs::pair_of(const std::string& id) const {
  const auto it = _pair_by_participant.find(id);
  return it == _pair_by_participant.end() ? nullptr : &_pairs[it->second];
}

bool RoyaleRoundPairs::pair_finished(const std::string& id) const {
  const RoyalePair* p = pair_of(id);
  return p && (p->resolved || fought(p->fight_id));
}

void RoyaleRoundPairs::resolve(const std::string& fight_id) {
  mark_fought(fight_id);
  for (RoyalePair& p : _pairs)
    if (p.fight_id == fight_id) p.resolved = true;
}
