#pragma once
// Cards made in code for the shop tests, and the buy-phase board of the
// buy-board operation tests (a state that never starts, with an engine over a
// catalogue of those cards).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/data/card_data.h"
#include "test_buy_board_ops_support.h"

namespace shop_test {

using buy_test::ability;

struct CardSpec {
  std::string id;
  std::string faction = "neutral";
  int tier = 1;
  int cost = 3;
  int health = 2;
};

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

using Board = buy_test::Board;

}  // namespace shop_test
