#pragma once
// Loads one content root the way the game does and reports what is wrong
// with it: every warning and error the loaders log, plus the references the
// loaders cannot see on their own (texts missing from the Russian or English
// table, card ids named by abilities and hero skills that no card carries,
// abilities whose trigger, effect or target the combat model does not know,
// and entries of the ability vocabulary that no card uses).
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "core/log.h"

class CardDatabase;
class HeroDatabase;
class FactionDatabase;
class I18nManager;

class ContentChecker {
 public:
  explicit ContentChecker(std::string root);

  // Loads and checks everything; false when the root is not a folder.
  bool run();
  // Every report line, then one summary line per file and a verdict.
  void print(std::ostream& out) const;

  int warnings() const;
  int errors() const;
  // 0: clean or warnings only; 1: errors were logged; 2: no content root.
  int exit_code() const;

 private:
  struct Finding {
    LogLevel level;
    std::string text;
  };
  struct FileReport {
    std::string file;    // relative to the root ("data/cards.json")
    std::string detail;  // "125 cards"
    std::vector<Finding> findings;
    int count(LogLevel level) const;
  };

  FileReport& report(const std::string& file);
  // Runs one loader with its log captured; the loader answers the summary detail.
  template <typename Loader>
  void load(const std::string& file, Loader&& loader) {
    LogCapture capture;
    std::string detail = loader();
    FileReport& r = report(file);
    for (const LogCapture::Line& line : capture.lines()) {
      if (line.level != LogLevel::Info) r.findings.push_back({line.level, line.text});
    }
    r.detail = std::move(detail);
  }
  void note(const std::string& file, LogLevel level, const std::string& text);

  // An error when the data file stands but is not a readable JSON object or list.
  void check_readable_json(const std::string& file);
  void check_locale_keys(const I18nManager& i18n, const FactionDatabase& factions, const HeroDatabase& heroes,
                         const CardDatabase& cards);
  void check_card_references(const CardDatabase& cards);
  void check_skill_references(const HeroDatabase& heroes, const CardDatabase& cards);
  void check_ability_keys(const CardDatabase& cards);

  std::string _root;
  bool _root_found = false;
  std::vector<std::string> _shop_ids;  // the living-art items, whose texts are checked
  std::vector<FileReport> _reports;
};
