#include "ai/model/shared_fight_catalog.h"

#include <mutex>

#include "combat/combat_catalog.h"
#include "data/card_database.h"
#include "data/content.h"
#include "data/faction_database.h"

namespace {

// Callers are on the main thread; the lock only keeps a stray worker call from
// racing the first build.
std::mutex& catalog_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const CombatCatalog>& catalog_slot() {
  static std::shared_ptr<const CombatCatalog> catalog;
  return catalog;
}

}  // namespace

std::shared_ptr<const CombatCatalog> SharedFightCatalog::get_catalog() {
  std::lock_guard<std::mutex> lock(catalog_mutex());
  std::shared_ptr<const CombatCatalog>& catalog = catalog_slot();
  if (!catalog) {
    const CardDatabase* cards = Content::cards();
    if (cards)
      catalog = CombatCatalog::from_database(*cards);
    else
      catalog = CombatCatalog::from_cards({}, [](const std::string& raw) { return FactionDatabase::resolve_in(nullptr, raw); });
  }
  return catalog;
}

void SharedFightCatalog::drop() {
  std::lock_guard<std::mutex> lock(catalog_mutex());
  catalog_slot().reset();
}
