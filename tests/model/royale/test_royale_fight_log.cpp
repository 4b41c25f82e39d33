/*
 * Checks the archive folder of fight logs: how a free file name is found for a given second, and
 * how old logs are dropped once there are more than forty. Each test works in its own temporary
 * folder, reads the results back from disk and removes the folder at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/file_io.h"
#include "model/royale/royale_fight_log.h"

namespace fs = std::filesystem;

namespace {

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("quorval_" + name + "_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, since the tests count
  // files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; the pruning test relies on front() being the lowest
  // name.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RoyaleFightLog, TwoMatchesFinishingInOneSecondKeepBothArchives) {
  const fs::path dir = fresh_dir("royale_archive");
  const std::string first = RoyaleFightLog::new_archive_path(dir.string(), 1700000000);
  RoyaleFightLog::archive(first, "{\"a\":1}");
  const std::string second = RoyaleFightLog::new_archive_path(dir.string(), 1700000000);
  RoyaleFightLog::archive(second, "{\"b\":2}");
  // Asked for but not written: the folder must still hold two files below, so choosing a path
  // creates nothing.
  const std::string third = RoyaleFightLog::new_archive_path(dir.string(), 1700000000);
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).filename(), "1700000000.json");
  EXPECT_EQ(fs::path(second).filename(), "1700000000_2.json");
  EXPECT_EQ(fs::path(third).filename(), "1700000000_3.json");
  EXPECT_EQ(FileIO::read(first).data, "{\"a\":1}");
  EXPECT_EQ(FileIO::read(second).data, "{\"b\":2}");
  // The same match saving again (after its play-out) rewrites its own file.
  RoyaleFightLog::archive(first, "{\"a\":3}");
  EXPECT_EQ(FileIO::read(first).data, "{\"a\":3}");
  EXPECT_EQ(names_in(dir).size(), 2u);
  fs::remove_all(dir);
}

TEST(RoyaleFightLog, PruningKeepsTheFortyHighestNames) {
  const fs::path dir = fresh_dir("royale_prune");
  // Written directly, not through archive, so the folder holds exactly 40 logs, 1700000100 to
  // 1700000139, before the one call under test.
  for (int i = 0; i < 40; ++i) FileIO::write_atomic((dir / (std::to_string(1700000100 + i) + ".json")).string(), "{}");
  FileIO::write_atomic((dir / "notes.txt").string(), "kept: not a log");
  // The 41st log, written in the same second as the newest, goes in; the oldest goes out.
  const std::string newest = RoyaleFightLog::new_archive_path(dir.string(), 1700000139);
  RoyaleFightLog::archive(newest, "{}");
  const std::vector<std::string> names = names_in(dir);
  ASSERT_EQ(names.size(), 41u);  // 40 logs and the text file
  // The names have equally many digits, so name order is age order, and digits sort before the "n"
  // of notes.txt. Of 41 logs, 1700000100 is the one dropped.
  EXPECT_EQ(names.front(), "1700000101.json");
  EXPECT_TRUE(std::find(names.begin(), names.end(), "1700000139_2.json") != names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "notes.txt") != names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "1700000100.json") == names.end());
  fs::remove_all(dir);
}

}  // namespace
