#pragma once
// Everything about one two-sided board: units, slot rows, heroes, gold, side
// counters, whose turn it is, time banks, the end of the fight and the fight's
// own generator. Used by fights and by buy-phase board operations alike; it
// holds data and simple queries, the rules live elsewhere.
//
// Copying is cheap and deep: every field is a value (the catalogue and the
// card records are shared but read-only), so a bot's scratch copy or a worker
// task's fight never shares anything mutable with the original.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_unit.h"
#include "model/combat/combat_unit_table.h"
#include "model/combat/det_rng.h"
#include "model/combat/ordered_flat_map.h"

class CanonicalWriter;
class CombatCatalog;
class SnapshotTextReader;

using CounterMap = OrderedFlatMap<int64_t>;
// The dictionary form of a state: server payloads, histories, predictors, bot copies.
using CombatSnapshot = Dict;

class CombatState {
 public:
  static constexpr int SIDE_A = 0;
  static constexpr int SIDE_B = 1;
  static constexpr int EMPTY_SLOT = -1;
  static constexpr int DEFAULT_SLOTS = 8;
  // A restored row never holds more slots than a board has.
  static constexpr int MAX_SLOTS = DEFAULT_SLOTS;
  static constexpr const char* HERO_LOST = "hero_lost";
  static constexpr const char* UNITS_LOST = "units_lost";
  static constexpr std::array<const char*, 7> TALLY_KEYS = {"fallen",       "blood",    "heart",   "debt",
                                                            "pending_gold", "comeback", "interest"};
  static constexpr const char* SKILL_RECHARGE_PREFIX = "skill_recharge:";
  static constexpr const char* LETHAL_GUARD_USED = "lethal_guard_used";

  explicit CombatState(int slot_count = DEFAULT_SLOTS);

  // Per-side fields are pairs indexed by side.
  std::array<std::vector<int>, 2> slots;
  std::array<int, 2> hero_hp{0, 0};
  std::array<int, 2> hero_max_hp{0, 0};
  std::array<bool, 2> hero_present{false, false};
  std::array<std::string, 2> hero_ids;
  std::array<std::vector<std::string>, 2> used_skills;
  std::array<std::vector<std::string>, 2> turn_skills;
  std::array<std::vector<std::string>, 2> fired_once;
  std::array<int, 2> gold{0, 0};
  std::array<CounterMap, 2> counters;
  int current_side = SIDE_A;
  int follow_up_uid = -1;
  bool opening_turn_pending = true;
  std::array<double, 2> time_bank{0.0, 0.0};
  int turn_number = 0;
  bool started = false;
  bool is_over = false;
  std::string end_reason;
  int loser_side = -1;
  int last_attacker_uid = -1;
  int last_defender_uid = -1;
  int next_uid = 1;
  DetRng rng;
  std::shared_ptr<const CombatCatalog> catalog;

  static int opponent(int side) { return side == SIDE_A ? SIDE_B : SIDE_A; }
  static bool is_side(int side) { return side == SIDE_A || side == SIDE_B; }

  void set_seed(int64_t seed) { rng.set_seed(seed); }
  CombatSnapshot to_dict() const;
  static CombatState from_dict(const CombatSnapshot& data, std::shared_ptr<const CombatCatalog> catalog = nullptr);
  // The snapshot as text, for files and payloads: the canonical JSON of
  // to_dict() (Hashing::canonical_json), written from the fields without
  // building the dictionary.
  std::string canonical_text() const;
  void write_canonical(CanonicalWriter& out) const;
  // The state of a snapshot's text: the same state, defaults and warnings as
  // parse_dict followed by from_dict. A whole, well-formed snapshot is read
  // straight into the state; any other text takes the dictionary path.
  // False (out untouched, error naming the fault) when the text is not JSON.
  static bool from_text(std::string_view text, CombatState& out, std::shared_ptr<const CombatCatalog> catalog = nullptr,
                        std::string* error = nullptr);
  // An independent copy whose generator continues the same sequence.
  CombatState duplicate_state() const { return *this; }

  // Board.
  int slot_count(int side) const {
    return is_side(side) ? static_cast<int>(slots[static_cast<size_t>(side)].size()) : 0;
  }
  void set_slot_count(int side, int count);
  // Stores the unit and answers the stored unit (whose address stays valid for
  // the state's life), or nullptr when the side has no room.
  CombatUnit* add_unit(CombatUnit unit, int side, int slot = -1);
  void remove_from_board(CombatUnit* unit);
  CombatUnit* get_unit(int uid) { return _units.find(uid); }
  const CombatUnit* get_unit(int uid) const { return _units.find(uid); }
  // Asked for every slot by the policies and the strike rules: kept in line.
  const CombatUnit* unit_at(int side, int slot) const {
    if (!is_side(side)) return nullptr;
    const std::vector<int>& row = slots[static_cast<size_t>(side)];
    if (slot < 0 || slot >= static_cast<int>(row.size())) return nullptr;
    const int uid = row[static_cast<size_t>(slot)];
    return uid == EMPTY_SLOT ? nullptr : get_unit(uid);
  }
  CombatUnit* unit_at(int side, int slot) {
    return const_cast<CombatUnit*>(static_cast<const CombatState*>(this)->unit_at(side, slot));
  }
  std::vector<CombatUnit*> living_units(int side);
  std::vector<const CombatUnit*> living_units(int side) const;
  std::vector<CombatUnit*> all_living_units();
  std::vector<const CombatUnit*> all_living_units() const;
  // Scans of the side's living units in slot order that build no list (the
  // rules ask these for every unit at every turn). The visitor must not add
  // or remove units.
  // any_living asks no order of its answer, so it walks the unit table
  // directly (no uid lookups) and keeps the units that stand in the side's row.
  template <typename Test>
  bool any_living(int side, Test test) const {
    if (!is_side(side)) return false;
    const std::vector<int>& row = slots[static_cast<size_t>(side)];
    return _units.any_of([&](const CombatUnit& u) { return stands_in(row, u) && u.is_alive() && test(u); });
  }
  // Whether the unit stands in either side's row at its slot.
  bool stands_in_row(const CombatUnit& u) const { return stands_in(slots[0], u) || stands_in(slots[1], u); }
  // Whether any stored unit passes the test, on a row or not, living or
  // dead: no row checks, so a "no" cheaply rules out every living unit of
  // both sides (the hooks after each death and turn ask it first).
  template <typename Test>
  bool any_stored(Test test) const {
    return _units.any_of(test);
  }
  template <typename Visit>
  void for_each_living(int side, Visit visit) const {
    if (!is_side(side)) return;
    for (int uid : slots[static_cast<size_t>(side)]) {
      if (uid == EMPTY_SLOT) continue;
      const CombatUnit* u = get_unit(uid);
      if (u && u->is_alive()) visit(*u);
    }
  }
  template <typename Visit>
  void for_each_living(int side, Visit visit) {
    if (!is_side(side)) return;
    for (int uid : slots[static_cast<size_t>(side)]) {
      if (uid == EMPTY_SLOT) continue;
      CombatUnit* u = get_unit(uid);
      if (u && u->is_alive()) visit(*u);
    }
  }
  std::vector<int> empty_slots(int side) const;

  // Capability flags of the board: whether a unit with card abilities has
  // stood on the side, and whether a unit has held a hunger counter. Set by
  // add_unit, a restore, the start of a fight, a transform and the effect
  // that takes hunger (note_capabilities, note_hunger), and never cleared
  // while the state lives, so a "no" always holds: the hooks that only
  // resolve ability triggers (deaths, kills, arrivals, side and global
  // triggers) skip such a side, and a death looks for hunger to give back
  // only on a board that has held some.
  static constexpr const char* HUNGER_LOSS_PREFIX = "hunger_loss_";
  bool may_have_abilities(int side) const { return is_side(side) && ((_ability_sides >> side) & 1u); }
  // The same for one fired trigger (its CombatCatalog::trigger_bit; any
  // trigger for -1): whether a unit that stood on the side has an ability
  // of it, by the catalogue's compiled cards (every trigger for a card it
  // does not hold).
  bool side_may_fire(int side, int trigger_bit) const {
    return may_have_abilities(side) &&
           (trigger_bit < 0 || ((_side_triggers[static_cast<size_t>(side)] >> trigger_bit) & 1u));
  }
  // The same for a passive rule's bit (passive_rule_bit of its label).
  bool side_may_hold_rule(int side, uint64_t rule_bit) const {
    return may_have_abilities(side) && (_side_rules[static_cast<size_t>(side)] & rule_bit) != 0;
  }
  bool may_hold_hunger() const { return _hunger_held; }
  void note_capabilities(const CombatUnit& unit);
  void note_hunger() { _hunger_held = true; }
  // From every stored unit, for a board changed from outside (a restore, a test).
  void refresh_capabilities();
  int first_empty_slot(int side) const;
  bool is_hero_dead(int side) const {
    return is_side(side) && hero_present[static_cast<size_t>(side)] && hero_hp[static_cast<size_t>(side)] <= 0;
  }

  // The unit table in insertion order, dead and removed units included.
  const CombatUnitTable& units() const { return _units; }
  std::vector<CombatUnit*> unit_list();
  size_t unit_count() const { return _units.size(); }

  // The side's unlocked passive skills (HeroSkill dictionaries) in stored
  // order. Copies of a state share the lists, which never change in place.
  const std::vector<Dict>& hero_passives(int side) const;
  void set_hero_passives(int side, std::vector<Dict> passives);
  void add_hero_passive(int side, const Dict& passive);

  // Tallies, counters and modifiers.
  void set_tally(int side, const Dict& tally);
  Dict get_tally(int side) const;
  int64_t counter(int side, std::string_view key) const;
  void add_counter(int side, std::string_view key, int64_t amount);
  std::vector<Dict> passives_for(int side, const std::string& trigger) const;
  int64_t modifier(int side, const std::string& effect) const;
  Dict modifier_skill(int side, const std::string& effect) const;
  bool has_modifier(int side, const std::string& effect) const;

 private:
  CombatUnitTable _units;
  static bool stands_in(const std::vector<int>& row, const CombatUnit& u) {
    return u.slot >= 0 && static_cast<size_t>(u.slot) < row.size() && row[static_cast<size_t>(u.slot)] == u.uid;
  }
  uint8_t _ability_sides = 0;
  std::array<uint64_t, 2> _side_triggers{0, 0};
  std::array<uint64_t, 2> _side_rules{0, 0};
  bool _hunger_held = false;
  std::array<std::shared_ptr<const std::vector<Dict>>, 2> _passives;

  void _restore_rows(const CombatSnapshot& data);
  void _restore_units(const CombatSnapshot& data);
  void _reconcile_board();
  void _restore_scalars(const CombatSnapshot& data);
  void _restore_rng(const CombatSnapshot& data);
  // The checks after the fields are read, shared by both readers: each
  // repairs what later steps rely on and says what it changed.
  void _settle_scalars();
  void _settle_rng(int64_t seed, int64_t state_value);
  // A stored time bank made safe: finite, not negative, bounded.
  static double _bank_seconds(double v);
  friend class SnapshotTextReader;
};
