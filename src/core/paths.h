#pragma once
// The packaged content root and the user-data folder. Both can be overridden
// (command line, tests); relative names are joined onto them. These are facts
// of the process, set once at its start (by main from the command line, the
// overlay by the program's patch loader before anything reads a packaged
// file), so they stay process-wide: every service set of a process reads the
// same folders.
#include <string>
#include <vector>

class Paths {
 public:
  // Packaged content root: --content=DIR, else $QUORVAL_CONTENT, else the
  // "content" folder found beside or above the program.
  static std::string content();
  // Whether DIR holds packaged content: a data folder with the card table.
  static bool is_content_root(const std::string& dir);
  // Where content() looks, in order: the override or $QUORVAL_CONTENT when
  // set, else "content" in the program's folder and up to four folders above
  // it, then the same from the working folder.
  static std::vector<std::string> content_candidates();
  // User data: --user-data=DIR, else $XDG_DATA_HOME/quorval, else ~/.local/share/quorval.
  static std::string user_data();

  static void set_content(const std::string& dir);
  static void set_user_data(const std::string& dir);
  // Where to search for "content" when no override is set (the program's folder).
  static void set_program_dir(const std::string& dir);

  // A folder whose files stand in for packaged files of the same relative
  // name (a loaded patch pack); "" for none. Folders are never replaced, only
  // the files in them.
  static void set_content_overlay(const std::string& dir);
  static std::string content_overlay();

  // The overlay's copy of the file when it has one, else the packaged path.
  static std::string content_path(const std::string& relative);
  static std::string user_path(const std::string& relative);
  // "<dir><stem>.<ext>" under the user-data folder, or "<dir><stem>_2.<ext>",
  // "_3" ... when that name is taken: a relative name no file has yet, so an
  // earlier file is never written over.
  static std::string free_user_file(const std::string& dir, const std::string& stem, const std::string& ext);
  static std::string join(const std::string& dir, const std::string& name);
  // A relative name that stays inside its root: no "..", no absolute path, no NUL.
  static bool is_safe_relative(const std::string& relative);
};
