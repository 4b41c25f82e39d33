/*
 * Keeps the counters in a vector searched from the front, and since add, take and from_dict all
 * write through set, no key is ever listed twice.
 */
#include "model/match/seat_tally.h"

#include "core/dict.h"

const SeatTally::Entry* SeatTally::find(std::string_view key) const {
  for (const Entry& e : _entries)
    if (e.first == key) return &e;
  return nullptr;
}

int64_t SeatTally::get(std::string_view key) const {
  const Entry* e = find(key);
  return e ? e->second : 0;
}

void SeatTally::set(std::string_view key, int64_t value) {
  for (Entry& e : _entries)
    if (e.first == key) {
      e.second = value;
      return;
    }
  _entries.emplace_back(std::string(key), value);
}

// Values replace rather than add: 3 taken over 5 leaves 3. Keys that other lacks stay untouched.
void SeatTally::take(const SeatTally& other) {
  for (const Entry& e : other._entries) set(e.first, e.second);
}

Dict SeatTally::to_dict() const {
  Dict out = Dict::object();
  for (const Entry& e : _entries) out[e.first] = e.second;
  return out;
}

// Values that are not numbers are skipped, so has stays false for them.
SeatTally SeatTally::from_dict(const Dict& d) {
  SeatTally out;
  if (!d.is_object()) return out;
  for (auto it = d.begin(); it != d.end(); ++it)
    if (it.value().is_number()) out.set(it.key(), dict::to_int(it.value(), 0));
  return out;
}
