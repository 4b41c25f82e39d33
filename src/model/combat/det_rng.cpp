/*
 * Turns a 64-bit seed into a 32-bit state and draws reproducible numbers from it. Integer and
 * floating-point draws all go through next_u32, which advances the state once per call, so peers
 * stay in step only if they make the same calls in the same order.
 */
#include "model/combat/det_rng.h"

#include <charconv>

#include "core/text.h"

namespace {

uint32_t imul(uint64_t a, uint64_t b) {
  return static_cast<uint32_t>(((a & DetRng::MASK32) * (b & DetRng::MASK32)) & DetRng::MASK32);
}

}  // namespace

uint32_t DetRng::fold_seed(int64_t value) {
  // Arithmetic shift of the signed value, then the low 32 bits.
  const int64_t folded = value ^ (value >> 32);
  // Different seeds can share a state: -1 ^ (-1 >> 32) is 0, the same as for seed 0.
  return static_cast<uint32_t>(static_cast<uint64_t>(folded) & MASK32);
}

void DetRng::set_seed(int64_t value) {
  _seed = value;
  _state = fold_seed(value);
}

uint32_t DetRng::next_u32() {
  _state = static_cast<uint32_t>((static_cast<uint64_t>(_state) + INCREMENT) & MASK32);
  uint64_t t = _state;
  t = imul(t ^ (t >> 15), t | 1u);
  t = t ^ ((t + imul(t ^ (t >> 7), t | 61u)) & MASK32);
  return static_cast<uint32_t>((t ^ (t >> 14)) & MASK32);
}

int64_t DetRng::randi_range(int64_t from, int64_t to) {
  if (to < from) {
    const int64_t swap = from;
    from = to;
    to = swap;
  }
  // The span is computed unsigned so that even the widest bounds cannot overflow.
  const uint64_t span = static_cast<uint64_t>(to) - static_cast<uint64_t>(from) + 1u;
  // Drawn even when both bounds are equal, so the state advances whatever the range.
  const uint64_t draw = next_u32();
  if (span == 0) return static_cast<int64_t>(static_cast<uint64_t>(from) + draw);  // the full 64-bit range
  // For -2 to 3 the span is 6; a draw of 10 leaves 4 and gives 2.
  return static_cast<int64_t>(static_cast<uint64_t>(from) + draw % span);
}

// The largest draw is 2^32 - 1, so the result stays below 1.
double DetRng::randf() { return static_cast<double>(next_u32()) / 4294967296.0; }

double DetRng::randf_range(double from, double to) {
  return from + (to - from) * (static_cast<double>(next_u32()) / 4294967296.0);
}

bool DetRng::parse_decimal(const std::string& raw, int64_t& out) {
  const std::string t = text::trim(raw);
  if (t.empty()) return false;
  int64_t value = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  const auto res = std::from_chars(first, last, value, 10);
  // Trailing characters ("12x"), a leading plus and overflow all fail here, leaving out untouched.
  if (res.ec != std::errc() || res.ptr != last) return false;
  out = value;
  return true;
}
