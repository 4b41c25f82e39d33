/*
 * Writes a match's text to disk and keeps the archive folder bounded. Archiving makes the folder,
 * writes the copy and then prunes, so the new file is counted too. Only write() reports a failure.
 */
#include "model/royale/royale_fight_log.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/file_io.h"
#include "core/log.h"
#include "core/path_text.h"

namespace fs = std::filesystem;

bool RoyaleFightLog::write(const std::string& path, const std::string& text) {
  if (FileIO::write_atomic(path, text)) return true;
  Log::warning("BattleRoyaleManager: could not write fight log to " + path);
  return false;
}

std::string RoyaleFightLog::new_archive_path(const std::string& folder, int64_t unix_time) {
  const std::string stem = std::to_string(unix_time);
  std::string path = PathText::join(folder, stem + ".json");
  // With "1700.json" and "1700_2.json" present the result is "1700_3.json". The name isn't
  // reserved: no file exists under it until archive() writes one.
  for (int n = 2; FileIO::exists(path); ++n) path = PathText::join(folder, stem + "_" + std::to_string(n) + ".json");
  return path;
}

void RoyaleFightLog::archive(const std::string& archive_path, const std::string& text) {
  if (archive_path.empty()) return;
  std::error_code ec;
  const fs::path folder = fs::path(archive_path).parent_path();
  fs::create_directories(folder, ec);
  FileIO::write_atomic(archive_path, text);
  prune(folder.string());
}

void RoyaleFightLog::prune(const std::string& folder, int keep) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) names.push_back(name);
  }
  if (static_cast<int>(names.size()) <= keep) return;
  std::sort(names.begin(), names.end());
  // Names sort as text, so among times of equal length the oldest go first. With 43 files and keep
  // 40, the first three are removed; a negative keep counts as 0.
  const size_t drop = names.size() - static_cast<size_t>(std::max(0, keep));
  for (size_t i = 0; i < drop; ++i) fs::remove(fs::path(folder) / names[i], ec);
}
