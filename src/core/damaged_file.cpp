/*
 * Moves a damaged file out of the way under the first free kept name, or over the oldest kept
 * copy, and returns where it went.
 */
#include "core/damaged_file.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Looks at the link itself, so a dangling link counts as a taken name.
bool stands(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string kept_name(const std::string& path, int i) {
  return path + DamagedFile::MARK + (i == 0 ? "" : "." + std::to_string(i));
}

}  // namespace

std::string DamagedFile::keep_aside(const std::string& path) {
  std::string target;
  for (int i = 0; i < MAX_KEPT && target.empty(); ++i)
    if (!stands(kept_name(path, i))) target = kept_name(path, i);
  if (target.empty()) {
    // Every name is taken: the oldest copy gives way.
    fs::file_time_type oldest = fs::file_time_type::max();
    for (int i = 0; i < MAX_KEPT; ++i) {
      std::error_code ec;
      const fs::file_time_type t = fs::last_write_time(kept_name(path, i), ec);
      if (!ec && t < oldest) {
        oldest = t;
        target = kept_name(path, i);
      }
    }
    if (target.empty()) target = kept_name(path, 0);
    std::error_code ec;
    // A rename cannot put a file over a folder, so a kept folder is removed first.
    if (fs::is_directory(fs::symlink_status(target, ec))) fs::remove_all(target, ec);
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  return ec ? std::string() : target;
}
