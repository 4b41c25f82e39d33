#pragma once
// gzip streams (replay files are gzip-compressed JSON).
#include <string>

class Gzip {
 public:
  static bool compress(const std::string& input, std::string& output, int level = 6);
  // Refuses output above max_output bytes, so a hostile file cannot blow up memory.
  static bool decompress(const std::string& input, std::string& output, size_t max_output = 256u << 20);
};
