/*
 * Reads factions, texts, heroes and cards from a content folder and offers them as the catalogues
 * a match is built with. load() builds everything in local owners and moves them into the members
 * only once heroes and cards have proved non-empty, so a failed call leaves the members as they
 * were. The catalogues are filled from pointers to objects this class owns, so it has to outlive
 * the matches that use them.
 */
#include "model/bots/match_content.h"

#include <filesystem>

#include "core/log.h"
#include "core/path_text.h"
#include "core/text.h"
#include "model/bots/bot_tuning.h"
#include "model/combat/combat_catalog.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"

MatchContent::MatchContent() = default;

// Defined here, where the database types are complete; the header only declares them, and
// unique_ptr needs the full type to delete its object.
MatchContent::~MatchContent() = default;

bool MatchContent::load(const std::string& root, std::string& error) {
  // With an error code, is_directory reports an unreadable path as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    error = text::fmt("content folder '%s' not found", {root});
    return false;
  }
  const std::string cards_path = PathText::join(root, "data/cards.json");
  const std::string heroes_path = PathText::join(root, "data/heroes.json");
  LogCapture quiet_loading;
  auto factions = std::make_unique<FactionDatabase>();
  factions->load_from_json(PathText::join(root, "data/factions.json"));
  I18nSetup setup;
  setup.locale_dir = PathText::join(root, "data/locale");
  setup.story_dir = PathText::join(setup.locale_dir, "story");
  setup.settings_path = "/dev/null";  // nothing is saved
  setup.system_locale = SystemLocale::from_name("en_US");
  auto i18n = std::make_unique<I18nManager>(setup);
  factions->set_texts(i18n.get());
  auto heroes = std::make_unique<HeroDatabase>(factions.get());
  heroes->load_database_from_json(heroes_path);
  if (heroes->get_all_heroes().empty()) {
    error = text::fmt("no heroes could be read from '%s'", {heroes_path});
    return false;
  }
  auto cards = std::make_unique<CardDatabase>(factions.get());
  cards->load_database_from_json(cards_path);
  if (cards->all_cards().empty()) {
    error = text::fmt("no cards could be read from '%s'", {cards_path});
    return false;
  }
  // Moving a unique_ptr keeps the object's address, so the faction and text pointers passed
  // between the databases above stay valid.
  _factions = std::move(factions);
  _i18n = std::move(i18n);
  _heroes = std::move(heroes);
  _cards = std::move(cards);
  _catalogs.cards = _cards.get();
  _catalogs.heroes = _heroes.get();
  _catalogs.factions = _factions.get();
  // Has to read the member: the local cards is null after the move.
  _catalogs.combat = CombatCatalog::from_database(*_cards);
  _catalogs.bot_tuning = BotTuning::load(root);
  return true;
}
