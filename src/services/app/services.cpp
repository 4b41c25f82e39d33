/*
 * Builds the locale and the content catalogues in one pass and hands out what they loaded. Each
 * catalogue keeps to the order of start: factions get the locale, then heroes and cards both get
 * the factions. The members are declared in that same order, so destruction runs from the cards
 * back to the locale.
 */
#include "services/app/services.h"

#include "core/log.h"
#include "core/path_text.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"

I18nSetup Services::packaged_i18n_setup() {
  I18nSetup setup;
  setup.locale_dir = Paths::content_path(I18nManager::LOCALE_DIR);
  setup.story_dir = PathText::join(setup.locale_dir, "story");
  setup.settings_path = Paths::user_path(I18nManager::SETTINGS_FILE);
  return setup;
}

Services::Services() = default;

// Defined here, where the catalogue types are complete, because unique_ptr needs the full type to
// delete its object.
Services::~Services() = default;

void Services::start(const std::string& lang) {
  // Order matters: faction names resolve through the locale, and heroes and
  // cards resolve their factions through the faction catalogue.
  _i18n = std::make_unique<I18nManager>(packaged_i18n_setup());
  // An empty lang leaves the language the manager came up with.
  if (!lang.empty()) _i18n->switch_language(lang, true);

  _factions = std::make_unique<FactionDatabase>(_i18n.get());
  _factions->load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));

  _heroes = std::make_unique<HeroDatabase>(_factions.get());
  _heroes->load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));

  _cards = std::make_unique<CardDatabase>(_factions.get());
  _cards->load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));

  Log::info("Services: content from '" + Paths::content() + "', user data in '" + Paths::user_data() + "'.");
}

std::string Services::start_summary() const {
  // Before start has run there is nothing to count, so the summary is empty.
  if (!_i18n || !_cards || !_heroes) return "";
  Dict params = Dict::object();
  params["cards"] = static_cast<int>(_cards->all_cards().size());
  params["heroes"] = static_cast<int>(_heroes->all_heroes().size());
  return _i18n->t("ui.start.loaded", params, "{cards} / {heroes}");
}
