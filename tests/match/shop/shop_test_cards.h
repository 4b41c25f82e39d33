/*
 * Builds cards and a two-sided combat state in memory, so a test needs no card files. A CardSpec
 * becomes card data through make, Board puts such cards into a catalogue, and put looks one up by
 * id to place a unit of it. A card therefore has to be in the list given to the constructor before
 * put can use it.
 */
#pragma once
// Cards made in code for the shop tests, and a buy-phase board (a state that
// never starts, with an engine over a catalogue of those cards).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "combat/combat_catalog.h"
#include "combat/combat_engine.h"
#include "combat/combat_state.h"
#include "data/ability_data.h"
#include "data/card_data.h"

namespace shop_test {

inline AbilityData ability(const std::string& trigger, const std::string& effect, int value = 0) {
  AbilityData a;
  a.trigger_label = trigger;
  a.effect_label = effect;
  a.effect_value = value;
  a.target_type = "SELF";
  return a;
}

struct CardSpec {
  std::string id;
  std::string faction = "neutral";
  int tier = 1;
  int cost = 3;
  int health = 2;
};

// The id doubles as the card's name, and attack is 1 whatever the spec says.
inline std::shared_ptr<CardData> make(const CardSpec& spec) {
  auto c = std::make_shared<CardData>();
  c->id = spec.id;
  c->card_name = spec.id;
  c->faction = spec.faction;
  c->tier = spec.tier;
  c->cost = spec.cost;
  c->base_attack = 1;
  c->base_health = spec.health;
  c->max_health = spec.health;
  return c;
}

inline CardPtr card(const CardSpec& spec) { return make(spec); }

class Board {
 public:
  explicit Board(const std::vector<CardPtr>& cards) : engine(state) {
    state.catalog = CombatCatalog::from_cards(cards);
    state.hero_present = {true, true};
    // At 30 of 40 hit points a hero can be healed by 10 before reaching the maximum.
    state.hero_hp = {30, 30};
    state.hero_max_hp = {40, 40};
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  CombatUnit* put(const std::string& card_id, int side, int slot, const std::string& key = "") {
    CombatUnit u =
        CombatUnit::from_card_data(state.catalog->get_card(card_id), state.catalog->get_faction_key(card_id));
    u.instance_key = key;
    return state.add_unit(std::move(u), side, slot);
  }

  // Declared before engine, which is constructed from it.
  CombatState state;
  CombatEngine engine;
};

}  // namespace shop_test
