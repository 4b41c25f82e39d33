#pragma once
// The packaged content for the benchmarks that play whole matches: loaded once
// (QUORVAL_BENCH_CONTENT), the program stops when it cannot be read.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "model/bots/match_content.h"

namespace bench {

inline const MatchCatalogs& packaged_catalogs() {
  static std::unique_ptr<MatchContent> content = [] {
    auto c = std::make_unique<MatchContent>();
    std::string error;
    if (!c->load(QUORVAL_BENCH_CONTENT, error)) {
      std::cerr << error << "\n";
      std::abort();
    }
    return c;
  }();
  return content->catalogs();
}

}  // namespace bench
