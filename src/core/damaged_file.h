#pragma once
// A user file that does not read is never written over: it is moved aside
// whole, under a name of its own, so the player keeps it and can be told.
#include <string>

class DamagedFile {
 public:
  // The kept copies: "<name>.bad", then "<name>.bad.1" ... "<name>.bad.9".
  static constexpr int MAX_KEPT = 10;
  static constexpr const char* MARK = ".bad";
  // Moves whatever stands at path (a folder too) to the first free kept
  // name; when all ten stand the oldest gives way. The kept path, or empty
  // when the move failed.
  static std::string keep_aside(const std::string& path);
};
