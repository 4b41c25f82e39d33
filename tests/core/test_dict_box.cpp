// A dictionary held behind a pointer: a value like the dictionary itself
// (copies are deep, null until given), read as the dictionary.
#include <gtest/gtest.h>

#include <utility>

#include "core/dict.h"
#include "core/dict_box.h"

namespace {

TEST(DictBox, ReadsAsNullUntilGivenAndCopiesAreItsOwn) {
  DictBox none;
  EXPECT_TRUE(none.get().is_null());
  EXPECT_EQ(none, DictBox(Dict()));

  DictBox box = Dict{{"seed", 7}};
  DictBox copy = box;
  copy.edit()["ghost"] = true;
  EXPECT_EQ(box.get().dump(), R"({"seed":7})") << "a copy's edit leaves the original as it was";
  EXPECT_EQ(copy.get().dump(), R"({"seed":7,"ghost":true})");
  EXPECT_FALSE(box == copy);

  copy = box;
  EXPECT_EQ(copy, box);
  DictBox moved = std::move(copy);
  EXPECT_EQ(moved.get().dump(), R"({"seed":7})");

  none.edit()["x"] = 1;
  EXPECT_EQ(none.get().dump(), R"({"x":1})") << "an edit of nothing starts from null";
  const Dict& read = box;
  EXPECT_EQ(dict_int(read, "seed", 0), 7);
  box = Dict::array({1, 2});
  EXPECT_EQ(box.get().dump(), "[1,2]");
}

}  // namespace
