#pragma once
// Fills the locale tables' missing and outdated texts through a translation
// service. The primary language ("ru") is the source of every other table;
// a key counts as outdated when the source text's hash recorded in the
// target's <lang>.meta.json differs from the hash of the source text now.
// The primary table itself only gets the keys it lacks, from "en". Every
// table and review file is written whole and atomically.
//
// The service: POST <api_url> with
//   {"source": "ru", "target": "en", "texts": {"<key>": "<text>", ...}}
// and "Authorization: Bearer <key>" when a key is given; it answers 200 with
//   {"target": "en", "translations": {"<key>": "<text>", ...}}.
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class LocaleTranslator {
 public:
  struct Options {
    std::string locale_dir;
    QString api_url;
    QString key;  // never written anywhere
    std::string source = "ru";
    std::string fallback_source = "en";
    int batch = 40;
    int timeout_ms = 60000;
  };
  struct Summary {
    int languages = 0;
    int missing = 0;   // filled keys that the target lacked
    int outdated = 0;  // filled keys whose source had changed
    int failed = 0;    // keys that stayed as they were
    bool stopped = false;  // the service refused the key: nothing more was asked
    std::vector<std::string> errors;
    std::string line() const;
    int exit_code() const;
  };
  using Table = std::map<std::string, std::string>;

  // What a target needs from a source: keys the target lacks, and keys whose
  // recorded source hash differs (when outdated_counts).
  struct Plan {
    std::vector<std::string> missing;
    std::vector<std::string> outdated;
  };
  static Plan plan(const Table& source, const Table& target, const std::map<std::string, std::string>& recorded_hashes,
                   bool outdated_counts);
  static std::string source_hash(const std::string& text);
  // The {placeholders} of a text, which a translation must keep.
  static std::vector<std::string> placeholders(const std::string& text);

  // Runs over every table of the folder; progress lines ("progress N/M")
  // and messages go to out.
  static Summary run(const Options& options, const std::function<void(const std::string&)>& out);
};
