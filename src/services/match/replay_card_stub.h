#pragma once
// A stand-by card record for a card id the running catalogue lacks: a replay,
// a watched match or an online state recorded with other content still shows
// a card with the recorded numbers instead of an empty slot.
#include <string>

#include "core/dict_fwd.h"
#include "model/data/card_data.h"

class CombatUnit;

class ReplayCardStub {
 public:
  // Cost 0 and tier 1; an empty id reads as "unknown" (named "Unknown"), an
  // empty faction as the neutral one, a health below 1 as 1.
  static CardData make(const std::string& card_id, int attack, int health, const std::string& faction = "");
  // From a recorded unit row: attack, else base_attack; health, else
  // max_health, else base_health; faction_key, else faction.
  static CardData from_unit_dict(const Dict& unit);
  // A unit that carries its card record gives that record; none gives "unknown".
  static CardData from_combat_unit(const CombatUnit* unit);
};
