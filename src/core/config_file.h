#pragma once
// INI-style user-data file: [section] headers and key=value lines, where a
// value is a JSON literal ("text", 12, 0.5, true, [..], {..}). Every user-data
// file of the program uses it; it is written whole and atomically.
//
// A file read and written back keeps every line it did not change byte for
// byte: comments, blank lines, lines it cannot read and the exact spelling of
// each value. Only keys set to a new value are rewritten; erased keys and
// sections are left out; new keys go after their section's last line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dict.h"

class ConfigFile {
 public:
  enum class LoadStatus { Ok, Missing, Unreadable, Damaged };
  // A larger file is not read (Unreadable): no settings file comes near it.
  static constexpr size_t MAX_FILE_BYTES = 1 << 20;

  ConfigFile();
  ~ConfigFile();
  ConfigFile(const ConfigFile&);
  ConfigFile& operator=(const ConfigFile&);

  // Reads the file; on Missing/Unreadable the content is empty. Damaged means
  // some lines could not be read: they are kept as they stand on a save, and
  // the rest is read.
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

  // Reads the file whole (a missing file counts as empty), sets one key and
  // writes the whole file back, so other writers' keys survive. A file that
  // exists but cannot be read is left alone (false): rewriting it would lose
  // everything in it.
  static bool update_key(const std::string& path, const std::string& section, const std::string& key,
                         const Dict& value);

 private:
  struct Entry {
    std::string key;
    Dict value;
    uint64_t id = 0;
    Dict read_value;  // the value as the file spelled it, when it came from a line
    size_t line = static_cast<size_t>(-1);  // the file line that gave it (the last, for a repeated key)
  };
  struct Section {
    std::string name;
    uint64_t id = 0;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;  // key -> entries position
  };
  enum class LineKind { Other, Header, Key };
  struct Line {
    std::string text;  // as read, without its newline
    LineKind kind = LineKind::Other;
    uint64_t section = 0;  // the section's id (Header and Key)
    uint64_t entry = 0;    // the entry's id (Key)
  };

  std::vector<Section> _sections;
  std::unordered_map<std::string, size_t> _section_index;
  std::vector<Line> _lines;
  bool _ends_with_newline = true;
  uint64_t _next_id = 1;

  const Entry* _find(const std::string& section, const std::string& key) const;
  Section& _section(const std::string& name);
  Entry& _entry(Section& section, const std::string& key);
  void _reindex(Section& section);
  void _reindex_sections();
};
