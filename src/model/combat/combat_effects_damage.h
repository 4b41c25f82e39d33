#pragma once
// Effect family: stats, healing, statuses, damage and extra attacks. Handlers
// of the interpreter's registration table (combat_effects_table.cpp); each has
// the EffectHandler signature of combat_effects.h.
#include "model/combat/combat_effects.h"

namespace effect_handlers {

// ADD_STATS, ADD_STATS_TO_ALLIES, BUFF_STATS, MODIFY_STAT.
void buff_stats(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void add_max_hp(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void combat_buff(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void chill(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void heal(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void heal_hero_max_hp(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void apply_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void combat_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void combat_lose_status(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void deal_damage(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void kill(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void echo_strike(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void grant_attack(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);
void ally_death_hits_hero(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);

}  // namespace effect_handlers
