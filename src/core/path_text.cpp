/*
 * Joins path names and tests relative ones by their text alone, without looking at the disk.
 */
#include "core/path_text.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string PathText::join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return (fs::path(dir) / name).string();
}

bool PathText::is_safe_relative(const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return false;
  fs::path p(relative);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  // Compared part by part, so "a..b" passes while "a/../b" does not.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}
