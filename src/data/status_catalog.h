#pragma once
// The keywords and statuses a player can see on a creature: which raw tag or
// status shows as which badge, and the badge's name.
#include <string>

class StatusCatalog {
 public:
  // The badge key of a tag or status; "" for a value that never shows.
  static std::string badge_key(const std::string& raw);
  // The localised "keyword.<key>.name", else the built-in name in the current
  // language (Russian or English), else the key written as words.
  static std::string display_name(const std::string& key);
};
