// Ability conditions, use limits, side tallies, the kill streak and the
// counter badges that show them on units.
#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

// The whole number a condition's rest names; 0 when it is not one.
int condition_number(const std::string& rest) {
  // Surrounding spaces are dropped first, so " 3 " gives 3. The clamp comes before the narrowing
  // to int, so a huge number ends at the limit instead of wrapping round. A missing number gives
  // 0, so a bare "squad" asks only for a stack of at least 0.
  const std::string trimmed = text::trim(rest);
  int64_t value = 0;
  if (trimmed.empty() || !DetRng::parse_decimal(trimmed, value)) return 0;
  return static_cast<int>(std::clamp<int64_t>(value, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

// Unlike condition_number, this tells a written 0 from a text that is no number: on failure it
// returns false and leaves out untouched.
bool is_whole_number(const std::string& text_value, int& out) {
  int64_t value = 0;
  if (text_value.empty() || !DetRng::parse_decimal(text_value, value)) return false;
  out = static_cast<int>(std::clamp<int64_t>(value, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
  return true;
}

}  // namespace

bool CombatEngine::has_passive(const CombatUnit* unit, std::string_view effect) {
  // Most units carry no ability at all: they are answered before the texts
  // that the lookup compares are built.
  if (!unit || !unit->card_data || unit->card_data->abilities.empty()) return false;
  return CombatEffects::has_effect(unit, effect, "PASSIVE");
}

bool CombatEngine::side_has_rule(int side, std::string_view effect, int exclude_uid) const {
  // A side that never held a unit with a passive of this rule has none to find.
  if (!state.may_have_abilities(side)) return false;
  // The rule bit is only a quick filter that can rule a side out. When it cannot, the scan below
  // compares the labels themselves to decide.
  const uint64_t rule = passive_rule_bit(effect);
  if (!state.side_may_hold_rule(side, rule)) return false;
  return state.any_living(side, [&](const CombatUnit& u) {
    if (u.uid == exclude_uid || !u.card_data || u.card_data->abilities.empty()) return false;
    // The catalogue's compiled labels when the unit holds its record.
    const CompiledCard* compiled = state.catalog ? state.catalog->compiled_card(u) : nullptr;
    // Without a compiled record the answer comes from the card's own data, by the slower text
    // lookup.
    if (!compiled) return has_passive(&u, effect);
    // Both tests on the ability are needed: the same effect label under a fired trigger is not a
    // standing rule.
    return compiled->may_hold_rule(rule) && std::any_of(compiled->abilities.begin(), compiled->abilities.end(),
                                            [&](const CompiledAbility& c) { return c.passive && c.effect_label == effect; });
  });
}

// Asking uses up the answer: the first true for an attacker sets a counter on its side, "struck_7"
// for uid 7, and later calls return false while that counter stands. The rule is checked before
// the mark is set, so a strike made while no unit grants the rule does not use it up.
bool CombatEngine::_first_strike_swift(const CombatUnit* attacker) {
  if (!state.started || !attacker || !side_has_rule(attacker->side, "FIRST_STRIKE_SWIFT")) return false;
  const std::string key = std::string(STRUCK_PREFIX) + std::to_string(attacker->uid);
  if (state.counter(attacker->side, key) > 0) return false;
  state.counters[static_cast<size_t>(attacker->side)].set(key, 1);
  return true;
}

// ================================================================ conditions

bool CombatEngine::condition_met(const CombatUnit* unit, const std::string& condition) const {
  // A null unit fails every condition, even the empty one, so this test must come before the empty
  // text is accepted.
  if (!unit) return false;
  const std::string trimmed = text::trim(condition);
  if (trimmed.empty()) return true;
  // Only the first colon splits: "streak:3" becomes head "streak" and rest "3", and further colons
  // stay in the rest. Without a colon the whole text is the head.
  const size_t colon = trimmed.find(':');
  const std::string head = trimmed.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : trimmed.substr(colon + 1);

  if (head == "ally_alive") {
    for (const CombatUnit* u : state.living_units(unit->side))
      if (CombatEffects::unit_matches(u, unit, text::trim(rest))) return true;
    return false;
  }
  // A stealth_uid of -1 means that no stealth strike is being resolved; the sign test keeps a unit
  // with a negative uid from matching it.
  if (head == "stealth_strike") return stealth_uid >= 0 && stealth_uid == unit->uid;
  if (head == "streak") return kill_streak(unit->side) >= condition_number(rest);
  if (head == "squad") return unit->stack_count >= condition_number(rest);
  if (head == "neighbors") {
    int living = 0;
    for (const int slot : {unit->slot - 1, unit->slot + 1}) {
      // A unit with slot -1 would otherwise get slot 0 as its right neighbour, since -1 + 1 = 0.
      // At the edge of the board just one side is looked at, and "neighbors:3" can never hold.
      if (unit->slot < 0 || slot < 0 || slot >= state.slot_count(unit->side)) continue;
      const CombatUnit* u = state.unit_at(unit->side, slot);
      if (u && u->is_alive()) ++living;
    }
    return living >= condition_number(rest);
  }
  if (head == "cards") {
    // A bare "cards" names no card, so nothing is missing: it holds.
    for (const std::string& piece : text::split(rest, '+')) {
      // Each named card needs a living unit on the side, so "cards:x+y" fails when either is
      // absent. The asking unit counts too if it lives, and a name written twice is satisfied by
      // one unit. Blank pieces are skipped.
      const std::string id = text::trim(piece);
      if (id.empty()) continue;
      const auto living = state.living_units(unit->side);
      if (std::none_of(living.begin(), living.end(), [&](const CombatUnit* u) { return u->card_id == id; }))
        return false;
    }
    return true;
  }
  // An unknown head holds. This lets "limit:..." conditions through here; their count is checked
  // separately by limit_room.
  return true;
}

// ================================================================ use limits

CombatEngine::LimitSpec CombatEngine::_limit_spec(const std::string& condition, int index) {
  // Turns the condition into a maximum and a status stem. At index 0, "limit:2:round" gives max 2
  // and stem "limit_r_a0"; "limit:1:combat:Mend" gives "limit_c_mend", as the text is lowered
  // first. Malformed text returns before valid is set, which limit_room reads as no limit at all.
  LimitSpec spec;
  const std::vector<std::string> parts = text::split(text::lower(text::trim(condition)), ':');
  if (parts.size() < 3 || parts[0] != "limit") return spec;
  int max = 0;
  if (!is_whole_number(parts[1], max)) return spec;
  const std::string prefix = parts[2] == "round" ? LIMIT_ROUND_PREFIX : LIMIT_COMBAT_PREFIX;
  // Abilities of one unit that name the same group and period share a stem, and so draw on one
  // common count.
  const std::string group = parts.size() >= 4 ? text::trim(parts[3]) : std::string();
  spec.valid = true;
  spec.max = max;
  // A blank group counts as none, so the ability keeps a count of its own.
  spec.stem = prefix + (group.empty() ? "a" + std::to_string(index) : group);
  return spec;
}

// Uses are stored as statuses numbered from 1: stem_1, stem_2 and so on. The count stops at the
// first one missing or false, so the numbers must stay without gaps. The underscore keeps stems
// apart: without it, use 1 of "a1" would read like the start of "a11".
int CombatEngine::limit_used(const CombatUnit* unit, const std::string& stem) {
  if (!unit) return 0;
  // One key, its number rewritten for each use counted.
  std::string key = stem + "_";
  const size_t base = key.size();
  int used = 0;
  while (true) {
    key.resize(base);
    key += std::to_string(used + 1);
    const StatusValue* v = unit->status(key);
    if (!v || !v->truthy()) return used;
    ++used;
  }
}

// Matching keys are copied out first and erased afterwards, because erasing during the walk would
// change the collection being walked.
void CombatEngine::clear_limits(CombatUnit* unit, const std::vector<std::string>& prefixes) {
  if (!unit) return;
  std::vector<std::string> doomed;
  for (const auto& entry : unit->statuses())
    for (const std::string& prefix : prefixes)
      if (text::starts_with(entry.first, prefix)) {
        doomed.push_back(entry.first.str());
        break;
      }
  for (const std::string& key : doomed) unit->erase_status(key);
}

bool CombatEngine::limit_room(const CombatUnit* unit, int index, const std::string& condition) const {
  return limit_room(unit, _limit_spec(condition, index));
}

void CombatEngine::limit_spend(CombatUnit* unit, int index, const std::string& condition) {
  if (!unit) return;
  limit_spend(unit, _limit_spec(condition, index));
}

// Conditions that are no valid limit always leave room; a maximum of 0 or less never does.
bool CombatEngine::limit_room(const CombatUnit* unit, const LimitSpec& spec) const {
  if (!spec.valid) return true;
  return spec.max > 0 && limit_used(unit, spec.stem) < spec.max;
}

// Marks the next free number, which keeps the run that limit_used counts unbroken. The maximum is
// not checked here, so limit_room has to be asked first.
void CombatEngine::limit_spend(CombatUnit* unit, const LimitSpec& spec) {
  if (!unit || !spec.valid) return;
  unit->set_status(spec.stem + "_" + std::to_string(limit_used(unit, spec.stem) + 1), true);
}

// =================================================================== tallies

void CombatEngine::add_tally(int side, const std::string& key, int amount) {
  if (amount <= 0 || !CombatState::is_side(side)) return;
  const std::string_view k = key;
  // Doubling happens before the counter and the event, so both carry the doubled amount: 3
  // "fallen" under the rule are added and reported as 6. The saturating product cannot overflow.
  if ((k == "fallen" && side_has_rule(side, "DOUBLE_FALLEN")) || (k == "blood" && side_has_rule(side, "DOUBLE_BLOOD")))
    amount = sat::mul(amount, 2);
  state.add_counter(side, key, amount);
  if (recording()) {
    emit_event(CombatEvent::Type::TALLY_CHANGED,
               {{"side", side}, {"key", key}, {"amount", amount}, {"total", state.counter(side, key)}});
  }
  refresh_counter_badges(side);
}

// Empties the tally and returns what it held. The event reports the full 64-bit amount as a
// negative change, while the returned int is capped.
int CombatEngine::spend_tally(int side, const std::string& key) {
  if (!CombatState::is_side(side)) return 0;
  const int64_t old = state.counter(side, key);
  if (old <= 0) return 0;
  state.counters[static_cast<size_t>(side)].set(key, 0);
  if (recording()) {
    emit_event(CombatEvent::Type::TALLY_CHANGED, {{"side", side}, {"key", key}, {"amount", -old}, {"total", 0}});
  }
  refresh_counter_badges(side);
  return static_cast<int>(std::min<int64_t>(old, CombatUnit::SNAPSHOT_INT_LIMIT));
}

void CombatEngine::refresh_counter_badges(int side) {
  if (!CombatState::is_side(side)) return;
  static constexpr int STREAK = UnitKeywords::key_bit("streak");
  static constexpr int FALLEN = UnitKeywords::key_bit("fallen");
  static constexpr int SPILLED = UnitKeywords::key_bit("spilled");
  // A key without a bit would be negative, and shifting by it below would be undefined.
  static_assert(STREAK >= 0 && FALLEN >= 0 && SPILLED >= 0, "interned badges");
  static constexpr uint32_t BADGES = (1u << STREAK) | (1u << FALLEN) | (1u << SPILLED);
  // A side without abilities only drops stale badges: without any there is
  // nothing to do. A walk over the masks of the whole table (no row checks)
  // usually answers that no unit anywhere holds one.
  // The same holds on a side where no unit that stood there reads a counter.
  if (!state.side_may_fire(side, CompiledCard::READS_COUNTER_BIT)) {
    auto holds_badge = [](const CombatUnit& u) { return (u.status_mask() & BADGES) != 0; };
    if (!state.any_stored(holds_badge) || !state.any_living(side, holds_badge)) return;
  }
  struct Badge {
    const char* key;
    int bit;
    int64_t second;
  };
  const std::array<Badge, 3> values = {{
      {"streak", STREAK, kill_streak(side)},
      {"fallen", FALLEN, state.counter(side, "fallen")},
      {"spilled", SPILLED, state.counter(side, "blood")},
  }};
  // Setting a badge runs no trigger, so the board cannot change under the scan.
  state.for_each_living(side, [&](CombatUnit& unit) {
    CombatUnit* u = &unit;
    if (!u->card_data || u->card_data->abilities.empty()) {
      // A unit whose abilities use no counter carries no badge; drop stale ones.
      const bool stale = u->holds_status_bit(STREAK) || u->holds_status_bit(FALLEN) || u->holds_status_bit(SPILLED);
      if (!stale) return;
      bool changed = false;
      // The erase stands left of the || so that it runs for every badge; the other way round, the
      // first success would skip the rest.
      for (const Badge& badge : values) changed = u->erase_status(badge.key) || changed;
      if (changed && recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "counter"}});
      return;
    }
    const CombatEffects::CountersUsed used = CombatEffects::counters_used(state, u);
    // The mask is tested as well because a unit that uses no counter may still carry a badge that
    // has to go.
    if (!used.streak && !used.fallen && !used.spilled && (u->status_mask() & BADGES) == 0) return;
    const std::array<bool, 3> uses = {used.streak, used.fallen, used.spilled};
    bool changed = false;
    for (size_t i = 0; i < values.size(); ++i) {
      const char* key = values[i].key;
      // Zero is never stored as a badge: a "fallen" count of 4 shows 4, and once the tally is
      // spent the status is erased. Equal values are skipped, so a unit reports one update only if
      // some badge really changed.
      const int64_t wanted = (uses[i] && values[i].second > 0) ? values[i].second : 0;
      if (u->status_int_bit(values[i].bit, key, 0) == wanted) continue;
      if (wanted == 0)
        u->erase_status(key);
      else
        u->set_status_int(key, wanted);
      changed = true;
    }
    if (changed && recording()) emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "counter"}});
  });
}

// Adds to the streak only in a started fight. Unlike add_tally it emits no TALLY_CHANGED; the
// change shows only through the badges.
void CombatEngine::add_rage(int side) {
  if (!CombatState::is_side(side) || !state.started) return;
  state.add_counter(side, KILL_STREAK, side_has_rule(side, "DOUBLE_STREAK") ? 2 : 1);
  refresh_counter_badges(side);
}

int CombatEngine::kill_streak(int side) const {
  return static_cast<int>(std::min<int64_t>(state.counter(side, KILL_STREAK), CombatUnit::SNAPSHOT_INT_LIMIT));
}
