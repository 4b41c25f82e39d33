// Ability triggers (conditions, subject filters, use limits, doubling, the
// nesting limit) and their fan-out over sides.
#include "model/combat/trigger_resolver.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

bool runs_when_dead(std::string_view key) {
  for (const char* k : CombatEngine::RUNS_WHEN_DEAD)
    if (key == k) return true;
  return false;
}

// What resolving a trigger needs to know of its key, read once per fired
// trigger: any other text runs only while alive, has no subject, is not the
// battle start, and is its own synonym.
struct TriggerFacts {
  bool runs_when_dead = false;
  TriggerResolver::Subject subject = TriggerResolver::Subject::NONE;
  int synonym_bit = -1;  // the bit of trigger_synonym(key); -1: compare the key's own text
  bool battle_start = false;
};

const std::array<TriggerFacts, CombatEngine::FIRED_TRIGGERS.size()> FIRED_FACTS = [] {
  std::array<TriggerFacts, CombatEngine::FIRED_TRIGGERS.size()> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string key(CombatEngine::FIRED_TRIGGERS[i]);
    out[i].runs_when_dead = runs_when_dead(key);
    out[i].subject = TriggerResolver::subject_of(key);
    out[i].synonym_bit = CombatCatalog::trigger_bit(TriggerResolver::trigger_synonym(key));
    out[i].battle_start = key == "ON_BATTLE_START";
  }
  return out;
}();

const TriggerFacts& trigger_facts(int bit) {
  static const TriggerFacts OTHER{};
  return bit >= 0 ? FIRED_FACTS[static_cast<size_t>(bit)] : OTHER;
}

bool has_lower_case(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The uids a fan-out visits, taken before any of them fires; a full board
// fits without allocating.
class UidList {
 public:
  void push(int uid) {
    if (_count < _fixed.size())
      _fixed[_count++] = uid;
    else
      _more.push_back(uid);
  }
  template <typename Visit>
  void each(Visit visit) const {
    for (size_t i = 0; i < _count; ++i) visit(_fixed[i]);
    for (const int uid : _more) visit(uid);
  }

 private:
  std::array<int, 32> _fixed{};
  size_t _count = 0;
  std::vector<int> _more;
};

// Each listed unit still alive resolves the trigger by the bit found once.
void resolve_each(CombatEngine& engine, const UidList& uids, std::string_view trigger, int bit) {
  uids.each([&](int uid) {
    CombatUnit* u = engine.state.get_unit(uid);
    if (u && u->is_alive()) engine.resolve_trigger(u, trigger, bit);
  });
}

}  // namespace

TriggerResolver::TriggerResolver(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

TriggerResolver::Subject TriggerResolver::subject_of(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, Subject>, 13> kTable = {{
      {"ON_ANY_DEATH", Subject::DYING},
      {"ON_ANY_DEATH_CREATURE", Subject::DYING},
      {"ON_KILL", Subject::KILL_VICTIM},
      {"ON_KILL_CREATURE", Subject::KILL_VICTIM},
      {"ON_ALLY_KILL", Subject::KILL_VICTIM},
      {"ON_ALLY_ENTERED", Subject::ENTERED},
      {"ON_ALLY_SUMMONED", Subject::ENTERED},
      {"ON_ALLY_MUTATED", Subject::ENTERED},
      {"ON_ALLY_FUSED", Subject::ENTERED},
      {"ON_ALLY_DAMAGED", Subject::ENTERED},
      {"ON_ALLY_CARAPACE_BROKEN", Subject::ENTERED},
      {"ON_ALLY_STEALTH_ATTACK", Subject::ENTERED},
      {"ON_ALLY_FRIENDLY_HIT", Subject::ENTERED},
  }};
  for (const auto& [name, subject] : kTable)
    if (key == name) return subject;
  return Subject::NONE;
}

std::string TriggerResolver::trigger_synonym(const std::string& key) {
  if (key == "ON_BUY_PHASE_END" || key == "ON_STORE_END") return "ON_PHASE_END";
  if (key == "ON_BUY_PHASE_START" || key == "ON_BUY_START") return "ON_STORE_START";
  return key;
}

int TriggerResolver::_subject_uid(Subject subject) const {
  switch (subject) {
    case Subject::DYING:
      return _engine.dying_uid;
    case Subject::KILL_VICTIM:
      return _engine.kill_victim_uid;
    case Subject::ENTERED:
      return _engine.entered_uid;
    case Subject::NONE:
      break;
  }
  return -1;
}

// ================================================================= triggers

void TriggerResolver::resolve_text(CombatUnit* unit, std::string_view trigger) {
  if (!unit || !unit->card_data || unit->card_data->abilities.empty()) return;
  if (_depth >= CombatEngine::MAX_TRIGGER_DEPTH) {
    Log::warning(text::fmt("CombatEngine: trigger depth limit hit on %s (%s).", {unit->card_id, std::string(trigger)}));
    return;
  }
  // Triggers come upper-cased from the engine (a fired trigger's text is);
  // a copy is made only when one does not.
  const int bit = CombatCatalog::trigger_bit(trigger);
  if (bit < 0 && has_lower_case(trigger)) {
    const std::string upper = text::upper(trigger);
    resolve(unit, upper, CombatCatalog::trigger_bit(upper));
    return;
  }
  resolve(unit, trigger, bit);
}

void TriggerResolver::resolve(CombatUnit* unit, std::string_view wanted, int bit) {
  if (!unit || !unit->card_data || unit->card_data->abilities.empty()) return;
  // No fired trigger has lower-case letters: such a text is folded first.
  if (bit < 0 && has_lower_case(wanted)) {
    resolve_text(unit, wanted);
    return;
  }
  if (_depth >= CombatEngine::MAX_TRIGGER_DEPTH) {
    Log::warning(text::fmt("CombatEngine: trigger depth limit hit on %s (%s).", {unit->card_id, std::string(wanted)}));
    return;
  }
  // The catalogue's compiled abilities when the card is its own record: their
  // trigger labels are already upper-cased, and a fired trigger none of them
  // has is answered by the card's mask.
  const CompiledCard* compiled_card = _state.catalog ? _state.catalog->bind_compiled(*unit) : nullptr;
  if (compiled_card && !compiled_card->may_fire(bit)) return;
  const std::vector<CompiledAbility>* compiled = compiled_card ? &compiled_card->abilities : nullptr;
  const std::vector<AbilityData>& abilities = unit->card_data->abilities;
  const auto has_trigger = [&](size_t i) {
    if (!compiled) return abilities[i].trigger_label_is(wanted);
    return bit >= 0 ? (*compiled)[i].trigger_bit == bit : (*compiled)[i].trigger == wanted;
  };
  // Most units have no ability of this trigger: spare them the side scan for doubled triggers.
  size_t first = 0;
  while (first < abilities.size() && !has_trigger(first)) ++first;
  if (first == abilities.size()) return;
  // The card record is shared and read-only, so the ability list stays put
  // even if the unit is replaced meanwhile.
  const CardPtr card = unit->card_data;
  const TriggerFacts& facts = trigger_facts(bit);
  const bool dead_ok = facts.runs_when_dead;
  const Subject subject = facts.subject;
  const int runs = _repeats(unit->side, wanted, bit);
  // The observer (a test seam) takes the key as a string.
  const std::string observed_key = _engine.ability_observer ? std::string(wanted) : std::string();
  _depth += 1;
  for (size_t i = first; i < card->abilities.size(); ++i) {
    if (unit->is_dead && !dead_ok) break;
    const AbilityData& ability = card->abilities[i];
    if (!has_trigger(i)) continue;
    if (compiled) {
      const CompiledAbility& c = (*compiled)[i];
      if (_engine.chosen_ally_uid == -1 && c.chosen_ally) continue;
      // A use limit is no condition that can fail (its head is "limit" in some case).
      if (c.conditional && !c.limit.valid && !_engine.condition_met(unit, ability.condition)) continue;
      bool unfiltered = false;
      if (!c.filter.empty() && subject != Subject::NONE) {
        const CombatUnit* who = _state.get_unit(_subject_uid(subject));
        if (!who || !CombatEffects::unit_matches(who, unit, c.filter)) continue;
        unfiltered = true;
      }
      for (int r = 0; r < runs; ++r) {
        if (unit->is_dead && !dead_ok) break;
        if (c.limit.valid && !_engine.limit_room(unit, c.limit)) break;
        if (c.limit.valid) _engine.limit_spend(unit, c.limit);
        if (_engine.ability_observer) _engine.ability_observer(*unit, observed_key, unfiltered ? c.effect_unfiltered : c.effect);
        CombatEffects::execute(_engine, unit, c, unfiltered);
      }
      continue;
    }
    if (_engine.chosen_ally_uid == -1 && text::upper(text::trim(ability.target_type)) == "CHOSEN_ALLY") continue;
    if (!_engine.condition_met(unit, ability.condition)) continue;

    Dict effect = ability.to_effect_dictionary();
    const std::string filter = text::trim(dict_str(effect, "filter", ""));
    if (!filter.empty() && subject != Subject::NONE) {
      const CombatUnit* who = _state.get_unit(_subject_uid(subject));
      if (!who || !CombatEffects::unit_matches(who, unit, filter)) continue;
      effect.erase("filter");
    }
    const int index = static_cast<int>(i);
    for (int r = 0; r < runs; ++r) {
      if (unit->is_dead && !dead_ok) break;
      if (!_engine.limit_room(unit, index, ability.condition)) break;
      _engine.limit_spend(unit, index, ability.condition);
      if (_engine.ability_observer) _engine.ability_observer(*unit, observed_key, effect);
      // The last run may have the record itself; earlier ones get copies.
      if (r + 1 == runs) CombatEffects::execute(_engine, unit, std::move(effect));
      else CombatEffects::execute(_engine, unit, Dict(effect));
    }
  }
  _depth -= 1;
}

int TriggerResolver::repeats(int side, const std::string& key) const {
  return _repeats(side, key, CombatCatalog::trigger_bit(key));
}

int TriggerResolver::_repeats(int side, std::string_view key, int bit) const {
  if (!CombatState::is_side(side) || trigger_facts(bit).battle_start) return 1;
  // Only a card that doubles a trigger can double this one.
  if (!_state.side_may_fire(side, CompiledCard::DOUBLES_TRIGGER_BIT)) return 1;
  const int wanted_bit = trigger_facts(bit).synonym_bit;
  const std::string wanted = wanted_bit >= 0 ? std::string() : trigger_synonym(std::string(key));
  const bool doubled = _state.any_living(side, [&](const CombatUnit& u) {
    if (const CompiledCard* c = _state.catalog ? _state.catalog->compiled_card(u) : nullptr)
      return c->doubles_triggers && std::any_of(c->abilities.begin(), c->abilities.end(), [&](const CompiledAbility& a) {
               if (!a.doubles_trigger) return false;
               // Two fired triggers are the same text exactly when they have the same bit.
               return wanted_bit >= 0 ? a.doubled_trigger_bit == wanted_bit : a.doubled_trigger == wanted;
             });
    const std::string& want = wanted_bit >= 0 ? std::string(CombatEngine::FIRED_TRIGGERS[static_cast<size_t>(wanted_bit)]) : wanted;
    for (const AbilityData& a : u.get_abilities()) {
      if (!a.trigger_label_is("PASSIVE") || !a.effect_label_is("DOUBLE_TRIGGER")) continue;
      if (trigger_synonym(text::upper(text::trim(a.string_value))) == want) return true;
    }
    return false;
  });
  return doubled ? 2 : 1;
}

void TriggerResolver::resolve_side(int side, std::string_view trigger) {
  // The trigger's bit is looked up only on a side that may hold abilities.
  if (!_state.may_have_abilities(side)) return;
  const int bit = CombatCatalog::trigger_bit(trigger);
  if (!_state.side_may_fire(side, bit)) return;
  UidList uids;  // taken once; units without abilities have nothing to resolve
  _state.for_each_living(side, [&](const CombatUnit& u) {
    if (u.card_data && !u.card_data->abilities.empty()) uids.push(u.uid);
  });
  resolve_each(_engine, uids, trigger, bit);
}

void TriggerResolver::resolve_global(std::string_view trigger, int context_uid) {
  if (!_state.may_have_abilities(CombatState::SIDE_A) && !_state.may_have_abilities(CombatState::SIDE_B)) return;
  UidList uids;
  const int bit = CombatCatalog::trigger_bit(trigger);
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    if (!_state.side_may_fire(side, bit)) continue;
    _state.for_each_living(side, [&](const CombatUnit& u) {
      if (u.uid != context_uid && u.card_data && !u.card_data->abilities.empty()) uids.push(u.uid);
    });
  }
  resolve_each(_engine, uids, trigger, bit);
}

