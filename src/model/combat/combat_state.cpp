/*
 * Keeps a fight's units, board rows, hero values, counters and random generator, and turns the
 * whole into a snapshot and back. Two structures must agree: the unit table owns the units, while
 * the rows hold only uids, so each unit's side and slot have to match the row entry that names it.
 * Adding a unit or taking it off the board updates both together, and adding also records which
 * abilities and statuses the sides may hold. Restoring reads untrusted shapes leniently: a bad
 * value is clamped, dropped or defaulted, often with a warning, and rows and units are then
 * reconciled before later steps rely on them.
 */
#include "model/combat/combat_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"

namespace {

// Bounds the whole numbers read back from a snapshot, on both sides of zero, and also the uids
// that add_unit hands out.
constexpr int64_t kIntLimit = CombatUnit::SNAPSHOT_INT_LIMIT;
// Seconds; far above any real bank, low enough that no timer conversion overflows.
constexpr double kTimeBankLimit = 1.0e6;

// Saturates instead of wrapping: the clamp runs in 64 bits, so a huge snapshot value ends at the
// limit rather than turning into an unrelated int in the cast.
int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kIntLimit, kIntLimit)); }

// The default passes through the same clamp as a value that was read.
int snapshot_int(const Dict& d, std::string_view key, int def) { return clamp_int(dict_int64(d, key, def)); }

// The arguments are already text, which is why callers wrap numbers in std::to_string even where
// the pattern says %d.
void warn(const std::string& pattern, const std::vector<std::string>& args) {
  Log::warning(text::fmt(pattern, args));
}

// Lets the restore code read a per-side value without checking its shape first: a list that is no
// array or is too short answers null, and the caller's default applies. With one entry in the
// list, index 0 gives that entry and index 1 gives null. The result is a reference into the list,
// so the list must outlive it.
const Dict& pair_entry(const Dict& list, size_t index) {
  static const Dict kNull;
  if (!list.is_array() || list.size() <= index) return kNull;
  return list[index];
}

// Numbers are accepted and turned into text, so an id saved as 12 comes back as "12". Entries of
// other kinds are dropped and the rest keep their order; key serves only the warning.
std::vector<std::string> read_id_list(const Dict& list, const char* key) {
  std::vector<std::string> out;
  for (const Dict& entry : list) {
    if (entry.is_string() || entry.is_number()) {
      out.push_back(dict::to_str(entry));
    } else {
      warn("CombatState: a non-text entry of \"%s\" was dropped.", {key});
    }
  }
  return out;
}

// Writes two inner lists even when both are empty, because the restore side finds a side's ids by
// position.
Dict id_pair(const std::array<std::vector<std::string>, 2>& lists) {
  Dict out = Dict::array();
  for (const auto& list : lists) {
    Dict l = Dict::array();
    for (const std::string& id : list) l.push_back(id);
    out.push_back(std::move(l));
  }
  return out;
}

template <typename T>
Dict value_pair(const std::array<T, 2>& values) {
  Dict out = Dict::array();
  out.push_back(values[0]);
  out.push_back(values[1]);
  return out;
}

}  // namespace

// Both sides start with the same number of empty slots; a negative count gives rows without slots.
CombatState::CombatState(int slot_count) {
  const int count = std::max(0, slot_count);
  slots[0].assign(static_cast<size_t>(count), EMPTY_SLOT);
  slots[1].assign(static_cast<size_t>(count), EMPTY_SLOT);
}

// ---------------------------------------------------------------- unit table


std::vector<CombatUnit*> CombatState::unit_list() {
  std::vector<CombatUnit*> out;
  out.reserve(_units.size());
  for (CombatUnit& u : _units) out.push_back(&u);
  return out;
}

// --------------------------------------------------------------------- board

void CombatState::set_slot_count(int side, int count) {
  if (!is_side(side)) return;
  // Replaces the row instead of resizing it, so what stood in it is forgotten even when the count
  // stays the same.
  slots[static_cast<size_t>(side)].assign(static_cast<size_t>(std::max(0, count)), EMPTY_SLOT);
}

// Places the unit in the wanted slot, or in the leftmost free one when that slot is out of range
// or held by another unit. With a row of three where slots 0 and 2 are held, a new unit asking for
// slot 0 lands in slot 1. Answers null for a bad side or a full row, and both checks come before
// the first change, so a refused unit leaves the state as it was.
CombatUnit* CombatState::add_unit(CombatUnit unit, int side, int slot) {
  if (!is_side(side)) return nullptr;
  std::vector<int>& row = slots[static_cast<size_t>(side)];
  // A slot held by this very unit counts as free: re-adding a unit to its own
  // slot keeps it there.
  auto taken = [&](int s) {
    // A unit without a uid yet (negative) can't own a slot, so for it each occupied slot is taken.
    const int held = row[static_cast<size_t>(s)];
    return held != EMPTY_SLOT && (unit.uid < 0 || held != unit.uid);
  };
  if (slot < 0 || slot >= static_cast<int>(row.size()) || taken(slot)) {
    slot = -1;
    for (int s = 0; s < static_cast<int>(row.size()); ++s) {
      if (!taken(s)) {
        slot = s;
        break;
      }
    }
    if (slot < 0) return nullptr;
  }
  if (unit.uid < 0) {
    // Past the range actions can name (a restored snapshot may start near
    // its end), a new unit takes the lowest uid no unit holds.
    if (next_uid > kIntLimit || _units.find(next_uid)) {
      next_uid = 1;
      while (_units.find(next_uid)) ++next_uid;
    }
    unit.uid = next_uid;
    ++next_uid;
  } else {
    // Keeps the next uid above one brought in from outside: with next_uid 4, a unit with uid 9
    // raises it to 10, while uid 2 leaves it at 4. The sum is made in 64 bits so that adding 1 to
    // the largest int can't overflow.
    next_uid = static_cast<int>(
        std::max<int64_t>(next_uid, std::min<int64_t>(std::numeric_limits<int>::max(), int64_t{unit.uid} + 1)));
  }
  // A uid stands in at most one slot: a unit stored before and now placed
  // elsewhere leaves its old slot.
  for (std::vector<int>& r : slots)
    for (int& entry : r)
      if (entry == unit.uid) entry = EMPTY_SLOT;
  // The old entries are cleared before the new one is written; in the other order the sweep would
  // wipe the new slot as well. Side and slot are set before note_capabilities, which files the
  // unit's abilities under its side.
  unit.side = side;
  unit.slot = slot;
  row[static_cast<size_t>(slot)] = unit.uid;
  if (catalog) catalog->bind_compiled(unit);
  note_capabilities(unit);
  // Storing comes last because it moves the unit away; changes to the local unit after this would
  // not reach the table.
  return _units.store(std::move(unit));
}

// Collects, per side, which triggers and passive rules its units may have, and whether a
// hunger-loss status has been seen. Bits are only added here, and remove_from_board doesn't clear
// them, so a set bit means "possibly present" and not "on the board now".
void CombatState::note_capabilities(const CombatUnit& unit) {
  if (is_side(unit.side) && unit.card_data && !unit.card_data->abilities.empty()) {
    _ability_sides |= 1u << unit.side;
    const CompiledCard* compiled = catalog ? catalog->compiled_card(unit) : nullptr;
    // With abilities but no compiled card, what the unit can do is unknown, so all 64 bits are
    // set. Leaving them at 0 would claim that the unit has no triggers at all.
    _side_triggers[static_cast<size_t>(unit.side)] |= compiled ? compiled->triggers : ~uint64_t{0};
    _side_rules[static_cast<size_t>(unit.side)] |= compiled ? compiled->passive_rules : ~uint64_t{0};
  }
  // The hunger flag is shared by both sides and never goes back to false here, so once it is set
  // the scan over statuses can be skipped.
  if (_hunger_held || unit.status_count() == 0) return;
  for (const auto& entry : unit.statuses())
    if (text::starts_with(entry.first, HUNGER_LOSS_PREFIX)) {
      _hunger_held = true;
      return;
    }
}

// Needed after a restore, which fills the unit table directly instead of going through add_unit.
// It covers stored units that are off the board too.
void CombatState::refresh_capabilities() {
  for (size_t pos = 0; pos < _units.size(); ++pos) note_capabilities(_units.at_position(pos));
}

// The unit stays in the table and only leaves its row, so it can still be found by uid. Calling
// this again for the same unit does nothing.
void CombatState::remove_from_board(CombatUnit* unit) {
  if (!unit || unit->slot == EMPTY_SLOT) return;
  if (is_side(unit->side)) {
    std::vector<int>& row = slots[static_cast<size_t>(unit->side)];
    // The entry is cleared only if it still names this unit; with a stale slot number, another
    // unit standing there keeps its place.
    if (unit->slot >= 0 && unit->slot < static_cast<int>(row.size()) && row[static_cast<size_t>(unit->slot)] == unit->uid)
      row[static_cast<size_t>(unit->slot)] = EMPTY_SLOT;
  }
  unit->slot = EMPTY_SLOT;
}

// Each list is made with room for the whole row, so it is allocated once.
std::vector<const CombatUnit*> CombatState::living_units(int side) const {
  std::vector<const CombatUnit*> out;
  if (!is_side(side)) return out;
  out.reserve(slots[static_cast<size_t>(side)].size());
  for_each_living(side, [&](const CombatUnit& u) { out.push_back(&u); });
  return out;
}

std::vector<CombatUnit*> CombatState::living_units(int side) {
  std::vector<CombatUnit*> out;
  if (!is_side(side)) return out;
  out.reserve(slots[static_cast<size_t>(side)].size());
  for_each_living(side, [&](CombatUnit& u) { out.push_back(&u); });
  return out;
}

// Side A's units come before side B's.
std::vector<const CombatUnit*> CombatState::all_living_units() const {
  std::vector<const CombatUnit*> out;
  out.reserve(slots[0].size() + slots[1].size());
  for (int side : {SIDE_A, SIDE_B}) for_each_living(side, [&](const CombatUnit& u) { out.push_back(&u); });
  return out;
}

std::vector<CombatUnit*> CombatState::all_living_units() {
  std::vector<CombatUnit*> out;
  out.reserve(slots[0].size() + slots[1].size());
  for (int side : {SIDE_A, SIDE_B}) for_each_living(side, [&](CombatUnit& u) { out.push_back(&u); });
  return out;
}

// Slot indexes come in ascending order; a bad side gives an empty list, just like a full row.
std::vector<int> CombatState::empty_slots(int side) const {
  std::vector<int> out;
  if (!is_side(side)) return out;
  const std::vector<int>& row = slots[static_cast<size_t>(side)];
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i] == EMPTY_SLOT) out.push_back(static_cast<int>(i));
  return out;
}

// Answers -1 both for a full row and for a bad side.
int CombatState::first_empty_slot(int side) const {
  if (!is_side(side)) return -1;
  const std::vector<int>& row = slots[static_cast<size_t>(side)];
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i] == EMPTY_SLOT) return static_cast<int>(i);
  return -1;
}

// ------------------------------------------------------- tallies, modifiers

void CombatState::set_tally(int side, const Dict& tally) {
  if (!is_side(side)) return;
  CounterMap& c = counters[static_cast<size_t>(side)];
  for (const char* key : TALLY_KEYS) c.set(key, dict_int64(tally, key, 0));
  if (!tally.is_object()) return;
  for (auto it = tally.begin(); it != tally.end(); ++it) {
    const std::string& key = it.key();
    // Skill recharges and the lethal-guard mark are copied only when the tally carries them;
    // without an entry, the counter keeps what it had. Other extra keys are ignored.
    if (text::starts_with(key, SKILL_RECHARGE_PREFIX) || key == LETHAL_GUARD_USED)
      c.set(key, dict::to_int(it.value(), 0));
  }
}

// The reverse of set_tally: the fixed keys are always present, as 0 when never counted, even for a
// bad side. Recharges and the lethal-guard mark appear only if a counter exists, and other
// counters are left out; those travel only in the snapshot.
Dict CombatState::get_tally(int side) const {
  Dict out = Dict::object();
  if (!is_side(side)) {
    for (const char* key : TALLY_KEYS) out[key] = 0;
    return out;
  }
  const CounterMap& c = counters[static_cast<size_t>(side)];
  for (const char* key : TALLY_KEYS) {
    const int64_t* v = c.find(key);
    out[key] = v ? *v : 0;
  }
  for (const auto& [key, value] : c)
    if (text::starts_with(key, SKILL_RECHARGE_PREFIX) || key == LETHAL_GUARD_USED) out[key] = value;
  return out;
}

int64_t CombatState::counter(int side, std::string_view key) const {
  if (!is_side(side)) return 0;
  const int64_t* v = counters[static_cast<size_t>(side)].find(key);
  return v ? *v : 0;
}

// A counter comes into being with its first amount. Since counter() reads an absent key as 0,
// nothing has to be set up beforehand.
void CombatState::add_counter(int side, std::string_view key, int64_t amount) {
  if (!is_side(side)) return;
  CounterMap& c = counters[static_cast<size_t>(side)];
  if (int64_t* v = c.find(key))
    *v += amount;
  else
    c.set(key, amount);
}

// The reference points into the stored list, which set_hero_passives and add_hero_passive replace,
// so don't hold it across a call to either.
const std::vector<Dict>& CombatState::hero_passives(int side) const {
  static const std::vector<Dict> kNone;
  if (!is_side(side) || !_passives[static_cast<size_t>(side)]) return kNone;
  return *_passives[static_cast<size_t>(side)];
}

// The list is stored as const behind a shared pointer and swapped whole, never edited in place, so
// another holder of the old pointer keeps seeing the old list. No passives is stored as no list.
void CombatState::set_hero_passives(int side, std::vector<Dict> passives) {
  if (!is_side(side)) return;
  if (passives.empty())
    _passives[static_cast<size_t>(side)].reset();
  else
    _passives[static_cast<size_t>(side)] = std::make_shared<const std::vector<Dict>>(std::move(passives));
}

void CombatState::add_hero_passive(int side, const Dict& passive) {
  if (!is_side(side)) return;
  // Works on a copy, since the stored list is const and may be shared.
  std::vector<Dict> list = hero_passives(side);
  list.push_back(passive);
  set_hero_passives(side, std::move(list));
}

// Matches the trigger text exactly and returns copies in list order; entries that are no
// dictionary, or whose trigger is not text, are skipped.
std::vector<Dict> CombatState::passives_for(int side, const std::string& trigger) const {
  std::vector<Dict> out;
  for (const Dict& p : hero_passives(side)) {
    if (!p.is_object()) continue;
    const Dict& t = dict::get(p, "trigger");
    if (t.is_string() && t.get_ref<const std::string&>() == trigger) out.push_back(p);
  }
  return out;
}

// Passives with the same effect add up: values 2 and 3 give 5. No match, or a bad side, gives 0.
int64_t CombatState::modifier(int side, const std::string& effect) const {
  int64_t sum = 0;
  for (const Dict& p : passives_for(side, "MODIFIER"))
    if (dict_str(p, "effect", "") == effect) sum += dict_int64(p, "value", 0);
  return sum;
}

// Unlike modifier(), this takes the first match in list order and ignores later ones; an empty
// dictionary means there is none.
Dict CombatState::modifier_skill(int side, const std::string& effect) const {
  for (const Dict& p : passives_for(side, "MODIFIER"))
    if (dict_str(p, "effect", "") == effect) return p;
  return Dict::object();
}

// Tells a modifier whose value is 0 from one that is absent, which the sum of modifier() can't do.
bool CombatState::has_modifier(int side, const std::string& effect) const {
  for (const Dict& p : passives_for(side, "MODIFIER"))
    if (dict_str(p, "effect", "") == effect) return true;
  return false;
}

// ------------------------------------------------------------------ snapshot

CombatSnapshot CombatState::to_dict() const {
  // Reserved up front: growing an ordered object copies the values it holds
  // (its entries have const keys), and the first value is the whole unit list.
  Dict d = Dict::object();
  // Each key is written once: appended without operator[]'s search.
  std::vector<std::pair<const std::string, Dict>>& e = d.get_ref<Dict::object_t&>();
  // Matches the number of entries appended below; a new field should raise it, and needs a reader
  // under the same key on the restore side.
  e.reserve(26);
  Dict unit_list = Dict::array();
  unit_list.get_ref<Dict::array_t&>().reserve(_units.size());
  for (const CombatUnit& u : _units) unit_list.push_back(u.to_dict());
  e.emplace_back("units", std::move(unit_list));
  Dict rows = Dict::array();
  for (const std::vector<int>& row : slots) {
    Dict r = Dict::array();
    for (int uid : row) r.push_back(uid);
    rows.push_back(std::move(r));
  }
  e.emplace_back("slots", std::move(rows));
  e.emplace_back("hero_hp", value_pair(hero_hp));
  e.emplace_back("hero_max_hp", value_pair(hero_max_hp));
  e.emplace_back("hero_present", value_pair(hero_present));
  e.emplace_back("hero_ids", value_pair(hero_ids));
  e.emplace_back("used_skills", id_pair(used_skills));
  e.emplace_back("turn_skills", id_pair(turn_skills));
  e.emplace_back("fired_once", id_pair(fired_once));
  Dict passives = Dict::array();
  // Each side gets an entry even without passives, so that side 1 stays at index 1.
  for (int side = 0; side < 2; ++side) {
    Dict l = Dict::array();
    for (const Dict& p : hero_passives(side)) l.push_back(p);
    passives.push_back(std::move(l));
  }
  e.emplace_back("hero_passives", std::move(passives));
  e.emplace_back("gold", value_pair(gold));
  Dict counter_pair = Dict::array();
  for (const CounterMap& c : counters) {
    Dict obj = Dict::object();
    obj.get_ref<Dict::object_t&>().reserve(c.size());
    for (const auto& [key, value] : c) obj[key] = value;
    counter_pair.push_back(std::move(obj));
  }
  e.emplace_back("counters", std::move(counter_pair));
  e.emplace_back("current_side", current_side);
  e.emplace_back("follow_up_uid", follow_up_uid);
  e.emplace_back("turn_number", turn_number);
  e.emplace_back("loser_side", loser_side);
  e.emplace_back("last_attacker_uid", last_attacker_uid);
  e.emplace_back("last_defender_uid", last_defender_uid);
  e.emplace_back("next_uid", next_uid);
  e.emplace_back("opening_turn_pending", opening_turn_pending);
  e.emplace_back("started", started);
  e.emplace_back("is_over", is_over);
  e.emplace_back("time_bank", value_pair(time_bank));
  e.emplace_back("end_reason", end_reason);
  // Seed and state are written as decimal text, because a reader that holds numbers as doubles
  // would round integers beyond 2^53 and the generator would then draw differently.
  e.emplace_back("rng_seed", std::to_string(rng.seed()));
  e.emplace_back("rng_state", std::to_string(rng.state()));
  return d;
}

// The order matters. The catalog is set first because units are restored with it; rows and units
// must both exist before they are reconciled; the scalars come after the units because the
// follow-up and next uid are checked against the table; and the capabilities come after
// reconciling, which may change a unit's side.
CombatState CombatState::from_dict(const CombatSnapshot& data, std::shared_ptr<const CombatCatalog> catalog) {
  CombatState state(0);
  state.catalog = std::move(catalog);
  if (!data.is_object()) {
    Log::warning("CombatState: snapshot is not a dictionary; restoring an empty state.");
    return state;
  }
  state._restore_rows(data);
  state._restore_units(data);
  state._reconcile_board();
  state._restore_scalars(data);
  state._restore_rng(data);
  state.refresh_capabilities();
  return state;
}

void CombatState::_restore_rows(const CombatSnapshot& data) {
  const Dict& rows = dict::get(data, "slots");
  if (!rows.is_null() && !rows.is_array()) Log::warning("CombatState: \"slots\" is not a list; both sides get no slots.");
  for (size_t side = 0; side < 2; ++side) {
    const Dict& row = pair_entry(rows, side);
    std::vector<int>& out = slots[side];
    out.clear();
    if (!row.is_array()) continue;
    size_t count = row.size();
    if (count > static_cast<size_t>(MAX_SLOTS)) {
      warn("CombatState: row of side %d has %d slots; only the first %d are kept.",
           {std::to_string(side), std::to_string(count), std::to_string(MAX_SLOTS)});
      count = static_cast<size_t>(MAX_SLOTS);
    }
    for (size_t i = 0; i < count; ++i) {
      // Lies below EMPTY_SLOT, so an entry that is no number falls into the same branch as an
      // invalid uid. A default of 0 would instead read as a unit with uid 0.
      constexpr int64_t kNotANumber = std::numeric_limits<int64_t>::min();
      int64_t uid = dict::to_int(row[i], kNotANumber);
      if (uid < EMPTY_SLOT || uid > kIntLimit) {
        warn("CombatState: slot %d of side %d holds no valid uid; left empty.", {std::to_string(i), std::to_string(side)});
        // A bad entry becomes an empty slot and is not skipped, so the entries after it keep their
        // slot numbers.
        uid = EMPTY_SLOT;
      }
      out.push_back(static_cast<int>(uid));
    }
  }
}

// An absent list is accepted silently, while a value of the wrong kind is reported; both leave the
// table empty.
void CombatState::_restore_units(const CombatSnapshot& data) {
  const Dict& list = dict::get(data, "units");
  if (list.is_null()) return;
  if (!list.is_array()) {
    Log::warning("CombatState: \"units\" is not a list; no units restored.");
    return;
  }
  // Gathered first and indexed once: a long list restores in n log n.
  std::vector<CombatUnit> restored;
  restored.reserve(list.size());
  std::map<int, size_t> positions;
  for (const Dict& entry : list) {
    if (!entry.is_object()) continue;
    CombatUnit unit = CombatUnit::from_dict(entry, catalog.get());
    if (unit.uid < 0) {
      warn("CombatState: a unit of card '%s' without a valid uid was dropped.", {unit.card_id});
      continue;
    }
    auto found = positions.find(unit.uid);
    if (found != positions.end()) {
      warn("CombatState: uid %d stands twice in \"units\"; the later entry replaces the earlier.",
           {std::to_string(unit.uid)});
      // The later entry takes over the earlier one's position: uids 3, 5, 3 give two units, with
      // the third entry's data in front.
      restored[found->second] = std::move(unit);
      continue;
    }
    // Recorded before the push, when the size is still the index the unit is about to get.
    positions.emplace(unit.uid, restored.size());
    restored.push_back(std::move(unit));
  }
  _units.assign(std::move(restored));
}

// Makes the rows decide where units stand. A uid that no unit has is emptied, and a uid found
// twice keeps its first place, with side 0 scanned before side 1: unit 4 in slots 0 and 2 stays in
// slot 0. A unit whose own side or slot disagrees is corrected to match the row.
void CombatState::_reconcile_board() {
  // Rows name units; each unit's side and slot must match the one row entry
  // that holds it, so that no later step indexes a row with a stale slot.
  // Rows hold few slots: a short list beats a tree here.
  std::vector<int> placed;
  placed.reserve(slots[0].size() + slots[1].size());
  const auto is_placed = [&](int uid) { return std::find(placed.begin(), placed.end(), uid) != placed.end(); };
  for (int side = 0; side < 2; ++side) {
    std::vector<int>& row = slots[static_cast<size_t>(side)];
    for (size_t i = 0; i < row.size(); ++i) {
      const int uid = row[i];
      if (uid == EMPTY_SLOT) continue;
      CombatUnit* u = _units.find(uid);
      if (!u) {
        warn("CombatState: slot %d of side %d names unit %d, which does not exist; left empty.",
             {std::to_string(i), std::to_string(side), std::to_string(uid)});
        row[i] = EMPTY_SLOT;
        continue;
      }
      if (is_placed(uid)) {
        warn("CombatState: unit %d stands in more than one slot; slot %d of side %d left empty.",
             {std::to_string(uid), std::to_string(i), std::to_string(side)});
        row[i] = EMPTY_SLOT;
        continue;
      }
      placed.push_back(uid);
      if (u->side != side || u->slot != static_cast<int>(i)) {
        warn("CombatState: unit %d says side %d slot %d but stands in slot %d of side %d; the row wins.",
             {std::to_string(uid), std::to_string(u->side), std::to_string(u->slot), std::to_string(i),
              std::to_string(side)});
        u->side = side;
        u->slot = static_cast<int>(i);
      }
    }
  }
  // Second pass, for units that no row names: they stay in the table but off the board.
  for (CombatUnit& u : _units) {
    if (is_placed(u.uid)) continue;
    if (u.slot != EMPTY_SLOT) {
      warn("CombatState: unit %d says slot %d but no row holds it; taken off the board.",
           {std::to_string(u.uid), std::to_string(u.slot)});
      u.slot = EMPTY_SLOT;
    }
    // The side is used as an array index elsewhere, so even a unit off the board must have a valid
    // one.
    if (!is_side(u.side)) {
      warn("CombatState: unit %d has side %d; set to side 0.", {std::to_string(u.uid), std::to_string(u.side)});
      u.side = SIDE_A;
    }
  }
}

void CombatState::_restore_scalars(const CombatSnapshot& data) {
  auto read_int_pair = [&](const char* key, std::array<int, 2>& out) {
    const Dict& list = dict::get(data, key);
    // A missing or short pair gives 0 for the side that lacks a value.
    for (size_t i = 0; i < 2; ++i) out[i] = clamp_int(dict::to_int(pair_entry(list, i), 0));
  };
  read_int_pair("hero_hp", hero_hp);
  read_int_pair("hero_max_hp", hero_max_hp);
  read_int_pair("gold", gold);
  const Dict& present = dict::get(data, "hero_present");
  const Dict& ids = dict::get(data, "hero_ids");
  for (size_t i = 0; i < 2; ++i) {
    hero_present[i] = dict::to_bool(pair_entry(present, i), false);
    hero_ids[i] = dict::to_str(pair_entry(ids, i), "");
  }

  auto read_id_pair = [&](const char* key, std::array<std::vector<std::string>, 2>& out) {
    const Dict& list = dict::get(data, key);
    for (size_t i = 0; i < 2; ++i) {
      const Dict& entry = pair_entry(list, i);
      out[i] = entry.is_array() ? read_id_list(entry, key) : std::vector<std::string>{};
    }
  };
  read_id_pair("used_skills", used_skills);
  read_id_pair("turn_skills", turn_skills);
  read_id_pair("fired_once", fired_once);
  const Dict& passives = dict::get(data, "hero_passives");
  for (size_t i = 0; i < 2; ++i) {
    const Dict& entry = pair_entry(passives, i);
    std::vector<Dict> list;
    if (entry.is_array())
      for (const Dict& p : entry) list.push_back(p);
    set_hero_passives(static_cast<int>(i), std::move(list));
  }
  const Dict& counter_pair = dict::get(data, "counters");
  for (size_t i = 0; i < 2; ++i) {
    const Dict& entry = pair_entry(counter_pair, i);
    counters[i].clear();
    if (!entry.is_object()) continue;
    // The map was just cleared and an object's keys are distinct, so entries are appended without
    // looking for duplicates.
    for (auto it = entry.begin(); it != entry.end(); ++it)
      counters[i].append_unique(it.key(), clamp_int(dict::to_int(it.value(), 0)));
  }

  current_side = snapshot_int(data, "current_side", SIDE_A);
  follow_up_uid = snapshot_int(data, "follow_up_uid", -1);
  opening_turn_pending = dict_bool(data, "opening_turn_pending", true);
  turn_number = snapshot_int(data, "turn_number", 0);
  started = dict_bool(data, "started", false);
  is_over = dict_bool(data, "is_over", false);
  end_reason = dict_str(data, "end_reason", "");
  loser_side = snapshot_int(data, "loser_side", -1);
  last_attacker_uid = snapshot_int(data, "last_attacker_uid", -1);
  last_defender_uid = snapshot_int(data, "last_defender_uid", -1);
  next_uid = snapshot_int(data, "next_uid", 1);
  const Dict& bank = dict::get(data, "time_bank");
  // Without a complete pair, both banks keep the values the fresh state was made with instead of
  // dropping to 0.
  if (bank.is_array() && bank.size() >= 2) {
    for (size_t i = 0; i < 2; ++i) time_bank[i] = _bank_seconds(dict::to_double(bank[i], 0.0));
  }
  // Runs after all scalars are read, because it checks them against each other's ranges and the
  // restored units.
  _settle_scalars();
}

// NaN, infinity and negative times all become 0, so an infinite bank is emptied and not capped; a
// finite 2000000 comes down to 1000000.
double CombatState::_bank_seconds(double v) {
  if (!std::isfinite(v) || v < 0.0) v = 0.0;
  return std::min(v, kTimeBankLimit);
}

void CombatState::_settle_scalars() {
  if (!is_side(current_side)) {
    warn("CombatState: side to move %d is not a side; side 0 moves.", {std::to_string(current_side)});
    current_side = SIDE_A;
  }
  // Any negative value means that no follow-up is pending, and is brought to the one form -1.
  if (follow_up_uid < 0) {
    follow_up_uid = -1;
  } else if (!get_unit(follow_up_uid)) {
    // A follow-up naming no unit would refuse every attacker for good.
    warn("CombatState: follow-up unit %d does not exist; no follow-up pending.", {std::to_string(follow_up_uid)});
    follow_up_uid = -1;
  }
  turn_number = std::max(0, turn_number);
  if (loser_side != -1 && !is_side(loser_side)) {
    warn("CombatState: losing side %d is not a side; no loser.", {std::to_string(loser_side)});
    loser_side = -1;
  }
  // The lowest next uid above all stored ones: with units 3 and 7 and a saved next uid of 5, it
  // becomes 8. The floor of 1 covers an empty table, where the raise needs no warning.
  const int lowest_free = std::max(1, _units.max_uid() + 1);
  if (next_uid < lowest_free) {
    // A next uid at or below a stored one would hand a new unit an existing identity.
    if (!_units.empty())
      warn("CombatState: next uid %d is taken; raised to %d.", {std::to_string(next_uid), std::to_string(lowest_free)});
    next_uid = lowest_free;
  }
}

// Reads the text form that to_dict writes and also accepts plain numbers. A missing value counts
// as 0 without a warning; unreadable text or another kind is reported and counts as 0.
void CombatState::_restore_rng(const CombatSnapshot& data) {
  auto read = [&](const char* key, int64_t& out) {
    const Dict& v = dict::get(data, key);
    out = 0;
    if (v.is_null()) return;
    if (v.is_string()) {
      if (!DetRng::parse_decimal(v.get_ref<const std::string&>(), out)) {
        warn("CombatState: \"%s\" is not a whole decimal number; read as 0.", {key});
        out = 0;
      }
      return;
    }
    if (v.is_number()) {
      out = dict::to_int(v, 0);
      return;
    }
    warn("CombatState: \"%s\" is not a decimal text; read as 0.", {key});
  };
  int64_t seed = 0;
  int64_t state_value = 0;
  read("rng_seed", seed);
  read("rng_state", state_value);
  _settle_rng(seed, state_value);
}

// The state is set after the seed, so the restored position in the sequence has the last word.
void CombatState::_settle_rng(int64_t seed, int64_t state_value) {
  rng.set_seed(seed);
  if (state_value < 0 || state_value > static_cast<int64_t>(DetRng::MASK32)) {
    warn("CombatState: generator state %d is outside 32 bits; its low 32 bits are kept.", {std::to_string(state_value)});
  }
  // Going through an unsigned 64-bit value makes the cut well defined for negatives as well: -1
  // becomes 4294967295, and 4294967301 becomes 5.
  rng.set_state(static_cast<uint32_t>(static_cast<uint64_t>(state_value) & DetRng::MASK32));
}
