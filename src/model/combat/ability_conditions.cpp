// Ability conditions ("ally_alive:", "streak:", "squad:", "neighbors:",
// "cards:", "stealth_strike") and use limits ("limit:N:combat|round[:group]").
#include "model/combat/ability_conditions.h"

#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"

namespace {

// The whole number a condition's rest names; 0 when it is not one.
int condition_number(const std::string& rest) {
  // A missing or unreadable number reads as 0, so "neighbors:" with nothing after it holds for a
  // unit with no living neighbour. The clamp comes before the cast, so a huge value cannot wrap
  // when narrowed to int.
  const std::string trimmed = text::trim(rest);
  int64_t value = 0;
  if (trimmed.empty() || !DetRng::parse_decimal(trimmed, value)) return 0;
  return static_cast<int>(std::clamp<int64_t>(value, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

// Unlike condition_number, this tells an unreadable number from a real 0, and it leaves out
// untouched on failure.
bool is_whole_number(const std::string& text_value, int& out) {
  int64_t value = 0;
  if (text_value.empty() || !DetRng::parse_decimal(text_value, value)) return false;
  out = static_cast<int>(std::clamp<int64_t>(value, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
  return true;
}

}  // namespace

AbilityConditions::AbilityConditions(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

// ================================================================ conditions

bool AbilityConditions::met(const CombatUnit* unit, const std::string& condition) const {
  if (!unit) return false;
  const std::string trimmed = text::trim(condition);
  if (trimmed.empty()) return true;
  const size_t colon = trimmed.find(':');
  // Without a colon, find gives npos and substr takes the whole text, so "stealth_strike" is all
  // head with an empty rest.
  const std::string head = trimmed.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : trimmed.substr(colon + 1);

  if (head == "ally_alive") {
    for (const CombatUnit* u : _state.living_units(unit->side))
      if (CombatEffects::unit_matches(u, unit, text::trim(rest))) return true;
    return false;
  }
  // A negative stealth_uid matches no unit, even one whose own uid is equally negative.
  if (head == "stealth_strike") return _engine.stealth_uid >= 0 && _engine.stealth_uid == unit->uid;
  if (head == "streak") return _engine.kill_streak(unit->side) >= condition_number(rest);
  if (head == "squad") return unit->stack_count >= condition_number(rest);
  if (head == "neighbors") {
    int living = 0;
    for (const int slot : {unit->slot - 1, unit->slot + 1}) {
      // The unit's own slot is tested too: from slot -1 the pair would be -2 and 0, and slot 0
      // would wrongly count as a neighbour.
      if (unit->slot < 0 || slot < 0 || slot >= _state.slot_count(unit->side)) continue;
      const CombatUnit* u = _state.unit_at(unit->side, slot);
      if (u && u->is_alive()) ++living;
    }
    return living >= condition_number(rest);
  }
  if (head == "cards") {
    // A bare "cards" names no card, so nothing is missing: it holds.
    for (const std::string& piece : text::split(rest, '+')) {
      const std::string id = text::trim(piece);
      if (id.empty()) continue;
      const auto living = _state.living_units(unit->side);
      if (std::none_of(living.begin(), living.end(), [&](const CombatUnit* u) { return u->card_id == id; }))
        return false;
    }
    return true;
  }
  // Use limits land here as well: "limit:2:combat" passes met, and only room holds it back.
  return true;
}

// ================================================================ use limits

UseLimit AbilityConditions::limit_spec(const std::string& condition, int index) {
  UseLimit spec;
  // Lowercasing the whole condition makes group names case-blind, so "limit:2:round:Fire" and
  // "limit:2:round:fire" share one count.
  const std::vector<std::string> parts = text::split(text::lower(text::trim(condition)), ':');
  if (parts.size() < 3 || parts[0] != "limit") return spec;
  int max = 0;
  if (!is_whole_number(parts[1], max)) return spec;
  const std::string prefix = parts[2] == "round" ? CombatEngine::LIMIT_ROUND_PREFIX : CombatEngine::LIMIT_COMBAT_PREFIX;
  const std::string group = parts.size() >= 4 ? text::trim(parts[3]) : std::string();
  spec.valid = true;
  spec.max = max;
  // A blank group counts as none, so the ability keeps a count of its own.
  spec.stem = prefix + (group.empty() ? "a" + std::to_string(index) : group);
  return spec;
}

// Uses are keys numbered from 1 without gaps. With stem_1 and stem_2 set, the loop stops at the
// absent stem_3 and returns 2; a falsy value ends the count just like an absent one.
int AbilityConditions::used(const CombatUnit* unit, const std::string& stem) {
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

// Keys are copied out first because erasing during the walk would change the statuses being
// iterated. The break lists a key once even when several prefixes fit it.
void AbilityConditions::clear(CombatUnit* unit, const std::vector<std::string>& prefixes) {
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

bool AbilityConditions::room(const CombatUnit* unit, int index, const std::string& condition) const {
  return room(unit, limit_spec(condition, index));
}

void AbilityConditions::spend(CombatUnit* unit, int index, const std::string& condition) {
  if (!unit) return;
  spend(unit, limit_spec(condition, index));
}

// An invalid spec means no limit, so there is room; a valid one with a max of 0 or less never has
// any.
bool AbilityConditions::room(const CombatUnit* unit, const UseLimit& spec) const {
  if (!spec.valid) return true;
  return spec.max > 0 && used(unit, spec.stem) < spec.max;
}

// Writes the next free number, so a third use sets stem_3. The max is not checked here: callers
// ask room first.
void AbilityConditions::spend(CombatUnit* unit, const UseLimit& spec) {
  if (!unit || !spec.valid) return;
  unit->set_status(spec.stem + "_" + std::to_string(used(unit, spec.stem) + 1), true);
}

