// Effect family: inheritance, absorption and carapaces, with the mechanisms
// other rules call around a consumption (the fed return), a kill
// (enthralment) and a strike on an ally (the reforge).
#include "model/combat/combat_effects_inherit.h"

#include <algorithm>
#include <limits>

#include "core/text.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/devouring.h"
#include "model/data/card_data.h"
#include "model/data/compiled_skill.h"

namespace {

// Moves stats, keywords and whole units between combatants, through handlers and through
// CombatEffects members that run around a consumption, a kill or a strike. An absorption works in
// a fixed order: read the prey's numbers, keywords and return ticket, remove the prey, credit the
// source, then let fed_return use the ticket. Which unit an event is about comes from uids held on
// the engine (dying, killed, entered), so these must be set before the handlers that read them
// run. Stat sums and products made here are computed in 64 bits and clamped back to int.
int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void emit_updated(CombatEngine& engine, const CombatUnit& unit, const char* reason) {
  if (engine.recording()) engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, unit, {{"reason", reason}});
}

// The keywords an absorber takes over, in the carrying order, then the claim to own invisibility.
std::vector<std::string> carried_keywords(const CombatUnit& prey) {
  // The strings are copies, so absorb_ally can still apply them once the prey has been removed.
  std::vector<std::string> out;
  for (const char* keyword : CombatEffects::ABSORBED_KEYWORDS)
    if (prey.has_tag(keyword)) out.emplace_back(keyword);
  if (prey.has_tag(CombatUnit::INVISIBLE_KEEP)) out.emplace_back(CombatUnit::INVISIBLE_KEEP);
  return out;
}

// Both tests are needed: a unit at zero health that is not yet marked dead does not count as
// standing.
bool killer_standing(const CombatUnit* killer) { return killer && !killer->is_dead && killer->health > 0; }

}  // namespace

// ================================================================ context

CombatUnit* CombatEffects::_trigger_subject(CombatEngine& engine) {
  // The first uid that resolves wins, so a dying unit takes precedence over a kill victim, and
  // that over an entering unit. Nothing here asks whether the unit is alive; callers may receive a
  // dead one and read its stats.
  for (int uid : {engine.dying_uid, engine.kill_victim_uid, engine.entered_uid})
    if (CombatUnit* u = engine.state.get_unit(uid)) return u;
  return nullptr;
}

// ============================================================== enthralment

bool CombatEffects::try_enthrall(CombatEngine& engine, CombatUnit* unit, CombatUnit* killer) {
  // True means the unit changed sides. False does not mean nothing changed: a squad may already
  // have lost all but one creature by then.
  CombatState& state = engine.state;
  if (!unit || !state.started || !killer_standing(killer)) return false;
  if (killer->side == unit->side || !has_effect(killer, "ENTHRALL_VICTIM", "ON_KILL")) return false;
  // The free slot is checked before any creature is lost, so a squad is not thinned out for a
  // takeover that has nowhere to go.
  if (state.first_empty_slot(killer->side) < 0) return false;
  if (unit->stack_count > 1) {
    // Only one creature of a squad is taken over; the rest die to the killer.
    engine._damage.lose_creatures(unit, unit->stack_count - 1, killer->uid, CombatEvent::KIND_ATTACK);
    // The losses may have changed what was checked above, so the unit, the killer and the free
    // slot are tested again before the move.
    if (unit->is_dead || !killer_standing(killer) || state.first_empty_slot(killer->side) < 0) return false;
  }
  unit->health = 1;
  return engine.move_unit(unit, killer->side);
}

// ============================================================== fed return

Dict CombatEffects::fed_ticket(CombatEngine& engine, const CombatUnit* unit) {
  // A unit that carries FED_STATUS has already come back once and gets no second ticket; nor does
  // anything consumed while a fed return is in progress.
  if (!unit || !unit->card_data || engine.fed_returning || unit->has_status(Devouring::FED_STATUS)) return Dict::object();
  for (const AbilityData& a : unit->get_abilities()) {
    if (!a.trigger_label_is("PASSIVE") || text::upper(text::trim(a.get_effect_label())) != "RETURN_FED") continue;
    // A payload of "+1/+2" gives 1 attack and 2 health; without a valid pair, effect_value serves
    // for both.
    const auto [bonus_attack, bonus_health] = stat_pair(a.string_value, a.effect_value);
    Dict ticket = Dict::object();
    ticket["card_id"] = unit->card_id;
    ticket["side"] = unit->side;
    // A unit that has already left the board has no slot, so the one it died in is used.
    ticket["slot"] = unit->slot >= 0 ? unit->slot : unit->death_slot;
    ticket["attack"] = clamp_int(int64_t{std::max(0, unit->attack)} + bonus_attack);
    // Built on max_health, not current health, so damage taken does not follow the unit: 2 of 6
    // health with a bonus of 2 returns as 8.
    ticket["health"] = clamp_int(int64_t{std::max(1, unit->max_health)} + bonus_health);
    return ticket;
  }
  return Dict::object();
}

void CombatEffects::fed_return(CombatEngine& engine, const Dict& ticket) {
  CombatState& state = engine.state;
  // An empty ticket is the normal "no return" answer of fed_ticket, so callers pass its result on
  // unchecked.
  if (!ticket.is_object() || ticket.empty()) return;
  const int side = dict_int(ticket, "side", -1);
  const std::string card_id = dict_str(ticket, "card_id", "");
  if (!CombatState::is_side(side) || card_id.empty()) return;
  int slot = dict_int(ticket, "slot", -1);
  // The remembered slot is only a wish: if it is out of range or occupied by now, the first empty
  // one is taken, and with none free the return is dropped.
  if (slot < 0 || slot >= state.slot_count(side) || state.unit_at(side, slot)) slot = state.first_empty_slot(side);
  if (slot < 0) return;

  // Restored to its saved value instead of false, so an inner return cannot clear the flag of an
  // outer one. While it is set, fed_ticket hands out nothing, which stops returns from chaining
  // during the summon.
  const bool saved = engine.fed_returning;
  engine.fed_returning = true;
  CombatUnit* back = engine.summon(side, card_id, slot);
  engine.fed_returning = saved;
  if (!back || !back->is_alive()) return;
  // Written after the summon, so the ticket's stats replace whatever the unit entered with.
  back->attack = dict_int(ticket, "attack", back->attack);
  back->max_health = std::max(1, dict_int(ticket, "health", back->max_health));
  back->health = back->max_health;
  back->set_status(Devouring::FED_STATUS, true);
  emit_updated(engine, *back, "stats");
}

// ================================================================ carapaces

void CombatEffects::refresh_carapaces(CombatEngine& engine, int side) {
  if (!CombatState::is_side(side)) return;
  for (CombatUnit* u : engine.state.living_units(side))
    if (u->refresh_carapace()) emit_updated(engine, *u, "carapace_restored");
}

// ================================================================== reforge

void CombatEffects::reforge_ally(CombatEngine& engine, CombatUnit* smith, CombatUnit* ally, const Dict& ability) {
  if (!smith || !ally || !ability.is_object() || ability.empty() || !ally->is_alive()) return;
  const std::string payload = text::trim(dict_str(ability, "string_value", ""));
  std::string pair = payload;
  std::string status;
  // "+1/+2:x" splits into the stats "+1/+2" and the status "x"; "+1/+2:combat_x" grants x as a
  // combat status instead. Without a colon the whole payload is the stat pair.
  if (const size_t colon = payload.find(':'); colon != std::string::npos) {
    pair = payload.substr(0, colon);
    status = text::lower(text::trim(std::string_view(payload).substr(colon + 1)));
  }
  const int value = clamp_int(dict_int64(ability, "value", 0));
  const auto [bonus_attack, bonus_health] = stat_pair(pair, value);
  engine.emit_fx(ability, smith->uid, ally->uid);
  engine.buff_unit(ally, bonus_attack, bonus_health, true);
  static constexpr std::string_view kCombatOnly = "combat_";
  if (text::starts_with(status, kCombatOnly)) {
    const std::string name = status.substr(kCombatOnly.size());
    if (!name.empty()) grant_combat_status(engine, ally, name);
  } else if (!status.empty()) {
    engine.add_status(ally, status);
  }
}

// ================================================================ handlers

namespace effect_handlers {

void inherit_stats(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  const CombatUnit* subject = CombatEffects::_trigger_subject(engine);
  if (!subject) return;
  // Base stats are inherited, so gains or losses in the subject's current attack and health do not
  // count. Negative values read as 0.
  const int attack = std::max(0, subject->base_attack);
  const int health = std::max(0, subject->base_health);
  // Kept apart from the pointer, so the loop need not read the subject again once buffs have
  // started.
  const int subject_uid = subject->uid;
  const std::string target = effect.target.empty() ? "RANDOM_ALLY" : effect.target;
  for (CombatUnit* u : CombatEffects::_stat_recipients(engine, source, target, effect.rule)) {
    if (u->uid == subject_uid) continue;
    engine.emit_fx(effect.record, subject_uid, u->uid);
    engine.buff_unit(u, attack, health, true);
  }
}

void absorb_ally(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  // Absorption belongs to the phase before the fight has started; afterwards the handler does
  // nothing.
  if (engine.state.started || !source.is_alive()) return;
  const std::string target = effect.target.empty() ? "OTHER_ALLIES" : effect.target;
  const std::vector<CombatUnit*> prey_list = CombatEffects::_stat_recipients(engine, source, target, effect.rule);
  for (CombatUnit* prey : prey_list) {
    // The list was made before the loop, and removals and fed returns happen in between, so each
    // prey is checked again when its turn comes.
    if (prey->uid == source.uid || !prey->is_alive() || prey->side != source.side) continue;
    engine.emit_fx(effect.record, source.uid, prey->uid);
    // The gains are 64-bit so that the additions below cannot overflow before they are clamped.
    const int64_t gain_attack = std::max(0, prey->attack);
    const int64_t gain_max = std::max(0, prey->max_health);
    const int64_t gain_health = std::max(0, prey->health);
    const std::vector<std::string> keywords = carried_keywords(*prey);
    // Must be taken before the removal, while the prey still has its slot and stats.
    const Dict ticket = CombatEffects::fed_ticket(engine, prey);
    engine.remove_unit(prey, CombatEvent::REMOVED_TRANSFORMED);
    source.attack = clamp_int(source.attack + gain_attack);
    source.max_health = clamp_int(source.max_health + gain_max);
    // Maximum and current health grow separately: a prey at 2 of 6 health adds 6 to the maximum
    // but only 2 to the current value.
    source.health = clamp_int(source.health + gain_health);
    // add_tag raises the shell of a carapace gained here and gives inspiration its attack.
    for (const std::string& keyword : keywords) source.add_tag(keyword);
    emit_updated(engine, source, "stats");
    // Last, because the prey's slot is vacant only after its removal; the summon then happens with
    // the source already strengthened.
    CombatEffects::fed_return(engine, ticket);
  }
}

void absorb_victim(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  const CombatUnit* victim = engine.state.get_unit(engine.kill_victim_uid);
  if (!victim || !source.is_alive()) return;
  engine.emit_fx(effect.record, source.uid, victim->uid);
  // The value multiplies only for a victim tagged DROWNED: with value 2, a 3/4 victim gives +6/+8
  // if drowned and +3/+4 otherwise.
  const int64_t times = effect.value > 1 && victim->has_tag(CombatEffects::DROWNED) ? effect.value : 1;
  engine.buff_unit(&source, clamp_int(std::max(0, victim->base_attack) * times),
                   clamp_int(std::max(0, victim->base_health) * times), true);
}

void restore_carapace(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  for (CombatUnit* u : CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule)) {
    // Units whose shell did not change are skipped, so they produce neither a visual effect nor an
    // update.
    if (!u->refresh_carapace()) continue;
    engine.emit_fx(effect.record, source.uid, u->uid);
    emit_updated(engine, *u, "carapace_restored");
  }
}

}  // namespace effect_handlers
