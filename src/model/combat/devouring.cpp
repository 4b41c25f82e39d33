// Effect family: devouring, sacrifice, grafting, hunger, growth and volleys.
// These rules consume or reshape own units; every consumption takes the
// prey's return ticket first and redeems it last, so a fed unit comes back
// after all the reactions to its death have run.
#include "model/combat/devouring.h"

#include "model/combat/combat_effects_devour.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <limits>

#include "core/text.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_data.h"
#include "model/data/compiled_skill.h"

namespace {

int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int whole_or_zero(const std::string& s) {
  int64_t v = 0;
  if (!DetRng::parse_decimal(text::trim(s), v)) return 0;
  return clamp_int(v);
}

void emit_stats(CombatEngine& engine, const CombatUnit& unit) {
  if (engine.recording()) engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, unit, {{"reason", "stats"}});
}

// Attack, maximum health and health grow directly, not as a buff.
void grow(CombatUnit& unit, int64_t attack, int64_t max_health, int64_t health) {
  unit.attack = clamp_int(unit.attack + attack);
  unit.max_health = clamp_int(unit.max_health + max_health);
  unit.health = clamp_int(unit.health + health);
}

// The slot the neighbour rules count from: a dead source its death slot, a
// consumed item (never on a board) -1, so that its right neighbour is slot 0.
int home_slot(const CombatUnit& source) {
  if (source.slot >= 0) return source.slot;
  return source.death_slot >= 0 ? source.death_slot : -1;
}

// The unit standing in one of the source's side's slots, nullptr off the board's range.
CombatUnit* unit_in(CombatState& state, int side, int slot) {
  if (!CombatState::is_side(side) || slot < 0 || slot >= state.slot_count(side)) return nullptr;
  return state.unit_at(side, slot);
}

// The first PASSIVE ability of the unit with this effect; nullptr without one.
const AbilityData* first_passive(const CombatUnit* unit, const char* effect) {
  if (!unit || !unit->card_data) return nullptr;
  for (const AbilityData& a : unit->get_abilities())
    if (a.trigger_label_is("PASSIVE") && text::upper(text::trim(a.get_effect_label())) == effect) return &a;
  return nullptr;
}

// Same side, both present, the struck unit alive and not the striker.
bool struck_ally(const CombatUnit* source, const CombatUnit* other) {
  return source && other && other->is_alive() && source->side == other->side && source->uid != other->uid;
}

CombatUnit* choose_prey(CombatEngine& engine, CombatUnit& source, const std::string& target, const std::string& rule,
                        bool& refused) {
  CombatState& state = engine.state;
  if (target == "LEFT_ALLY" || target == "ADJACENT") {
    const int from = home_slot(source);
    std::vector<int> slots = {from - 1};
    if (target == "ADJACENT") slots.push_back(from + 1);
    for (int slot : slots) {
      CombatUnit* u = unit_in(state, source.side, slot);
      if (!u || !CombatEffects::unit_matches(u, &source, rule) || u->has_status(Devouring::FED_STATUS)) continue;
      return u;  // a neighbour at 0 health found first still ends the search
    }
    return nullptr;
  }
  CombatUnit* chosen = state.get_unit(engine.chosen_ally_uid);
  if (chosen && !CombatEffects::unit_matches(chosen, &source, rule)) refused = true;
  return chosen;
}

// The devour rule: the prey dies as a sacrifice and its stats (times the
// multiplier) go to the source; gold_factor gold per point of its cost and creature.
void devour(CombatEngine& engine, CombatUnit& source, int gold_factor, const Dict& record,
            const std::string& multiplier, const std::string& target, const std::string& rule) {
  bool refused = false;
  CombatUnit* prey = choose_prey(engine, source, target, rule, refused);
  if (refused || !prey || !prey->is_alive() || prey->side != source.side || prey->uid == source.uid) return;
  engine.emit_fx(record, source.uid, prey->uid);
  const Dict ticket = CombatEffects::fed_ticket(engine, prey);

  const int64_t times = std::max(1, whole_or_zero(multiplier));
  const int64_t gain_attack = std::max(0, prey->attack) * times;
  const int64_t gain_max = std::max(0, prey->max_health) * times;
  const int64_t gain_health = std::max(0, prey->health) * times;
  const int64_t gold =
      int64_t{CombatRules::unit_cost(prey)} * std::max(1, prey->stack_count) * std::max(0, gold_factor);

  Devouring::sacrifice(engine, prey);
  if (source.is_alive()) {
    grow(source, gain_attack, gain_max, gain_health);
    emit_stats(engine, source);
  }
  engine.grant_gold(source.side, clamp_int(gold), source.uid);
  CombatEffects::fed_return(engine, ticket);
}

}  // namespace

// ============================================================ shared operations

void Devouring::sacrifice(CombatEngine& engine, CombatUnit* unit, bool friendly_fire) {
  if (!unit || unit->is_dead) return;
  const bool saved = engine.sacrificing;
  engine.sacrificing = !friendly_fire;
  engine.kill_unit(unit, -1, false);
  engine.sacrificing = saved;
}

std::string Devouring::growth_target(const CombatUnit* unit) {
  if (!unit || !unit->card_data) return "";
  for (const AbilityData& a : unit->get_abilities()) {
    if (text::upper(text::trim(a.get_effect_label())) != "TRANSFORM" || !a.trigger_label_is("ON_STORE_START"))
      continue;
    const std::string target = text::upper(text::trim(a.target_type));
    const std::string card = text::trim(a.string_value);
    if ((target.empty() || target == "SELF") && !card.empty()) return card;
  }
  return "";
}

// ======================================================== strikes on an ally

void Devouring::devour_struck(CombatEngine& engine, CombatUnit* source, CombatUnit* prey) {
  if (!struck_ally(source, prey)) return;
  const AbilityData* ability = first_passive(source, "DEVOUR_STRUCK");
  if (!ability) return;
  const int saved = engine.chosen_ally_uid;
  engine.chosen_ally_uid = prey->uid;
  devour(engine, *source, 0, ability->to_effect_dictionary(), ability->string_value, "CHOSEN_ALLY", "");
  engine.chosen_ally_uid = saved;
}

void Devouring::sacrifice_struck(CombatEngine& engine, CombatUnit* source, CombatUnit* victim) {
  if (!struck_ally(source, victim)) return;
  const AbilityData* ability = first_passive(source, "SACRIFICE_STRUCK");
  if (!ability) return;
  engine.emit_fx(ability->to_effect_dictionary(), source->uid, victim->uid);
  const Dict ticket = CombatEffects::fed_ticket(engine, victim);
  sacrifice(engine, victim);
  const int gain = std::max(0, ability->effect_value);
  if (gain > 0 && source->is_alive()) {
    grow(*source, gain, gain, gain);
    emit_stats(engine, *source);
  }
  CombatEffects::fed_return(engine, ticket);
}

void Devouring::graft_struck(CombatEngine& engine, CombatUnit* source, CombatUnit* target) {
  if (!struck_ally(source, target)) return;
  const AbilityData* ability = first_passive(source, "GRAFT_STRUCK");
  if (!ability) return;
  engine.emit_fx(ability->to_effect_dictionary(), source->uid, target->uid);
  const std::string growth = growth_target(target);
  if (!growth.empty())
    engine.transform(target, growth);
  else if (ability->effect_value > 0)
    engine.buff_unit(target, ability->effect_value, ability->effect_value, true);
}

// =================================================================== hunger

void Devouring::restore_hunger(CombatEngine& engine, CombatUnit* rider) {
  // Every death asks this; most boards never held a counter to give back,
  // the others are walked once for the rider's key.
  if (!rider || !engine.state.may_hold_hunger()) return;
  CombatState& state = engine.state;
  // The rider's key, on the stack: every death on such a board looks for it,
  // and most find it nowhere.
  constexpr std::string_view prefix = HUNGER_LOSS_PREFIX;
  char buffer[prefix.size() + 24];
  std::memcpy(buffer, prefix.data(), prefix.size());
  char* const end = std::to_chars(buffer + prefix.size(), buffer + sizeof buffer, rider->uid).ptr;
  const std::string_view key(buffer, static_cast<size_t>(end - buffer));
  // Giving health back moves no unit: the rows are walked in place.
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B})
    state.for_each_living(side, [&](CombatUnit& u) {
      if (u.status(key)) give_back_hunger(engine, &u, std::string(key));
    });
}

void Devouring::give_back_hunger(CombatEngine& engine, CombatUnit* unit, const std::string& key) {
  if (!unit) return;
  const int64_t loss = unit->status_int(key, 0);
  unit->erase_status(key);
  if (loss <= 0) return;
  unit->health = clamp_int(std::min<int64_t>(std::max(1, unit->max_health), int64_t{unit->health} + loss));
  emit_stats(engine, *unit);
}

// ================================================================ handlers

namespace effect_handlers {

void devour_ally(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  devour(engine, source, effect.value, effect.record, effect.string_value, effect.target, effect.rule);
}

void devour_soul(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  const CombatUnit* victim = engine.state.get_unit(engine.kill_victim_uid);
  if (!victim) return;
  engine.emit_fx(effect.record, source.uid, victim->uid);
  engine.heal_hero(source.side, std::max(0, victim->base_attack));
}

void halve_others_health(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  if (!engine.state.started) return;
  const std::string key = Devouring::HUNGER_LOSS_PREFIX + std::to_string(source.uid);
  int64_t count = 0;
  for (CombatUnit* u : engine.state.all_living_units()) {
    if (u->uid == source.uid) continue;
    ++count;  // a unit at 1 health counts although it loses nothing
    const int loss = std::max(0, u->health) / 2;
    if (loss <= 0) continue;
    u->health -= loss;
    u->set_status_int(key, u->status_int(key, 0) + loss);
    engine.state.note_hunger();
    emit_stats(engine, *u);
  }
  if (count > 0) engine.heal_hero(source.side, clamp_int(count * std::max(0, effect.value)));
}

void hasten_growth(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  std::vector<CombatUnit*> candidates;
  if (effect.target == "SELF") {
    candidates.push_back(&source);
  } else {
    const int from = home_slot(source);
    for (int slot : {from - 1, from + 1})
      if (CombatUnit* u = unit_in(state, source.side, slot); u && u->is_alive()) candidates.push_back(u);
  }
  for (CombatUnit* u : candidates) {
    const std::string growth = Devouring::growth_target(u);
    if (growth.empty()) continue;
    engine.emit_fx(effect.record, source.uid, u->uid);
    engine.transform(u, growth);
  }
}

void volley(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  if (!state.started) return;
  const std::string rule = effect.filter.empty() ? "tag:ranged" : effect.filter;
  const std::vector<CombatUnit*> shooters =
      CombatEffects::filter_units(CombatEffects::living_allies(state, source, true), &source, rule);
  for (CombatUnit* shooter : shooters) {
    if (!shooter->is_alive() || shooter->attack <= 0) continue;
    const std::vector<CombatUnit*> foes = state.living_units(CombatState::opponent(source.side));
    if (foes.empty()) return;
    CombatUnit* foe = CombatEffects::_pick(state, foes);
    engine.emit_fx(effect.record, shooter->uid, foe->uid);
    const int amount = effect.value > 0 ? std::min(shooter->attack, effect.value) : shooter->attack;
    engine.damage_unit_and_resolve(foe, amount, shooter->uid);
  }
}

}  // namespace effect_handlers
