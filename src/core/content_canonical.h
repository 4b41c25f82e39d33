#pragma once
// The canonical text of game content and the content version built from it.
// Clients and the game server compare content versions, so the text must come
// out byte for byte the same everywhere: sorted keys, no blanks, numbers read
// as doubles and written as integers or with at most six decimals, and only
// quotes, backslashes and control characters escaped.
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class ContentCanonical {
 public:
  static constexpr int CONTENT_VERSION_LENGTH = 12;
  // The four data files that decide how a match plays, relative to a content
  // root, in the order they are digested.
  static const std::vector<std::string>& data_files();

  static std::string canonical(const Dict& value);
  // A text that does not parse as JSON gives "null"; a leading BOM is dropped.
  static std::string canonical_json_text(const std::string& text);
  // A missing or unreadable file counts as "null", like one that does not parse.
  static std::string canonical_file(const std::string& path);
  // The first 12 hex digits of SHA-256 over the files' canonical texts joined
  // by line feeds.
  static std::string content_version_of(const std::vector<std::string>& paths);
  // "balance_version" of a rules file, trimmed; "" without one.
  static std::string balance_label_of(const std::string& rules_path);
  // The number as the canonical text writes it.
  static std::string number(double x);
};
