// The summon-status modifier: every summoned unit of one card gets a status.
// (The squad joins and the waiting queue live with the summon family in
// combat_effects_summons.cpp; the legion and hero summons with the hero skills.)
#include <string>
#include <vector>

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"

void CombatEffects::summon_status(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !CombatState::is_side(unit->side) || !engine.state.has_modifier(unit->side, "SUMMON_STATUS")) return;
  const Dict skill = engine.state.modifier_skill(unit->side, "SUMMON_STATUS");
  const std::vector<std::string> parts = text::split(dict_str(skill, "string_value", ""), ':');
  if (parts.size() != 2 || text::trim(parts[0]) != unit->card_id) return;
  const std::string status = text::trim(parts[1]);
  if (!status.empty()) engine.add_status(unit, status);
}
