// Ability triggers (conditions, subject filters, use limits, doubling, the
// nesting limit), their fan-out over sides, summons, transformations, moves
// and the record of used hero skills.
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

// The match is exact, so the key must already be upper-case.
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
  CombatEngine::Subject subject = CombatEngine::Subject::NONE;
  int synonym_bit = -1;  // the bit of trigger_synonym(key); -1: compare the key's own text
  bool battle_start = false;
};

// Built once at start-up and indexed by trigger bit. This relies on a trigger's bit being its
// position in FIRED_TRIGGERS, so the two must keep the same order.
const std::array<TriggerFacts, CombatEngine::FIRED_TRIGGERS.size()> FIRED_FACTS = [] {
  std::array<TriggerFacts, CombatEngine::FIRED_TRIGGERS.size()> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string key(CombatEngine::FIRED_TRIGGERS[i]);
    out[i].runs_when_dead = runs_when_dead(key);
    out[i].subject = CombatEngine::subject_of(key);
    out[i].synonym_bit = CombatCatalog::trigger_bit(CombatEngine::trigger_synonym(key));
    out[i].battle_start = key == "ON_BATTLE_START";
  }
  return out;
}();

// A negative bit stands for a text outside FIRED_TRIGGERS and gets the defaults. Any other bit
// must be below the table's size.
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
  // The 33rd uid is the first to go to the vector. each() walks the array and then the vector, so
  // units are visited in the order they were pushed.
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
  // Units are found again by uid just before their turn, because an earlier one's effect may have
  // killed or replaced them. Units that join the board meanwhile are not visited.
  uids.each([&](int uid) {
    CombatUnit* u = engine.state.get_unit(uid);
    if (u && u->is_alive()) engine.resolve_trigger(u, trigger, bit);
  });
}

}  // namespace

// Tells which unit an ability's filter is tested against when this trigger fires. For a trigger
// not listed here the filter is not tested up front and stays in the effect.
CombatEngine::Subject CombatEngine::subject_of(std::string_view key) {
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

// Gives triggers that mean the same moment one name, so a card doubling ON_BUY_START also doubles
// ON_STORE_START. It serves the comparison of doublings; resolve_trigger matches abilities without
// it.
std::string CombatEngine::trigger_synonym(const std::string& key) {
  if (key == "ON_BUY_PHASE_END" || key == "ON_STORE_END") return "ON_PHASE_END";
  if (key == "ON_BUY_PHASE_START" || key == "ON_BUY_START") return "ON_STORE_START";
  return key;
}

// Reads the uid the engine holds for the event now being resolved. These fields are set around a
// trigger, so the answer is only right while that trigger runs.
int CombatEngine::_subject_uid(Subject subject) const {
  switch (subject) {
    case Subject::DYING:
      return dying_uid;
    case Subject::KILL_VICTIM:
      return kill_victim_uid;
    case Subject::ENTERED:
      return entered_uid;
    case Subject::NONE:
      break;
  }
  return -1;
}

// ================================================================= triggers

void CombatEngine::_resolve_trigger_text(CombatUnit* unit, std::string_view trigger) {
  if (!unit || !unit->card_data || unit->card_data->abilities.empty()) return;
  if (_trigger_depth >= MAX_TRIGGER_DEPTH) {
    Log::warning(text::fmt("CombatEngine: trigger depth limit hit on %s (%s).", {unit->card_id, std::string(trigger)}));
    return;
  }
  // Triggers come upper-cased from the engine (a fired trigger's text is);
  // a copy is made only when one does not.
  const int bit = CombatCatalog::trigger_bit(trigger);
  if (bit < 0 && has_lower_case(trigger)) {
    const std::string upper = text::upper(trigger);
    // The folded text has no lower-case letters left, so resolve_trigger does not send it back
    // here.
    resolve_trigger(unit, upper, CombatCatalog::trigger_bit(upper));
    return;
  }
  resolve_trigger(unit, trigger, bit);
}

void CombatEngine::resolve_trigger(CombatUnit* unit, std::string_view wanted, int bit) {
  if (!unit || !unit->card_data || unit->card_data->abilities.empty()) return;
  // No fired trigger has lower-case letters: such a text is folded first.
  if (bit < 0 && has_lower_case(wanted)) {
    _resolve_trigger_text(unit, wanted);
    return;
  }
  // Effects fire triggers that run further effects, so two cards could answer each other forever.
  // At the limit the trigger is dropped with a warning, and the outer ones carry on.
  if (_trigger_depth >= MAX_TRIGGER_DEPTH) {
    Log::warning(text::fmt("CombatEngine: trigger depth limit hit on %s (%s).", {unit->card_id, std::string(wanted)}));
    return;
  }
  // The catalogue's compiled abilities when the card is its own record: their
  // trigger labels are already upper-cased, and a fired trigger none of them
  // has is answered by the card's mask.
  const CompiledCard* compiled_card = state.catalog ? state.catalog->bind_compiled(*unit) : nullptr;
  if (compiled_card && !compiled_card->may_fire(bit)) return;
  // The compiled list runs parallel to the card's abilities: entry i of one describes entry i of
  // the other, and the loop below uses a single index for both.
  const std::vector<CompiledAbility>* compiled = compiled_card ? &compiled_card->abilities : nullptr;
  const std::vector<AbilityData>& abilities = unit->card_data->abilities;
  const auto has_trigger = [&](size_t i) {
    if (!compiled) return abilities[i].trigger_label_is(wanted);
    // With a known bit, comparing integers is enough. The text is compared only for triggers that
    // have none.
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
  // Counted once before any ability runs, so a doubler that dies halfway still doubles the rest of
  // this firing.
  const int repeats = _trigger_repeats(unit->side, wanted, bit);
  // The observer (a test seam) takes the key as a string.
  const std::string observed_key = ability_observer ? std::string(wanted) : std::string();
  // The loop leaves only by break or continue, so the matching decrement at the end is reached. A
  // return added in between would leave the depth raised and bring the limit nearer for every
  // later trigger.
  _trigger_depth += 1;
  for (size_t i = first; i < card->abilities.size(); ++i) {
    // An earlier ability may have killed its own unit. The remaining ones then run only for
    // triggers allowed on the dead.
    if (unit->is_dead && !dead_ok) break;
    const AbilityData& ability = card->abilities[i];
    if (!has_trigger(i)) continue;
    if (compiled) {
      const CompiledAbility& c = (*compiled)[i];
      // An ability aimed at a chosen ally is passed over while no ally is chosen, which is what -1
      // means.
      if (chosen_ally_uid == -1 && c.chosen_ally) continue;
      // A use limit is no condition that can fail (its head is "limit" in some case).
      if (c.conditional && !c.limit.valid && !condition_met(unit, ability.condition)) continue;
      bool unfiltered = false;
      // The filter is used up on the subject here. For ON_ALLY_KILL it is the victim that must
      // match, and the effect then runs without the filter, so its own targets are not narrowed by
      // it a second time.
      if (!c.filter.empty() && subject != Subject::NONE) {
        const CombatUnit* who = state.get_unit(_subject_uid(subject));
        if (!who || !CombatEffects::unit_matches(who, unit, c.filter)) continue;
        unfiltered = true;
      }
      for (int r = 0; r < repeats; ++r) {
        if (unit->is_dead && !dead_ok) break;
        // Room is checked for each repeat, so a doubled ability with one use left runs once. The
        // use is spent before the effect, so a nested trigger that reaches the same ability finds
        // it already spent.
        if (c.limit.valid && !limit_room(unit, c.limit)) break;
        if (c.limit.valid) limit_spend(unit, c.limit);
        if (ability_observer) ability_observer(*unit, observed_key, unfiltered ? c.effect_unfiltered : c.effect);
        CombatEffects::execute(*this, unit, c, unfiltered);
      }
      continue;
    }
    // From here on a card without compiled abilities takes the same steps as above, working from
    // its texts. A change to one path belongs in the other too.
    if (chosen_ally_uid == -1 && text::upper(text::trim(ability.target_type)) == "CHOSEN_ALLY") continue;
    if (!condition_met(unit, ability.condition)) continue;

    Dict effect = ability.to_effect_dictionary();
    const std::string filter = text::trim(dict_str(effect, "filter", ""));
    if (!filter.empty() && subject != Subject::NONE) {
      const CombatUnit* who = state.get_unit(_subject_uid(subject));
      if (!who || !CombatEffects::unit_matches(who, unit, filter)) continue;
      // Same as effect_unfiltered above: the filter has been answered by the subject and must not
      // reach the effect.
      effect.erase("filter");
    }
    // Use limits are kept per ability, told apart by its position on the card.
    const int index = static_cast<int>(i);
    for (int r = 0; r < repeats; ++r) {
      if (unit->is_dead && !dead_ok) break;
      if (!limit_room(unit, index, ability.condition)) break;
      limit_spend(unit, index, ability.condition);
      if (ability_observer) ability_observer(*unit, observed_key, effect);
      // The last run may have the record itself; earlier ones get copies.
      if (r + 1 == repeats) CombatEffects::execute(*this, unit, std::move(effect));
      else CombatEffects::execute(*this, unit, Dict(effect));
    }
  }
  _trigger_depth -= 1;
}

int CombatEngine::trigger_repeats(int side, const std::string& key) const {
  return _trigger_repeats(side, key, CombatCatalog::trigger_bit(key));
}

int CombatEngine::_trigger_repeats(int side, std::string_view key, int bit) const {
  // The battle start is never doubled, whatever cards the side holds.
  if (!CombatState::is_side(side) || trigger_facts(bit).battle_start) return 1;
  // Only a card that doubles a trigger can double this one.
  if (!state.side_may_fire(side, CompiledCard::DOUBLES_TRIGGER_BIT)) return 1;
  const int wanted_bit = trigger_facts(bit).synonym_bit;
  // The text is needed only when the trigger has no bit, so the string stays empty otherwise.
  const std::string wanted = wanted_bit >= 0 ? std::string() : trigger_synonym(std::string(key));
  const bool doubled = state.any_living(side, [&](const CombatUnit& u) {
    if (const CompiledCard* c = state.catalog ? state.catalog->compiled_card(u) : nullptr)
      return c->doubles_triggers && std::any_of(c->abilities.begin(), c->abilities.end(), [&](const CompiledAbility& a) {
               if (!a.doubles_trigger) return false;
               // Two fired triggers are the same text exactly when they have the same bit.
               return wanted_bit >= 0 ? a.doubled_trigger_bit == wanted_bit : a.doubled_trigger == wanted;
             });
    const std::string& want = wanted_bit >= 0 ? std::string(FIRED_TRIGGERS[static_cast<size_t>(wanted_bit)]) : wanted;
    // A unit without a compiled card is searched by its labels: a PASSIVE ability with
    // DOUBLE_TRIGGER whose string value names the trigger, folded and mapped to its synonym as the
    // wanted one was.
    for (const AbilityData& a : u.get_abilities()) {
      if (!a.trigger_label_is("PASSIVE") || !a.effect_label_is("DOUBLE_TRIGGER")) continue;
      if (trigger_synonym(text::upper(text::trim(a.string_value))) == want) return true;
    }
    return false;
  });
  // Doublers do not add up: three of them still give 2 runs.
  return doubled ? 2 : 1;
}

void CombatEngine::resolve_side_trigger(int side, std::string_view trigger) { _resolve_side_trigger(side, trigger); }

void CombatEngine::_resolve_side_trigger(int side, std::string_view trigger) {
  // The trigger's bit is looked up only on a side that may hold abilities.
  if (!state.may_have_abilities(side)) return;
  const int bit = CombatCatalog::trigger_bit(trigger);
  // Leaves before walking the row when no card on the side has this trigger.
  if (!state.side_may_fire(side, bit)) return;
  UidList uids;  // taken once; units without abilities have nothing to resolve
  state.for_each_living(side, [&](const CombatUnit& u) {
    if (u.card_data && !u.card_data->abilities.empty()) uids.push(u.uid);
  });
  resolve_each(*this, uids, trigger, bit);
}

void CombatEngine::resolve_global_trigger(std::string_view trigger, int context_uid) {
  // A cheap way out before the bit is even looked up, since most of the work here is walking both
  // rows.
  if (!state.may_have_abilities(CombatState::SIDE_A) && !state.may_have_abilities(CombatState::SIDE_B)) return;
  UidList uids;
  const int bit = CombatCatalog::trigger_bit(trigger);
  // Both sides are listed before anything fires, so side A's units act first and their effects
  // cannot add listeners on side B.
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    if (!state.side_may_fire(side, bit)) continue;
    state.for_each_living(side, [&](const CombatUnit& u) {
      // The unit the event is about does not answer its own global trigger.
      if (u.uid != context_uid && u.card_data && !u.card_data->abilities.empty()) uids.push(u.uid);
    });
  }
  resolve_each(*this, uids, trigger, bit);
}

std::vector<CombatUnit*> CombatEngine::adjacent_units(const CombatUnit* unit) {
  std::vector<CombatUnit*> out;
  if (!unit || unit->slot < 0 || !CombatState::is_side(unit->side)) return out;
  // The lower slot comes first, and _legacy_heir relies on that when it takes the front. A unit in
  // slot 0 has only slot 1 to look at.
  for (const int slot : {unit->slot - 1, unit->slot + 1}) {
    if (slot < 0 || slot >= state.slot_count(unit->side)) continue;
    CombatUnit* u = state.unit_at(unit->side, slot);
    if (u && u->is_alive()) out.push_back(u);
  }
  return out;
}

// ================================================================== summons

bool CombatEngine::_doubles_summons(int side) const { return side_has_rule(side, "DOUBLE_SUMMONS"); }

CombatUnit* CombatEngine::summon(int side, const std::string& card_id, int slot, int source_uid, int creatures,
                                 const CombatUnit* copy_of) {
  // A card found here proves that the catalogue exists, which the faction lookup below depends on.
  const CardPtr card = state.catalog ? state.catalog->get_card(card_id) : nullptr;
  if (!card) {
    Log::warning(text::fmt("CombatEngine: summon of unknown unit id '%s'.", {card_id}));
    return nullptr;
  }
  // A full side is an ordinary outcome and returns null without a warning, so callers must expect
  // null.
  if (!CombatState::is_side(side) || state.first_empty_slot(side) < 0) return nullptr;
  CombatUnit fresh = CombatUnit::from_card_data(card, state.catalog->get_faction_key(card_id));
  // Only the tags of copy_of are carried over. Attack and health come from the card.
  if (copy_of)
    for (const std::string& tag : copy_of->tag_list()) fresh.add_tag(tag);
  CombatUnit* unit = state.add_unit(std::move(fresh), side, slot);
  if (!unit) return nullptr;

  if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_SUMMONED, *unit,
                    {{"side", side}, {"slot", unit->slot}, {"card_id", unit->card_id}, {"source_uid", source_uid}});
  }
  CombatEffects::summon_status(*this, unit);
  if (combat_summon) unit->set_status(CombatEffects::COMBAT_SUMMON, true);
  // The card itself brings the first creature, so a summon of 5 adds 4. The stack limit in
  // add_creatures still applies.
  if (creatures > 1) add_creatures(unit, creatures - 1);
  // Status, squad size and neighbour auras are settled before ON_SPAWN and ON_PLAY, so those
  // abilities see the finished unit. The entry is announced last.
  CombatEffects::refresh_adjacent_auras(*this);
  resolve_trigger(unit, "ON_SPAWN");
  resolve_trigger(unit, "ON_PLAY");
  CombatEffects::on_unit_entered(*this, unit);

  // The flag stops the extra summon from being doubled in turn, and likewise any summon its
  // triggers cause. The extra unit asks for no slot, as the wanted one is taken, and on a full
  // side it simply does not appear.
  if (state.started && !_mirroring && _doubles_summons(side)) {
    _mirroring = true;
    summon(side, card_id, -1, source_uid, creatures, copy_of);
    _mirroring = false;
  }
  return unit;
}

CombatUnit* CombatEngine::transform(CombatUnit* unit, const std::string& card_id) {
  if (!unit) return nullptr;
  if (!state.catalog || !state.catalog->has_card(card_id)) {
    Log::warning(text::fmt("CombatEngine: transform into unknown unit id '%s'.", {card_id}));
    return nullptr;
  }
  const int uid = unit->uid;
  const int side = unit->side;
  if (unit->is_dead) {
    // The place of death can be used once. If two effects both raise the same dead unit, the first
    // takes death_slot and clears it. The second finds the uid in _risen_uids and summons without
    // a set slot.
    if (unit->death_slot >= 0) {
      const int slot = unit->death_slot;
      unit->death_slot = -1;
      if (std::find(_risen_uids.begin(), _risen_uids.end(), uid) == _risen_uids.end()) _risen_uids.push_back(uid);
      return summon(side, card_id, slot, uid);
    }
    if (std::find(_risen_uids.begin(), _risen_uids.end(), uid) != _risen_uids.end())
      return summon(side, card_id, -1, uid);
    // Dead, with no slot of death and never risen: there is nothing to transform.
    return nullptr;
  }

  // The slot is read before the removal frees it, so the new unit can stand in the same place. No
  // death is resolved: the old unit leaves without ON_DEATH or legacy.
  const int slot = unit->slot;
  unit->is_dead = true;
  state.remove_from_board(unit);
  if (recording()) {
    emit_event(CombatEvent::Type::UNIT_REMOVED, {{"uid", uid},
                                                 {"side", side},
                                                 {"reason", CombatEvent::REMOVED_TRANSFORMED},
                                                 {"card_id", unit->card_id},
                                                 {"stack_count", unit->stack_count}});
  }
  CombatUnit* fresh = summon(side, card_id, slot, uid);
  if (fresh) {
    // Each old uid has one entry leading to its replacement, and a repeat overwrites it. Units
    // raised from the dead above are not recorded here.
    auto it = std::find_if(_transformed_into.begin(), _transformed_into.end(),
                           [&](const std::pair<int, int>& e) { return e.first == uid; });
    if (it != _transformed_into.end())
      it->second = fresh->uid;
    else
      _transformed_into.emplace_back(uid, fresh->uid);
  }
  return fresh;
}

bool CombatEngine::move_unit(CombatUnit* unit, int to_side) {
  // Room on the other side is checked first, because the unit is taken off its row before it is
  // added there.
  if (!unit || !unit->is_alive() || !CombatState::is_side(to_side) || state.first_empty_slot(to_side) < 0)
    return false;
  const int from_side = unit->side;
  state.remove_from_board(unit);
  CombatUnit* moved = state.add_unit(*unit, to_side, -1);
  if (!moved) return false;
  // A moved unit has no attacks left on arrival. From here the code works with the unit add_unit
  // returned, not with the old pointer.
  moved->attacks_left = 0;
  if (recording()) {
    emit_unit_event(CombatEvent::Type::UNIT_MOVED, *moved,
                    {{"from_side", from_side}, {"side", to_side}, {"slot", moved->slot}});
  }
  // Auras are applied after the move, since both the unit's side and the neighbours have changed.
  CombatEffects::apply_auras(*this, moved);
  CombatEffects::refresh_adjacent_auras(*this);
  return true;
}

void CombatEngine::mark_skill_used(int side, const std::string& skill_id, const std::string& hero_id) {
  if (CombatState::is_side(side) && !skill_id.empty()) {
    // The id goes into the side's used_skills and turn_skills, at most once in each, even when the
    // skill is used again.
    for (std::vector<std::string>* list :
         {&state.used_skills[static_cast<size_t>(side)], &state.turn_skills[static_cast<size_t>(side)]})
      if (std::find(list->begin(), list->end(), skill_id) == list->end()) list->push_back(skill_id);
  }
  // The event is sent for every use, including a repeat that added nothing to the lists.
  if (recording()) {
    emit_event(CombatEvent::Type::SKILL_USED, {{"side", side}, {"skill_id", skill_id}, {"hero_id", hero_id}});
  }
}
