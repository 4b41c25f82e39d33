#pragma once
// Effect family: summons, squads, transformations, creatures and gold.
// Handlers of the interpreter's registration table (combat_effects_table.cpp);
// each has the EffectHandler signature of combat_effects.h.
#include "model/combat/combat_effects.h"

namespace effect_handlers {

// SUMMON, SPAWN_TOKEN.
void summon(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void join_squad(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void transform(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void transform_into_victim(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void add_creatures(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
// ADD_GOLD, GIVE_GOLD.
void add_gold(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void upgrade_discount(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);

}  // namespace effect_handlers
