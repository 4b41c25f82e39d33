#pragma once
// Effect family: mutations. Handlers of the interpreter's registration table
// (combat_effects_table.cpp); each has the EffectHandler signature of
// combat_effects.h. They are defined in mutations.cpp, beside the mutation
// table and the operations that apply one (Mutations, mutations.h).
#include "model/combat/combat_effects.h"

namespace effect_handlers {

void mutate_self(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void mutate_allies(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);

}  // namespace effect_handlers
