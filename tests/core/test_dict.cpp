/*
 * Checks how loosely typed JSON values are read into plain C++ values and how JSON text is parsed,
 * refused or salvaged. The read tests cover conversion, defaults and clamping, from lenient keyed
 * reads to the stricter ranged reads that return an optional. The parse tests hold the output
 * argument to a contract: a failed call leaves it as it was. Depth is limited by MAX_JSON_DEPTH in
 * both the strict parser and the salvaging one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/dict.h"
#include "core/outside_values.h"

namespace {

// The default differs from zero in the rows where a fallback must be told apart from a converted
// zero.
struct IntCase {
  const char* json;
  int64_t def;
  int64_t expected;
};

TEST(DictReads, ToIntConvertsWhatADataFileMayHold) {
  const IntCase cases[] = {
      {"7", 0, 7},         {"-3", 0, -3},        {"2.9", 0, 2},       {"-2.9", 0, -2},
      {"true", 0, 1},      {"false", 5, 0},      {"\"12\"", 0, 12},   {"\" 4.7 \"", 0, 4},
      {"\"abc\"", 9, 9},   {"null", 9, 9},       {"[1]", 9, 9},       {"{}", 9, 9},
      {"\"\"", 9, 9},      {"1e30", 0, INT64_MAX}, {"-1e30", 0, INT64_MIN},
  };
  for (const auto& c : cases) {
    Dict v = Dict::parse(c.json);
    EXPECT_EQ(dict::to_int(v, c.def), c.expected) << c.json;
  }
}

TEST(DictReads, KeyedReadsFallBackOnMissingKeyOrWrongType) {
  Dict d = Dict::parse(R"({"gold": 5, "name": "Ana", "flag": true, "list": [1, "x"], "obj": {"a": 1}, "big": 1e12})");
  EXPECT_EQ(dict_int(d, "gold", 0), 5);
  EXPECT_EQ(dict_int(d, "missing", 3), 3);
  EXPECT_EQ(dict_int(d, "obj", 3), 3);
  // 1e12 fits 64 bits but not 32, so the limit here is that of int, narrower than the one to_int
  // applies.
  EXPECT_EQ(dict_int(d, "big", 0), INT32_MAX);  // clamped, never wrapped
  EXPECT_EQ(dict_str(d, "name"), "Ana");
  EXPECT_EQ(dict_str(d, "gold"), "5");
  EXPECT_EQ(dict_str(d, "missing", "dflt"), "dflt");
  EXPECT_TRUE(dict_bool(d, "flag"));
  EXPECT_FALSE(dict_bool(d, "missing"));
  // A value of the wrong type reads as an empty object, so a caller can go on reading keys from
  // the result without a check.
  EXPECT_TRUE(dict_obj(d, "list").is_object());
  EXPECT_TRUE(dict_obj(d, "list").empty());
  EXPECT_EQ(dict_arr(d, "list").size(), 2u);
  // Elements that are not text are converted and kept, so the number 1 becomes "1" and positions
  // do not shift.
  EXPECT_EQ(dict_str_list(d, "list"), (std::vector<std::string>{"1", "x"}));
  // Reads on something that is not an object never throw.
  Dict arr = Dict::array();
  EXPECT_EQ(dict_int(arr, "gold", 4), 4);
  EXPECT_EQ(dict_str(Dict(), "x", "y"), "y");
}

TEST(DictReads, OrderedKeysKeepInsertionOrder) {
  Dict d = Dict::object();
  d["zeta"] = 1;
  d["alpha"] = 2;
  d["mid"] = 3;
  std::vector<std::string> keys;
  // The names are neither sorted nor alphabetical on purpose: a container that sorts its keys
  // would put alpha first.
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST(DictReads, ParseRejectsBadTextAndKeepsOutput) {
  Dict out = 42;
  EXPECT_FALSE(parse_dict("{not json", out));
  // The earlier value survives a failed parse, so a caller can preload a default.
  EXPECT_EQ(out, Dict(42));
  EXPECT_TRUE(parse_dict(R"({"a": [1, 2]})", out));
  EXPECT_EQ(out["a"].size(), 2u);
}

}  // namespace

namespace {

TEST(DictParse, NestingBeyondTheLimitIsRefusedBeforeAnythingIsBuilt) {
  // Repeats the opening text and then the closing one, depth times each. With the object pieces
  // the innermost key has no value, so that text is not valid JSON either; expecting the depth
  // message for it shows that depth is judged first.
  auto nested = [](int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  Dict out = Dict{{"kept", true}};
  std::string error;
  // Five thousand levels once overflowed the stack in the first copy.
  for (const std::string& deep : {nested(5000, "[", "]"), nested(5000, "{\"a\":", "}"), nested(MAX_JSON_DEPTH + 1, "[", "]")}) {
    EXPECT_FALSE(parse_dict(deep, out, error));
    EXPECT_EQ(error, "nested deeper than 64 levels");
    EXPECT_EQ(out, (Dict{{"kept", true}}));
  }
  EXPECT_TRUE(parse_dict(nested(MAX_JSON_DEPTH, "[", "]"), out, error)) << error;
  // A successful parse also clears the message left by the failures above.
  EXPECT_EQ(error, "");
  // Brackets inside strings, escaped quotes among them, are no nesting.
  const std::string in_strings = "[\"" + nested(100, "[", "]") + "\\\"" + nested(100, "{", "}") + "\", \"\\\\\"]";
  // Each nested(100, ...) part would be over the limit if its brackets counted. The escaped quote
  // between them must not end the string, or the second part would be taken for real nesting.
  ASSERT_TRUE(parse_dict(in_strings, out, error)) << error;
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], "\\");
  // Plain bad text says why.
  EXPECT_FALSE(parse_dict("{\"a\": ", out, error));
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(error.rfind("not JSON (", 0), 0u) << error;
}

TEST(DictParse, UnsignedNumbersBeyondTheSignedRangeSaturate) {
  Dict v;
  ASSERT_TRUE(parse_dict("18446744073709551615", v));
  // A plain cast of this unsigned value to int64_t would give -1; it has to stop at the largest
  // signed value.
  EXPECT_EQ(dict::to_int(v), INT64_MAX);
  ASSERT_TRUE(parse_dict("9223372036854775807", v));
  EXPECT_EQ(dict::to_int(v), INT64_MAX);
  ASSERT_TRUE(parse_dict("-9223372036854775808", v));
  EXPECT_EQ(dict::to_int(v), INT64_MIN);
  EXPECT_EQ(dict_int(Dict{{"n", 18446744073709551615ULL}}, "n"), INT32_MAX);
}

}  // namespace

namespace {

// Numbers from a message, a replay or a file, held to the field's range.
TEST(DictReads, WholeNumbersFromOutsideStayInTheirRange) {
  // Both bounds lie inside the 32-bit range, so even INT32_MIN and INT32_MAX have to be clamped.
  constexpr int64_t LO = -1000000000, HI = 1000000000;
  struct Case {
    Dict value;
    // An empty optional means the value is no usable number, which is a different answer from one
    // clamped to a bound.
    std::optional<int64_t> whole, rounded;
  } cases[] = {
      {Dict(INT32_MIN), LO, LO},
      {Dict(INT32_MAX), HI, HI},
      {Dict(INT64_MIN), LO, LO},
      {Dict(UINT64_MAX), HI, HI},
      {Dict(9.3e18), HI, HI},
      {Dict(-9.3e18), LO, LO},
      {Dict(3e9), HI, HI},
      {Dict(2.6), 2, 3},
      {Dict(-2.6), -2, -3},
      {Dict(std::numeric_limits<double>::quiet_NaN()), std::nullopt, std::nullopt},
      {Dict(std::numeric_limits<double>::infinity()), HI, HI},
      {Dict(42), 42, 42},
      {Dict("42"), std::nullopt, std::nullopt},
      {Dict(true), std::nullopt, std::nullopt},
      {Dict(), std::nullopt, std::nullopt},
  };
  // The two reads part on fractions: 2.6 gives 2 when cut and 3 when rounded, and -2.6 gives -2
  // and -3. Infinity clamps to the upper bound, but NaN has no place in a range and yields
  // nothing. Numeric text and booleans are refused, although to_int converts them.
  for (const Case& c : cases) {
    EXPECT_EQ(dict::whole_in(c.value, LO, HI), c.whole) << c.value.dump();
    EXPECT_EQ(dict::rounded_in(c.value, LO, HI), c.rounded) << c.value.dump();
  }
  EXPECT_EQ(dict::whole_in(Dict(UINT64_MAX), 0, 100), 100);
  // Clamping goes to the given lower bound, here 1, not to zero.
  EXPECT_EQ(dict::whole_in(Dict(-5), 1, 100), 1);
}

// A file cut short or garbled keeps its whole first members; a number at the
// cut may itself be cut, so it is dropped.
TEST(DictParse, WhatStillReadsOfADamagedObjectOrListIsSalvaged) {
  // Reading stops at the first member that is not whole: after the broken tru, the readable c is
  // dropped too. An unfinished inner list or object is dropped with its key, while a closed one is
  // kept even if the outer bracket is missing. A comma inside a string does not end a member.
  struct Case {
    const char* text;
    const char* salvaged;  // nullptr: nothing reads
  } cases[] = {
      {R"({"gold":4242,"chapters":["ch1","ch2"]})", R"({"gold":4242,"chapters":["ch1","ch2"]})"},
      {R"({"gold":4242,"chapters":["ch1","ch2"])", R"({"gold":4242,"chapters":["ch1","ch2"]})"},
      {R"({"gold":4242,"chapters":["ch1","c)", R"({"gold":4242})"},
      {R"({"name":"Ann","gold":4242)", R"({"name":"Ann"})"},
      {R"({"a":1,"b":tru,"c":3})", R"({"a":1})"},
      {"[{\"id\":\"m1\"},{\"id\":\"m2\"},{\"id\":\"m3\"}", R"([{"id":"m1"},{"id":"m2"},{"id":"m3"}])"},
      {"[\n  {\"id\": \"m1\"},\n  {\"id\": \"m2\"},\n  {\"id\": \"m3\"}\n", R"([{"id":"m1"},{"id":"m2"},{"id":"m3"}])"},
      {"[{\"id\":\"m1\"},{\"id\":\"m2\"},{\"id\":\"m", R"([{"id":"m1"},{"id":"m2"}])"},
      {"\xEF\xBB\xBF [1,2,", "[1,2]"},
      {R"({"a":"x,y","b":{"c":[1,2)", R"({"a":"x,y"})"},
      {"{", "{}"},
      {"garbage", nullptr},
      {"", nullptr},
      {"7", nullptr},
  };
  for (const Case& c : cases) {
    Dict out = Dict("untouched");
    const bool ok = salvage_dict(c.text, out);
    // The result tells whether an object or list was begun, not whether it was whole: a lone {
    // succeeds as an empty object, while 7 is valid JSON and still fails.
    EXPECT_EQ(ok, c.salvaged != nullptr) << c.text;
    if (c.salvaged) {
      EXPECT_EQ(out, Dict::parse(c.salvaged)) << c.text;
    } else {
      EXPECT_EQ(out, Dict("untouched")) << c.text;
    }
  }
  // Deep damage is not read past the depth limit either.
  Dict out;
  // The 1 is followed by a comma, so it is known to be complete and is kept; the 5000 open
  // brackets after it add nothing.
  EXPECT_TRUE(salvage_dict("[1," + std::string(5000, '['), out));
  EXPECT_EQ(out, Dict::parse("[1]"));
}

}  // namespace
