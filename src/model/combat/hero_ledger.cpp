// The heroes' hit points and maximum, and the sides' gold and income.
#include "model/combat/hero_ledger.h"

#include <algorithm>

#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

// Both members are references, and _state is bound to the engine's own state. The ledger therefore
// holds no totals of its own and must not outlive its engine.
HeroLedger::HeroLedger(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

// ==================================================================== heroes

void HeroLedger::damage_hero(int side, int amount, int source_uid) {
  if (amount <= 0 || !CombatState::is_side(side)) return;
  const size_t s = static_cast<size_t>(side);
  if (!_state.hero_present[s]) return;
  // Only a blow that would empty the hero in a started fight passes through the redirect and then
  // the guard. The guard sees what the redirect left over. If zero or less remains, the call ends
  // with no tally, event or trigger.
  if (_state.started && amount >= _state.hero_hp[s]) {
    amount = CombatEffects::redirect_lethal_damage(_engine, side, amount);
    amount = CombatEffects::guard_lethal_damage(_engine, side, amount);
    if (amount <= 0) return;
  }
  // The loss stops at the hit points left, while the event carries the full amount. With 5 hit
  // points and 12 damage, 5 is counted as lost and as blood, the event says 12, and hp becomes 0.
  const int loss = std::max(0, std::min(amount, _state.hero_hp[s]));
  if (_state.started) _state.add_counter(side, CombatState::HERO_LOST, loss);
  _engine.add_tally(side, "blood", loss);
  _state.hero_hp[s] = std::max(0, _state.hero_hp[s] - amount);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::HERO_DAMAGED,
               {{"side", side}, {"amount", amount}, {"hp", _state.hero_hp[s]}, {"source_uid", source_uid}});
  }
  // A hero at zero wakes no passives and no side trigger; the tallies and the event are already
  // out by then.
  if (_state.hero_hp[s] <= 0) return;
  // HERO_LOST must already include this loss, because the blood buff subtracts it again to find
  // which steps were crossed.
  if (_state.started) HeroPassives::comeback_blood_buff(_engine, side, loss);
  HeroPassives::run(_engine, side, "HERO_DAMAGED", CombatEngine::_no_context());
  if (!_state.started) HeroPassives::run(_engine, side, "HERO_LOST_HP_BUY_PHASE", CombatEngine::_no_context());
  _engine.resolve_side_trigger(side, "ON_HERO_DAMAGED");
}

void HeroLedger::pay_blood(int side, int amount) {
  if (amount > 0) damage_hero(side, amount, -1);
}

void HeroLedger::raise_max_hp(int side, int amount) {
  if (amount == 0 || !CombatState::is_side(side)) return;
  const size_t s = static_cast<size_t>(side);
  if (!_state.hero_present[s]) return;
  // A raise also adds hit points, a cut only clips them. From 30 of 40, +5 gives 35 of 45 and -15
  // gives 25 of 25; the maximum never drops below 1.
  _state.hero_max_hp[s] = std::max(1, _state.hero_max_hp[s] + amount);
  if (amount > 0) _state.hero_hp[s] += amount;
  _state.hero_hp[s] = std::clamp(_state.hero_hp[s], 0, _state.hero_max_hp[s]);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::HERO_MAX_HP_CHANGED,
               {{"side", side}, {"amount", amount}, {"max_hp", _state.hero_max_hp[s]}, {"hp", _state.hero_hp[s]}});
  }
}

void HeroLedger::heal_hero(int side, int amount) {
  if (amount <= 0 || !CombatState::is_side(side)) return;
  const size_t s = static_cast<size_t>(side);
  if (!_state.hero_present[s]) return;
  // A hero already above the maximum keeps the surplus, so healing never lowers hit points. At 38
  // of 40, a heal of 5 restores 2 and passes 3 on as overflow.
  const int cap = std::max(_state.hero_max_hp[s], _state.hero_hp[s]);
  const int healed = std::max(0, std::min(amount, cap - _state.hero_hp[s]));
  _state.hero_hp[s] += healed;
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::HERO_HEALED, {{"side", side}, {"amount", healed}, {"hp", _state.hero_hp[s]}});
  }
  CombatEffects::on_hero_healed(_engine, side, healed, amount - healed);
  if (healed > 0) _engine.resolve_side_trigger(side, "ON_HERO_HEALED");
}

// ====================================================================== gold

void HeroLedger::grant_gold(int side, int amount, int source_uid) {
  if (amount == 0 || !CombatState::is_side(side)) return;
  int& gold = _state.gold[static_cast<size_t>(side)];
  gold = sat::add(gold, amount);
  if (_engine.recording()) {
    EventFields fields;
    fields.add({"side", side});
    fields.add({"amount", amount});
    if (source_uid >= 0) fields.add({"source_uid", source_uid});
    _engine.emit_event(CombatEvent::Type::GOLD_GRANTED, fields);
  }
}

void HeroLedger::spend_gold(int side, int amount) {
  if (amount <= 0 || !CombatState::is_side(side)) return;
  int& gold = _state.gold[static_cast<size_t>(side)];
  gold = std::max(0, gold - amount);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::GOLD_SPENT, {{"side", side}, {"amount", amount}});
  }
}

void HeroLedger::grant_income(int side, int amount) {
  if (amount == 0 || !CombatState::is_side(side)) return;
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::INCOME_GRANTED, {{"side", side}, {"amount", amount}});
  }
}
