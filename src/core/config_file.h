#pragma once
// INI-style user-data file: [section] headers and key=value lines, where a
// value is a JSON literal ("text", 12, 0.5, true, [..], {..}). Every user-data
// file of the program uses it; it is written whole and atomically.
#include <string>
#include <vector>

#include "core/dict.h"

class ConfigFile {
 public:
  enum class LoadStatus { Ok, Missing, Unreadable, Damaged };

  ConfigFile();
  ~ConfigFile();
  ConfigFile(const ConfigFile&);
  ConfigFile& operator=(const ConfigFile&);

  // Reads the file; on Missing/Unreadable the content is empty. Damaged means
  // some lines could not be read: they are dropped and the rest is kept.
  LoadStatus load(const std::string& path);
  // Parses text; returns false when any line was unreadable (the good ones stay).
  bool parse(const std::string& text);
  bool save(const std::string& path, int* error = nullptr) const;
  std::string to_text() const;

  bool has_section(const std::string& section) const;
  bool has_key(const std::string& section, const std::string& key) const;
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(const std::string& section) const;

  Dict get(const std::string& section, const std::string& key, const Dict& def = Dict()) const;
  std::string get_str(const std::string& section, const std::string& key, const std::string& def = "") const;
  int get_int(const std::string& section, const std::string& key, int def = 0) const;
  double get_double(const std::string& section, const std::string& key, double def = 0.0) const;
  bool get_bool(const std::string& section, const std::string& key, bool def = false) const;

  void set(const std::string& section, const std::string& key, const Dict& value);
  void erase(const std::string& section, const std::string& key);
  void erase_section(const std::string& section);
  void clear();

  // Reads the file whole (a missing or unreadable file counts as empty), sets
  // one key and writes the whole file back, so other writers' keys survive.
  static bool update_key(const std::string& path, const std::string& section, const std::string& key,
                         const Dict& value);

 private:
  Dict _data;  // section -> (key -> value), in insertion order
};
