#pragma once
// Builders for the buy-board operation tests (and the shop's, which share
// the board and the ability builder): cards with abilities made in code, a
// board (state + engine over a catalogue of those cards) that has not
// started, and short views of the events.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/ability_data.h"
#include "model/data/card_data.h"

namespace buy_test {

inline AbilityData ability(const std::string& trigger, const std::string& effect, int value = 0,
                           const std::string& string_value = "", const std::string& target = "SELF",
                           const std::string& filter = "", const std::string& condition = "") {
  AbilityData a;
  a.trigger_label = trigger;
  a.effect_label = effect;
  a.effect_value = value;
  a.string_value = string_value;
  a.target_type = target;
  a.filter = filter;
  a.condition = condition;
  return a;
}

inline CardPtr card(const std::string& id, int attack, int health, std::vector<std::string> tags = {},
                    std::vector<AbilityData> abilities = {}, const std::string& faction = "evolphs") {
  auto c = std::make_shared<CardData>();
  c->id = id;
  c->card_name = id;
  c->faction = faction;
  c->base_attack = attack;
  c->base_health = health;
  c->max_health = health;
  c->tags = std::move(tags);
  c->abilities = std::move(abilities);
  c->cost = 3;
  return c;
}

inline CardPtr consumable(const std::string& id, std::vector<AbilityData> abilities) {
  auto c = std::make_shared<CardData>(*card(id, 0, 1, {}, std::move(abilities), "neutral"));
  c->is_consumable = true;
  return c;
}

// A buy-phase board: a state that never starts, its catalogue and an engine.
class Board {
 public:
  explicit Board(const std::vector<CardPtr>& cards) : engine(state) {
    state.catalog = CombatCatalog::from_cards(cards);
    state.hero_present = {true, true};
    state.hero_hp = {30, 30};
    state.hero_max_hp = {40, 40};
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // A fresh unit of a catalogue card put straight into the state (no event),
  // with the instance key a player's board gives it.
  CombatUnit* put(const std::string& card_id, int side, int slot, const std::string& key = "") {
    CombatUnit u =
        CombatUnit::from_card_data(state.catalog->get_card(card_id), state.catalog->get_faction_key(card_id));
    u.instance_key = key;
    return state.add_unit(std::move(u), side, slot);
  }

  std::vector<Dict> events() { return engine.take_events(); }

  CombatState state;
  CombatEngine engine;
};

// "type" or "type:reason" of each event, in order.
inline std::vector<std::string> kinds(const std::vector<Dict>& events) {
  std::vector<std::string> out;
  for (const Dict& e : events) {
    std::string k = e.value("type", std::string());
    if (e.contains("reason") && e["reason"].is_string()) k += ":" + e["reason"].get<std::string>();
    out.push_back(k);
  }
  return out;
}

struct Fired {
  int uid;
  std::string trigger;
  std::string effect;
  bool operator==(const Fired&) const = default;
};

// Records every ability the engine fires (the interpreter itself does nothing yet).
inline void observe(CombatEngine& engine, std::vector<Fired>& fired) {
  engine.ability_observer = [&fired](const CombatUnit& unit, const std::string& trigger, const Dict& effect) {
    fired.push_back({unit.uid, trigger, effect.value("effect", std::string())});
  };
}

}  // namespace buy_test
