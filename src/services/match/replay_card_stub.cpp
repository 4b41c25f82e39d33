/*
 * Builds card records from recorded unit rows or combat units, with both conversions ending in
 * make, which applies the fallbacks for empty text and low health, unless the unit carries its own
 * record.
 */
#include "services/match/replay_card_stub.h"

#include <algorithm>

#include "core/dict.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/combat/combat_unit.h"

CardData ReplayCardStub::make(const std::string& card_id, int attack, int health, const std::string& faction) {
  CardData card;
  card.id = card_id.empty() ? "unknown" : card_id;
  card.card_name = card_id.empty() ? "Unknown" : card_id;
  card.faction = faction.empty() ? CardData::FACTION_NEUTRAL : faction;
  card.base_attack = attack;
  card.base_health = std::max(1, health);
  // Taken from the raised value, so health 0 gives 1 in both fields.
  card.max_health = card.base_health;
  card.cost = 0;
  card.tier = 1;
  return card;
}

namespace {

// The first of the keys that holds a whole number, else the fallback.
int first_int(const Dict& d, std::initializer_list<const char*> keys, int fallback) {
  for (const char* key : keys) {
    auto it = d.find(key);
    // The first key with a number settles the result: if whole_in yields no value for it, the
    // fallback is returned and later keys are not tried.
    if (it != d.end() && it->is_number()) return static_cast<int>(dict::whole_in(*it, -sat::LIMIT, sat::LIMIT).value_or(fallback));
  }
  return fallback;
}

std::string first_text(const Dict& d, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto it = d.find(key);
    // An empty string counts as missing, so an empty faction_key lets faction answer.
    if (it != d.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  }
  return "";
}

}  // namespace

CardData ReplayCardStub::from_unit_dict(const Dict& unit) {
  if (!unit.is_object()) return make("unknown", 0, 1);
  std::string id = first_text(unit, {"card_id"});
  if (id.empty()) id = "unknown";
  // A health of 0 is still a number and goes before max_health; make then raises it to 1.
  return make(id, first_int(unit, {"attack", "base_attack"}, 0),
              first_int(unit, {"health", "max_health", "base_health"}, 1), first_text(unit, {"faction_key", "faction"}));
}

CardData ReplayCardStub::from_combat_unit(const CombatUnit* unit) {
  if (!unit) return make("unknown", 0, 1);
  if (unit->card_data) return *unit->card_data;
  return make(unit->card_id, unit->attack, std::max(1, unit->max_health), unit->faction_key);
}
