#pragma once
// Whole-file reads and crash-safe writes (temporary file, flush, rename).
#include <string>

struct FileReadResult {
  bool ok = false;
  bool exists = false;
  int error = 0;  // errno of the failed open or read, 0 when ok
  std::string data;
};

class FileIO {
 public:
  static FileReadResult read(const std::string& path);
  static bool exists(const std::string& path);
  // Writes data to path through a temporary file in the same folder and a
  // rename, creating missing parent folders. On failure the old file stays
  // whole and error holds the errno.
  static bool write_atomic(const std::string& path, const std::string& data, int* error = nullptr);
};
