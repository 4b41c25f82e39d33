#pragma once
// Small card sets built in code for the bot tests: each test names the cards
// it needs with only the fields that matter to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_tuning.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

namespace ai_test {

// spec keys: faction, attack, health, tier, cost, blood, tags, abilities,
// consumable, max_attacks.
inline CardPtr card(const std::string& id, const Dict& spec = Dict::object()) {
  auto c = std::make_shared<CardData>();
  c->id = id;
  c->card_name = id;
  c->faction = dict_str(spec, "faction", "humans");
  c->base_attack = dict_int(spec, "attack", 2);
  c->base_health = dict_int(spec, "health", 3);
  c->max_health = c->base_health;
  c->tier = dict_int(spec, "tier", 1);
  c->cost = dict_int(spec, "cost", 3);
  c->blood_cost = dict_int(spec, "blood", 0);
  c->max_attacks = dict_int(spec, "max_attacks", 1);
  c->is_consumable = dict_bool(spec, "consumable", false);
  c->tags = dict_str_list(spec, "tags");
  for (const Dict& a : dict_arr(spec, "abilities")) c->abilities.push_back(AbilityData::from_dictionary(a));
  return c;
}

inline Dict ability(const std::string& trigger, const std::string& effect, int value = 0,
                    const std::string& target = "SELF", const std::string& string_value = "",
                    const std::string& filter = "") {
  return Dict{{"trigger", trigger}, {"effect", effect},           {"value", value},
              {"target", target},   {"string_value", string_value}, {"filter", filter}};
}

inline std::shared_ptr<const CombatCatalog> catalog(const std::vector<CardPtr>& cards) {
  return CombatCatalog::from_cards(cards);
}

// A unit of the catalogue's card, placed on the state.
inline CombatUnit* place(CombatState& state, const std::string& card_id, int side, int slot = -1) {
  CardPtr c = state.catalog->get_card(card_id);
  return state.add_unit(CombatUnit::from_card_data(c, state.catalog->get_faction_key(card_id)), side, slot);
}

// The tuning tables read from a fixture folder (none until a test names one).
class TuningFiles : public ::testing::Test {
 protected:
  BotTuning tuning;
  void use(const std::string& folder) { tuning = *BotTuning::load(std::string(QUORVAL_FIXTURES) + "/ai/" + folder); }
};

}  // namespace ai_test
