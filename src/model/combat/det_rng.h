#pragma once
// The seeded generator behind every random choice inside a fight (Mulberry32).
// Other peers run the very same sequence, so the output must match bit for bit;
// seed and state travel as decimal text in snapshots.
#include <cstdint>
#include <string>

class DetRng {
 public:
  static constexpr uint64_t MASK32 = 0xFFFFFFFFull;
  static constexpr uint32_t INCREMENT = 0x6D2B79F5u;

  explicit DetRng(int64_t seed_value = 0) { set_seed(seed_value); }

  int64_t seed() const { return _seed; }
  uint32_t state() const { return _state; }
  // Assigning the seed re-derives the state; assigning the state leaves the seed alone.
  void set_seed(int64_t value);
  void set_state(uint32_t value) { _state = value; }

  uint32_t next_u32();
  // Both bounds included; reversed bounds are swapped; always exactly one draw.
  int64_t randi_range(int64_t from, int64_t to);
  double randf();
  // Reversed bounds are not swapped; the result lies between them either way.
  double randf_range(double from, double to);

  static uint32_t fold_seed(int64_t value);
  // Decimal text (optionally negative) as carried in snapshots. Answers false
  // for text that is not a whole number within the signed 64-bit range.
  static bool parse_decimal(const std::string& text, int64_t& out);

 private:
  int64_t _seed = 0;
  uint32_t _state = 0;
};
