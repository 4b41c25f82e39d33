#pragma once
// Where the model finds the loaded catalogues. The program (or a test)
// installs them once, before any worker task starts; afterwards they are only
// read. Any of them may be missing: callers then use their documented fallback
// (no texts, the built-in factions, no cards).
class I18nManager;
class FactionDatabase;
class HeroDatabase;
class CardDatabase;

class Content {
 public:
  static I18nManager* i18n();
  static FactionDatabase* factions();
  static HeroDatabase* heroes();
  static CardDatabase* cards();

  static void set_i18n(I18nManager* i18n);
  static void set_factions(FactionDatabase* factions);
  static void set_heroes(HeroDatabase* heroes);
  static void set_cards(CardDatabase* cards);
  static void clear();
};
