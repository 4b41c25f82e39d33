// The interpreter's shared rules as tables: the stat pair, pick counts, the
// filter language, the per-count tokens, the ":combat" suffix and the
// registration table; and the reproducibility of fights whose abilities pick
// at random.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/data/ability_catalog.h"
#include "test_engine_support.h"

namespace {

using engine_test::Fight;

// Checks the interpreter from its smallest parts up to whole fights. The first tests feed tables
// of texts to the parsing helpers; the filter and count tests build a board from JSON through
// spec_of and ask about its units by names such as "a0", side and position in the list. The
// registration test compares the handler table with the vocabulary of effect keys. The last tests
// replay one board full of random picks, where the seed is the only thing that changes between
// fights.
Dict spec_of(const char* json) {
  Dict out;
  EXPECT_TRUE(parse_dict(json, out)) << json;
  return out;
}

TEST(EffectsStatPair, Table) {
  struct Row {
    const char* payload;
    int value;
    std::pair<int, int> expected;
  };
  // Exactly two whole numbers around one slash make a pair; anything else gives value twice. So
  // "2/3/4", "1//2", "x/3", "2/" and "7" all fall back, and so does 99999999999, which does not
  // fit an int. Blanks around each number are dropped, line breaks included: "1\n/\r2" reads as 1
  // and 2.
  const std::vector<Row> rows = {
      {"+2/+3", 5, {2, 3}},   {"2/3/4", 5, {5, 5}},   {"x/3", 5, {5, 5}},     {"7", 5, {5, 5}},
      {"-1/-1", 5, {-1, -1}}, {" 4 / 1 ", 0, {4, 1}}, {"", 3, {3, 3}},        {"/", 2, {2, 2}},
      {"2/", 2, {2, 2}},      {"99999999999/1", 1, {1, 1}}, {"1\n/\r2", 0, {1, 2}}, {"1//2", 4, {4, 4}},
  };
  for (const Row& r : rows) EXPECT_EQ(CombatEffects::stat_pair(r.payload, r.value), r.expected) << r.payload;
}

TEST(EffectsPickCounts, RandomTargetsAndLostStatuses) {
  // Text that is not a number gives the default of 2, while a number below 1 is raised to 1. "0"
  // and "many" therefore differ: 1 against 2.
  const std::vector<std::pair<const char*, int>> targets = {{"", 2}, {"many", 2}, {"0", 1}, {"5", 5}, {"-3", 1}, {" 3 ", 3}};
  for (const auto& [text_value, expected] : targets) {
    EffectRecord effect;
    effect.string_value = text_value;
    EXPECT_EQ(CombatEffects::random_targets_count(effect), expected) << "'" << text_value << "'";
  }
  // Here zero and negative values mean the default of 2, unlike the random target count above,
  // where they become 1.
  EXPECT_EQ(CombatEffects::lose_status_count(0), 2);
  EXPECT_EQ(CombatEffects::lose_status_count(-4), 2);
  EXPECT_EQ(CombatEffects::lose_status_count(3), 3);
}

TEST(EffectsFilterLanguage, Table) {
  // The imp starts with 1 of its 3 health, which makes it the wounded unit. Slots 0, 1 and 2 of
  // side a are filled in a row, so guard and x are neighbours while guard and wall are not.
  std::unique_ptr<Fight> f = engine_test::build_fight(spec_of(R"({
    "cards": {"x": {"tags": ["defender"], "tier": 3}, "guard": {"tags": ["defender"], "tier": 1},
              "imp": {"faction": "undeads", "tier": 2, "health": 3}, "wall": {}},
    "a": [{"card": "guard", "slot": 0}, {"card": "x", "slot": 1}, {"card": "wall", "slot": 2}],
    "b": [{"card": "imp", "slot": 0, "health": 1}]
  })"));
  const CombatUnit* guard = f->unit("a0");
  const CombatUnit* x = f->unit("a1");
  CombatUnit* wall = f->unit("a2");
  // The wall's card has no tags, so a match on tag:defender can only come from this status.
  wall->set_status("defender", true);
  const CombatUnit* imp = f->unit("b0");
  struct Row {
    const CombatUnit* unit;
    const CombatUnit* source;
    const char* rule;
    bool expected;
  };
  // Terms are split at commas and all must hold; empty terms are skipped, so " , ," accepts like
  // an empty rule. An unknown word such as "friendly" or a bare "!" rejects the unit. A null unit
  // never matches here, even with an empty rule. With a null source both "ally" and "enemy" are
  // false, which makes "!enemy" true. max_tier includes its limit: tier 2 passes max_tier:2 and
  // tier 3 does not. Adjacency needs the same side, so imp in slot 0 is no neighbour of guard.
  const std::vector<Row> rows = {
      {guard, x, "tag:defender,!card:x", true},
      {x, guard, "tag:defender,!card:x", false},
      {wall, guard, "tag:defender,!card:x", true},  // a status counts as the tag
      {guard, x, "!", false},
      {guard, x, "friendly", false},
      {guard, x, "ally,friendly", false},
      {guard, x, "", true},
      {guard, x, " , ,", true},
      {nullptr, x, "", false},
      {guard, nullptr, "ally", false},
      {guard, nullptr, "!enemy", true},
      {imp, guard, "enemy", true},
      {imp, guard, "ALLY", false},
      {imp, guard, "faction:undeads", true},
      {guard, guard, "faction:undeads", false},
      {imp, guard, "max_tier:2", true},
      {x, guard, "max_tier:2", false},
      {imp, guard, "wounded", true},
      {guard, guard, "wounded", false},
      {x, guard, "adjacent", true},
      {wall, guard, "adjacent", false},
      {imp, guard, "adjacent", false},
      {guard, x, "! card:x", true},
      {guard, x, "no_tag:defender", false},
      {imp, x, "no_tag:defender", true},
      {imp, x, "card:IMP", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CombatEffects::unit_matches(r.unit, r.source, r.rule), r.expected)
        << r.rule << " on " << (r.unit ? r.unit->card_id : "none");

  // A dead unit counts by the slot it died in.
  CombatEngine engine(f->state);
  // The pointer x is used again after this kill, so the test also relies on the dead unit staying
  // readable in the state.
  engine.kill_unit(f->unit("a1"), -1, false);
  EXPECT_TRUE(CombatEffects::unit_matches(x, wall, "adjacent"));
  const std::vector<CombatUnit*> all = f->state.unit_list();
  EXPECT_EQ(CombatEffects::filter_units(all, guard, "").size(), all.size());
  EXPECT_EQ(CombatEffects::filter_units(all, guard, "enemy"), std::vector<CombatUnit*>{f->unit("b0")});
}

TEST(EffectsPerCount, Table) {
  std::unique_ptr<Fight> f = engine_test::build_fight(spec_of(R"({
    "cards": {"card_7001": {"tags": ["ranged"]}, "card_49021002": {"tags": ["cleave", "swift"]},
              "card_7004": {}, "pawn": {}},
    "a": [{"card": "card_7001", "slot": 0}, {"card": "card_49021002", "slot": 1}, {"card": "card_7004", "slot": 2},
          {"card": "pawn", "slot": 4}],
    "b": [{"card": "card_7004", "slot": 0, "tags": ["poison"]}]
  })"));
  CombatState& state = f->state;
  CombatEngine engine(state);
  // The three tallies are picked for division, capping and the negative case: 10 and 7 do not
  // divide evenly by the steps below, and -4 must not come out as a negative count.
  state.set_tally(0, Dict{{"fallen", 10}, {"blood", -4}, {"heart", 7}});
  state.gold = {12, 3};
  CombatUnit* fused = f->unit("a2");
  fused->set_status_int("fusion_shared", 2);
  // The fusion tokens read the unit named by entered_uid, not the source, so it must be set before
  // the table runs.
  engine.entered_uid = fused->uid;
  const CombatUnit* source = f->unit("a1");
  struct Row {
    const char* token;
    int expected;
  };
  // The first number after a tally or gold token is the step, the second a cap. "fallen:3:2" is 10
  // / 3 = 3, capped to 2; "gold:5" is 12 / 5 = 2. A step of 0 or one that is not a number counts
  // as 1, so "fallen:0" gives 10. The unit filters leave out the source and look only at its side:
  // "ally" gives 3 of the four units and "enemy" gives 0. The "cards:" list counts different cards
  // present besides the source, ignoring case and repeats.
  const std::vector<Row> rows = {
      {"fallen:3:2", 2}, {"fallen:0", 10},     {"FALLEN:3", 3},     {"fallen:abc", 10},  {"blood:1", 0},
      {"heart:2", 3},    {"gold:5", 2},        {"gold:5:1", 1},     {"gold:x", 12},      {"elements", 3},
      {"own_elements", 2}, {"keywords", 3},    {"fusion_shared", 2}, {"fusion_keywords", 0},
      {"cards:card_7001+card_7004+card_49021002+nothing", 2},     {"cards:CARD_7004+card_7004+", 1},
      {"adjacent:", 2},  {"adjacent:tag:ranged", 1}, {"ally", 3},  {"tag:ranged", 1}, {"card:pawn", 1},
      {"enemy", 0},      {"nonsense", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(CombatEffects::per_count(engine, source, r.token), r.expected) << r.token;

  // With no entered unit the same token gives 0, though the unit in slot 2 still holds the status.
  engine.entered_uid = -1;
  EXPECT_EQ(CombatEffects::per_count(engine, source, "fusion_shared"), 0);
  // A copy is changed so that the state's own unit keeps its side. Side 5 has neither tallies nor
  // gold, and the count must be 0 instead of a read outside the two entries.
  CombatUnit stray = *source;
  stray.side = 5;
  EXPECT_EQ(CombatEffects::per_count(engine, &stray, "fallen:1"), 0);
  EXPECT_EQ(CombatEffects::per_count(engine, &stray, "gold:1"), 0);
  EXPECT_EQ(CombatEffects::per_count(engine, nullptr, "ally"), 0);
}

TEST(EffectsTrimmed, CutsTheBlanksTextTrimCuts) {
  // The samples cover space, tab, line feed, carriage return, form feed and vertical tab, at the
  // front, at the back and as the whole text. The blank inside "\ta b\n" must stay.
  for (const char* s : {"", " ", "\t\n\r\f\v", "a", " a ", "\ta b\n", "a  ", "  a", " \v+1/+1\f "}) {
    EXPECT_EQ(std::string(CombatEffects::trimmed(s)), text::trim(s)) << '"' << s << '"';
  }
}

TEST(EffectsCombatSuffix, Table) {
  struct Row {
    const char* id;
    std::pair<std::string, bool> expected;
  };
  // Only a whole last part equal to "combat" in any case is cut. "tier:2:combat" keeps its earlier
  // colon and gives "tier:2", while ":combatant" stays in the id. A lone ":combat" still reports
  // true, with an empty id.
  const std::vector<Row> rows = {
      {" card_5001 :COMBAT ", {"card_5001", true}},
      {"card_5001:combat", {"card_5001", true}},
      {"card_5001:combatant", {"card_5001:combatant", false}},
      {"tier:2:combat", {"tier:2", true}},
      {"card_5001", {"card_5001", false}},
      {":combat", {"", true}},
      {"", {"", false}},
  };
  for (const Row& r : rows) EXPECT_EQ(CombatEffects::split_combat_suffix(r.id), r.expected) << r.id;
}

TEST(EffectsTable, MarkersActingKeysAndKeysWithoutABranch) {
  const std::vector<std::string> markers = {
      "ENTHRALL_VICTIM", "POISON_HEALS_HERO", "RETURN_FED", "REFORGE_ALLY", "DEVOUR_STRUCK", "SACRIFICE_STRUCK",
      "GRAFT_STRUCK", "DOUBLE_DAMAGE_VS_DEFENDERS", "AMBUSH", "OVERFLOW_STRIKE", "SCORCH_DEFENDERS", "POISON_ANY_HIT",
      "TEMPER_FROM_ENEMIES", "TEMPER_SELF_FROM_ENEMIES", "DOUBLE_BATTLE_START", "DOUBLE_TRIGGER", "DOUBLE_SUMMONS",
      "DOUBLE_LEGACY", "DOUBLE_STREAK", "DOUBLE_FALLEN", "DOUBLE_BLOOD", "FIRST_STRIKE_SWIFT", "ADJACENT_AURA",
      "VEIL_ALLIES", "KEEP_COMBAT_BUFFS", "FUSE_COPIES", "FUSE_ALLIES", "GRAFT_ALLIES", "SELL_VALUE", "DRAFT_MUTATIONS"};
  // Markers have a handler of their own, so a non-null handler does not tell an acting effect from
  // a marker; is_passive_marker is what separates them.
  for (const std::string& key : markers) {
    EXPECT_TRUE(CombatEffects::is_passive_marker(key)) << key;
    EXPECT_NE(CombatEffects::handler_for(key), nullptr) << key;
  }
  for (const char* key : {"BUFF_STATS", "DEAL_DAMAGE", "SUMMON", "JOIN_SQUAD", "UPGRADE_DISCOUNT"}) {
    EXPECT_FALSE(CombatEffects::is_passive_marker(key)) << key;
    EXPECT_NE(CombatEffects::handler_for(key), nullptr) << key;
  }
  // An unregistered key gives a null handler, so a caller has to test the result before using it.
  EXPECT_EQ(CombatEffects::handler_for("BUY_DISCOUNT"), nullptr);
  EXPECT_EQ(CombatEffects::handler_for("buff_stats"), nullptr);  // keys are looked up upper-cased
  // Synonyms share their branch.
  EXPECT_EQ(CombatEffects::handler_for("ADD_STATS"), CombatEffects::handler_for("BUFF_STATS"));
  EXPECT_EQ(CombatEffects::handler_for("GIVE_GOLD"), CombatEffects::handler_for("ADD_GOLD"));
  EXPECT_EQ(CombatEffects::handler_for("SPAWN_TOKEN"), CombatEffects::handler_for("SUMMON"));
  // Nothing is registered under a key the vocabulary does not have.
  const std::set<std::string> vocabulary(AbilityCatalog::EFFECTS.begin(), AbilityCatalog::EFFECTS.end());
  for (const std::string& key : markers) EXPECT_TRUE(vocabulary.count(key)) << key;
}

// ============================================================ reproducibility

// A board whose every ability picks at random: damage, buffs, summons and
// transformations. Fought by timeouts (the engine picks attacker and target
// from the same generator) until it ends.
constexpr const char* RANDOM_BOARD = R"({
  "cards": {
    "gambler": {"attack": 2, "health": 6, "abilities": [
      {"trigger": "ON_TURN_START", "effect": "DEAL_DAMAGE", "value": 1, "target": "RANDOM_ENEMIES", "string_value": "2",
       "vfx": {"kind": "dice"}},
      {"trigger": "ON_ATTACK", "effect": "BUFF_STATS", "value": 1, "target": "RANDOM_ALLY", "vfx": {"kind": "dice"}}]},
    "caller": {"attack": 1, "health": 4, "abilities": [
      {"trigger": "ON_DEATH", "effect": "SUMMON", "value": 1},
      {"trigger": "ON_TAKE_DAMAGE", "effect": "ADD_STATS", "value": 1, "target": "RANDOM_ALLIES", "per": "ally"}]},
    "shifter": {"attack": 2, "health": 3, "abilities": [
      {"trigger": "ON_KILL", "effect": "TRANSFORM"},
      {"trigger": "ON_TURN_START", "effect": "CHILL", "value": 1, "target": "RANDOM_ENEMY"}]},
    "imp": {"attack": 1, "health": 2},
    "brute": {"attack": 3, "health": 5}
  },
  "a": [{"card": "gambler", "slot": 0}, {"card": "caller", "slot": 1}, {"card": "shifter", "slot": 2}],
  "b": [{"card": "shifter", "slot": 0}, {"card": "gambler", "slot": 1}, {"card": "caller", "slot": 2}, {"card": "brute", "slot": 3}]
})";

std::vector<Dict> fight_out(int64_t seed) {
  Dict spec = spec_of(RANDOM_BOARD);
  // The seed goes into the spec before the board is built, so that the fight starts from it with
  // its first draw.
  spec["seed"] = seed;
  std::unique_ptr<Fight> f = engine_test::build_fight(spec);
  CombatEngine engine(f->state);
  std::vector<Dict> events = engine.begin(CombatState::SIDE_A);
  // The cap of 200 actions keeps a fight that never ends from hanging the run; the check after the
  // loop then reports its seed.
  for (int step = 0; step < 200 && !f->state.is_over; ++step) {
    const ApplyResult result = engine.apply(CombatAction::timeout(f->state.current_side));
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a vector.
    EXPECT_TRUE(result.ok) << result.error;
    events.insert(events.end(), result.events.begin(), result.events.end());
  }
  EXPECT_TRUE(f->state.is_over) << "seed " << seed;
  // Without the final state, two fights with equal events but a different number of draws would
  // pass as equal.
  events.push_back(f->state.to_dict());  // the final state, generator included
  return events;
}

TEST(EffectsDeterminism, TheSameSeedReplaysTheSameFight) {
  LogCapture log;
  for (int64_t seed : {1, 7, 123456789}) {
    const std::vector<Dict> first = fight_out(seed);
    const std::vector<Dict> again = fight_out(seed);
    // Sizes are compared first and stop the test, since the loop below indexes both lists with the
    // length of the first.
    ASSERT_EQ(first.size(), again.size()) << "seed " << seed;
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], again[i]) << "seed " << seed << " event " << i;
  }
  // The capture spans all six fights, two for each seed, so one warning in any of them fails the
  // test.
  EXPECT_EQ(log.texts(LogLevel::Warning), std::vector<std::string>{});
}

TEST(EffectsDeterminism, TheRandomPicksDependOnTheSeed) {
  LogCapture log;
  std::set<std::string> outcomes;
  // Each seed is boiled down to the recipients of its ability_fx events, joined as text such as
  // "3,5,". The set drops equal texts, so more than one entry means that at least two of the eight
  // seeds picked differently.
  for (int64_t seed = 1; seed <= 8; ++seed) {
    std::string fx_targets;
    for (const Dict& e : fight_out(seed))
      if (dict_str(e, "type", "") == "ability_fx") fx_targets += std::to_string(dict_int(e, "target_uid", -1)) + ",";
    outcomes.insert(fx_targets);
  }
  EXPECT_GT(outcomes.size(), 1u) << "every seed picked the same recipients";
}

}  // namespace
