/*
 * Turns a fight's outcome into one dictionary, with each list of rows, events or actions first
 * copied into a dictionary array.
 */
#include "model/bots/fight_result.h"

#include <algorithm>

namespace {

// An empty list gives an empty array, so its key is present even when nobody survived.
Dict list_of(const std::vector<Dict>& items) {
  Dict out = Dict::array();
  for (const Dict& item : items) out.push_back(item);
  return out;
}

}  // namespace

Dict FightResult::to_dict() const {
  Dict d = Dict::object();
  d["ok"] = ok;
  d["seed"] = seed;
  d["events"] = list_of(events);
  d["event_fingerprint"] = event_fingerprint;
  d["end_reason"] = end_reason;
  d["loser_side"] = loser_side;
  d["hero_hp_a"] = hero_hp_a;
  d["hero_hp_b"] = hero_hp_b;
  d["xp_a"] = xp_a;
  d["xp_b"] = xp_b;
  d["survivors_a"] = list_of(survivors_a);
  d["survivors_b"] = list_of(survivors_b);
  d["actions"] = list_of(actions);
  d["tally_a"] = tally_a;
  d["tally_b"] = tally_b;
  return d;
}
