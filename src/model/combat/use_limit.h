#pragma once
// A use-limit condition ("limit:N:combat|round[:group]") read once: the
// number of uses and the stem of the markers that count them.
#include <string>

struct UseLimit {
  bool valid = false;  // false: the condition is no use limit
  int max = 0;
  std::string stem;  // the prefix and the group, or "a" + the ability's index without one
};
