#pragma once
// Reading a packaged catalogue file whose root is a JSON array. The card and
// hero catalogues report the same failures in the same words, each under its
// own class name; the faction file shares the open-error code.
#include <string>

#include "core/dict_fwd.h"
#include "core/file_io.h"

class JsonArrayFile {
 public:
  // Logs "<owner>: ..." for a missing, unopenable, empty, unparsable or
  // non-array file and answers false; root is set only on success.
  static bool read(const std::string& owner, const std::string& path, Dict& root);
  // The code reported for a file that exists but cannot be read (a folder
  // given as the file reads as EISDIR).
  static int open_error(const std::string& path, const FileReadResult& file);
};
