#pragma once
// The one owner of every global service, built in the order they depend on
// each other and torn down in reverse. Tests build their own with only what
// they need.
#include <memory>
#include <string>

class I18nManager;
struct I18nSetup;
class FactionDatabase;
class HeroDatabase;
class CardDatabase;

class Services {
 public:
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Loads the content catalogues and the locale; lang ("ru"/"en") overrides
  // and saves the language when given.
  void start(const std::string& lang = "");
  std::string start_summary() const;

  // The locale tables and the language setting where the program's folders hold them.
  static I18nSetup packaged_i18n_setup();

  I18nManager* i18n() const { return _i18n.get(); }
  FactionDatabase* factions() const { return _factions.get(); }
  HeroDatabase* heroes() const { return _heroes.get(); }
  CardDatabase* cards() const { return _cards.get(); }

 private:
  std::unique_ptr<I18nManager> _i18n;
  std::unique_ptr<FactionDatabase> _factions;
  std::unique_ptr<HeroDatabase> _heroes;
  std::unique_ptr<CardDatabase> _cards;
};

