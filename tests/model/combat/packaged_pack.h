#pragma once
// The packaged card pack for suites that fight over the whole of it: the
// factions and cards installed as the global catalogues, the fight catalogue,
// the unit and consumable cards apart, and the default combat timers. One is
// made per suite; its end uninstalls the catalogues.
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"

struct PackagedPack {
  FactionDatabase factions;
  CardDatabase cards;
  std::shared_ptr<const CombatCatalog> catalog;
  std::vector<CardPtr> units;
  std::vector<CardPtr> items;

  PackagedPack() {
    Paths::set_content(QUORVAL_CONTENT);
    factions.load_from_json(std::string(QUORVAL_CONTENT) + "/data/factions.json");
    cards.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
    catalog = CombatCatalog::from_database(cards);
    for (const CardPtr& card : cards.all_cards()) (CardDatabase::is_consumable(card.get()) ? items : units).push_back(card);
  }
  ~PackagedPack() = default;
  PackagedPack(const PackagedPack&) = delete;
  PackagedPack& operator=(const PackagedPack&) = delete;
};
