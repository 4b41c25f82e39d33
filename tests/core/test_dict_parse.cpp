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
