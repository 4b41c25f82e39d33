// The streamed event-log digest equals the digest of the whole log's
// canonical JSON, whatever the events hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/event_hash.h"
#include "core/dict.h"
#include "core/hashing.h"

namespace {

// Reference answer for the streaming tests: it gathers the events in order into one array and
// hashes its canonical JSON in a single call. Starting from Dict::array() makes an empty log hash
// as an empty list and not as null.
std::string whole_log_digest(const std::vector<Dict>& events) {
  Dict log = Dict::array();
  for (const Dict& e : events) log.push_back(e);
  return Hashing::sha256_hex(Hashing::canonical_json(log));
}

TEST(EventHash, StreamedDigestEqualsTheWholeLogsCanonicalDigest) {
  Dict nested = Dict::object();
  nested["z"] = Dict::array({1, 2.5, -3, true, nullptr});
  nested["a"] = Dict{{"y", "text"}, {"b", Dict::object()}, {"m", Dict::array()}};
  Dict odd_keys = Dict::object();
  odd_keys["quote\"key"] = 1;
  odd_keys["tab\tkey"] = 2;
  odd_keys["\xc3\xa9t\xc3\xa9"] = "caf\xc3\xa9";
  odd_keys["Upper"] = 3;
  odd_keys["lower"] = 4;
  Dict numbers = Dict::object();
  // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would change
  // the digits. The unsigned value below it is beyond the int64_t range.
  numbers["big"] = int64_t{9007199254740993};
  numbers["unsigned"] = uint64_t{18446744073709551615u};
  numbers["neg"] = int64_t{-42};
  numbers["float"] = 0.1;
  numbers["whole_float"] = 10.0;
  Dict broken_text = Dict::object();
  broken_text["s"] = std::string("bad \xff\xfe utf8");

  struct Row {
    const char* name;
    std::vector<Dict> events;
  };
  std::vector<Dict> many;
  // Each event takes at least 36 bytes as canonical JSON, so 300 of them run far past SHA-256's
  // 64-byte block.
  for (int i = 0; i < 300; ++i) many.push_back(Dict{{"type", "damage"}, {"amount", i}, {"uid", i % 7}});
  const std::vector<Row> rows = {
      {"empty log", {}},
      {"one event", {Dict{{"type", "turn_ended"}, {"side", 0}}}},
      {"nested, unsorted keys", {nested, nested}},
      {"keys needing escapes and non-ASCII", {odd_keys}},
      {"numbers", {numbers}},
      {"invalid UTF-8 is replaced, not thrown on", {broken_text}},
      {"longer than one block", many},
      {"scalars as events", {Dict(1), Dict("x"), Dict()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EventHash hash;
    for (const Dict& e : row.events) hash.add(e);
    EXPECT_EQ(hash.finish(), whole_log_digest(row.events));
  }
}

TEST(EventHash, FinishStartsOver) {
  EventHash hash;
  hash.add(Dict{{"type", "a"}});
  const std::string first = hash.finish();
  // finish() has just been called, so this second call covers no events and must give the digest
  // of an empty list, with nothing left over from the first log.
  EXPECT_EQ(hash.finish(), whole_log_digest({}));
  hash.add(Dict{{"type", "a"}});
  EXPECT_EQ(hash.finish(), first);
}

TEST(EventHash, CanonicalBytesMatchTheCanonicalJson) {
  const Dict value = Dict{{"b", Dict::array({Dict{{"d", 1}, {"c", 2}}})}, {"a", "x"}};
  std::string bytes;
  // A differing digest does not show where the bytes diverge, so this compares the bytes
  // themselves. The buffer starts empty because the function appends to it.
  EventHash::append_canonical(value, bytes);
  EXPECT_EQ(bytes, Hashing::canonical_json(value));
  // The literal pins the format itself: keys are sorted at both levels, b after a and d after c,
  // while array order stays.
  EXPECT_EQ(bytes, R"({"a":"x","b":[{"c":2,"d":1}]})");
}

}  // namespace
