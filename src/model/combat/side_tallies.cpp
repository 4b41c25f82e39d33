// Side tallies (fallen creatures, spilled blood, ...), the kill streak and the
// counter badges that show them on units.
#include "model/combat/side_tallies.h"

#include <algorithm>
#include <array>

#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

SideTallies::SideTallies(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

// =================================================================== tallies

void SideTallies::add(int side, const std::string& key, int amount) {
  if (amount <= 0 || !CombatState::is_side(side)) return;
  const std::string_view k = key;
  if ((k == "fallen" && _engine.side_has_rule(side, "DOUBLE_FALLEN")) || (k == "blood" && _engine.side_has_rule(side, "DOUBLE_BLOOD")))
    amount = sat::mul(amount, 2);
  _state.add_counter(side, key, amount);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::TALLY_CHANGED,
               {{"side", side}, {"key", key}, {"amount", amount}, {"total", _state.counter(side, key)}});
  }
  refresh_badges(side);
}

int SideTallies::spend(int side, const std::string& key) {
  if (!CombatState::is_side(side)) return 0;
  const int64_t old = _state.counter(side, key);
  if (old <= 0) return 0;
  _state.counters[static_cast<size_t>(side)].set(key, 0);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::TALLY_CHANGED, {{"side", side}, {"key", key}, {"amount", -old}, {"total", 0}});
  }
  refresh_badges(side);
  return static_cast<int>(std::min<int64_t>(old, CombatUnit::SNAPSHOT_INT_LIMIT));
}

void SideTallies::refresh_badges(int side) {
  if (!CombatState::is_side(side)) return;
  static constexpr int STREAK = UnitKeywords::key_bit("streak");
  static constexpr int FALLEN = UnitKeywords::key_bit("fallen");
  static constexpr int SPILLED = UnitKeywords::key_bit("spilled");
  static_assert(STREAK >= 0 && FALLEN >= 0 && SPILLED >= 0, "interned badges");
  static constexpr uint32_t BADGES = (1u << STREAK) | (1u << FALLEN) | (1u << SPILLED);
  // A side without abilities only drops stale badges: without any there is
  // nothing to do. A walk over the masks of the whole table (no row checks)
  // usually answers that no unit anywhere holds one.
  // The same holds on a side where no unit that stood there reads a counter.
  if (!_state.side_may_fire(side, CompiledCard::READS_COUNTER_BIT)) {
    auto holds_badge = [](const CombatUnit& u) { return (u.status_mask() & BADGES) != 0; };
    if (!_state.any_stored(holds_badge) || !_state.any_living(side, holds_badge)) return;
  }
  struct Badge {
    const char* key;
    int bit;
    int64_t second;
  };
  const std::array<Badge, 3> values = {{
      {"streak", STREAK, kill_streak(side)},
      {"fallen", FALLEN, _state.counter(side, "fallen")},
      {"spilled", SPILLED, _state.counter(side, "blood")},
  }};
  // Setting a badge runs no trigger, so the board cannot change under the scan.
  _state.for_each_living(side, [&](CombatUnit& unit) {
    CombatUnit* u = &unit;
    if (!u->card_data || u->card_data->abilities.empty()) {
      // A unit whose abilities use no counter carries no badge; drop stale ones.
      const bool stale = u->holds_status_bit(STREAK) || u->holds_status_bit(FALLEN) || u->holds_status_bit(SPILLED);
      if (!stale) return;
      bool changed = false;
      for (const Badge& badge : values) changed = u->erase_status(badge.key) || changed;
      if (changed && _engine.recording()) _engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "counter"}});
      return;
    }
    const CombatEffects::CountersUsed used = CombatEffects::counters_used(_state, u);
    if (!used.streak && !used.fallen && !used.spilled && (u->status_mask() & BADGES) == 0) return;
    const std::array<bool, 3> uses = {used.streak, used.fallen, used.spilled};
    bool changed = false;
    for (size_t i = 0; i < values.size(); ++i) {
      const char* key = values[i].key;
      const int64_t wanted = (uses[i] && values[i].second > 0) ? values[i].second : 0;
      if (u->status_int_bit(values[i].bit, key, 0) == wanted) continue;
      if (wanted == 0)
        u->erase_status(key);
      else
        u->set_status_int(key, wanted);
      changed = true;
    }
    if (changed && _engine.recording()) _engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "counter"}});
  });
}

void SideTallies::add_rage(int side) {
  if (!CombatState::is_side(side) || !_state.started) return;
  _state.add_counter(side, CombatEngine::KILL_STREAK, _engine.side_has_rule(side, "DOUBLE_STREAK") ? 2 : 1);
  refresh_badges(side);
}

int SideTallies::kill_streak(int side) const {
  return static_cast<int>(std::min<int64_t>(_state.counter(side, CombatEngine::KILL_STREAK), CombatUnit::SNAPSHOT_INT_LIMIT));
}
