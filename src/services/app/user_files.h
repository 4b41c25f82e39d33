#pragma once
// The user files the game rewrites, checked once at start before any service
// reads them. A damaged file (lines or JSON that do not read, a field of the
// wrong type, a file too large, something that is no regular file) is moved
// aside whole under a name of its own, and what of it still reads is written
// back in its place, so no service writes over it and the player can be told.
//
// The kept copies: "<name>.bad", then "<name>.bad.1" ... "<name>.bad.9"; the
// first free name is taken, and when all ten stand the oldest gives way.
#include <string>
#include <vector>

#include "core/damaged_file.h"
#include "core/damaged_file.h"

class UserFiles {
 public:
  static constexpr int MAX_KEPT = DamagedFile::MAX_KEPT;
  static constexpr const char* KEPT_MARK = DamagedFile::MARK;

  enum class Form { Config, JsonObject, JsonArray };
  enum class Kind { Text, Whole, Number, Flag, Object, List };
  // A field the file's reader takes with one type; key "*" stands for every
  // key of the section (the section is ignored in a JSON object).
  struct Field {
    const char* section;
    const char* key;
    Kind kind;
  };
  struct File {
    std::string name;  // relative to the user-data folder
    Form form;
    size_t max_bytes;
    std::vector<Field> fields;
    bool owner_only = false;  // a secret file: written back readable by the owner only
  };
  struct Kept {
    std::string name;   // the file, relative to the folder
    std::string aside;  // the kept copy's full path
    std::string fault;  // what was wrong, for the log
  };

  // Checks every file of the table (the program's lists every user file the
  // game rewrites) in folder, the user-data folder when empty.
  UserFiles(std::string folder, const std::vector<File>& table);

  // The files kept aside at this start.
  const std::vector<Kept>& kept() const { return _kept; }
  bool was_kept(const std::string& name) const;

  // What is wrong with the text of a file of this form (empty: nothing), and
  // the text that still reads, to be written back in its place.
  static std::string fault_of(const File& file, const std::string& text, std::string& readable);
  // Moves path to its first free kept name; the kept path, or empty when the
  // move failed.
  static std::string keep_aside(const std::string& path) { return DamagedFile::keep_aside(path); }

 private:
  void check(const File& file);

  std::string _folder;
  std::vector<Kept> _kept;
};
