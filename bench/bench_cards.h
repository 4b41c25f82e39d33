#pragma once
// Plain cards for the benchmarks: a card of the given stats and keywords, and
// the eight-card keyword mix the fight and decision benchmarks put on both boards.
#include <memory>
#include <string>
#include <vector>

#include "model/combat/combat_catalog.h"
#include "model/data/card_data.h"

namespace bench {

inline CardPtr card(const std::string& id, int attack, int health, std::vector<std::string> tags) {
  auto c = std::make_shared<CardData>();
  c->id = id;
  c->faction = "humans";
  c->cost = 3;
  c->base_attack = attack;
  c->base_health = health;
  c->max_health = health;
  c->tags = std::move(tags);
  if (c->has_tag("inspiration")) c->max_attacks = 2;
  return c;
}

inline std::shared_ptr<const CombatCatalog> keyword_mix_catalog() {
  return CombatCatalog::from_cards({
      card("grunt", 3, 4, {}),
      card("guard", 2, 6, {"defender"}),
      card("archer", 3, 2, {"ranged"}),
      card("viper", 2, 3, {"poison"}),
      card("brute", 4, 5, {"cleave"}),
      card("shell", 1, 5, {"carapace"}),
      card("twin", 2, 3, {"inspiration"}),
      card("bat", 2, 3, {"vampirism"}),
  });
}

}  // namespace bench
