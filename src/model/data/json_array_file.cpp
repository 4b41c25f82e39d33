/*
 * Reads a JSON file through a chain of checks (present, readable, not blank, parsable, array at
 * the root), where the first one that fails logs its own line under the caller's name and ends the
 * read.
 */
#include "model/data/json_array_file.h"

#include <cerrno>
#include <filesystem>

#include "core/dict.h"
#include "core/log.h"
#include "core/text.h"

int JsonArrayFile::open_error(const std::string& path, const FileReadResult& file) {
  std::error_code ec;
  // The error_code overload reports a failed status query through ec instead of throwing; the path
  // then counts as no folder and file.error is used.
  return std::filesystem::is_directory(path, ec) ? EISDIR : file.error;
}

bool JsonArrayFile::read(const std::string& owner, const std::string& path, Dict& root) {
  if (!FileIO::exists(path)) {
    Log::error(text::fmt("%s: JSON file not found at '%s'.", {owner, path}));
    return false;
  }
  FileReadResult file = FileIO::read(path);
  if (!file.ok) {
    Log::error(text::fmt("%s: Failed to open '%s' (error %s).", {owner, path, std::to_string(open_error(path, file))}));
    return false;
  }
  if (text::trim(file.data).empty()) {
    Log::error(text::fmt("%s: JSON file '%s' is empty.", {owner, path}));
    return false;
  }
  Dict parsed;
  // A file holding just null is reported as a parse failure, not as a wrong root type.
  if (!parse_dict(file.data, parsed) || parsed.is_null()) {
    Log::error(text::fmt("%s: Failed to parse JSON from '%s'.", {owner, path}));
    return false;
  }
  if (!parsed.is_array()) {
    Log::error(text::fmt("%s: Expected a JSON array at root of '%s'.", {owner, path}));
    return false;
  }
  root = std::move(parsed);
  return true;
}
