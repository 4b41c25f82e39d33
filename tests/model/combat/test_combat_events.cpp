/*
 * Checks the event dictionaries of a fight: what the builders produce, which shapes shape_error
 * accepts, what the log records and hands over, and how an ApplyResult turns into a dictionary.
 * Key order is part of an event's shape, so keys_of lists keys as iterated and the tests compare
 * complete lists. Events hold copies, so some tests alter the source after emission and look at
 * the event again. Two tests run a table of cases and put the case name into the failure message.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "combat_test_support.h"
#include "core/dict.h"
#include "model/combat/apply_result.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_event_log.h"
#include "model/combat/combat_state.h"
#include "model/data/compiled_skill.h"

using combat_test::make_unit;

namespace {

// The keys come back in iteration order, so comparing with a literal list catches a field that is
// present but misplaced, which a lookup by key would miss.
std::vector<std::string> keys_of(const Dict& d) {
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(CombatEventCatalogue, ThirtyTwoDistinctTypes) {
  std::set<std::string> names;
  // The set drops repeats, so 32 in both the list and the set shows that no two specs share a type
  // name. A new event type, update reason, damage kind or removal reason has to be counted here
  // too.
  for (const CombatEvent::TypeSpec& s : CombatEvent::types()) names.insert(s.type);
  EXPECT_EQ(CombatEvent::types().size(), 32u);
  EXPECT_EQ(names.size(), 32u);
  EXPECT_TRUE(CombatEvent::is_unit_event("damage"));
  EXPECT_TRUE(CombatEvent::is_unit_event("strike_ended"));
  EXPECT_FALSE(CombatEvent::is_unit_event("unit_removed")) << "carries uid as a field, not a snapshot";
  EXPECT_FALSE(CombatEvent::is_unit_event("no_such_event"));
  EXPECT_EQ(CombatEvent::update_reasons().size(), 19u);
  EXPECT_EQ(CombatEvent::damage_kinds().size(), 7u);
  EXPECT_EQ(CombatEvent::removed_reasons().size(), 5u);
}

TEST(CombatEventShape, PlainEventsEndWithTheirType) {
  const Dict e = CombatEvent::make(CombatEvent::HERO_DAMAGED, {{"side", 1}, {"amount", 4}, {"hp", 16}, {"source_uid", 3}});
  EXPECT_EQ(keys_of(e), (std::vector<std::string>{"side", "amount", "hp", "source_uid", "type"}));
  EXPECT_EQ(CombatEvent::shape_error(e), "");
  // A stray "type" in the data does not move the type forward.
  const Dict t = CombatEvent::make(CombatEvent::TURN_ENDED, {{"type", "x"}, {"side", 0}});
  EXPECT_EQ(keys_of(t), (std::vector<std::string>{"side", "type"}));
  EXPECT_EQ(t["type"], "turn_ended");
}

TEST(CombatEventShape, UnitEventsCarryASnapshotTakenAtEmission) {
  CombatState s;
  CombatUnit* u = s.add_unit(make_unit("card_a", 2, 3), 0, 4);
  const Dict e = CombatEvent::make_unit(CombatEvent::HEAL, *u, {{"amount", 2}, {"source_uid", -1}});
  // make_unit adds uid and unit behind the caller's own fields and still leaves type last.
  EXPECT_EQ(keys_of(e), (std::vector<std::string>{"amount", "source_uid", "uid", "unit", "type"}));
  EXPECT_EQ(e["uid"], u->uid);
  EXPECT_EQ(e["unit"], u->to_dict());
  u->health = 1;
  EXPECT_EQ(e["unit"]["health"], 3) << "a copy: later changes do not reach the event";
  EXPECT_EQ(CombatEvent::shape_error(e), "");
}

TEST(CombatEventShape, UnitDiedSnapshotShowsTheDeath) {
  CombatState s;
  CombatUnit* u = s.add_unit(make_unit("card_a", 2, 3), 1, 2);
  u->stack_count = 3;
  u->xp_bounty = 5;
  u->health = 0;
  u->is_dead = true;
  // death_slot has to be filled while slot still holds 2, because remove_from_board resets slot to
  // -1. The snapshot is taken after that, hence the -1 expected below.
  u->death_slot = u->slot;
  s.remove_from_board(u);
  // The bounty handed in covers the whole stack: 5 for a creature times 3 creatures is 15.
  const Dict e = CombatEvent::make_unit(CombatEvent::UNIT_DIED, *u,
                                        {{"side", 1}, {"killer_uid", -1}, {"xp_bounty", 15}, {"creatures", 3}});
  EXPECT_EQ(CombatEvent::shape_error(e), "");
  EXPECT_TRUE(e["unit"]["is_dead"].get<bool>());
  EXPECT_EQ(e["unit"]["slot"], -1);
  EXPECT_FALSE(e.contains("card_id")) << "the card id travels only inside the snapshot";
}

TEST(CombatEventShape, ShapeErrorsNameTheProblem) {
  struct Case {
    const char* name;
    Dict event;
    bool ok;
  };
  CombatUnit u = make_unit("card_a", 1, 1);
  u.uid = 7;
  // Optional and conditional fields set the limits here. gold_granted may leave out source_uid,
  // but order counts: gold_spent with amount before side fails. For unit_updated the reason
  // decides what else belongs in the event: status needs a status field, while carapace_broken
  // passes with amount, kind and source_uid.
  const std::vector<Case> cases = {
      {"gold with its source", CombatEvent::make("gold_granted", {{"side", 0}, {"amount", 2}, {"source_uid", 5}}), true},
      {"gold without a source", CombatEvent::make("gold_granted", {{"side", 0}, {"amount", 2}}), true},
      {"fields out of order", CombatEvent::make("gold_spent", {{"amount", 2}, {"side", 0}}), false},
      {"missing field", CombatEvent::make("combat_ended", {{"reason", "exhausted"}}), false},
      {"extra field", CombatEvent::make("turn_ended", {{"side", 0}, {"card_id", "x"}}), false},
      {"unknown type", CombatEvent::make("explosion", Dict::object()), false},
      {"status update", CombatEvent::make_unit("unit_updated", u, {{"reason", "status"}, {"status", "legion"}}), true},
      {"status update without its status", CombatEvent::make_unit("unit_updated", u, {{"reason", "status"}}), false},
      {"carapace broken",
       CombatEvent::make_unit("unit_updated", u,
                              {{"reason", "carapace_broken"}, {"amount", 3}, {"kind", "attack"}, {"source_uid", 2}}),
       true},
      {"unknown update reason", CombatEvent::make_unit("unit_updated", u, {{"reason", "sparkles"}}), false},
      {"unit event without a snapshot", CombatEvent::make("damage", {{"amount", 1}, {"dealt", 1}, {"kind", "attack"}, {"source_uid", -1}}), false},
      {"ending", CombatEvent::make("combat_ending", Dict::object()), true},
      {"not a dictionary", Dict::array(), false},
  };
  // Just the presence of an error is compared, so its wording can change without breaking the
  // table.
  for (const Case& c : cases) EXPECT_EQ(CombatEvent::shape_error(c.event).empty(), c.ok) << c.name << ": " << CombatEvent::shape_error(c.event);
}

TEST(CombatEventFx, EmittedOnlyWithVisualsOrASound) {
  struct Case {
    const char* name;
    Dict ability;
    bool emitted;
    std::string sound;
    std::string status;
    bool has_vfx;
  };
  const Dict vfx = {{"path", "fx/fire.tres"}, {"position", "TARGET"}};
  // A blank path or a blank sound counts as nothing to show, and a kept sound is trimmed: "
  // heal.ogg " becomes "heal.ogg". string_value reaches status for APPLY_STATUS and COMBAT_STATUS;
  // with DEAL_DAMAGE the "x" is left out.
  const std::vector<Case> cases = {
      {"neither", {{"effect", "HEAL"}, {"vfx", Dict::object()}}, false, "", "", false},
      {"blank sound", {{"effect", "HEAL"}, {"sound_effect", "   "}}, false, "", "", false},
      {"vfx of the wrong kind", {{"effect", "HEAL"}, {"vfx", "fire"}}, false, "", "", false},
      {"the editor's empty effect", {{"effect", "HEAL"}, {"vfx", {{"path", " "}, {"position", "TARGET"}}}}, false, "", "", false},
      {"visuals", {{"effect", "DEAL_DAMAGE"}, {"vfx", vfx}, {"string_value", "x"}}, true, "", "", true},
      {"sound", {{"effect", "HEAL"}, {"sound_effect", " heal.ogg "}}, true, "heal.ogg", "", false},
      {"status effect", {{"effect", "APPLY_STATUS"}, {"vfx", vfx}, {"string_value", "poison"}}, true, "", "poison", true},
      {"combat status", {{"effect", "COMBAT_STATUS"}, {"vfx", vfx}, {"string_value", "swift"}}, true, "", "swift", true},
      {"not a dictionary", Dict("vfx"), false, "", "", false},
  };
  for (const Case& c : cases) {
    CombatEventLog log;
    log.emit_fx(c.ability, 3, 5);
    const std::vector<Dict> events = log.take_events();
    ASSERT_EQ(events.size(), c.emitted ? 1u : 0u) << c.name;
    if (!c.emitted) continue;
    const Dict& e = events[0];
    EXPECT_EQ(CombatEvent::shape_error(e), "") << c.name;
    EXPECT_EQ(e["source_uid"], 3);
    EXPECT_EQ(e["target_uid"], 5);
    // -1 stands when emit_fx gets no side argument; the hero case below passes 1 along with -1 for
    // both uids.
    EXPECT_EQ(e["caster_side"], -1);
    EXPECT_EQ(e["sound_effect"], c.sound) << c.name;
    EXPECT_EQ(e["status"], c.status) << c.name;
    // An event sent for its sound alone still carries vfx, as an empty object, so the field list
    // stays the same.
    EXPECT_EQ(e["vfx"], c.has_vfx ? vfx : Dict::object()) << c.name;
    EXPECT_EQ(e["effect"], dict_str(c.ability, "effect")) << c.name;
  }
  CombatEventLog hero;
  hero.emit_fx({{"id", "sk"}, {"effect", "HEAL"}, {"sound_effect", "a.ogg"}}, -1, -1, 1);
  EXPECT_EQ(hero.events().at(0)["caster_side"], 1);
}

TEST(CombatEventLogTest, TakeEventsHandsEachEventOut) {
  CombatEventLog log;
  log.emit("turn_ended", {{"side", 0}});
  log.emit("combat_ending");
  const std::vector<Dict> first = log.take_events();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1], (Dict{{"type", "combat_ending"}}));
  // Taking empties the log, so events emitted later come out alone and none is delivered twice.
  EXPECT_TRUE(log.take_events().empty());
  log.emit("turn_ended", {{"side", 1}});
  EXPECT_EQ(log.take_events().size(), 1u);
}

TEST(CombatEventLogTest, QuietRecordsNothing) {
  CombatEventLog log;
  log.quiet = true;
  CombatUnit u = make_unit("card_a", 1, 1);
  // All three emit calls are tried, and the fx one has a sound so that quiet alone can be what
  // stops it.
  log.emit("turn_ended", {{"side", 0}});
  log.emit_unit("heal", u, {{"amount", 1}, {"source_uid", -1}});
  log.emit_fx({{"effect", "HEAL"}, {"sound_effect", "x.ogg"}}, 1, 1);
  EXPECT_TRUE(log.events().empty());
  EXPECT_TRUE(log.take_events().empty());
}

TEST(CombatEventLogTest, EmittedDataIsACopy) {
  CombatEventLog log;
  Dict data = {{"attacker_uid", 1}, {"target", CombatAction::target_unit(2).to_dict()}, {"madness", false}};
  log.emit("strike_started", data);
  // The change is made one level down, because a copy of just the outer dictionary would still
  // share target and show 9.
  data["target"]["uid"] = 9;
  EXPECT_EQ(log.events()[0]["target"]["uid"], 2);
}

TEST(CombatApplyResult, Shapes) {
  const ApplyResult refused = ApplyResult::refused("not_your_turn");
  // A refusal keeps the same three keys as an accepted result, with an empty event list, so a
  // reader need not test for missing fields.
  EXPECT_EQ(refused.to_dict(), (Dict{{"ok", false}, {"error", "not_your_turn"}, {"events", Dict::array()}}));
  const ApplyResult accepted = ApplyResult::accepted({CombatEvent::make("turn_ended", {{"side", 0}})});
  const Dict d = accepted.to_dict();
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"ok", "error", "events"}));
  EXPECT_TRUE(d["ok"].get<bool>());
  EXPECT_EQ(d["error"], "");
  ASSERT_EQ(d["events"].size(), 1u);
  EXPECT_EQ(d["events"][0]["type"], "turn_ended");
  // A refusal never carries events, even if some were attached by mistake.
  ApplyResult odd = ApplyResult::refused("combat_over");
  odd.events.push_back(CombatEvent::make("turn_ended", {{"side", 0}}));
  EXPECT_TRUE(odd.to_dict()["events"].empty());
}

}  // namespace
