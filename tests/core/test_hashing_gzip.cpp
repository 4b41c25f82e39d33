/*
 * Checks digests, two JSON text forms and gzip against fixed expectations. The hashing tests pin
 * exact output strings, so a change in key order or white space shows up as a failure. The gzip
 * test packs and unpacks one input, then hands damaged or oversized data to the same reader.
 */
#include <gtest/gtest.h>

#include "core/dict.h"
#include "core/gzip.h"
#include "core/hashing.h"

TEST(Hashing, Sha256MatchesKnownDigests) {
  EXPECT_EQ(Hashing::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hashing::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hashing, CanonicalJsonIgnoresKeyOrderAtEveryDepth) {
  Dict a = Dict::parse(R"({"b": 1, "a": {"y": [1, {"k": 2, "j": 3}], "x": "s"}})");
  Dict b = Dict::parse(R"({"a": {"x": "s", "y": [1, {"j": 3, "k": 2}]}, "b": 1})");
  // Members are sorted inside the array element too (j before k), while the array keeps 1 ahead of
  // the object.
  EXPECT_EQ(Hashing::canonical_json(a), R"({"a":{"x":"s","y":[1,{"j":3,"k":2}]},"b":1})");
  EXPECT_EQ(Hashing::canonical_json(a), Hashing::canonical_json(b));
  // Array order is data, not layout.
  EXPECT_NE(Hashing::canonical_json(Dict::parse("[1,2]")), Hashing::canonical_json(Dict::parse("[2,1]")));
}

TEST(Hashing, PackagedJsonUsesTabsSortedKeysAndOneFinalNewline) {
  Dict d = Dict::parse(R"({"z": 1, "a": [true]})");
  EXPECT_EQ(Hashing::packaged_json(d), "{\n\t\"a\": [\n\t\ttrue\n\t],\n\t\"z\": 1\n}\n");
}

TEST(Gzip, RoundTripAndRejectsDamage) {
  std::string input;
  // Repetitive text of over 100,000 bytes, so the packed form has to come out smaller.
  for (int i = 0; i < 5000; ++i) input += "quorval replay line " + std::to_string(i) + "\n";
  std::string packed, unpacked;
  ASSERT_TRUE(Gzip::compress(input, packed));
  EXPECT_LT(packed.size(), input.size());
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // gzip magic
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  ASSERT_TRUE(Gzip::decompress(packed, unpacked));
  EXPECT_EQ(unpacked, input);

  // Preset so that the two refused calls below can be shown to leave the output alone.
  std::string out = "untouched";
  EXPECT_FALSE(Gzip::decompress("not gzip at all", out));
  EXPECT_FALSE(Gzip::decompress(packed.substr(0, packed.size() / 2), out));  // truncated
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(Gzip::decompress(packed, out, 100));  // larger than allowed
  // Starts as "x", so a successful unpack of nothing must overwrite it with an empty string.
  std::string empty_packed, empty_back = "x";
  ASSERT_TRUE(Gzip::compress("", empty_packed));
  ASSERT_TRUE(Gzip::decompress(empty_packed, empty_back));
  EXPECT_EQ(empty_back, "");
}
