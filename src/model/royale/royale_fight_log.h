#pragma once
// The fight log of a royale on disk: the last match's file and an archive
// folder with one file per match, of which the 40 highest names stay.
#include <cstdint>
#include <string>

#include "core/dict_fwd.h"

class RoyaleFightLog {
 public:
  static constexpr int LOG_VERSION = 1;
  static constexpr const char* ARCHIVE_DIR = "royale_logs";
  static constexpr int ARCHIVE_KEEP = 40;

  // Writes text to the file (crash-safe); false with a warning when it cannot.
  static bool write(const std::string& path, const std::string& text);
  // A free archive name for a match first saved at unix_time:
  // "<time>.json", or "<time>_2.json", "<time>_3.json" … when that is taken.
  static std::string new_archive_path(const std::string& folder, int64_t unix_time);
  // Writes the archive copy (silently) and removes all but the highest
  // ARCHIVE_KEEP names of the folder's ".json" files.
  static void archive(const std::string& archive_path, const std::string& text);
  static void prune(const std::string& folder, int keep = ARCHIVE_KEEP);
};
