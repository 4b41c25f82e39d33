#pragma once
// Bonuses that follow the board from moment to moment in a running fight: a
// unit's adjacent aura (attack and health for its living neighbours) and the
// veils that make allies invisible; and the hero's AURA passives, which buff
// each unit of the side once as it enters (for the rest of the match).
//
// Stateless: what a unit has had is kept in its statuses (the keys below).
#include <string>

#include "core/dict_fwd.h"

class AbilityData;
class CombatEngine;
class CombatUnit;

class BoardAuras {
 public:
  static constexpr const char* ADJACENT_AURA_ATTACK = "adjacent_aura_attack";
  static constexpr const char* ADJACENT_AURA_HEALTH = "adjacent_aura_health";
  // 0 or absent: not veiled yet in this fight; 1: invisible through a veil; 2: the veil is over.
  static constexpr const char* VEIL_STATUS = "veiled";
  // "aura_" + a passive id: that AURA passive has buffed the unit (for the rest of the match).
  static constexpr const char* AURA_PREFIX = "aura_";

  // The ability gives its neighbours an adjacent aura / veils its allies.
  static bool gives_adjacent_aura(const AbilityData& ability);
  static bool veils_allies(const AbilityData& ability);
  // Every living unit's own adjacent-aura bonus, then the veils; only in a running fight.
  static void refresh(CombatEngine& engine);
  static void set_adjacent_aura(CombatEngine& engine, CombatUnit* unit, int want_atk, int want_hp);
  // Every matching AURA passive of the unit's side it has not had yet.
  static void apply(CombatEngine& engine, CombatUnit* unit);
  static std::string marker_of(const Dict& skill);

 private:
  static bool _matches(const Dict& skill, const CombatUnit* unit);
};
