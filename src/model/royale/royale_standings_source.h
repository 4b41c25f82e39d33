#pragma once
// What the match screen's roster, feed and fights panel read of a running
// royale: the standings, the fights of a round and the round on display,
// with one signal for each kind of change. The offline royale answers it
// now; the online royale will answer the same interface.
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "core/signal.h"

class RoyaleStandingsSource {
 public:
  virtual ~RoyaleStandingsSource() = default;
  virtual bool is_active() const = 0;
  // Every participant, the own row first before sorting: living before out,
  // more hit points first (StandingRow records).
  virtual std::vector<Dict> get_standings() const = 0;
  // The round's fight records and, for the current round, a pending row per
  // pair not yet recorded; negative: the current round.
  virtual std::vector<Dict> get_fights_for_round(int round_i = -1) const = 0;
  virtual int round_index() const = 0;
  // Untranslated: callers pass it through RoyaleNames::localized.
  virtual std::string opponent_display_name() const = 0;

  Signal<> standings_changed;
  Signal<std::string, int> opponent_changed;
  Signal<> pairs_changed;
};
