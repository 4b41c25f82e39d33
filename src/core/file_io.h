#pragma once
// Whole-file reads and crash-safe writes (temporary file, flush, rename).
#include <cstddef>
#include <string>

struct FileReadResult {
  bool ok = false;
  bool exists = false;
  int error = 0;  // errno of the failed open or read, 0 when ok
  std::string data;
};

class FileIO {
 public:
  static constexpr size_t NO_LIMIT = static_cast<size_t>(-1);
  // Reads a regular file whole. Anything else that exists at path (a FIFO, a
  // device, a folder) is not read: exists is true, ok false, error EINVAL
  // (EISDIR for a folder, which counts as missing). A file larger than
  // max_bytes is not read either (error EFBIG).
  static FileReadResult read(const std::string& path, size_t max_bytes = NO_LIMIT);
  static bool exists(const std::string& path);
  // Writes data to path through a temporary file in the same folder and a
  // rename, creating missing parent folders. On failure the old file stays
  // whole and error holds the errno. Temporaries of the same target that a
  // writer killed mid-write left behind are removed first.
  static bool write_atomic(const std::string& path, const std::string& data, int* error = nullptr);
  // The names write_atomic gives its temporaries: the target's name,
  // TEMP_MARK and digits.
  static constexpr const char* TEMP_MARK = ".tmp";
};
