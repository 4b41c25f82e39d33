#pragma once
// Once per installation, copies the user data of an older build's folder
// (named after the development tool's default project name, in Russian or
// transliterated) into the current user-data folder, so a player keeps
// account and progress. Runs before any service reads the user data.
//
// The copy is marked in progress before it starts and done only after the
// whole tree is walked, so a copy killed half-way is finished at the next
// start instead of being taken for data already in use.
#include <string>
#include <vector>

class UserDataMigrator {
 public:
  static inline const std::vector<std::string> LEGACY_PROJECT_NAMES = {"Новый игровой проект",
                                                                       "Novyy igrovoy proyekt"};
  static constexpr const char* MARKER_FILE = ".userdata_migrated";
  static constexpr const char* PROGRESS_FILE = ".userdata_migrating";

  enum class Outcome { AlreadySettled, NoFolder, InUse, Copied, Resumed, NothingToCopy, Unwritable };

  // Settles the question for the folder (the user-data folder by default).
  explicit UserDataMigrator(std::string user_dir = "");

  Outcome outcome() const { return _outcome; }
  const std::string& copied_from() const { return _source; }

 private:
  Outcome run();
  bool copy_tree(const std::string& from, const std::string& to);
  bool write_marker(const std::string& name, const std::string& text) const;

  std::string _dir;
  std::string _source;
  Outcome _outcome = Outcome::NoFolder;
};
