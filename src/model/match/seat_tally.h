#pragma once
// A seat's tally: the whole-number counters its buy phases and fights keep
// ("blood", "fallen", "heart", "debt", a skill's recharge, ...), each under
// its key, in the order the seat first counted it (the order its record and
// the match's fingerprint list them). It becomes a dictionary only at the
// edges: the seat's record, logs, the server's messages and the combat
// engine's input (to_dict / from_dict).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"

class SeatTally {
 public:
  using Entry = std::pair<std::string, int64_t>;
  static constexpr const char* BLOOD = "blood";

  // 0 for a key never counted.
  int64_t get(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }
  // A counted key keeps its place; a new one goes last.
  void set(std::string_view key, int64_t value);
  void add(std::string_view key, int64_t amount) { set(key, get(key) + amount); }
  // Every counter of other over this one's (a fight's end over the seat's).
  void take(const SeatTally& other);
  bool empty() const { return _entries.empty(); }
  size_t size() const { return _entries.size(); }
  const std::vector<Entry>& entries() const { return _entries; }
  bool operator==(const SeatTally& other) const = default;

  Dict to_dict() const;
  // The whole-number keys of an object; anything else is no tally (empty).
  static SeatTally from_dict(const Dict& d);

 private:
  const Entry* find(std::string_view key) const;
  std::vector<Entry> _entries;
};
