#pragma once
// Checks the living-art catalogue of a content root (data/shop.json), which
// the game reads leniently (a bad entry is skipped, a bad atlas falls back to
// the procedural look): every entry is an object with its own id, names
// cards of the catalogue, holds only parameters the procedural look reads,
// and a frame atlas with a plain file name, a grid its frames fit and, when
// packaged, a picture that decodes and divides into that grid. An atlas the
// package lacks is fine: the game downloads it.
#include <string>
#include <vector>

#include "core/log.h"

class CardDatabase;

class ShopCheck {
 public:
  static constexpr const char* FILE = "data/shop.json";

  struct Finding {
    LogLevel level;
    std::string text;
  };
  struct Result {
    std::vector<Finding> findings;
    std::vector<std::string> ids;  // the items' ids in file order, for their texts
    std::string detail;            // "9 items"
  };

  static Result run(const std::string& root, const CardDatabase& cards);
};
