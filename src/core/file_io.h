#pragma once
// Whole-file reads and crash-safe writes (temporary file, flush, rename).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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
  // The same checks, the file handed to sink in pieces of at most 64 KiB
  // instead of held whole (data stays empty). A sink that answers false
  // stops the read: ok false, error ECANCELED.
  using ChunkSink = std::function<bool(std::string_view piece)>;
  static FileReadResult read_chunks(const std::string& path, const ChunkSink& sink, size_t max_bytes = NO_LIMIT);
  // Whether path names a regular file (or a link to one) that can be opened
  // for reading: what every reader that opens a file itself asks first, so
  // a FIFO or a device never stalls it.
  static bool is_readable_file(const std::string& path);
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
