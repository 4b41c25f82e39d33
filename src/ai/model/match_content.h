#pragma once
// The packaged content a headless match reads, loaded from a content folder
// and installed as the program's catalogues for the combat model's lookups.
// Load it once on the main thread before the first match; matches then only
// read it, from any thread.
#include <memory>
#include <string>

#include "match/model/match_model.h"

class CardDatabase;
class FactionDatabase;
class HeroDatabase;
class I18nManager;

class MatchContent {
 public:
  MatchContent();
  ~MatchContent();
  MatchContent(const MatchContent&) = delete;
  MatchContent& operator=(const MatchContent&) = delete;

  // False with a message when the folder, its cards or its heroes are missing.
  bool load(const std::string& root, std::string& error);
  const MatchCatalogs& catalogs() const { return _catalogs; }

 private:
  std::unique_ptr<FactionDatabase> _factions;
  std::unique_ptr<I18nManager> _i18n;
  std::unique_ptr<HeroDatabase> _heroes;
  std::unique_ptr<CardDatabase> _cards;
  MatchCatalogs _catalogs;
};
