#pragma once
// Replay files: one gzip stream holding the compact JSON of a replay
// document (its match details, players and timeline of recorded messages).
// Replays come from outside (downloads, shared links, files), so the reader
// checks every step in a fixed order and answers with the first failure's
// code; nothing it refuses is kept.
#include <cstddef>
#include <string>
#include <vector>

#include "core/dict.h"

struct ReplayReadResult {
  bool ok = false;
  std::string error;  // "" when ok
  Dict document;      // the accepted document; null when refused
};

class ReplayFormat {
 public:
  static constexpr const char* FORMAT_ID = "quorval-replay";
  static constexpr int VERSION = 1;
  static constexpr const char* EXTENSION = ".qreplay";
  // Web builds keep replays in the page's memory: a smaller cap there.
  static constexpr size_t WEB_MAX_RAW_BYTES = size_t{48} * 1024 * 1024;

  static constexpr const char* ERR_EMPTY = "replay_empty";
  static constexpr const char* ERR_BAD_GZIP = "replay_bad_gzip";
  static constexpr const char* ERR_TOO_BIG = "replay_too_big";
  static constexpr const char* ERR_BAD_JSON = "replay_bad_json";
  static constexpr const char* ERR_UNKNOWN_FORMAT = "replay_unknown_format";
  static constexpr const char* ERR_UNSUPPORTED_VERSION = "replay_unsupported_version";
  static constexpr const char* ERR_FILE_MISSING = "replay_file_missing";
  static constexpr const char* ERR_FILE_UNREADABLE = "replay_file_unreadable";
  static constexpr const char* ERR_ROUND_NOT_FOUND = "replay_round_not_found";

  // The cap on what a replay may inflate to: web builds' own, else the one
  // cap every outside gzip stream has.
  static size_t raw_cap(bool web);
  // Checks and parses replay bytes. Inflation streams and stops at the cap,
  // so nothing past it is ever held.
  static ReplayReadResult read(const std::string& bytes, bool web);
  // The file form of a document: gzip of its compact JSON.
  static std::string write(const Dict& document);

  // The locale key of an error code and the fallback the caller shows.
  static std::string error_key(const std::string& code);

  // The name a match's replay file is stored under, without the extension.
  static std::string file_id(const std::string& match_id);
  // A copy of a message payload with every key that could carry a secret
  // removed, at any depth.
  static Dict sanitize(const Dict& value);
  static const std::vector<std::string>& secret_keys();
  // The server messages a replay's timeline keeps (the client's recorder and
  // the server's rooms record the same ones).
  static const std::vector<std::string>& recorded_types();
  static bool is_recorded(const std::string& type);

  // A document recorded with other content than the running client's.
  static bool content_mismatch(const Dict& document, const std::string& running_version);
  // Reads a number field as its integer part; def for anything else.
  static int int_of(const Dict& value, int def);
};
