// The streamed event-log digest equals the digest of the whole log's
// canonical JSON, whatever the events hold.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/hashing.h"
#include "model/combat/canonical_writer.h"
#include "model/combat/combat_event_log.h"
#include "model/combat/combat_unit.h"
#include "model/combat/event_hash.h"
#include "model/combat/unit_canonical.h"

namespace {

std::string whole_log_digest(const std::vector<Dict>& events) {
  Dict log = Dict::array();
  for (const Dict& e : events) log.push_back(e);
  return Hashing::sha256_hex(Hashing::canonical_json(log));
}

TEST(EventHash, StreamedDigestEqualsTheWholeLogsCanonicalDigest) {
  Dict nested = Dict::object();
  nested["z"] = Dict::array({1, 2.5, -3, true, nullptr});
  nested["a"] = Dict{{"y", "text"}, {"b", Dict::object()}, {"m", Dict::array()}};
  Dict odd_keys = Dict::object();
  odd_keys["quote\"key"] = 1;
  odd_keys["tab\tkey"] = 2;
  odd_keys["\xc3\xa9t\xc3\xa9"] = "caf\xc3\xa9";
  odd_keys["Upper"] = 3;
  odd_keys["lower"] = 4;
  Dict numbers = Dict::object();
  numbers["big"] = int64_t{9007199254740993};
  numbers["unsigned"] = uint64_t{18446744073709551615u};
  numbers["neg"] = int64_t{-42};
  numbers["float"] = 0.1;
  numbers["whole_float"] = 10.0;
  Dict broken_text = Dict::object();
  broken_text["s"] = std::string("bad \xff\xfe utf8");

  struct Row {
    const char* name;
    std::vector<Dict> events;
  };
  std::vector<Dict> many;
  for (int i = 0; i < 300; ++i) many.push_back(Dict{{"type", "damage"}, {"amount", i}, {"uid", i % 7}});
  const std::vector<Row> rows = {
      {"empty log", {}},
      {"one event", {Dict{{"type", "turn_ended"}, {"side", 0}}}},
      {"nested, unsorted keys", {nested, nested}},
      {"keys needing escapes and non-ASCII", {odd_keys}},
      {"numbers", {numbers}},
      {"invalid UTF-8 is replaced, not thrown on", {broken_text}},
      {"longer than one block", many},
      {"scalars as events", {Dict(1), Dict("x"), Dict()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EventHash hash;
    for (const Dict& e : row.events) hash.add(e);
    EXPECT_EQ(hash.finish(), whole_log_digest(row.events));
  }
}

// Events streamed in calls of every size (a few bytes, about the size handed
// to the digest directly, more than the writer's block) hash as the events
// committed, the discarded ones left out.
TEST(EventHash, PendingEventsOfEverySizeHashAsTheCommittedLog) {
  const auto event = [](int i, size_t pad) {
    return Dict{{"type", "damage"}, {"amount", i}, {"note", std::string(pad, static_cast<char>('a' + i % 26))}};
  };
  struct Call {
    int events;
    size_t pad;
    bool commit;
  };
  const std::vector<std::vector<Call>> runs = {
      {{1, 0, true}},
      {{1, 0, false}, {1, 3, true}},
      {{1, 990, true}, {1, 1000, true}, {3, 4, true}},
      {{2, 500, true}, {1, 1020, false}, {1, 1100, true}},
      {{1, 9000, true}, {2, 10, true}, {1, 20000, false}, {3, 3000, true}},
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    EventHash hash;
    std::vector<Dict> committed;
    int n = 0;
    for (const Call& call : runs[r]) {
      std::vector<Dict> batch;
      for (int e = 0; e < call.events; ++e) {
        batch.push_back(event(n++, call.pad));
        hash.pending_event().value(batch.back());
      }
      if (call.commit) {
        hash.commit_pending();
        committed.insert(committed.end(), batch.begin(), batch.end());
      } else {
        hash.discard_pending();
      }
    }
    EXPECT_EQ(hash.finish(), whole_log_digest(committed));
  }
}

TEST(EventHash, FinishStartsOver) {
  EventHash hash;
  hash.add(Dict{{"type", "a"}});
  const std::string first = hash.finish();
  EXPECT_EQ(hash.finish(), whole_log_digest({}));
  hash.add(Dict{{"type", "a"}});
  EXPECT_EQ(hash.finish(), first);
}

TEST(EventHash, CanonicalBytesMatchTheCanonicalJson) {
  const Dict value = Dict{{"b", Dict::array({Dict{{"d", 1}, {"c", 2}}})}, {"a", "x"}};
  std::string bytes;
  EventHash::append_canonical(value, bytes);
  EXPECT_EQ(bytes, Hashing::canonical_json(value));
  EXPECT_EQ(bytes, R"({"a":"x","b":[{"c":2,"d":1}]})");
}

// Texts are checked eight bytes at a time: a byte that needs escaping is
// found wherever it stands in a long text, and the tail after the last whole
// eight is checked too.
TEST(EventHash, TextsNeedingEscapesAreFoundAtEveryPosition) {
  const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::vector<std::string> odd = {"\"", "\\", "\n", std::string(1, '\x01'), std::string(1, '\x1f'), "\xc3\xa9",
                                        "\xff", std::string(1, '\x7f'), " ", "~"};
  for (const std::string& c : odd) {
    for (size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{16}, size_t{23}, size_t{36}}) {
      for (size_t at = 0; at < length; ++at) {
        std::string text = base.substr(0, length);
        text.replace(at, 1, c);
        SCOPED_TRACE(testing::PrintToString(text));
        std::string bytes;
        EventHash::append_text(text, bytes);
        EXPECT_EQ(bytes, Hashing::canonical_json(Dict(text)));
      }
    }
  }
  // Longer than the writer's block, plain and not.
  for (const std::string& c : {std::string("x"), std::string("\"")}) {
    const std::string text = std::string(20000, 'a') + c + std::string(9000, 'b');
    std::string bytes = "[";
    EventHash::append_text(text, bytes);
    EXPECT_EQ(bytes, "[" + Hashing::canonical_json(Dict(text)));
  }
}

// Typed events write the same canonical bytes as their dictionary forms, and
// keep the unit as it stood when the event was emitted.
TEST(EventHash, TypedEventsHashAsTheirDictionaries) {
  CombatUnit unit;
  unit.uid = 7;
  unit.side = 1;
  unit.slot = 3;
  unit.card_id = "card_\"quoted\"";
  unit.faction_key = "caf\xc3\xa9";
  unit.instance_key = "card_ui_7";
  unit.attack = -2;
  unit.health = 5;
  unit.poison_stacks = {{2, 3}, {1, 1}};
  unit.add_tag("swift");
  unit.add_tag("zeal");
  unit.add_tag("armor");
  unit.set_status_int("zz_counter", 4);
  unit.set_status("aa_flag", false);
  unit.set_status_int("Upper", -9);
  unit.set_status_int("swift_extra", 1);  // sorts after "swift", which it starts with
  unit.set_status_int("swif", 2);         // and this one before it

  CombatEventLog log;
  const TargetRef slot = TargetRef::slot_of(1, 2);
  log.emit_unit(CombatEvent::Type::DAMAGE, unit, {{"amount", 3}, {"dealt", 2}, {"kind", "attack"}, {"source_uid", -1}});
  unit.health = 1;  // after the event: its snapshot keeps 5
  unit.add_tag("late");
  log.emit(CombatEvent::Type::TURN_STARTED,
           {{"side", 0}, {"time_limit", 12.5}, {"follow_up_uid", -1}, {"turn", size_t{4}}});
  log.emit(CombatEvent::Type::STRIKE_STARTED, {{"attacker_uid", 7}, {"target", slot}, {"madness", true}});
  log.emit(CombatEvent::Type::ABILITY_FX, {{"source_uid", 1},
                                          {"target_uid", 2},
                                          {"vfx", Dict{{"z", 1}, {"a", Dict::array({"x", 2})}}},
                                          {"sound_effect", "tab\there"},
                                          {"effect", "HEAL"},
                                          {"status", ""},
                                          {"caster_side", -1}});
  EventFields optional;
  optional.add({"side", 1});
  optional.add({"amount", int64_t{9007199254740993}});
  log.emit(CombatEvent::Type::GOLD_GRANTED, optional);
  log.emit(CombatEvent::Type::COMBAT_ENDING);
  log.emit("turn_ended", {{"side", 1}});  // a dictionary event in the same list
  CombatUnit other = unit;
  other.uid = 8;
  const std::vector<CombatUnit*> opening = {&unit, &other};
  const std::array<int, 2> hero_hp = {30, -4};
  log.emit(CombatEvent::Type::COMBAT_STARTED,
           {{"units", opening}, {"hero_hp", hero_hp}, {"first_side", 1}, {"first_by", "lots"}});

  const CombatEventList& events = log.events();
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[7]["units"], Dict::array({unit.to_dict(), other.to_dict()}));
  EXPECT_EQ(events[7]["hero_hp"], Dict::array({30, -4}));
  EXPECT_EQ(events[0]["unit"]["health"], 5);
  EXPECT_EQ(events[0]["unit"]["tags"], Dict::array({"swift", "zeal", "armor"}));
  EXPECT_EQ(events[1]["time_limit"], 12.5);
  EXPECT_EQ(events[2]["target"], slot.to_dict());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CombatEvent::shape_error(events[i]), "");
    std::string typed;
    events.records()[i].append_canonical(typed);
    EXPECT_EQ(typed, Hashing::canonical_json(events[i]));
  }
  EventHash hash;
  hash.add(events);
  EXPECT_EQ(hash.finish(), whole_log_digest(events.dicts()));
  // A copy of the list (dictionary fields, unit lists and whole events are
  // shared between copies) reads and hashes the same once the log is gone.
  const std::vector<Dict> expected = events.dicts();
  CombatEventList copy;
  {
    CombatEventLog scratch = log;
    copy = scratch.take_events();
  }
  log.clear();
  EXPECT_EQ(copy.dicts(), expected);
  hash.add(copy);
  EXPECT_EQ(hash.finish(), whole_log_digest(copy.dicts()));
}


// Numbers of every width, around the short forms the writer takes for one
// and two digits, are written as the serializer writes them.
TEST(EventHash, IntegersMatchTheCanonicalJson) {
  for (const int64_t v : {int64_t{0}, int64_t{1}, int64_t{9}, int64_t{10}, int64_t{11}, int64_t{42}, int64_t{99},
                          int64_t{100}, int64_t{101}, int64_t{12345}, int64_t{-1}, int64_t{-9}, int64_t{-10},
                          int64_t{-99}, int64_t{-100}, std::numeric_limits<int64_t>::max(),
                          std::numeric_limits<int64_t>::min()}) {
    SCOPED_TRACE(v);
    std::string bytes;
    EventHash::append_canonical(Dict(v), bytes);
    EXPECT_EQ(bytes, Hashing::canonical_json(Dict(v)));
    EXPECT_EQ(bytes, std::to_string(v));
  }
}

// Reals as the serializer writes them, whole ones by the writer's own digits.
TEST(EventHash, RealsMatchTheSerializer) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double v : {0.0, -0.0, 1.0, -1.0, 85.0, 12.5, 0.25, -3.75, 1e14, 999999999999999.0, -999999999999999.0,
                         1e15, -1e15, 1e16, 1e300, 0.1, -123456.0, 3.0e-5, 1e-300, inf, -inf,
                         std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(v);
    std::string bytes;
    CanonicalWriter::append_to(bytes, [&](CanonicalWriter& w) { w.real(v); });
    EXPECT_EQ(bytes, Dict(v).dump(-1, ' ', false, Dict::error_handler_t::replace));
  }
}

// A unit's snapshot is the same bytes wherever it falls in the writer's
// block and however many statuses it carries (past a block's worth too),
// with texts that need escapes or not.
TEST(EventHash, UnitSnapshotsMatchTheirDictionariesAtEveryPlaceInTheBlock) {
  for (const size_t statuses : {size_t{0}, size_t{3}, size_t{200}}) {
    for (const bool escaped : {false, true}) {
      CombatUnit unit;
      unit.uid = 12;
      unit.card_id = escaped ? "card_\"odd\"" : "card_plain";
      unit.faction_key = "humans";
      unit.instance_key = "card_ui_12";
      unit.attack = 1234567;
      unit.health = -5;
      unit.add_tag("defender");
      unit.poison_stacks = {{2, 3}, {1, 1}};
      for (size_t i = 0; i < statuses; ++i)
        unit.set_status_int("a_rather_long_status_name_number_" + std::to_string(i), static_cast<int>(i) * 1000003);
      const std::string want = Hashing::canonical_json(unit.to_dict());
      for (const size_t before : {size_t{0}, size_t{1}, size_t{7000}, CanonicalWriter::BLOCK - want.size() % 97 - 1,
                                  CanonicalWriter::BLOCK - 1}) {
        SCOPED_TRACE(std::to_string(statuses) + " statuses, " + std::to_string(before) + " bytes before");
        const std::string filler(before, 'x');
        std::string bytes;
        CanonicalWriter::append_to(bytes, [&](CanonicalWriter& w) {
          w.bytes(filler.data(), filler.size());
          write_unit_canonical(unit, w);
          w.put(']');
        });
        EXPECT_EQ(bytes, filler + want + "]");
      }
    }
  }
}

// Events of one type whose keys differ from event to event (more sets than a
// type keeps, keys that come back, keys of the same length and another text,
// a key needing escapes) still write their own keys in order, both
// from records and streamed into the hash.
TEST(EventHash, ChangingKeysOfOneTypeKeepTheirOwnOrder) {
  auto emit_all = [&](CombatEventLog& log) {
    EventFields a;
    a.add({"side", 1});
    a.add({"amount", 2});
    log.emit(CombatEvent::Type::GOLD_GRANTED, a);
    EventFields b;
    b.add({"amount", 3});
    log.emit(CombatEvent::Type::GOLD_GRANTED, b);
    EventFields c;
    c.add({"zeta", 4});
    c.add({"side", 0});
    c.add({"beta", true});
    log.emit(CombatEvent::Type::GOLD_GRANTED, c);
    log.emit(CombatEvent::Type::GOLD_GRANTED, a);
    log.emit(CombatEvent::Type::GOLD_GRANTED, {{"alpha", 5}, {"side", 1}});
    log.emit(CombatEvent::Type::GOLD_GRANTED, {{"tango", 6}, {"side", 1}});
    log.emit(CombatEvent::Type::GOLD_GRANTED, {{"quo\"te", 7}, {"side", 1}});
    log.emit(CombatEvent::Type::GOLD_GRANTED, b);
  };
  CombatEventLog log;
  emit_all(log);
  const CombatEventList& events = log.events();
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[4]["alpha"], 5);
  EXPECT_EQ(events[5]["tango"], 6);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    std::string typed;
    events.records()[i].append_canonical(typed);
    EXPECT_EQ(typed, Hashing::canonical_json(events[i]));
  }
  const std::string expected = whole_log_digest(events.dicts());
  EventHash streamed;
  CombatEventLog streaming;
  streaming.stream_to(&streamed);
  emit_all(streaming);
  EXPECT_TRUE(streaming.take_events().empty());
  EXPECT_EQ(streamed.finish(), expected);
}

}  // namespace
