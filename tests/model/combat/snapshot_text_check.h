#pragma once
// The two ways a snapshot's text becomes a state, held against each other:
// CombatState::from_text must answer, restore and report exactly what
// parse_dict followed by CombatState::from_dict does.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/hashing.h"
#include "core/log.h"
#include "model/combat/combat_state.h"

namespace combat_test {

struct Restored {
  bool ok = false;
  std::string error;
  std::string snapshot;  // the restored state's to_dict(), dumped
  std::vector<CombatUnit> units;
  // What the snapshot may not show: counters as stored (a repeated key
  // would be hidden by the dictionary), the kinds of the passives' numbers
  // and the board's capability flags.
  std::array<CounterMap, 2> counters;
  std::string passive_kinds;
  std::string capabilities;
  std::vector<std::string> warnings;
};

inline void note_kinds(const Dict& v, std::string& out) {
  out += v.type_name();
  if (v.is_number_unsigned()) out += "+";
  if (v.is_structured())
    for (const Dict& item : v) note_kinds(item, out);
  out += ';';
}

inline void take_state(const CombatState& s, Restored& r) {
  r.snapshot = s.to_dict().dump();
  for (const CombatUnit& u : s.units()) r.units.push_back(u);
  r.counters = s.counters;
  for (int side = 0; side < 2; ++side) {
    for (const Dict& p : s.hero_passives(side)) note_kinds(p, r.passive_kinds);
    r.capabilities += std::to_string(s.may_have_abilities(side)) + std::to_string(s.side_may_fire(side, -1));
  }
  r.capabilities += std::to_string(s.may_hold_hunger());
}

inline Restored restore_by_dictionary(const std::string& text, const std::shared_ptr<const CombatCatalog>& catalog) {
  Restored r;
  LogCapture log;
  Dict data;
  r.ok = parse_dict(text, data, r.error);
  if (r.ok) take_state(CombatState::from_dict(data, catalog), r);
  r.warnings = log.texts(LogLevel::Warning);
  return r;
}

inline Restored restore_by_text(const std::string& text, const std::shared_ptr<const CombatCatalog>& catalog) {
  Restored r;
  LogCapture log;
  CombatState s;
  s.turn_number = 4321;  // a state the failed reads must leave as it was
  r.ok = CombatState::from_text(text, s, catalog, &r.error);
  if (r.ok) {
    take_state(s, r);
  } else {
    EXPECT_EQ(s.turn_number, 4321) << "a refused text leaves the state untouched";
  }
  r.warnings = log.texts(LogLevel::Warning);
  return r;
}

inline void expect_text_restores_as_dictionary(const std::string& text,
                                               const std::shared_ptr<const CombatCatalog>& catalog) {
  const Restored by_dict = restore_by_dictionary(text, catalog);
  const Restored by_text = restore_by_text(text, catalog);
  ASSERT_EQ(by_text.ok, by_dict.ok) << text;
  EXPECT_EQ(by_text.error, by_dict.error);
  EXPECT_EQ(by_text.snapshot, by_dict.snapshot);
  // Field by field, the card records and keyword masks included.
  EXPECT_TRUE(by_text.units == by_dict.units) << text;
  EXPECT_TRUE(by_text.counters == by_dict.counters) << text;
  EXPECT_EQ(by_text.passive_kinds, by_dict.passive_kinds);
  EXPECT_EQ(by_text.capabilities, by_dict.capabilities);
  EXPECT_EQ(by_text.warnings, by_dict.warnings) << text;
}

// The state's canonical text is the dictionary's canonical JSON, and the
// text, its dictionary's own dump and a spaced-out dump all restore as the
// dictionary path restores them.
inline void expect_snapshot_text_paths_agree(const CombatState& state,
                                             const std::shared_ptr<const CombatCatalog>& catalog) {
  const Dict snapshot = state.to_dict();
  const std::string canonical = state.canonical_text();
  ASSERT_EQ(canonical, Hashing::canonical_json(snapshot));
  expect_text_restores_as_dictionary(canonical, catalog);
  expect_text_restores_as_dictionary(snapshot.dump(), catalog);
  expect_text_restores_as_dictionary(snapshot.dump(2), catalog);
}

}  // namespace combat_test
