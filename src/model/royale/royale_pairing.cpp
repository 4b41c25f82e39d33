/*
 * Draws one round's pairs from the living seats. The ids are shuffled, an odd one is set aside,
 * the rest are matched by score, and the noted pairs then become RoyalePair entries with seeds.
 * Changing the order or number of draws changes every later result from the same generator.
 */
#include "model/royale/royale_pairing.h"

#include <algorithm>

#include "core/dict.h"

Dict RoyalePair::to_dict() const {
  Dict d = Dict::object();
  d["fight_id"] = fight_id;
  d["a"] = a;
  d["b"] = b;
  d["b_real"] = b_real;
  d["seed"] = seed;
  d["is_ghost"] = is_ghost;
  d["ghost_source"] = ghost_source;
  d["is_focus"] = is_focus;
  d["resolved"] = resolved;
  return d;
}

void RoyalePairing::shuffle(std::vector<std::string>& list, DetRng& rng) {
  // The index runs from size - 1 down to 1, so four ids take three draws, and a list of none or
  // one takes no draw.
  for (size_t i = list.size(); i-- > 1;) {
    const size_t j = rng.next_u32() % (i + 1);
    std::swap(list[i], list[j]);
  }
}

namespace {

std::string last_of(const std::map<std::string, std::string>& last, const std::string& id) {
  const auto it = last.find(id);
  return it == last.end() ? std::string() : it->second;
}

}  // namespace

RoyalePairing RoyalePairing::pair(const std::vector<std::string>& living, int round_index,
                                  const std::string& player_id, const std::map<std::string, std::string>& last_opponent,
                                  const std::string& last_leftover, DetRng& rng) {
  RoyalePairing out;
  if (living.empty()) return out;
  std::vector<std::string> unpaired = living;
  shuffle(unpaired, rng);
  if (unpaired.size() % 2 == 1) {
    std::vector<std::string> candidates = unpaired;
    const auto last = std::find(candidates.begin(), candidates.end(), last_leftover);
    // Last round's leftover is spared only while someone else can take its place.
    if (!last_leftover.empty() && last != candidates.end() && candidates.size() > 1) candidates.erase(last);
    out.leftover = candidates[rng.next_u32() % candidates.size()];
    unpaired.erase(std::find(unpaired.begin(), unpaired.end(), out.leftover));
  }
  std::vector<std::pair<std::string, std::string>> noted;
  while (unpaired.size() >= 2) {
    const std::string a = unpaired.front();
    unpaired.erase(unpaired.begin());
    size_t best = 0;
    int best_score = -1;
    // A fresh opponent scores 2 from each side and the player's presence adds 1, so the range is 0
    // to 5. Ties keep the earliest candidate in shuffled order. A ghost fight is remembered with
    // its prefix, never equals a plain id, and so doesn't count as a meeting. Two lone survivors
    // still pair, since any score beats -1.
    for (size_t k = 0; k < unpaired.size(); ++k) {
      const std::string& b = unpaired[k];
      int score = 0;
      if (last_of(last_opponent, a) != b) score += 2;
      if (last_of(last_opponent, b) != a) score += 2;
      if (a == player_id || b == player_id) score += 1;
      if (score > best_score) {
        best_score = score;
        best = k;
      }
    }
    noted.emplace_back(a, unpaired[best]);
    unpaired.erase(unpaired.begin() + static_cast<std::ptrdiff_t>(best));
  }
  std::string source;
  if (!out.leftover.empty()) {
    std::vector<std::string> sources;
    for (const std::string& id : living)
      if (id != out.leftover) sources.push_back(id);
    shuffle(sources, rng);
    // A sole living seat has no source to copy, so it stays the leftover without a pair.
    if (!sources.empty()) {
      source = sources.front();
      noted.emplace_back(out.leftover, GHOST_PREFIX + source);
    }
  }
  for (const auto& [first, second] : noted) {
    RoyalePair p;
    p.fight_id = "r" + std::to_string(round_index) + "_" + first + "_vs_" + second;
    p.seed = static_cast<int64_t>(rng.next_u32());
    p.is_ghost = second.rfind(GHOST_PREFIX, 0) == 0;
    p.a = first;
    p.b = second;
    p.b_real = p.is_ghost ? second.substr(std::char_traits<char>::length(GHOST_PREFIX)) : second;
    p.ghost_source = p.is_ghost ? p.b_real : "";
    // Being the source of a ghost doesn't make the fight the player's own.
    p.is_focus = first == player_id || (!p.is_ghost && second == player_id);
    // The player always takes side a, so b_real, which held the player's id, must be set again
    // after the swap.
    if (!p.is_ghost && second == player_id) {
      std::swap(p.a, p.b);
      p.b_real = p.b;
    }
    out.pairs.push_back(std::move(p));
  }
  return out;
}
