#pragma once
// Small builders shared by the combat tests: card records made in code, units
// and states with both boards filled.
#include <memory>
#include <string>
#include <vector>

#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

namespace combat_test {

inline CardPtr make_card(const std::string& id, int attack, int health, std::vector<std::string> tags = {},
                         const std::string& faction = "humans", int cost = 3, int tier = 1) {
  auto card = std::make_shared<CardData>();
  card->id = id;
  card->card_name = id;
  card->faction = faction;
  card->base_attack = attack;
  card->base_health = health;
  card->max_health = health;
  card->tags = std::move(tags);
  card->cost = cost;
  card->tier = tier;
  return card;
}

// A living unit with attacks, ready to strike in a started fight.
inline CombatUnit make_unit(const std::string& id, int attack, int health, std::vector<std::string> tags = {}) {
  CombatUnit u = CombatUnit::from_card_data(make_card(id, attack, health, std::move(tags)));
  u.attacks_left = u.max_attacks;
  return u;
}

inline CombatUnit* place(CombatState& state, CombatUnit unit, int side, int slot = -1) {
  return state.add_unit(std::move(unit), side, slot);
}

// A fight that has begun with side A to move and both heroes present at 20 of 40.
inline CombatState started_state() {
  CombatState s;
  s.started = true;
  s.opening_turn_pending = false;
  s.current_side = CombatState::SIDE_A;
  s.hero_present = {true, true};
  s.hero_hp = {20, 20};
  s.hero_max_hp = {40, 40};
  return s;
}

}  // namespace combat_test
