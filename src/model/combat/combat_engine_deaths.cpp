// A unit leaving the board: killed (legacy, hunger, death and kill triggers,
// the hero passives that answer a death) or removed without dying.
#include <algorithm>
#include <array>

#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/data/card_data.h"

namespace {

bool passive(const CombatUnit* unit, const char* effect) { return CombatEngine::has_passive(unit, effect); }

}  // namespace

// =================================================================== killing

CombatEngine::Legacy CombatEngine::_legacy_heir(const CombatUnit* unit) {
  Legacy out;
  // An heir left null means nothing is passed on, and kill_unit tests for that.
  if (!unit->has_tag("legacy")) return out;
  const int count = std::max(1, unit->stack_count);
  // The bonus is what one creature has above its base, rounded down. A stack of 3 with 13 attack
  // and base 2 gives 13 / 3 - 2 = 2. Health is taken from max_health, so the damage that killed
  // the unit does not shrink the legacy.
  int attack = std::max(0, unit->attack / count - unit->base_attack);
  int health = std::max(0, unit->max_health / count - unit->base_health);
  if (attack == 0 && health == 0) return out;
  const std::vector<CombatUnit*> neighbours = adjacent_units(unit);
  if (neighbours.empty()) return out;
  // The dying unit cannot double its own legacy, and several doublers still only double it once.
  if (state.any_living(unit->side, [&](const CombatUnit& u) { return u.uid != unit->uid && passive(&u, "DOUBLE_LEGACY"); })) {
    attack = sat::mul(attack, 2);
    health = sat::mul(health, 2);
  }
  out.heir = neighbours.front();  // the lower slot when both exist
  out.attack = attack;
  out.health = health;
  return out;
}

Dict CombatEngine::_death_context(const CombatUnit* unit, int slot, int killer_uid, bool was_defender,
                                  bool friendly_fire) const {
  // The slot comes from the caller, who read it before the unit left the board.
  Dict context = Dict::object();
  context["uid"] = unit->uid;
  context["slot"] = slot;
  context["killer_uid"] = killer_uid;
  context["was_defender"] = was_defender;
  context["friendly_fire"] = friendly_fire;
  return context;
}

void CombatEngine::kill_unit(CombatUnit* unit, int killer_uid, bool credit_kill) {
  // This guard lets callers kill twice without harm: death events and triggers run once per unit.
  if (!unit || unit->is_dead) return;
  // The killer stays null for an uncredited kill or a unit that kills itself. Every kill reward
  // below depends on it.
  CombatUnit* killer = (credit_kill && killer_uid != unit->uid) ? state.get_unit(killer_uid) : nullptr;
  // When enthralling succeeds the death is called off: the unit is not marked dead and nothing
  // below happens.
  if (CombatEffects::try_enthrall(*this, unit, killer)) return;

  // Side, slot, defender state and heir are read while the unit still stands on the board. The
  // heir in particular is found through the neighbouring slots.
  const int side = unit->side;
  const int slot = unit->slot;
  const bool was_defender = unit->is_defender();
  const Legacy legacy = _legacy_heir(unit);
  const int killer_side = killer_uid == unit->uid ? side : damage_source_side(killer_uid);
  // A sacrifice by the unit's own side does not count as friendly fire.
  const bool friendly_fire = killer_side == side && !sacrificing;

  // Marked before any trigger runs, so an effect that tries to kill the same unit again stops at
  // the guard above.
  unit->is_dead = true;
  unit->health = std::min(unit->health, 0);
  // transform() uses this slot to let a dead unit rise where it fell.
  unit->death_slot = slot;
  state.remove_from_board(unit);

  const int creatures = std::max(1, unit->stack_count);
  if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_DIED, *unit,
                    {{"side", side},
                     {"killer_uid", killer_uid},
                     {"xp_bounty", static_cast<int64_t>(unit->xp_bounty) * creatures},
                     {"creatures", creatures}});
  }
  // Rage needs only a source on the other side, not a credited killer, so splash deaths give it
  // too.
  if (CombatState::is_side(killer_side) && killer_side != side) add_rage(killer_side);
  if (state.started) add_tally(side, "fallen", creatures);

  if (legacy.heir && legacy.heir->is_alive()) {
    if (recording()) {
      emit_event(CombatEvent::Type::LEGACY, {{"from_uid", unit->uid},
                                             {"to_uid", legacy.heir->uid},
                                             {"attack", legacy.attack},
                                             {"health", legacy.health}});
    }
    buff_unit(legacy.heir, legacy.attack, legacy.health, true);
  }
  Devouring::restore_hunger(*this, unit);

  // A devouring killer silences the victim's ON_DEATH. The per-creature deaths are told of it
  // through the same flag.
  const bool devoured = killer && CombatEffects::has_effect(killer, "DEVOUR_SOUL", "ON_KILL");
  _damage.fire_creature_deaths(unit, killer, creatures, devoured);
  if (!devoured) resolve_trigger(unit, "ON_DEATH");

  // Effects of this trigger may kill again and re-enter here. Restoring the saved uid makes later
  // ability filters of the outer death look at the right unit: A dies, B dies in answer, then A is
  // the subject again.
  const int saved_dying = dying_uid;
  dying_uid = unit->uid;
  resolve_global_trigger("ON_ANY_DEATH", unit->uid);
  dying_uid = saved_dying;

  // A killer brought down in the same exchange (even one not yet killed) fires nothing.
  if (killer && killer->is_alive()) {
    const int saved_victim = kill_victim_uid;
    kill_victim_uid = unit->uid;
    resolve_trigger(killer, "ON_KILL");
    // In slot order; allies without abilities have nothing to resolve. A
    // full row's uids stay on the stack: this runs for every kill.
    std::array<int, CombatState::MAX_SLOTS> row_allies;
    std::vector<int> more_allies;
    size_t ally_count = 0;
    // Uids are gathered before anything fires, because an ON_ALLY_KILL effect can change the row.
    // Each is looked up again below, and allies that died meanwhile are skipped.
    if (state.may_have_abilities(killer->side))
      state.for_each_living(killer->side, [&](const CombatUnit& u) {
        if (u.uid == killer->uid || !u.card_data || u.card_data->abilities.empty()) return;
        if (ally_count < row_allies.size())
          row_allies[ally_count] = u.uid;
        else
          more_allies.push_back(u.uid);
        ++ally_count;
      });
    for (size_t i = 0; i < ally_count; ++i) {
      // Past the fixed array, index MAX_SLOTS reads more_allies[0], so slot order holds across
      // both.
      const int uid = i < row_allies.size() ? row_allies[i] : more_allies[i - row_allies.size()];
      CombatUnit* ally = state.get_unit(uid);
      if (ally && ally->is_alive()) resolve_trigger(ally, "ON_ALLY_KILL");
    }
    kill_victim_uid = saved_victim;
  }

  // Deaths before the battle starts count as no loss and reach no hero passives.
  if (!state.started) return;
  state.add_counter(side, CombatState::UNITS_LOST, 1);
  // Only sides with hero passives have anything to run; the context is built for them alone.
  if (!state.hero_passives(side).empty() || !state.hero_passives(CombatState::opponent(side)).empty()) {
    // An uncredited kill shows killer_uid -1 here, though friendly_fire was still worked out from
    // the real source.
    const Dict context = _death_context(unit, slot, killer ? killer_uid : -1, was_defender, friendly_fire);
    HeroPassives::run(*this, side, "ALLY_UNIT_DIED", context);
    HeroPassives::run(*this, CombatState::opponent(side), "ENEMY_UNIT_KILLED", context);
    // Tested after both earlier runs, so a passive that has just summoned a unit for this side
    // prevents LAST_ALLY_DIED.
    if (!state.any_living(side, [](const CombatUnit&) { return true; }))
      HeroPassives::run(*this, side, "LAST_ALLY_DIED", context);
  }
  // Auras are refreshed and waiting units released only after all triggers and passives of the
  // death have changed the board.
  BoardAuras::refresh(*this);
  CombatEffects::release_waiting(*this, side);
}

void CombatEngine::remove_unit(CombatUnit* unit, const std::string& reason) {
  if (!unit || unit->is_dead) return;
  const int side = unit->side;
  // Sets the same flag as a death, so the engine's guards treat the unit as gone, but no legacy,
  // rage, tally or trigger follows.
  unit->is_dead = true;
  state.remove_from_board(unit);
  if (recording()) {
    emit_event(CombatEvent::Type::UNIT_REMOVED, {{"uid", unit->uid},
                                                 {"side", side},
                                                 {"reason", reason},
                                                 {"card_id", unit->card_id},
                                                 {"stack_count", unit->stack_count}});
  }
}
