#include "app/services.h"

#include "core/log.h"
#include "core/paths.h"
#include "data/card_database.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "data/hero_database.h"
#include "data/i18n_manager.h"

namespace {
Services* g_services = nullptr;
}  // namespace

Services* services() { return g_services; }

Services::Services() {
  if (!g_services) g_services = this;
}

Services::~Services() {
  // Withdraw the catalogues before they go, so nothing reads a freed one.
  if (g_services == this) {
    Content::clear();
    g_services = nullptr;
  }
}

void Services::start(const std::string& lang) {
  // Order matters: faction names resolve through the locale, and the card
  // catalogue's in-play set reads the heroes.
  _i18n = std::make_unique<I18nManager>();
  Content::set_i18n(_i18n.get());
  if (!lang.empty()) _i18n->switch_language(lang, true);

  _factions = std::make_unique<FactionDatabase>();
  _factions->load_from_json();
  Content::set_factions(_factions.get());

  _heroes = std::make_unique<HeroDatabase>();
  _heroes->load_database_from_json();
  Content::set_heroes(_heroes.get());

  _cards = std::make_unique<CardDatabase>();
  _cards->load_database_from_json();
  Content::set_cards(_cards.get());

  Log::info("Services: content from '" + Paths::content() + "', user data in '" + Paths::user_data() + "'.");
}

std::string Services::start_summary() const {
  if (!_i18n || !_cards || !_heroes) return "";
  Dict params = Dict::object();
  params["cards"] = static_cast<int>(_cards->all_cards().size());
  params["heroes"] = static_cast<int>(_heroes->all_heroes().size());
  return _i18n->t("ui.start.loaded", params, "{cards} / {heroes}");
}
