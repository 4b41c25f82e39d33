#pragma once
// Mutations: the permanent one-step upgrades of a unit (more health, more
// attack, or a keyword it lacks) that mutation drafts, unit effects, hero
// skills and grafting hand out. A unit counts each mutation it had in its
// statuses ("mutation_" + id).
//
// Stateless: a random mutation draws from the engine's state generator.
#include <array>
#include <string>
#include <vector>

class CombatEngine;
class CombatUnit;

class Mutations {
 public:
  // The mutation table; its order is the index space of a random mutation.
  static constexpr std::array<const char*, 7> POOL = {"hp",        "atk",          "defender",   "poison",
                                                      "vampirism", "regeneration", "inspiration"};
  // "mutation_" + id: how many times that mutation was applied to the unit.
  static constexpr const char* STATUS_PREFIX = "mutation_";

  static void apply(CombatEngine& engine, CombatUnit* unit, const std::string& mutation_id);
  // The ids a random mutation may take: "hp" and "atk", and each keyword the unit lacks.
  static std::vector<std::string> pool_for(const CombatUnit* unit);
  static void apply_random(CombatEngine& engine, CombatUnit* unit);
};
