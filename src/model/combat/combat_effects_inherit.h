#pragma once
// Effect family: inheritance, absorption and carapaces. Handlers of the
// interpreter's registration table (combat_effects_table.cpp); each has the
// EffectHandler signature of combat_effects.h. The mechanisms around them
// (fed returns, enthralment, the reforge reaction, carapace refreshes) are
// CombatEffects members, defined in the same file.
#include "model/combat/combat_effects.h"

namespace effect_handlers {

void inherit_stats(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void absorb_ally(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void absorb_victim(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void restore_carapace(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);

}  // namespace effect_handlers
