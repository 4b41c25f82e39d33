#pragma once
// The packaged faction, card and hero catalogues with the texts the screens
// show them in, for the widget benchmarks.
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"

namespace bench {

inline void load_catalogs(I18nManager& i18n, FactionDatabase& factions, CardDatabase& cards, HeroDatabase& heroes) {
  factions.set_texts(&i18n);
  factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
  cards.set_factions(&factions);
  cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  heroes.set_factions(&factions);
  heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
}

}  // namespace bench
