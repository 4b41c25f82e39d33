/*
 * Checks RoyalePairing::pair, which splits the living seats into fights for a round and gives an
 * odd seat out a ghost of another seat. The result depends on the DetRng passed in, so the tests
 * fix seeds, or run through many of them to reach a particular arrangement or to show that a rule
 * holds throughout.
 */
#include <gtest/gtest.h>

#include "model/royale/royale_pairing.h"

namespace {

// The count includes the player: seats(4) gives player, ai_1, ai_2, ai_3.
std::vector<std::string> seats(int n, bool with_player = true) {
  std::vector<std::string> ids;
  if (with_player) ids.push_back("player");
  for (int i = 1; static_cast<int>(ids.size()) < n; ++i) ids.push_back("ai_" + std::to_string(i));
  return ids;
}

TEST(RoyalePairing, EvenAndOddCountsAndTheGhostPairLast) {
  // Nine seats make four real pairs and one ghost pair, five in all; a single survivor gets no
  // pair, not even against a ghost.
  struct Case {
    int living;
    size_t pairs;
    bool ghost;
  } cases[] = {{10, 5, false}, {9, 5, true}, {3, 2, true}, {2, 1, false}, {1, 0, false}};
  for (const Case& c : cases) {
    DetRng rng(7);
    const RoyalePairing p = RoyalePairing::pair(seats(c.living), 0, "player", {}, "", rng);
    ASSERT_EQ(p.pairs.size(), c.pairs) << c.living;
    int ghosts = 0;
    for (const RoyalePair& pair : p.pairs) ghosts += pair.is_ghost ? 1 : 0;
    EXPECT_EQ(ghosts, c.ghost ? 1 : 0) << c.living;
    if (c.ghost) {
      EXPECT_TRUE(p.pairs.back().is_ghost);
      EXPECT_EQ(p.pairs.back().a, p.leftover);
      EXPECT_NE(p.pairs.back().ghost_source, p.leftover);
      // The prefix keeps the ghost's id apart from the living seat it copies, which also fights in
      // a pair of its own.
      EXPECT_EQ(p.pairs.back().b, "ghost:" + p.pairs.back().ghost_source);
    }
    // Every living seat is side a or b of exactly one pair (ghost sources aside).
    std::map<std::string, int> seen;
    for (const RoyalePair& pair : p.pairs) {
      ++seen[pair.a];
      if (!pair.is_ghost) ++seen[pair.b];
    }
    for (const std::string& id : seats(c.living)) EXPECT_EQ(seen[id], c.living > 1 ? 1 : 0) << id;
  }
}

TEST(RoyalePairing, DrawsInTheFixedOrder) {
  // n - 1 shuffle draws, 1 leftover draw, n - 2 source-shuffle draws, one seed per pair.
  for (int n : {9, 10}) {
    DetRng rng(99), expected(99);
    RoyalePairing::pair(seats(n), 2, "player", {}, "", rng);
    const int pairs = (n + 1) / 2;
    // For 9 seats: 8 + 1 + 7 + 5 = 21 draws; for 10: 9 + 0 + 5 = 14. An added or dropped draw
    // would shift everything taken from the stream afterwards, so both generators must end in the
    // same state.
    const int draws = (n - 1) + (n % 2 ? 1 + (n - 2) : 0) + pairs;
    for (int i = 0; i < draws; ++i) expected.next_u32();
    EXPECT_EQ(rng.state(), expected.state()) << n;
  }
}

TEST(RoyalePairing, PlayerMovesToSideAButTheFightIdKeepsTheOrderFormed) {
  // Whether the player is drawn second depends on the seed, so seeds are tried until it happens;
  // the final check stops the test from passing without having seen the case.
  bool found = false;
  for (int64_t seed = 1; seed < 200 && !found; ++seed) {
    DetRng rng(seed);
    const RoyalePairing p = RoyalePairing::pair(seats(4), 3, "player", {}, "", rng);
    for (const RoyalePair& pair : p.pairs) {
      if (!pair.is_focus) continue;
      EXPECT_EQ(pair.a, "player");
      if (pair.fight_id.find("_vs_player") != std::string::npos) {
        found = true;
        // A pair formed as ai_2 then player has player on side a, yet its id stays
        // r3_ai_2_vs_player.
        EXPECT_EQ(pair.fight_id, "r3_" + pair.b + "_vs_player");
        EXPECT_EQ(pair.b_real, pair.b);
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST(RoyalePairing, AvoidsLastOpponentsAndTheLastLeftover) {
  // Three seats: last round's leftover is never left over again.
  for (int64_t seed = 1; seed < 60; ++seed) {
    DetRng rng(seed);
    const RoyalePairing p = RoyalePairing::pair(seats(3), 1, "player", {}, "ai_1", rng);
    EXPECT_NE(p.leftover, "ai_1") << seed;
  }
  // Four seats that fought in pairs last round meet someone else now.
  const std::map<std::string, std::string> last = {
      {"player", "ai_1"}, {"ai_1", "player"}, {"ai_2", "ai_3"}, {"ai_3", "ai_2"}};
  for (int64_t seed = 1; seed < 60; ++seed) {
    DetRng rng(seed);
    const RoyalePairing p = RoyalePairing::pair(seats(4), 1, "player", last, "", rng);
    for (const RoyalePair& pair : p.pairs) {
      // The map names all four seats and lists each old pair in both directions, so the lookup
      // succeeds and testing side a alone is enough.
      const auto it = last.find(pair.a);
      EXPECT_NE(it->second, pair.b) << seed << " " << pair.fight_id;
    }
  }
}

TEST(RoyalePairing, ABotMayDrawThePlayerAsItsGhostSourceWithoutBeingTheFocus) {
  bool found = false;
  for (int64_t seed = 1; seed < 300 && !found; ++seed) {
    DetRng rng(seed);
    const RoyalePairing p = RoyalePairing::pair(seats(5), 0, "player", {}, "", rng);
    const RoyalePair& g = p.pairs.back();
    if (g.is_ghost && g.ghost_source == "player") {
      found = true;
      // Here the player is merely copied and fights elsewhere; the focus belongs to the pair where
      // the player is side a, as the next check shows for a leftover player.
      EXPECT_FALSE(g.is_focus);
    }
    if (g.is_ghost && g.a == "player") {
      EXPECT_TRUE(g.is_focus);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
