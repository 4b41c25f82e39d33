// Snapshots arrive from the server, replays and resume files: any mutation of
// a good snapshot must restore to a consistent state that every rule query
// can walk without leaving its rows or tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "combat_test_support.h"
#include "core/dict.h"
#include "core/hashing.h"
#include "core/log.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/data/compiled_skill.h"
#include "snapshot_text_check.h"

using combat_test::make_card;

namespace {

using Pointer = Dict::json_pointer;

// Records a node before its children, so the first entry is the empty pointer of the root and
// containers can be picked as well as leaves. For {"a": [5]} the list is "", "/a", "/a/0".
void collect_paths(const Dict& node, const Pointer& here, std::vector<Pointer>& out) {
  out.push_back(here);
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) collect_paths(it.value(), here / it.key(), out);
  } else if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i) collect_paths(node[i], here / i, out);
  }
}

// Damages a snapshot step by step with choices drawn from one seeded generator, so a failing round
// comes back when the test is run again with the same seed and standard library. The root is never
// deleted or replaced: the snapshot stays an object, which the lookups by key below depend on.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : _gen(seed) {}

  // Uniform index from 0 to n - 1. n must be at least 1, because n - 1 would wrap to the largest
  // size_t for 0; callers return early on empty containers.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_gen); }

  // Covers null, flags, numbers, strings, arrays and objects, so a field can meet a value of the
  // wrong kind as well as one out of range. Case 2 gives -5 to 14; cases 3, 4, 5 and 10 onwards
  // include numbers no int field can hold and an object where a plain value may be expected.
  Dict random_value() {
    switch (pick(12)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      case 2: return static_cast<int64_t>(pick(20)) - 5;
      case 3: return std::numeric_limits<int64_t>::max();
      case 4: return std::numeric_limits<int64_t>::min();
      case 5: return 1e300;
      case 6: return -2.5;
      case 7: return "junk";
      case 8: return "-1";
      case 9: return Dict::array({1, 2, 3});
      case 10: return Dict::object({{"kind", "unit"}, {"uid", 1}});
      default: return std::numeric_limits<uint64_t>::max();
    }
  }

  // Replacement holds two of the seven outcomes, case 1 and the default; the other mutations hold
  // one each. A step may change nothing, for instance when an earlier one removed the array it
  // wants.
  void mutate(Dict& snap) {
    switch (pick(7)) {
      case 0: delete_somewhere(snap); break;
      case 1: replace_somewhere(snap); break;
      case 2: duplicate_unit(snap); break;
      case 3: lengthen_row(snap); break;
      case 4: scramble_row(snap); break;
      case 5: bend_unit_number(snap); break;
      default: replace_somewhere(snap); break;
    }
  }

 private:
  // The paths are gathered anew for each call, since the previous step may have removed or added
  // nodes. The root is in the list, so pick never gets 0.
  Pointer random_path(const Dict& snap) {
    std::vector<Pointer> paths;
    collect_paths(snap, Pointer(), paths);
    return paths[pick(paths.size())];
  }

  void delete_somewhere(Dict& snap) {
    Pointer p = random_path(snap);
    // The root has no parent to be erased from, so the step is skipped.
    if (p.empty()) return;
    Pointer parent = p.parent_pointer();
    // The path was just collected from this snapshot, so its parent exists and the lookup inserts
    // nothing.
    Dict& container = snap[parent];
    const std::string last = p.back();
    if (container.is_object()) {
      container.erase(last);
    } else if (container.is_array()) {
      // In an array the last part of the pointer is the element's index written in decimal, so it
      // has to be turned back into a number before erasing.
      const size_t index = std::stoul(last);
      if (index < container.size()) container.erase(index);
    }
  }

  void replace_somewhere(Dict& snap) {
    Pointer p = random_path(snap);
    if (p.empty()) return;  // the root is covered by the table of malformed snapshots
    // The whole subtree goes with its node: a number put at "/units" removes the unit list in one
    // step.
    snap[p] = random_value();
  }

  void duplicate_unit(Dict& snap) {
    // If an earlier step deleted "units", this lookup puts the key back with a null value. Null is
    // not an array, so the method returns, but the null stays in the snapshot as one more
    // malformed field.
    Dict& units = snap["units"];
    if (!units.is_array() || units.empty()) return;
    // An independent copy, since push_back may move the elements of the array it would otherwise
    // refer to. It keeps its uid, side and slot, so the restore meets two units claiming the same
    // identity and cell.
    Dict copy = units[pick(units.size())];
    units.push_back(copy);
  }

  // Appends 1 to 40 cells holding -1 to 10, which can push a row past MAX_SLOTS and name uids that
  // are unknown or already placed.
  void lengthen_row(Dict& snap) {
    Dict& rows = snap["slots"];
    if (!rows.is_array() || rows.empty()) return;
    Dict& row = rows[pick(rows.size())];
    if (!row.is_array()) return;
    const size_t extra = 1 + pick(40);
    for (size_t i = 0; i < extra; ++i) row.push_back(static_cast<int64_t>(pick(12)) - 1);
  }

  void scramble_row(Dict& snap) {
    Dict& rows = snap["slots"];
    if (!rows.is_array() || rows.empty()) return;
    Dict& row = rows[pick(rows.size())];
    if (!row.is_array() || row.empty()) return;
    // One cell gets a value from -3 to 8, so a row may name a unit that stands elsewhere, name
    // none, or hold a negative number.
    row[pick(row.size())] = static_cast<int64_t>(pick(12)) - 3;
  }

  void bend_unit_number(Dict& snap) {
    Dict& units = snap["units"];
    if (!units.is_array() || units.empty()) return;
    Dict& unit = units[pick(units.size())];
    if (!unit.is_object()) return;
    static const char* kKeys[] = {"uid", "side", "slot", "health", "max_health", "stack_count", "attacks_left", "attack"};
    // The 8 here and the 10 below are the lengths of the two tables; an entry added to either is
    // not drawn until its number is raised too.
    const char* key = kKeys[pick(8)];
    static const int64_t kValues[] = {-1, 0, 1, 2, 7, 8, 9, -1000000, 1000000000000LL, 5000};
    // Adds the field if an earlier step removed it. Among the values, 8 lies just past the slots 0
    // to 7 that good_snapshot fills, and 1000000000000 does not fit in 32 bits.
    unit[key] = kValues[pick(10)];
  }

  // Each draw advances this one generator, so adding or removing a pick anywhere changes the
  // mutations that follow it.
  std::mt19937 _gen;
};

// good_snapshot looks these cards up by id, so its list of ids has to match this one.
std::shared_ptr<const CombatCatalog> fuzz_catalog() {
  return CombatCatalog::from_cards({
      make_card("card_guard", 2, 4, {"defender", "carapace"}),
      make_card("card_rat", 2, 3, {"poison"}, "undeads"),
      make_card("card_shade", 3, 1, {"invisible", "madness"}, "undeads"),
      make_card("card_medic", 1, 5, {"healer", "inspiration"}),
  });
}

// Builds a full board of sixteen units and fills the optional parts of the state, so that
// mutations have nested data to hit. The card index is (slot + side) % 4: slot 0 holds card_guard
// on side 0 and card_rat on side 1.
Dict good_snapshot(const std::shared_ptr<const CombatCatalog>& catalog) {
  CombatState s = combat_test::started_state();
  s.catalog = catalog;
  const char* ids[] = {"card_guard", "card_rat", "card_shade", "card_medic"};
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < 8; ++slot) {
      CombatUnit u = CombatUnit::from_card_data(catalog->get_card(ids[(slot + side) % 4]), "humans");
      // from_card_data leaves attacks_left at 0, so the strikes are handed out here.
      u.attacks_left = u.max_attacks;
      // A squad in which only the first creature has the gained tag. The count and the tag are set
      // first, because set_squad_members fits its list to the stack count and the members are
      // later matched against the unit's tags.
      if (slot == 3) {
        u.stack_count = 3;
        u.add_tag("cleave");
        u.set_squad_members({{"cleave"}, {}, {}});
      }
      // Writing the poison_stacks field does not touch the tags, so the matching tag is added by
      // hand.
      if (slot == 5) {
        u.poison_stacks = {{1, 2}};
        u.add_tag("poisoned");
      }
      s.add_unit(u, side, slot);
    }
  }
  s.set_hero_passives(0, {Dict{{"id", "p"}, {"trigger", "MODIFIER"}, {"effect", "SPELL_POWER"}, {"value", 1}}});
  s.set_tally(1, {{"heart", 2}, {"skill_recharge:s1", 1}});
  s.follow_up_uid = 4;
  s.time_bank = {30.0, 25.0};
  s.set_seed(77);
  return s.to_dict();
}

// Everything a later step may rely on when it indexes rows and tables.
void expect_consistent(const CombatState& s) {
  std::set<int> on_board;
  int max_uid = 0;
  for (const CombatUnit& u : s.units()) {
    ASSERT_GE(u.uid, 0);
    max_uid = std::max(max_uid, u.uid);
    ASSERT_TRUE(CombatState::is_side(u.side)) << u.uid;
    ASSERT_LE(u.stack_count, CombatUnit::MAX_STACK_COUNT);
    // Compares addresses, not values. Two units with one uid would fail here, because the lookup
    // can return only one of them.
    ASSERT_EQ(s.get_unit(u.uid), &u) << "index and table agree";
    if (u.slot != CombatState::EMPTY_SLOT) {
      ASSERT_GE(u.slot, 0);
      ASSERT_LT(u.slot, s.slot_count(u.side));
      // The range checks above must come first: a negative side or slot would turn into a huge
      // index in these casts. A unit whose slot is EMPTY_SLOT is off the board and has no cell to
      // compare.
      ASSERT_EQ(s.slots[static_cast<size_t>(u.side)][static_cast<size_t>(u.slot)], u.uid);
    }
  }
  // The opposite direction: each occupied cell must lead to a unit that names the same side and
  // slot. With the loop above, rows and units then agree one to one.
  for (int side = 0; side < 2; ++side) {
    ASSERT_LE(s.slot_count(side), CombatState::MAX_SLOTS);
    for (int slot = 0; slot < s.slot_count(side); ++slot) {
      const int uid = s.slots[static_cast<size_t>(side)][static_cast<size_t>(slot)];
      if (uid == CombatState::EMPTY_SLOT) continue;
      const CombatUnit* u = s.get_unit(uid);
      ASSERT_NE(u, nullptr) << "row names a unit";
      ASSERT_TRUE(on_board.insert(uid).second) << "uid " << uid << " stands once";
      ASSERT_EQ(u->side, side);
      ASSERT_EQ(u->slot, slot);
    }
  }
  // Keeps the next unit from receiving a uid already in use. With no units max_uid is 0, so
  // next_uid must still be at least 1.
  ASSERT_GT(s.next_uid, max_uid);
  ASSERT_TRUE(CombatState::is_side(s.current_side));
  ASSERT_TRUE(s.loser_side >= -1 && s.loser_side <= 1);
  ASSERT_TRUE(s.follow_up_uid == -1 || s.get_unit(s.follow_up_uid));
  // A NaN or infinite bank is refused as well as a negative one.
  for (double bank : s.time_bank) ASSERT_TRUE(std::isfinite(bank) && bank >= 0.0);
}

// Walks every query the engine and the screens make of a restored state.
void exercise_rules(const CombatState& s) {
  for (int side = 0; side < 2; ++side) {
    CombatRules::strike_weight(s.living_units(side));
    CombatRules::guarded_targets(s, side);
    CombatRules::ready_attackers(s, side);
    CombatRules::all_exhausted(s.living_units(side));
    CombatRules::turn_time_limit_for(s, side);
    s.get_tally(side);
    for (const char* key : {"ENEMY_UNIT", "ANY_UNIT_OR_HERO", "EMPTY_SLOT", "FRIENDLY_MACHINE", "NONE"}) {
      const Dict skill = {{"id", "s"}, {"effect", "SUMMON"}, {"target", key}};
      // The listed targets are fed straight back into validation, so both functions meet the same
      // mutated board.
      for (const TargetRef& t : CombatRules::hero_skill_targets(s, side, skill))
        CombatRules::validate_hero_skill(s, side, skill, t);
    }
  }
  for (const CombatUnit& u : s.units()) {
    const std::vector<TargetRef> targets = CombatRules::attack_targets(s, &u);
    for (const TargetRef& t : targets) CombatRules::target_side(s, t);
    // Validating the first and the last target walks every branch validation has.
    if (!targets.empty()) {
      CombatRules::validate(s, CombatAction::attack(u.side, u.uid, targets.front()));
      CombatRules::validate(s, CombatAction::attack(u.side, u.uid, targets.back()));
    }
    CombatRules::hostile_attack_targets(s, &u);
    CombatRules::can_follow_up(s, &u);
    u.squad_members();
    CombatRules::steal_cost(&u);
  }
  CombatRules::validate(s, CombatAction::timeout(s.current_side));
}

TEST(CombatStateFuzz, MutatedSnapshotsRestoreConsistently) {
  const auto catalog = fuzz_catalog();
  const Dict good = good_snapshot(catalog);
  {
    LogCapture quiet;
    // Tries the unmutated snapshot first, so a fault in the fixture shows before any mutation is
    // involved. The inner scope ends this log capture before the one for the rounds begins.
    expect_consistent(CombatState::from_dict(good, catalog));
  }
  Mutator mutator(20240611u);
  LogCapture log;  // silences the many expected warnings
  for (int round = 0; round < 2000; ++round) {
    // Each round starts from the good snapshot, so damage does not pile up: a round carries 1 to 4
    // steps and no more.
    Dict snap = good;
    const size_t steps = 1 + mutator.pick(4);
    for (size_t i = 0; i < steps; ++i) mutator.mutate(snap);
    SCOPED_TRACE("round " + std::to_string(round));
    const CombatState restored = CombatState::from_dict(snap, catalog);
    ASSERT_NO_FATAL_FAILURE(expect_consistent(restored));
    ASSERT_NO_FATAL_FAILURE(exercise_rules(restored));
    // A restored state's own snapshot is taken back as it stands.
    const Dict once = restored.to_dict();
    const CombatState again = CombatState::from_dict(once, catalog);
    // Compares with the first restore's own snapshot, not with the mutated one, which the restore
    // may have repaired. Comparing text makes key order count too.
    ASSERT_EQ(again.to_dict().dump(), once.dump());
    // Drops the round's captured messages, which would otherwise pile up over 2000 rounds.
    log.clear();
  }
}

// The same mutations travelling as text, and texts edited byte by byte: the
// direct reader takes what it can and leaves the rest to the dictionary
// path, so every text restores (or is refused) as its dictionary would be.
TEST(CombatStateFuzz, MutatedSnapshotTextsRestoreAsTheirDictionaries) {
  const auto catalog = fuzz_catalog();
  const Dict good = good_snapshot(catalog);
  const std::string canonical = Hashing::canonical_json(good);
  Mutator mutator(20270101u);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Dict snap = good;
    const size_t steps = 1 + mutator.pick(4);
    for (size_t i = 0; i < steps; ++i) mutator.mutate(snap);
    // Odd rounds use the plain dump and even rounds the canonical text, so the reader meets both
    // ways of writing a snapshot.
    ASSERT_NO_FATAL_FAILURE(combat_test::expect_text_restores_as_dictionary(
        round % 2 ? snap.dump() : Hashing::canonical_json(snap), catalog));

    std::string text = canonical;
    // JSON punctuation, digits and the letters of true, false and null, so that many edits stay
    // close to valid JSON. A backslash, two control characters and a lone UTF-8 lead byte test the
    // handling of strings.
    const char* const alphabet = "{}[]\",:-0123456789.eE truefalsn\\\x01\x7f\xc3";
    for (size_t i = 1 + mutator.pick(3); i > 0; --i) {
      // One to three edits cannot empty the long canonical text, so pick never gets 0. The size is
      // read again each time because erasing and inserting change it.
      const size_t at = mutator.pick(text.size());
      switch (mutator.pick(3)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[mutator.pick(std::strlen(alphabet))]); break;
        default: text[at] = alphabet[mutator.pick(std::strlen(alphabet))]; break;
      }
    }
    ASSERT_NO_FATAL_FAILURE(combat_test::expect_text_restores_as_dictionary(text, catalog));
  }
}

}  // namespace
