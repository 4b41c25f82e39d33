#pragma once
// Effect family: devouring, sacrifice, grafting, hunger, growth and volleys.
// Handlers of the interpreter's registration table (combat_effects_table.cpp);
// each has the EffectHandler signature of combat_effects.h. They are defined
// in devouring.cpp, beside the reactions to a strike on an own unit and the
// hunger bookkeeping (Devouring, devouring.h) that they share helpers with.
#include "model/combat/combat_effects.h"

namespace effect_handlers {

void devour_ally(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void devour_soul(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void halve_others_health(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void hasten_growth(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void volley(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);

}  // namespace effect_handlers
