#pragma once
// Small replay documents built in code, and the fixture files beside the tests.
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "core/dict.h"
#include "core/file_io.h"
#include "model/replay/replay_format.h"

namespace replay_test {

inline std::string fixture(const std::string& name) {
  return FileIO::read(std::string(QUORVAL_FIXTURES) + "/replays/" + name).data;
}

inline Dict entry(const Dict& seat, const std::string& type, Dict payload, int t_ms = 0) {
  Dict e = Dict::object();
  e["t_ms"] = t_ms;
  e["seat"] = seat;
  e["type"] = type;
  e["payload"] = std::move(payload);
  return e;
}

// One seat's three rounds: each a buy state, three buy-phase messages, a
// fight (its start and two actions, the first with a state) and, at the
// end, the match over. Index of each round's buy_state: 1 + 7 * (round - 1).
inline Dict three_rounds(int seat = 0) {
  Dict tl = Dict::array();
  int t = 0;
  auto add = [&](const std::string& type, Dict payload) {
    tl.push_back(entry(seat, type, std::move(payload), t));
    t += 1000;
  };
  add("online_match_started", {{"room_id", "r1"}, {"side", seat}});
  for (int r = 1; r <= 3; ++r) {
    add("buy_state", {{"round", r}, {"events", Dict::array({1})}, {"state", {{"gold", r}, {"hero_hp", 30 - r}}}});
    add("buy_update", {{"state", {{"gold", r - 1}}}});
    add("opponent_update", {{"tavern_tier", r}});
    add("hero_accepted", {{"hero_id", "h"}});
    Dict heroes = Dict::array({{{"side", 0}, {"hp", 30 - r}}, {{"side", 1}, {"hp", 20}}});
    add("combat_start", {{"round", r},
                         {"side", seat},
                         {"initial_state", {{"hero_hp", Dict::array({30 - r, 20})}}},
                         {"state", {{"hero_hp", Dict::array({30 - r, 19})}}},
                         {"events", Dict::array({1, 2})},
                         {"heroes", heroes}});
    add("combat_events", {{"seq", 1}, {"state", {{"hero_hp", Dict::array({29 - r, 18})}}}});
    add("combat_events", {{"seq", 2}});
  }
  add("match_over", {{"you_won", true}, {"round", 3}});
  Dict doc = {{"format", "quorval-replay"},
              {"version", 1},
              {"match", {{"id", "r1"}, {"content_version", "cv1"}, {"balance_label", "b7"}}},
              {"players", Dict::array({{{"seat", 0}, {"name", "Ada"}, {"faction", "humans"}, {"hero_id", "h"}},
                                       {{"seat", 1}, {"name", "Bob"}, {"faction", "orcs"}}})},
              {"timeline", tl}};
  return doc;
}

inline std::string bytes_of(const Dict& doc) { return ReplayFormat::write(doc); }

// Values of every JSON type and the numbers at the edges of what a reader
// may hold, put in place of one value read by the player.
inline Dict wrong_value(std::mt19937& rng) {
  switch (rng() % 16) {
    case 0: return nullptr;
    case 1: return "text";
    case 2: return -3.5e300;
    case 3: return Dict::array({Dict::array(), 1});
    case 4: return Dict::object();
    case 5: return true;
    case 6: return std::numeric_limits<int32_t>::min();
    case 7: return std::numeric_limits<int32_t>::max();
    case 8: return std::numeric_limits<int64_t>::min();
    case 9: return std::numeric_limits<int64_t>::max();
    case 10: return std::numeric_limits<uint64_t>::max();
    case 11: return 3e9;
    case 12: return -9.3e18;
    case 13: return std::numeric_limits<double>::quiet_NaN();
    case 14: return 2.5;
    default: return static_cast<int64_t>(rng()) - (int64_t{1} << 31);
  }
}

// Replaces one value at a random place of the document (objects and arrays alike).
inline void retype_somewhere(Dict& node, std::mt19937& rng, int depth = 0) {
  if (!(node.is_object() || node.is_array()) || node.empty() || depth > 6 || rng() % 4 == 0) {
    node = wrong_value(rng);
    return;
  }
  size_t pick = rng() % node.size();
  auto it = node.begin();
  std::advance(it, static_cast<long>(pick));
  retype_somewhere(*it, rng, depth + 1);
}

}  // namespace replay_test
