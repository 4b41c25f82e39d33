/*
 * Scores a combat position for one side as a plain number. Unit values, built from stats, tags,
 * abilities and pending poison, are summed per side with the hero's weighted health, and the
 * evaluation is one side's sum minus the other's. A dead hero overrides the sums with a fixed
 * score. The functions keep no state and only read what they are given.
 */
#include "ai/model/ai_policy.h"

#include <algorithm>
#include <cmath>

#include "combat/combat_engine.h"
#include "combat/combat_rules.h"
#include "combat/det_rng.h"
#include "core/text.h"

const std::vector<std::pair<std::string, double>> AIPolicy::KEYWORD_VALUE = {
    {"defender", 2.0}, {"carapace", 2.5}, {"ranged", 2.5},    {"inspiration", 3.0},  {"swift", 2.5},
    {"legacy", 1.5},   {"madness", 2.0},  {"cleave", 3.0},    {"pierce", 2.0},       {"vampirism", 2.5},
    {"poison", 3.0},   {"regeneration", 2.0}, {"healer", 1.5}, {"invisible", 2.0},   {"cannot_attack", -4.0},
};

// The tag is normalized before the exact comparison, so the table's names must be in normalized
// form to match. An unlisted tag is worth 0.
double AIPolicy::keyword_value(const std::string& tag) {
  const std::string key = CombatUnit::normalize_tag(tag);
  for (const auto& [name, value] : KEYWORD_VALUE)
    if (name == key) return value;
  return 0.0;
}

namespace {

// The poison a unit's stacks will still deal: each stack's amount falls by one
// a turn but never below one while turns remain.
double poison_to_come(const CombatUnit& unit) {
  double total = 0.0;
  for (const PoisonStack& stack : unit.poison_stacks) {
    int amount = stack.amount;
    // A stack of 3 with 5 turns left adds 3 + 2 + 1 + 1 + 1 = 8.
    for (int turn = 0; turn < stack.turns_left; ++turn) {
      if (amount <= 0) break;
      total += amount;
      amount = std::max(1, amount - 1);
    }
  }
  return total;
}

}  // namespace

double AIPolicy::unit_value(const CombatUnit* unit, bool with_strikes) {
  if (!unit || !unit->is_alive()) return 0.0;
  const double attack = std::max(0, unit->attack);
  double v = attack * 1.0 + std::max(0, unit->health) * 0.8;
  for (const std::string& tag : unit->tags()) v += keyword_value(tag);
  // This comes on top of the table's value: with 5 attack, inspiration adds 3.0 + 3.0 = 6.
  if (unit->has_tag("inspiration")) v += attack * 0.6;
  if (unit->has_carapace_up()) v += attack * 0.2 + 2.0;
  if (with_strikes) v += unit->attacks_left * attack * 0.25;
  v -= 0.5 * poison_to_come(*unit);
  if (unit->card_data) v += 1.0 * static_cast<double>(unit->card_data->abilities.size());
  // The floor keeps a living unit above a dead one, which scores 0, however much poison it
  // carries.
  return std::max(0.5, v);
}

double AIPolicy::side_value(const CombatState& state, int side, bool with_strikes) {
  if (!CombatState::is_side(side)) return 0.0;
  double v = 0.0;
  for (const CombatUnit* unit : state.living_units(side)) v += unit_value(unit, with_strikes);
  const size_t s = static_cast<size_t>(side);
  if (state.hero_present[s]) v += HERO_HP_WEIGHT * state.hero_hp[s];
  return v;
}

double AIPolicy::evaluate(const CombatState& state, int side, bool with_strikes) {
  if (!CombatState::is_side(side)) return 0.0;
  const int other = CombatState::opponent(side);
  // The opponent's hero is checked first, so if both are dead the result is the winning score.
  if (state.is_hero_dead(other)) return LETHAL_SCORE;
  if (state.is_hero_dead(side)) return -LETHAL_SCORE;
  return side_value(state, side, with_strikes) - side_value(state, other, with_strikes);
}
