// parse_dict builds what the library's own parser builds, key order and
// repeated keys included, and refuses anything that is not one whole JSON
// text, leaving the output as it was.
#include <gtest/gtest.h>

#include "core/dict.h"

TEST(DictParse, MatchesTheLibrarysParser) {
  const char* const texts[] = {
      R"({"b": 1, "a": [true, false, null, -3, 18446744073709551615, 2.5e3, "x"], "c": {}})",
      R"({"z": {"y": {"x": [[], [{}], [1, [2, [3]]]]}}, "e": "\u00e9\ud83d\ude00\n"})",
      R"({"k": 1, "j": 2, "k": 3})",  // a repeated key: first place, last value
      R"([1, {"a": [1, 2]}, {"a": [3]}, [{"b": {"c": []}}]])",
      R"("just a text")",
      "  42  ",
  };
  for (const char* text : texts) {
    Dict out;
    ASSERT_TRUE(parse_dict(text, out)) << text;
    EXPECT_EQ(out.dump(), Dict::parse(text).dump()) << text;
  }
}

TEST(DictParse, AnythingButOneWholeTextIsRefused) {
  for (const char* text : {"", "{", R"({"a": 1} trailing)", R"({"a" 1})", "[1, 2,]", "nul", "{\"a\": \"\x01\"}"}) {
    Dict out = Dict{{"kept", true}};
    std::string error;
    EXPECT_FALSE(parse_dict(text, out, error)) << text;
    EXPECT_EQ(error.rfind("not JSON (", 0), 0u) << error;
    EXPECT_EQ(out, (Dict{{"kept", true}}));
  }
}

namespace {

// An object of n members "k0".."k<n-1>", each value its index; every
// repeat-th member repeats the key of the first one.
std::string object_text(size_t n, size_t repeat = 0) {
  std::string text = "{";
  for (size_t i = 0; i < n; ++i) {
    if (i) text += ',';
    const size_t k = repeat && i % repeat == 0 && i ? 0 : i;
    text += "\"k" + std::to_string(k) + "\":" + std::to_string(i);
  }
  return text + "}";
}

}  // namespace

TEST(DictParse, LargeObjectsKeepOrderAndRepeatedKeysAsTheLibrarysParser) {
  // Past the size where the builder hashes keys, with and without repeats.
  for (const size_t n : {17u, 40u, 2000u}) {
    for (const size_t repeat : {0u, 7u}) {
      const std::string text = object_text(n, repeat);
      Dict out;
      ASSERT_TRUE(parse_dict(text, out)) << n;
      EXPECT_EQ(out.dump(), Dict::parse(text).dump()) << n << " " << repeat;
    }
  }
}

TEST(DictParse, AnObjectOfTooManyKeysIsRefusedWithItsReason) {
  const std::string at_cap = object_text(MAX_JSON_OBJECT_KEYS);
  Dict out;
  std::string error;
  ASSERT_TRUE(parse_dict(at_cap, out, error)) << error;
  ASSERT_EQ(out.size(), MAX_JSON_OBJECT_KEYS);
  EXPECT_EQ(dict_int(out, "k" + std::to_string(MAX_JSON_OBJECT_KEYS - 1), -1),
            static_cast<int>(MAX_JSON_OBJECT_KEYS - 1));

  // One more, also nested inside an array: refused, out left as it was.
  for (const std::string& text : {object_text(MAX_JSON_OBJECT_KEYS + 1), "[1, " + object_text(100000) + "]"}) {
    Dict kept = Dict{{"kept", true}};
    EXPECT_FALSE(parse_dict(text, kept, error));
    EXPECT_EQ(error, "an object holds more than " + std::to_string(MAX_JSON_OBJECT_KEYS) + " keys");
    EXPECT_EQ(kept, (Dict{{"kept", true}}));
  }
}
