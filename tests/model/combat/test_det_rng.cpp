/*
 * Pins the seeded generator to known numbers, from raw draws and ranges to resuming a sequence and
 * reading a seed from text. A generator holds a signed 64-bit seed and a 32-bit state: setting the
 * seed derives the state, and a draw moves the state on. Several tests run a second generator
 * beside the first and compare states, which shows how many draws a call used.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "model/combat/det_rng.h"

namespace {

struct SequenceCase {
  int64_t seed;
  // State before the first draw. The rows fit an exclusive or of the seed's two 32-bit halves:
  // 1099511627781 has halves 256 and 5, giving 261, and the equal halves of -1 give 0, so -1
  // shares its sequence with seed 0.
  uint32_t folded_state;
  std::vector<uint32_t> draws;
};

// Published Mulberry32 outputs (seeds 0 and 1 are the reference values every
// peer checks); the others pin the seed folding of wide and negative seeds.
const std::vector<SequenceCase> kSequences = {
    {1, 1, {2693262067u, 11749833u, 2265367787u, 4213581821u, 4159151403u}},
    {0, 0, {1144304738u, 1416247u, 958946056u, 627933444u, 2007157716u}},
    {-1, 0, {1144304738u, 1416247u, 958946056u, 627933444u, 2007157716u}},
    {1099511627781LL, 261, {784168230u, 1995205153u, 1340320920u, 1819642100u, 936151355u}},
    {42, 42, {2581720956u, 1925393290u, 3661312704u, 2876485805u, 750819978u}},
    {-4294967296LL, 4294967295u, {3850105811u, 813802916u, 3073704848u, 4054706436u, 3630262831u}},
    {123456789, 123456789, {1107202814u, 4169434471u, 3372958138u, 885470128u, 1301683845u}},
};

TEST(DetRng, SequencesMatchMulberry32) {
  for (const SequenceCase& c : kSequences) {
    DetRng rng(c.seed);
    EXPECT_EQ(rng.seed(), c.seed);
    EXPECT_EQ(rng.state(), c.folded_state) << "seed " << c.seed;
    for (size_t i = 0; i < c.draws.size(); ++i) EXPECT_EQ(rng.next_u32(), c.draws[i]) << "seed " << c.seed << " draw " << i;
  }
}

TEST(DetRng, AssigningStateKeepsSeedAndAssigningSeedRederivesState) {
  DetRng rng(7);
  rng.set_state(99);
  EXPECT_EQ(rng.seed(), 7);
  EXPECT_EQ(rng.state(), 99u);
  rng.set_seed(1);
  EXPECT_EQ(rng.state(), 1u);
  EXPECT_EQ(rng.next_u32(), 2693262067u);
}

TEST(DetRng, RandiRangeUsesOneDrawAndPlainRemainder) {
  DetRng a(1);
  DetRng b(1);
  // 2693262067 % 10 = 7, 11749833 % 10 = 3, 2265367787 % 10 = 7
  EXPECT_EQ(a.randi_range(0, 9), 7);
  EXPECT_EQ(a.randi_range(0, 9), 3);
  EXPECT_EQ(a.randi_range(100, 109), 107);
  // Three plain draws match the three range calls above, so equal states prove one draw per call.
  b.next_u32();
  b.next_u32();
  b.next_u32();
  EXPECT_EQ(a.state(), b.state());
}

// The result is fixed, yet a draw is spent, so the position in the sequence does not depend on how
// wide the range was.
TEST(DetRng, EqualBoundsStillAdvance) {
  DetRng rng(5);
  DetRng twin(5);
  EXPECT_EQ(rng.randi_range(5, 5), 5);
  twin.next_u32();
  EXPECT_EQ(rng.state(), twin.state());
}

TEST(DetRng, ReversedBoundsBehaveAsOrdered) {
  DetRng reversed(2024);
  DetRng ordered(2024);
  for (int i = 0; i < 50; ++i) {
    const int64_t r = reversed.randi_range(3, 1);
    EXPECT_EQ(r, ordered.randi_range(1, 3));
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 3);
  }
}

TEST(DetRng, WideBoundsDoNotOverflow) {
  DetRng rng(9);
  // This span holds 2^64 values, one more than a 64-bit count can express.
  const int64_t lo = std::numeric_limits<int64_t>::min();
  const int64_t hi = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < 10; ++i) {
    const int64_t v = rng.randi_range(lo, hi);
    EXPECT_GE(v, lo);
  }
  DetRng neg(9);
  for (int i = 0; i < 100; ++i) {
    const int64_t v = neg.randi_range(-5, -2);
    EXPECT_GE(v, -5);
    EXPECT_LE(v, -2);
  }
}

TEST(DetRng, RandfStaysBelowOne) {
  DetRng rng(0);
  // The draw is divided by 2^32, so even the largest, 4294967295, stays below 1.
  EXPECT_DOUBLE_EQ(rng.randf(), 1144304738.0 / 4294967296.0);
  for (int i = 0; i < 1000; ++i) {
    const double f = rng.randf();
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
  }
}

TEST(DetRng, RandfRangeKeepsReversedBounds) {
  DetRng a(1);
  // Unlike randi_range, the bounds are not swapped: the value runs from 10 down towards 2, here
  // about 4.98, and never reaches 2.
  const double expected = 10.0 + (2.0 - 10.0) * (2693262067.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(a.randf_range(10.0, 2.0), expected);
  for (int i = 0; i < 100; ++i) {
    const double v = a.randf_range(10.0, 2.0);
    EXPECT_LE(v, 10.0);
    EXPECT_GT(v, 2.0);
  }
}

TEST(DetRng, ResumingFromSeedAndStateContinuesTheSequence) {
  for (int draws : {0, 1, 7, 100}) {
    DetRng original(-987654321);
    for (int i = 0; i < draws; ++i) original.next_u32();
    DetRng resumed;
    resumed.set_seed(original.seed());
    // Must follow set_seed, which derives the state anew and would undo it.
    resumed.set_state(original.state());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(resumed.next_u32(), original.next_u32()) << "after " << draws << " draws";
  }
}

TEST(DetRng, ParsesDecimalTextStrictly) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  const std::vector<Case> cases = {
      {"0", true, 0},
      {"7", true, 7},
      {"-1", true, -1},
      {" 4294967295 ", true, 4294967295LL},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"12abc", false, 0},
      {"1.5", false, 0},
      {"+5", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    int64_t out = 0;
    EXPECT_EQ(DetRng::parse_decimal(c.text, out), c.ok) << c.text;
    // For refused text only the return value is checked, not what is left in `out`.
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
}

}  // namespace
