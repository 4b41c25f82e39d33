#pragma once
// Values read from outside (messages, replays, user files): whole numbers held
// to the range of the field they fill, and what still reads of a damaged
// JSON file.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/dict.h"

namespace dict {
// A whole number: numbers only, fractions cut toward zero, held within
// [lo, hi]; NaN and any other kind count as absent.
std::optional<int64_t> whole_in(const Dict& v, int64_t lo, int64_t hi);
// The same, rounded to the nearest whole number instead of cut.
std::optional<int64_t> rounded_in(const Dict& v, int64_t lo, int64_t hi);
}  // namespace dict

// What still reads of a damaged JSON object or array (a file cut short, a
// member garbled): the longest run of its first top-level members that parses,
// closed again. False when not even an empty one reads (not an object or a
// list), out untouched.
bool salvage_dict(std::string_view text, Dict& out);
