#pragma once
// Files the editor generates (portraits, skill icons, sounds) go to the
// user-data folder under a name no file has yet, so neither a packaged file
// nor an earlier generated one is ever written over. The data names them by
// "user://" paths, which the loaders read.
#include <string>

class UserArtFile {
 public:
  // Paths::free_user_file: the first free "<dir><stem>[_N].<ext>" of the
  // user-data folder, relative to it.
  static std::string free_path(const std::string& dir, const std::string& stem, const std::string& ext);
  // As free_path, with the file created empty at once, so a second generation
  // started before the first one's answer takes another name. "" when the
  // folder or the file cannot be made.
  static std::string claim(const std::string& dir, const std::string& stem, const std::string& ext);
  // Removes a claimed file that nothing was written into.
  static void release(const std::string& relative);
  static std::string url(const std::string& relative) { return "user://" + relative; }
};
