#pragma once
// The packaged content a headless match reads, loaded from a content folder
// and handed to each match through its catalogues.
// Load it once on the main thread before the first match; matches then only
// read it, from any thread.
#include <memory>
#include <string>

#include "model/match/match_model.h"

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
  // The texts (English until switched) and the catalogues, for what shows the match.
  I18nManager* i18n() const { return _i18n.get(); }
  FactionDatabase* factions() const { return _factions.get(); }
  HeroDatabase* heroes() const { return _heroes.get(); }
  CardDatabase* cards() const { return _cards.get(); }

 private:
  std::unique_ptr<FactionDatabase> _factions;
  std::unique_ptr<I18nManager> _i18n;
  std::unique_ptr<HeroDatabase> _heroes;
  std::unique_ptr<CardDatabase> _cards;
  MatchCatalogs _catalogs;
};
