#pragma once
// One entry of a fight's event log: a dictionary with a type and the fields
// of that type. Two engines given the same snapshot and actions must produce
// equal lists, so the catalogue of types, their fields and the key order
// (own fields, then "uid" and "unit" for a unit event, then "type") is fixed here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"

class CombatUnit;

class CombatEvent {
 public:
  // Event types.
  static constexpr const char* COMBAT_STARTED = "combat_started";
  static constexpr const char* TURN_STARTED = "turn_started";
  static constexpr const char* TURN_ENDED = "turn_ended";
  static constexpr const char* STRIKE_STARTED = "strike_started";
  static constexpr const char* STRIKE_ENDED = "strike_ended";
  static constexpr const char* ATTACK_RESOLVED = "attack_resolved";
  static constexpr const char* DAMAGE = "damage";
  static constexpr const char* HEAL = "heal";
  static constexpr const char* POISON_APPLIED = "poison_applied";
  static constexpr const char* POISON_CLEANSED = "poison_cleansed";
  static constexpr const char* POISON_TICK = "poison_tick";
  static constexpr const char* CREATURES_LOST = "creatures_lost";
  static constexpr const char* UNIT_DIED = "unit_died";
  static constexpr const char* LEGACY = "legacy";
  static constexpr const char* HERO_DAMAGED = "hero_damaged";
  static constexpr const char* HERO_MAX_HP_CHANGED = "hero_max_hp_changed";
  static constexpr const char* HERO_HEALED = "hero_healed";
  static constexpr const char* GOLD_GRANTED = "gold_granted";
  static constexpr const char* GOLD_SPENT = "gold_spent";
  static constexpr const char* INCOME_GRANTED = "income_granted";
  static constexpr const char* UNIT_REMOVED = "unit_removed";
  static constexpr const char* UNIT_MOVED = "unit_moved";
  static constexpr const char* UNIT_SUMMONED = "unit_summoned";
  static constexpr const char* MUTATED = "mutated";
  static constexpr const char* SKILL_USED = "skill_used";
  static constexpr const char* TALLY_CHANGED = "tally_changed";
  static constexpr const char* PASSIVE_FIRED = "passive_fired";
  static constexpr const char* UPGRADE_DISCOUNTED = "upgrade_discounted";
  static constexpr const char* ABILITY_FX = "ability_fx";
  static constexpr const char* UNIT_UPDATED = "unit_updated";
  static constexpr const char* COMBAT_ENDING = "combat_ending";
  static constexpr const char* COMBAT_ENDED = "combat_ended";

  // The types as numbers, in catalogue order (types()); UNKNOWN for a
  // dictionary event whose type is not in the catalogue.
  enum class Type : uint8_t {
    COMBAT_STARTED, TURN_STARTED, TURN_ENDED, STRIKE_STARTED, STRIKE_ENDED, ATTACK_RESOLVED, DAMAGE, HEAL,
    POISON_APPLIED, POISON_CLEANSED, POISON_TICK, CREATURES_LOST, UNIT_DIED, LEGACY, HERO_DAMAGED,
    HERO_MAX_HP_CHANGED, HERO_HEALED, GOLD_GRANTED, GOLD_SPENT, INCOME_GRANTED, UNIT_REMOVED, UNIT_MOVED,
    UNIT_SUMMONED, MUTATED, SKILL_USED, TALLY_CHANGED, PASSIVE_FIRED, UPGRADE_DISCOUNTED, ABILITY_FX,
    UNIT_UPDATED, COMBAT_ENDING, COMBAT_ENDED, UNKNOWN
  };
  static const char* type_name(Type type);
  static Type type_of(std::string_view name);

  // Damage kinds ("kind" of "damage" and of a broken carapace).
  static constexpr const char* KIND_ATTACK = "attack";
  static constexpr const char* KIND_CLEAVE = "cleave";
  static constexpr const char* KIND_RETALIATION = "retaliation";
  static constexpr const char* KIND_OVERFLOW = "overflow";
  static constexpr const char* KIND_SPLASH = "splash";
  static constexpr const char* KIND_ABILITY = "ability";
  static constexpr const char* KIND_POISON = "poison";

  // Reasons of "unit_removed".
  static constexpr const char* REMOVED_SOLD = "sold";
  static constexpr const char* REMOVED_MERGED = "merged";
  static constexpr const char* REMOVED_FUSED = "fused";
  static constexpr const char* REMOVED_TRANSFORMED = "transformed";
  static constexpr const char* REMOVED_EXPIRED = "expired";

  struct TypeSpec {
    const char* type;
    bool unit_event;
    // Own fields in order; a name beginning with '?' may be left out.
    std::vector<const char*> fields;
  };
  struct ReasonSpec {
    const char* reason;
    std::vector<const char*> extra_fields;
  };

  static const std::vector<TypeSpec>& types();           // the 32 types in catalogue order
  static const std::vector<ReasonSpec>& update_reasons();  // reasons of "unit_updated"
  static const std::vector<const char*>& damage_kinds();
  static const std::vector<const char*>& removed_reasons();
  static const std::vector<const char*>& passive_triggers();
  static const TypeSpec* spec(const std::string& type);
  static bool is_unit_event(const std::string& type);

  // A copy of data with "type" added last.
  static Dict make(const std::string& type, Dict data);
  // A copy of extra with "uid" and "unit" (the unit's snapshot now) and "type" added.
  static Dict make_unit(const std::string& type, const CombatUnit& unit, Dict extra = Dict::object());

  // "" when the event has exactly its type's keys in the fixed order;
  // otherwise a short description of the first difference.
  static std::string shape_error(const Dict& event);
};
