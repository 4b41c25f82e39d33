/*
 * Checks the string helpers on edge cases: empty input, missing arguments and replacements that
 * contain their own pattern.
 */
#include <gtest/gtest.h>

#include "core/text.h"

TEST(Text, TrimCaseAndSplit) {
  EXPECT_EQ(text::trim("  a b \t\n"), "a b");
  EXPECT_EQ(text::trim("   "), "");
  EXPECT_EQ(text::lower("MiXeD"), "mixed");
  EXPECT_EQ(text::upper("on_play"), "ON_PLAY");
  EXPECT_EQ(text::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  // Splitting an empty text yields one empty piece, not an empty list.
  EXPECT_EQ(text::split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(text::join({"x", "y", "z"}, ", "), "x, y, z");
  // Inserted text is not searched again; otherwise replacing X by XX would not end.
  EXPECT_EQ(text::replace_all("aXbXc", "X", "XX"), "aXXbXXc");
}

// same_key answers as comparing lower(trim(a)) with lower(trim(b)) does.
TEST(Text, SameKeyMatchesTheCopyingComparison) {
  // Covers inner spaces, which count, and letters outside ASCII, where the expected answer is
  // whatever the copying form gives.
  const std::pair<const char*, const char*> cases[] = {
      {"Ranged", "ranged"}, {"  taunt\t", "TAUNT"}, {"taunt", "taunts"}, {"", ""},  {" ", ""},
      {"a b", "A B"},       {"a b", "ab"},          {"\nself ", "SELF"}, {"x", "y"}, {"Élan", "élan"}};
  for (const auto& [a, b] : cases) {
    EXPECT_EQ(text::same_key(a, b), text::lower(text::trim(a)) == text::lower(text::trim(b))) << a << " / " << b;
    EXPECT_EQ(std::string(text::trimmed_view(a)), text::trim(a)) << a;
  }
}

TEST(Text, FmtFillsInOrderAndLeavesOtherPercentsAlone) {
  EXPECT_EQ(text::fmt("Card '%s' at index %d.", {"c1", "3"}), "Card 'c1' at index 3.");
  EXPECT_EQ(text::fmt("100% sure %s", {"x"}), "100% sure x");
  // A placeholder with no argument left becomes empty text, and a percent sign not followed by a
  // placeholder letter stays as written.
  EXPECT_EQ(text::fmt("%s and %s", {"only"}), "only and ");
}
