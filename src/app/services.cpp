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
  // Order matters: faction names resolve through the locale, and heroes and
  // cards resolve their factions through the faction catalogue.
  _i18n = std::make_unique<I18nManager>();
  if (!lang.empty()) _i18n->switch_language(lang, true);

  _factions = std::make_unique<FactionDatabase>(_i18n.get());
  _factions->load_from_json();

  _heroes = std::make_unique<HeroDatabase>(_factions.get());
  _heroes->load_database_from_json();

  _cards = std::make_unique<CardDatabase>(_factions.get());
  _cards->load_database_from_json();

  // Only the widgets still read the process-wide registry, and only the first
  // set of services fills it: a second set (a test's, a hosted match's) is
  // handed down explicitly and never replaces the program's.
  if (g_services == this) {
    Content::set_i18n(_i18n.get());
    Content::set_factions(_factions.get());
    Content::set_heroes(_heroes.get());
    Content::set_cards(_cards.get());
  }

  Log::info("Services: content from '" + Paths::content() + "', user data in '" + Paths::user_data() + "'.");
}

std::string Services::start_summary() const {
  if (!_i18n || !_cards || !_heroes) return "";
  Dict params = Dict::object();
  params["cards"] = static_cast<int>(_cards->all_cards().size());
  params["heroes"] = static_cast<int>(_heroes->all_heroes().size());
  return _i18n->t("ui.start.loaded", params, "{cards} / {heroes}");
}
