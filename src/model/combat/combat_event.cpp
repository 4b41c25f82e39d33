/*
 * Holds the fixed catalogue of combat events, builds dictionary events in its key order and checks
 * events against it. A type's row number in the catalogue is also its number in the Type enum,
 * which is how names and numbers are turned into each other. make and make_unit take the caller's
 * own fields as they come and settle only the closing keys. Whether the own fields fit the type is
 * found by shape_error, which works out the expected keys from the same tables. The tables are
 * function-local statics, built on first use and shared by later calls.
 */
#include "model/combat/combat_event.h"

#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_unit.h"

const std::vector<CombatEvent::TypeSpec>& CombatEvent::types() {
  // Rows must stand in the order of the Type enum, since type_name uses the enum value as an index
  // and type_of returns the index as the enum value: DAMAGE is row 6 and Type::DAMAGE is 6. A row
  // inserted here but not in the enum would shift the names of the types after it. The bool marks
  // unit events, whose closing "uid" and "unit" are not listed among the fields.
  static const std::vector<TypeSpec> kTypes = {
      {COMBAT_STARTED, false, {"units", "hero_hp", "first_side", "first_by"}},
      {TURN_STARTED, false, {"side", "time_limit", "follow_up_uid", "turn"}},
      {TURN_ENDED, false, {"side"}},
      {STRIKE_STARTED, false, {"attacker_uid", "target", "madness"}},
      {STRIKE_ENDED, true, {"attacker_uid"}},
      {ATTACK_RESOLVED, false, {"attacker_uid", "target", "damage"}},
      {DAMAGE, true, {"amount", "dealt", "kind", "source_uid"}},
      {HEAL, true, {"amount", "source_uid"}},
      {POISON_APPLIED, true, {"amount", "turns"}},
      {POISON_CLEANSED, true, {}},
      {POISON_TICK, true, {"amount", "converted"}},
      {CREATURES_LOST, true, {"side", "count", "killer_uid", "xp_bounty", "card_id"}},
      {UNIT_DIED, true, {"side", "killer_uid", "xp_bounty", "creatures"}},
      {LEGACY, false, {"from_uid", "to_uid", "attack", "health"}},
      {HERO_DAMAGED, false, {"side", "amount", "hp", "source_uid"}},
      {HERO_MAX_HP_CHANGED, false, {"side", "amount", "max_hp", "hp"}},
      {HERO_HEALED, false, {"side", "amount", "hp"}},
      {GOLD_GRANTED, false, {"side", "amount", "?source_uid"}},
      {GOLD_SPENT, false, {"side", "amount"}},
      {INCOME_GRANTED, false, {"side", "amount"}},
      {UNIT_REMOVED, false, {"uid", "side", "reason", "card_id", "stack_count"}},
      {UNIT_MOVED, true, {"from_side", "side", "slot"}},
      {UNIT_SUMMONED, true, {"side", "slot", "card_id", "source_uid"}},
      {MUTATED, true, {"mutation_id"}},
      {SKILL_USED, false, {"side", "skill_id", "hero_id"}},
      {TALLY_CHANGED, false, {"side", "key", "amount", "total"}},
      {PASSIVE_FIRED, false, {"side", "skill_id", "trigger"}},
      {UPGRADE_DISCOUNTED, false, {"side", "amount", "source_uid"}},
      {ABILITY_FX, false, {"source_uid", "target_uid", "vfx", "sound_effect", "effect", "status", "caster_side"}},
      {UNIT_UPDATED, true, {"reason"}},
      {COMBAT_ENDING, false, {}},
      {COMBAT_ENDED, false, {"reason", "loser_side"}},
  };
  return kTypes;
}

const std::vector<CombatEvent::ReasonSpec>& CombatEvent::update_reasons() {
  // The extra fields stand after "reason" and before "uid" and "unit". A reason missing from this
  // table makes shape_error reject the event.
  static const std::vector<ReasonSpec> kReasons = {
      {"stats", {}},
      {"status", {"status"}},
      {"status_lost", {"status"}},
      {"attacks", {}},
      {"turn_ended", {}},
      {"stealth_revealed", {}},
      {"infected", {}},
      {"carapace_broken", {"amount", "kind", "source_uid"}},
      {"carapace_restored", {}},
      {"poison", {}},
      {"counter", {}},
      {"creatures_added", {"count"}},
      {"regeneration", {}},
      {"merged", {}},
      {"grafted", {"keywords"}},
      {"split", {}},
      {"fusion_remainder", {}},
      {"elemental_ascension", {}},
      {"combat_cleanup", {}},
  };
  return kReasons;
}

const std::vector<const char*>& CombatEvent::damage_kinds() {
  static const std::vector<const char*> kKinds = {KIND_ATTACK,   KIND_CLEAVE,  KIND_RETALIATION, KIND_OVERFLOW,
                                                  KIND_SPLASH,   KIND_ABILITY, KIND_POISON};
  return kKinds;
}

const std::vector<const char*>& CombatEvent::removed_reasons() {
  static const std::vector<const char*> kReasons = {REMOVED_SOLD, REMOVED_MERGED, REMOVED_FUSED, REMOVED_TRANSFORMED,
                                                    REMOVED_EXPIRED};
  return kReasons;
}

const std::vector<const char*>& CombatEvent::passive_triggers() {
  static const std::vector<const char*> kTriggers = {
      "COMBAT_START",    "TURN_START",     "COMBAT_END",      "COMEBACK",
      "ALLY_UNIT_DIED",  "ENEMY_UNIT_KILLED", "LAST_ALLY_DIED", "HERO_DAMAGED",
      "HERO_LOST_HP_BUY_PHASE", "HERO_HEALED", "UNIT_SUMMONED_IN_COMBAT", "BUY_PHASE_START",
      "BLOOD_PURCHASE",  "MACHINE_BOUGHT", "MODIFIER",        "ON_UNLOCK"};
  return kTriggers;
}

const char* CombatEvent::type_name(Type type) {
  const auto i = static_cast<size_t>(type);
  // UNKNOWN equals the number of rows, 32, so it fails the range test and gives "" instead of
  // reading past the table.
  return i < types().size() ? types()[i].type : "";
}

// Compares texts, not pointers, so the name may come from parsed data as well as from the
// constants.
CombatEvent::Type CombatEvent::type_of(std::string_view name) {
  const std::vector<TypeSpec>& all = types();
  for (size_t i = 0; i < all.size(); ++i)
    if (name == all[i].type) return static_cast<Type>(i);
  return Type::UNKNOWN;
}

// The pointer leads into the static table, so the caller must not free it; a type outside the
// catalogue gives nullptr.
const CombatEvent::TypeSpec* CombatEvent::spec(const std::string& type) {
  for (const TypeSpec& s : types())
    if (type == s.type) return &s;
  return nullptr;
}

bool CombatEvent::is_unit_event(const std::string& type) {
  const TypeSpec* s = spec(type);
  return s && s->unit_event;
}

namespace {

using ObjectEntries = std::vector<std::pair<const std::string, Dict>>;

// Drops the keys that close an event from the copied fields; they are
// rarely there, so one pass answers the common case without erasing.
void drop_closing_keys(Dict& event, bool unit_event) {
  // "uid" and "unit" close unit events only. "unit_removed" is not one and has "uid" among its own
  // fields, so make must leave that key alone.
  auto closing = [unit_event](const std::string& key) {
    return key == "type" || (unit_event && (key == "uid" || key == "unit"));
  };
  const ObjectEntries& entries = event.get_ref<Dict::object_t&>();
  if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return closing(e.first); })) return;
  for (const char* key : {"uid", "unit", "type"})
    if (closing(key)) event.erase(key);
}

}  // namespace

Dict CombatEvent::make(const std::string& type, Dict data) {
  // Data that is not an object, such as null, is replaced by an empty one, and the event then
  // holds just its type.
  Dict event = data.is_object() ? std::move(data) : Dict::object();
  drop_closing_keys(event, false);
  // Appending to the entry list does not look for an equal key, so an earlier "type" must be gone
  // by now or the event would hold two.
  event.get_ref<Dict::object_t&>().emplace_back("type", type);
  return event;
}

Dict CombatEvent::make_unit(const std::string& type, const CombatUnit& unit, Dict extra) {
  Dict event = extra.is_object() ? std::move(extra) : Dict::object();
  // uid, unit and type always close the event, whatever extra held.
  drop_closing_keys(event, true);
  ObjectEntries& entries = event.get_ref<Dict::object_t&>();
  // Makes room for the three closing entries at once, so appending them does not move the copied
  // fields again.
  entries.reserve(entries.size() + 3);
  entries.emplace_back("uid", unit.uid);
  entries.emplace_back("unit", unit.to_dict());
  entries.emplace_back("type", type);
  return event;
}

// Lists the keys the type calls for, then compares them with the event's keys by name and
// position. Of the values, only those of "type" and, for "unit_updated", "reason" are looked at.
std::string CombatEvent::shape_error(const Dict& event) {
  if (!event.is_object()) return "not a dictionary";
  const std::string type = dict_str(event, "type", "");
  const TypeSpec* s = spec(type);
  if (!s) return "unknown type '" + type + "'";

  std::vector<std::string> expected;
  std::vector<std::string> optional;
  for (const char* f : s->fields) {
    if (f[0] == '?') {
      // An optional field is expected only when present, but then at its catalogue place:
      // "gold_granted" must read side, amount, source_uid, type, or without the source side,
      // amount, type. f + 1 skips the '?'.
      if (event.contains(f + 1)) expected.emplace_back(f + 1);
      optional.emplace_back(f + 1);
    } else {
      expected.emplace_back(f);
    }
  }
  if (type == UNIT_UPDATED) {
    const std::string reason = dict_str(event, "reason", "");
    auto it = std::find_if(update_reasons().begin(), update_reasons().end(),
                           [&](const ReasonSpec& r) { return reason == r.reason; });
    if (it == update_reasons().end()) return "unknown unit_updated reason '" + reason + "'";
    // For "carapace_broken" the list is now reason, amount, kind, source_uid, and the closing keys
    // below complete it.
    for (const char* f : it->extra_fields) expected.emplace_back(f);
  }
  if (s->unit_event) {
    expected.emplace_back("uid");
    expected.emplace_back("unit");
  }
  expected.emplace_back("type");

  std::vector<std::string> actual;
  for (auto it = event.begin(); it != event.end(); ++it) actual.push_back(it.key());
  // Vector equality covers length and order, so a missing, surplus or misplaced key fails alike.
  if (actual == expected) return "";
  return type + ": keys [" + text::join(actual, ", ") + "], expected [" + text::join(expected, ", ") + "]";
}
