// Buy-board operations: round hooks, placing, merging, absorbing, grafting,
// squads joining and splitting.
#include <gtest/gtest.h>

#include "model/combat/combat_event.h"
#include "model/match/tavern/buy_board_ops.h"
#include "test_buy_board_ops_support.h"

using buy_test::ability;
using buy_test::Board;
using buy_test::card;
using buy_test::Fired;
using buy_test::kinds;
using Members = std::vector<std::vector<std::string>>;

// ===================================================================== round hooks

TEST(BuyBoardOpsRound, StartTriggersFireInTheirOrderForEachUnitInSlotOrder) {
  // Card order deliberately differs from the START_TRIGGERS order.
  std::vector<AbilityData> abilities = {ability("ON_BUY_START", "ADD_STATS"), ability("ON_PHASE_END", "HEAL"),
                                        ability("ON_STORE_START", "BUFF_STATS"),
                                        ability("ON_BUY_PHASE_START", "APPLY_STATUS")};
  // The ON_PHASE_END ability is there to show that a round start leaves the end triggers alone.
  Board b({card("card_t", 1, 2, {}, abilities)});
  CombatUnit* right = b.put("card_t", 0, 3);  // inserted first, stands right
  CombatUnit* left = b.put("card_t", 0, 1);
  b.put("card_t", 1, 0);  // the other side is not visited
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);

  BuyBoardOps::start_of_round(b.engine, 0);

  // The outer order is the unit and the inner order the trigger: the left unit finishes all its
  // start triggers before the right one begins. Neither the order of insertion nor the order on
  // the card may show through.
  const std::vector<Fired> expected = {
      {left->uid, "ON_STORE_START", "BUFF_STATS"},        {left->uid, "ON_BUY_PHASE_START", "APPLY_STATUS"},
      {left->uid, "ON_BUY_START", "ADD_STATS"},           {right->uid, "ON_STORE_START", "BUFF_STATS"},
      {right->uid, "ON_BUY_PHASE_START", "APPLY_STATUS"}, {right->uid, "ON_BUY_START", "ADD_STATS"}};
  EXPECT_EQ(fired, expected);

  // The observer stays attached and keeps appending to this list, so the start entries have to be
  // dropped before the end of the round is checked.
  fired.clear();
  BuyBoardOps::end_of_round(b.engine, 0);
  EXPECT_EQ(fired, (std::vector<Fired>{{left->uid, "ON_PHASE_END", "HEAL"}, {right->uid, "ON_PHASE_END", "HEAL"}}));
}

TEST(BuyBoardOpsRound, DoubleTriggerNamingTheGroupDoublesEveryNameOfIt) {
  // The doubler names a single trigger, in small letters, yet the whole end-of-round group of the
  // neighbour is doubled. Each ability runs twice in a row before the next one starts, so the
  // repeats are not a second pass over the group.
  Board b({card("card_t", 1, 2, {},
                {ability("ON_BUY_PHASE_END", "ADD_STATS"), ability("ON_PHASE_END", "HEAL"),
                 ability("ON_STORE_END", "BUFF_STATS")}),
           card("card_doubler", 1, 1, {}, {ability("PASSIVE", "DOUBLE_TRIGGER", 0, "on_store_end")})});
  CombatUnit* t = b.put("card_t", 0, 0);
  b.put("card_doubler", 0, 1);
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);
  BuyBoardOps::end_of_round(b.engine, 0);
  const std::vector<Fired> expected = {
      {t->uid, "ON_BUY_PHASE_END", "ADD_STATS"}, {t->uid, "ON_BUY_PHASE_END", "ADD_STATS"},
      {t->uid, "ON_PHASE_END", "HEAL"},          {t->uid, "ON_PHASE_END", "HEAL"},
      {t->uid, "ON_STORE_END", "BUFF_STATS"},    {t->uid, "ON_STORE_END", "BUFF_STATS"}};
  EXPECT_EQ(fired, expected);
}

TEST(BuyBoardOpsRound, DeadUnitsFireNothing) {
  Board b({card("card_t", 1, 2, {}, {ability("ON_STORE_START", "ADD_STATS")})});
  CombatUnit* u = b.put("card_t", 0, 0);
  b.engine.remove_unit(u, "sold");
  // Reading the events also empties the list. Here that drops the removal event, so the final
  // check sees what the round start alone recorded.
  b.events();
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);
  BuyBoardOps::start_of_round(b.engine, 0);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(b.events().empty());
}

TEST(BuyBoardOpsRound, SkillRechargeCountsDownOncePerRoundStart) {
  Board b({});
  // Four counters separate the rules: one that runs down, one already at 0, one without the
  // recharge prefix, and one that belongs to the other side.
  b.state.counters[0].set("skill_recharge:hero_skill", 2);
  b.state.counters[0].set("skill_recharge:spent", 0);
  b.state.counters[0].set("blood", 3);
  b.state.counters[1].set("skill_recharge:hero_skill", 2);

  BuyBoardOps::start_of_round(b.engine, 0);
  std::vector<Dict> events = b.events();
  // A single event proves that the counter at 0 stays silent and that "blood" is not treated as a
  // recharge.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Dict::parse(R"({"side":0,"key":"skill_recharge:hero_skill","amount":-1,"total":1,
                                      "type":"tally_changed"})"));
  EXPECT_EQ(CombatEvent::shape_error(events[0]), "");

  // The second round takes the counter from 1 to 0 and still reports it. The third finds 0 and
  // must neither go negative nor record an event.
  BuyBoardOps::start_of_round(b.engine, 0);
  events = b.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["total"], 0);

  BuyBoardOps::start_of_round(b.engine, 0);
  EXPECT_TRUE(b.events().empty());
  EXPECT_EQ(b.state.counter(0, "skill_recharge:hero_skill"), 0);
  EXPECT_EQ(b.state.counter(0, "blood"), 3);
  EXPECT_EQ(b.state.counter(1, "skill_recharge:hero_skill"), 2);
}

// Per-unit repairs of a round start: one case per rule, each with the event it must give.
struct RepairCase {
  const char* name;
  std::vector<std::string> card_tags;
  // This and the check are plain function pointers, so the lambdas in the table must not capture
  // anything. What they need comes through the unit.
  void (*prepare)(CombatUnit&);
  // Written as event type and reason joined by a colon, the form that kinds() returns. An empty
  // list means that the round start must be silent.
  std::vector<std::string> expected_events;
  bool (*check)(const CombatUnit&);
};

TEST(BuyBoardOpsRound, RoundStartRepairsUnits) {
  // The cases come in pairs: a repair that is due, and a near miss in which the unit is intact or
  // lacks the keyword. The near misses matter because an event for an unchanged unit would be just
  // as wrong as a missing repair. The unit has 4 health when full.
  const std::vector<RepairCase> cases = {
      {"regeneration heals to full",
       {"regeneration"},
       [](CombatUnit& u) { u.health = 1; },
       {"unit_updated:regeneration"},
       [](const CombatUnit& u) { return u.health == u.max_health; }},
      {"regeneration at full health is silent",
       {"regeneration"},
       [](CombatUnit&) {},
       {},
       [](const CombatUnit& u) { return u.health == 4; }},
      {"a wounded unit without regeneration stays wounded",
       {},
       [](CombatUnit& u) { u.health = 1; },
       {},
       [](const CombatUnit& u) { return u.health == 1; }},
      {"a broken carapace is restored",
       {"carapace"},
       [](CombatUnit& u) { u.break_carapace(); },
       {"unit_updated:carapace_restored"},
       [](const CombatUnit& u) { return u.has_carapace_up(); }},
      {"an intact carapace is silent",
       {"carapace"},
       [](CombatUnit&) {},
       {},
       [](const CombatUnit& u) { return u.has_carapace_up(); }},
      {"own invisibility comes back",
       {"invisible"},
       [](CombatUnit& u) { u.remove_tag("invisible"); },
       {"unit_updated:status"},
       [](const CombatUnit& u) { return u.has_tag("invisible"); }},
      {"borrowed invisibility does not",
       {},
       [](CombatUnit& u) {
         // The card itself has no invisibility, so after the loss nothing on it says that the
         // keyword should return. In the case above, the keyword is printed on the card and does
         // come back.
         u.add_tag("invisible");
         u.remove_tag("invisible");
       },
       {},
       [](const CombatUnit& u) { return !u.has_tag("invisible"); }},
      {"fed and use limits are cleared",
       {},
       [](CombatUnit& u) {
         // Use limits are cleared by their prefixes "limit_r_" and "limit_c_". The status
         // "limit_other" starts in a similar way but must survive, so a clean-up that matched
         // "limit_" alone would fail. No event is expected for this.
         u.set_status("fed", true);
         u.set_status("limit_r_a0_1", true);
         u.set_status("limit_c_group_1", true);
         u.set_status("limit_other", true);
       },
       {},
       [](const CombatUnit& u) {
         return !u.status("fed") && !u.status("limit_r_a0_1") && !u.status("limit_c_group_1") &&
                u.status("limit_other") != nullptr;
       }},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case keeps statuses and recorded events from leaking into the next one.
    Board b({card("card_t", 2, 4, c.card_tags)});
    CombatUnit* u = b.put("card_t", 0, 0);
    c.prepare(*u);
    BuyBoardOps::start_of_round(b.engine, 0);
    std::vector<Dict> events = b.events();
    EXPECT_EQ(kinds(events), c.expected_events);
    for (const Dict& e : events) EXPECT_EQ(CombatEvent::shape_error(e), "");
    EXPECT_TRUE(c.check(*u));
  }
}

TEST(BuyBoardOpsRound, InvisibilityEventNamesTheStatus) {
  Board b({card("card_t", 2, 4, {"invisible"})});
  CombatUnit* u = b.put("card_t", 0, 0);
  u->remove_tag("invisible");
  BuyBoardOps::start_of_round(b.engine, 0);
  std::vector<Dict> events = b.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["status"], "invisible");
}

// ===================================================================== placing

TEST(BuyBoardOpsPlace, NewUnitOfKnownAndUnknownCards) {
  Board b({card("card_t", 2, 3, {"swift"}, {}, "Evolphs")});
  // A unit for a known card is ready to be placed: it has its attack, its keywords and the faction
  // key that the catalogue gives for the card.
  CombatUnit known = BuyBoardOps::new_unit(b.engine, "card_t");
  EXPECT_TRUE(known.is_alive());
  EXPECT_EQ(known.attack, 2);
  EXPECT_TRUE(known.has_tag("swift"));
  EXPECT_EQ(known.faction_key, b.state.catalog->get_faction_key("card_t"));
  // An unknown card does not fail loudly. The result keeps the id but has no card data and is not
  // alive, so callers must test is_alive() before they use the unit; placing and joining a squad
  // both rely on this.
  CombatUnit unknown = BuyBoardOps::new_unit(b.engine, "card_missing");
  EXPECT_FALSE(unknown.is_alive());
  EXPECT_EQ(unknown.card_id, "card_missing");
  EXPECT_EQ(unknown.card_data, nullptr);
}

struct PlaceCase {
  const char* name;
  std::vector<int> occupied;  // slots already taken on side 0
  // -1 stands for no wish, the value for an omitted slot.
  int wanted;
  int expected_slot;  // -1: not placed
};

TEST(BuyBoardOpsPlace, SlotChoiceAndFullBoard) {
  // A wish that cannot be met is replaced, not refused: with 0 and 2 taken, asking for 2 gives
  // slot 1, the lowest free one. A side has eight slots, 0 to 7, so 12 is out of range, and only a
  // full side makes placing fail.
  const std::vector<PlaceCase> cases = {
      {"free slot", {}, 4, 4},
      {"taken slot falls back to the first free", {0, 2}, 2, 1},
      {"omitted slot is the first free", {0}, -1, 1},
      {"out of range falls back", {}, 12, 0},
      {"full board", {0, 1, 2, 3, 4, 5, 6, 7}, 3, -1},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board b({card("card_t", 2, 3)});
    for (int s : c.occupied) b.put("card_t", 0, s);
    // Taken before the call to show that a refused unit is not left behind in the state.
    const size_t units_before = b.state.unit_count();
    CombatUnit* placed = BuyBoardOps::place(b.engine, BuyBoardOps::new_unit(b.engine, "card_t"), 0, c.wanted);
    std::vector<Dict> events = b.events();
    if (c.expected_slot < 0) {
      EXPECT_EQ(placed, nullptr);
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(b.state.unit_count(), units_before);
      continue;
    }
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->slot, c.expected_slot);
    // The returned pointer has to be the unit that the state holds in that slot, not the temporary
    // that was passed in.
    EXPECT_EQ(b.state.unit_at(0, c.expected_slot), placed);
    ASSERT_EQ(kinds(events), std::vector<std::string>{"unit_summoned"});
    EXPECT_EQ(events[0]["slot"], c.expected_slot);
    EXPECT_EQ(events[0]["side"], 0);
    EXPECT_EQ(events[0]["card_id"], "card_t");
    // -1 means that no unit caused the summoning.
    EXPECT_EQ(events[0]["source_uid"], -1);
    EXPECT_EQ(CombatEvent::shape_error(events[0]), "");
  }
}

TEST(BuyBoardOpsPlace, UnitThatIsNotAliveIsRefused) {
  Board b({card("card_t", 2, 3)});
  // Slot 0 is free here, so the refusal can come only from the unit itself, which is not alive for
  // want of a card.
  EXPECT_EQ(BuyBoardOps::place(b.engine, BuyBoardOps::new_unit(b.engine, "card_missing"), 0, 0), nullptr);
  EXPECT_EQ(b.state.unit_at(0, 0), nullptr);
  EXPECT_TRUE(b.events().empty());
}

TEST(BuyBoardOpsPlace, EntryRunsSpawnThenPlayAndAlliesReact) {
  // The card lists its play abilities before the spawn ability, so the expected order cannot come
  // from the order on the card.
  Board b({card("card_new", 2, 3, {},
                {ability("ON_PLAY", "ADD_STATS"), ability("ON_PLAY", "BUFF_STATS", 0, "", "CHOSEN_ALLY"),
                 ability("ON_SPAWN", "HEAL")}),
           card("card_watcher", 1, 1, {}, {ability("ON_ALLY_ENTERED", "APPLY_STATUS")})});
  CombatUnit* watcher = b.put("card_watcher", 0, 0);
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);
  CombatUnit* placed = BuyBoardOps::place(b.engine, BuyBoardOps::new_unit(b.engine, "card_new"), 0, 2);
  ASSERT_NE(placed, nullptr);
  // The chosen-ally ability waits for a choice; the watcher reacts to the entry.
  const std::vector<Fired> expected = {{placed->uid, "ON_SPAWN", "HEAL"},
                                       {placed->uid, "ON_PLAY", "ADD_STATS"},
                                       {watcher->uid, "ON_ALLY_ENTERED", "APPLY_STATUS"}};
  EXPECT_EQ(fired, expected);
}

// ===================================================================== merging and copies

struct MergeCase {
  const char* name;
  std::vector<AbilityData> abilities;
  int source_stack;
  std::vector<std::string> source_gained;
  // Expected values of the target after the merge. A merge either raises the stack or, with a fuse
  // ability, leaves it at 1 and counts the copies in "fused_copies".
  int attack, health, max_health, stack, fused_copies;
  // One list per creature of the squad, holding the keywords that this creature gained.
  Members members;
};

TEST(BuyBoardOpsMerge, MergeTable) {
  // Target: a fresh 2/3 single. Source: a squad with 4/6, maximum 6.
  const std::vector<MergeCase> cases = {
      {"creatures join the squad", {}, 2, {}, 6, 9, 9, 3, 0, {{}, {}, {}}},
      {"FUSE_COPIES +2/+1 turns copies into stats",
       {ability("PASSIVE", "FUSE_COPIES", 0, "+2/+1")},
       2,
       {},
       2 + 4 + 4,
       3 + 6 + 2,
       3 + 6 + 2,
       1,
       2,
       {{}}},
      {"FUSE_ALLIES decides as well",
       {ability("PASSIVE", "fuse_allies ", 3)},
       1,
       {},
       2 + 4 + 3,
       3 + 6 + 3,
       3 + 6 + 3,
       1,
       1,
       {{}}},
      {"a source keyword reaches the target and stays with its creatures",
       {},
       2,
       {"cleave"},
       6,
       9,
       9,
       3,
       0,
       {{}, {"cleave"}, {"cleave"}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board b({card("card_t", 2, 3, {}, c.abilities)});
    CombatUnit* target = b.put("card_t", 0, 0);
    CombatUnit* source = b.put("card_t", 0, 1);
    // The source is turned into a squad by hand. Its 4/6 is the total of the whole squad, not the
    // stats of each creature, so the merge must not multiply it by the stack.
    source->stack_count = c.source_stack;
    source->attack = 4;
    source->health = 6;
    source->max_health = 6;
    for (const std::string& tag : c.source_gained) source->add_tag(tag);

    BuyBoardOps::merge(b.engine, source, target);
    std::vector<Dict> events = b.events();
    // The source is reported as gone before the target is reported as changed. The checks below
    // rely on this order when they match the uids.
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"unit_removed:merged", "unit_updated:merged"}));
    EXPECT_EQ(events[0]["uid"], source->uid);
    EXPECT_EQ(events[1]["uid"], target->uid);
    // The removed unit can still be read through its old pointer, but it no longer stands in its
    // slot.
    EXPECT_FALSE(source->is_alive());
    EXPECT_EQ(b.state.unit_at(0, 1), nullptr);
    EXPECT_EQ(target->attack, c.attack);
    EXPECT_EQ(target->health, c.health);
    EXPECT_EQ(target->max_health, c.max_health);
    EXPECT_EQ(target->stack_count, c.stack);
    EXPECT_EQ(target->status_int("fused_copies"), c.fused_copies);
    EXPECT_EQ(target->squad_members(), c.members);
  }
}

TEST(BuyBoardOpsMerge, QuietEngineChangesTheSameButRecordsNothing) {
  // Runs the same merge and split on a fresh board, with and without the quiet flag, and returns
  // the whole state. Comparing the two states shows that being quiet suppresses the recording and
  // changes nothing else.
  auto merged_state = [](bool quiet) {
    Board b({card("card_t", 2, 3)});
    b.engine.quiet = quiet;
    CombatUnit* target = b.put("card_t", 0, 0);
    BuyBoardOps::merge(b.engine, b.put("card_t", 0, 1), target);
    // The merge has just freed slot 1 and made a squad of two, which are the two things a split
    // needs.
    BuyBoardOps::split(b.engine, target);
    EXPECT_EQ(b.events().empty(), quiet);
    return b.state.to_dict();
  };
  EXPECT_EQ(merged_state(true), merged_state(false));
}

TEST(BuyBoardOpsMerge, AddCopiesWithoutListsAddsEmptyCreatures) {
  Board b({card("card_t", 2, 3)});
  CombatUnit* u = b.put("card_t", 0, 0);
  u->add_tag("cleave");
  // Works without an engine, so it cannot record an event; reporting the change is left to the
  // caller. The creature that was there keeps its "cleave", and the two new ones get empty lists,
  // so the number of lists still equals the stack.
  BuyBoardOps::add_copies(u, 2);
  EXPECT_EQ(u->stack_count, 3);
  EXPECT_EQ(u->squad_members(), (Members{{"cleave"}, {}, {}}));
  EXPECT_TRUE(b.events().empty());
}

// ===================================================================== absorbing

struct AbsorbCase {
  const char* name;
  AbilityData fuse;
  // Gains over the 2/2 target, already including the stats of the prey.
  int attack_gain, max_gain, health_gain;
};

TEST(BuyBoardOpsAbsorb, AbsorbAddsSourceStatsAndTheAbilityPair) {
  // The prey brings 3/4. The plain number 1 is added to attack and to health, for gains of 4 and
  // 5. With the pair +1/+2 the gains are 4 and 6, and the number 9 is ignored.
  const std::vector<AbsorbCase> cases = {
      {"number without a pair counts twice", ability("PASSIVE", "FUSE_ALLIES", 1), 4, 5, 5},
      {"a pair gives attack and health apart", ability("PASSIVE", "FUSE_ALLIES", 9, "+1/+2"), 4, 6, 6},
  };
  for (const AbsorbCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board b({card("card_absorber", 2, 2, {}, {c.fuse}), card("card_prey", 3, 4, {"poison"}),
             card("card_fan", 1, 1, {}, {ability("ON_ALLY_FUSED", "ADD_STATS")})});
    CombatUnit* target = b.put("card_absorber", 0, 0);
    CombatUnit* prey = b.put("card_prey", 0, 1);
    CombatUnit* fan = b.put("card_fan", 0, 2);
    // A leftover from an earlier fusion. Absorbing has to reset it to 0, and without a value here
    // the reset could not be seen.
    target->set_status_int("fusion_keywords", 5);
    std::vector<Fired> fired;
    buy_test::observe(b.engine, fired);

    ASSERT_TRUE(BuyBoardOps::absorb(b.engine, prey, target));
    EXPECT_EQ(target->attack, 2 + c.attack_gain);
    EXPECT_EQ(target->max_health, 2 + c.max_gain);
    EXPECT_EQ(target->health, 2 + c.health_gain);
    EXPECT_FALSE(target->has_tag("poison"));  // keywords are not taken over
    EXPECT_EQ(target->status_int("fused_copies"), 1);
    // The default of -1 tells a stored 0 from a missing status, so the three counters must really
    // have been written.
    EXPECT_EQ(target->status_int("fusion_keywords", -1), 0);
    EXPECT_EQ(target->status_int("fusion_shared", -1), 0);
    EXPECT_EQ(target->status_int("fusion_distinct", -1), 0);
    std::vector<Dict> events = b.events();
    // The fan's reaction (a 0/0 buff of itself) closes the events.
    EXPECT_EQ(kinds(events),
              (std::vector<std::string>{"unit_removed:transformed", "unit_updated:merged", "unit_updated:stats"}));
    EXPECT_EQ(events[0]["uid"], prey->uid);
    EXPECT_EQ(events[2]["uid"], fan->uid);
    // The reaction comes from an ally that took no part in the fusion, once per absorbed unit.
    EXPECT_EQ(fired, (std::vector<Fired>{{fan->uid, "ON_ALLY_FUSED", "ADD_STATS"}}));
  }
}

TEST(BuyBoardOpsAbsorb, RefusalsChangeNothing) {
  Board b({card("card_absorber", 2, 2, {}, {ability("PASSIVE", "FUSE_ALLIES", 1)}), card("card_plain", 3, 4)});
  CombatUnit* absorber = b.put("card_absorber", 0, 0);
  CombatUnit* ally = b.put("card_plain", 0, 1);
  CombatUnit* enemy = b.put("card_plain", 1, 0);
  CombatUnit* dead = b.put("card_plain", 0, 2);
  // The unit is removed but its pointer is kept, to serve as the dead source below. The next line
  // drops the removal event.
  b.engine.remove_unit(dead, "sold");
  b.events();
  struct Refusal {
    const char* name;
    CombatUnit* source;
    CombatUnit* target;
  };
  // In the first row the absorber is the source, which shows that the ability has to be on the
  // target. The other rows use a target that could absorb, so they fail because of the source
  // alone.
  const std::vector<Refusal> refusals = {{"target without FUSE_ALLIES", absorber, ally},
                                         {"other side", enemy, absorber},
                                         {"same unit", absorber, absorber},
                                         {"dead source", dead, absorber},
                                         {"missing source", nullptr, absorber}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Comparing the whole state also catches a partial change, such as a status written before the
    // refusal.
    const Dict before = b.state.to_dict();
    EXPECT_FALSE(BuyBoardOps::absorb(b.engine, r.source, r.target));
    EXPECT_EQ(b.state.to_dict(), before);
    EXPECT_TRUE(b.events().empty());
  }
}

// ===================================================================== grafting

TEST(BuyBoardOpsGraft, GraftTransfersCardKeywordsAndThePair) {
  // Here the ability belongs to the source, the reverse of absorbing. The host shares "poison"
  // with the grafter, so one of the two keywords is new.
  Board b({card("card_grafter", 1, 1, {"poison", "carapace"}, {ability("PASSIVE", "GRAFT_ALLIES", 0, "+1/+2")}),
           card("card_host", 3, 3, {"poison"}), card("card_fan", 1, 1, {}, {ability("ON_ALLY_FUSED", "ADD_STATS")})});
  CombatUnit* grafter = b.put("card_grafter", 0, 0);
  grafter->attack = 10;  // the source's own stats are not added
  CombatUnit* host = b.put("card_host", 0, 1);
  CombatUnit* fan = b.put("card_fan", 0, 2);
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);

  ASSERT_TRUE(BuyBoardOps::can_graft(grafter, host));
  ASSERT_TRUE(BuyBoardOps::graft(b.engine, grafter, host));
  // The host gains just the pair: 3 + 1 = 4 attack and 3 + 2 = 5 health. Adding the grafter's own
  // attack would give 14.
  EXPECT_EQ(host->attack, 4);
  EXPECT_EQ(host->max_health, 5);
  EXPECT_EQ(host->health, 5);
  EXPECT_TRUE(host->has_tag("carapace"));
  // The keyword alone is not enough; a grafted carapace must arrive unbroken.
  EXPECT_TRUE(host->has_carapace_up());
  EXPECT_EQ(host->status_int("fusion_keywords"), 1);  // poison was there already
  EXPECT_EQ(host->status_int("fused_copies"), 1);
  std::vector<Dict> events = b.events();
  // The fan's reaction (a 0/0 buff of itself) closes the events.
  ASSERT_EQ(kinds(events),
            (std::vector<std::string>{"unit_removed:transformed", "unit_updated:grafted", "unit_updated:stats"}));
  EXPECT_EQ(events[2]["uid"], fan->uid);
  // The event reports the number of keywords that were really added, the same number as in the
  // status above.
  EXPECT_EQ(events[1]["keywords"], 1);
  EXPECT_EQ(CombatEvent::shape_error(events[1]), "");
  EXPECT_FALSE(grafter->is_alive());
  EXPECT_EQ(fired, (std::vector<Fired>{{fan->uid, "ON_ALLY_FUSED", "ADD_STATS"}}));
}

TEST(BuyBoardOpsGraft, GraftOntoAUnitWithEveryKeywordStillConsumesTheSource) {
  Board b({card("card_grafter", 1, 1, {"poison"}, {ability("PASSIVE", "GRAFT_ALLIES", 0)}),
           card("card_host", 3, 3, {"poison"})});
  CombatUnit* grafter = b.put("card_grafter", 0, 0);
  CombatUnit* host = b.put("card_host", 0, 1);
  // With no new keyword and a bonus of 0 the host gains nothing, yet the graft is valid and the
  // grafter is used up. A return of true therefore does not mean that the host became stronger.
  ASSERT_TRUE(BuyBoardOps::graft(b.engine, grafter, host));
  EXPECT_EQ(host->attack, 3);
  EXPECT_EQ(host->health, 3);
  EXPECT_EQ(host->max_health, 3);
  EXPECT_EQ(host->status_int("fusion_keywords", -1), 0);
  EXPECT_FALSE(grafter->is_alive());
  EXPECT_EQ(b.state.unit_at(0, 0), nullptr);
}

TEST(BuyBoardOpsGraft, CanGraftTable) {
  // The last argument is a filter that accepts targets with the keyword "defender".
  Board b({card("card_grafter", 1, 1, {}, {ability("PASSIVE", "GRAFT_ALLIES", 0, "", "SELF", "tag:defender")}),
           card("card_guard", 3, 3, {"defender"}), card("card_plain", 3, 3), card("card_grafter_b", 1, 1)});
  CombatUnit* grafter = b.put("card_grafter", 0, 0);
  CombatUnit* guard = b.put("card_guard", 0, 1);
  CombatUnit* plain = b.put("card_plain", 0, 2);
  CombatUnit* twin = b.put("card_grafter", 0, 3);
  // The second grafter now passes the filter, so its row can be refused only because both units
  // are the same card.
  twin->add_tag("defender");
  CombatUnit* enemy_guard = b.put("card_guard", 1, 0);
  CombatUnit* no_ability = b.put("card_grafter_b", 0, 4);
  CombatUnit* dead_guard = b.put("card_guard", 0, 5);
  b.engine.remove_unit(dead_guard, "sold");
  struct Row {
    const char* name;
    CombatUnit* source;
    CombatUnit* target;
    bool expected;
  };
  // The enemy and the dead guard also carry "defender", so those rows test the side and the life
  // check and not the filter.
  const std::vector<Row> rows = {{"matching ally", grafter, guard, true},
                                 {"filter not matched", grafter, plain, false},
                                 {"same card", grafter, twin, false},
                                 {"other side", grafter, enemy_guard, false},
                                 {"source without GRAFT_ALLIES", no_ability, guard, false},
                                 {"dead target", grafter, dead_guard, false},
                                 {"same unit", grafter, grafter, false},
                                 {"missing target", grafter, nullptr, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(BuyBoardOps::can_graft(r.source, r.target), r.expected);
  }
  // Clears the setup events first. The calls after it show that graft() makes the same check
  // itself, so a refused graft keeps the source alive and records nothing.
  b.events();
  EXPECT_FALSE(BuyBoardOps::graft(b.engine, grafter, plain));
  EXPECT_TRUE(b.events().empty());
  EXPECT_TRUE(grafter->is_alive());
}

// ===================================================================== squads

TEST(BuyBoardOpsSquad, JoinSquadAddsACreatureAndEntersAgain) {
  Board b({card("card_t", 2, 3, {}, {ability("ON_PLAY", "ADD_STATS")})});
  CombatUnit* squad = b.put("card_t", 0, 0);
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);
  // The new creature never stands on the board. It is merged straight into the squad, 2/3 plus 2/3
  // being 4/6, which is why there is no summon or removal event. The squad then enters again as
  // one unit, so ON_PLAY fires once and not once per creature.
  EXPECT_EQ(BuyBoardOps::join_squad(b.engine, "card_t", squad), squad);
  EXPECT_EQ(squad->attack, 4);
  EXPECT_EQ(squad->health, 6);
  EXPECT_EQ(squad->max_health, 6);
  EXPECT_EQ(squad->stack_count, 2);
  // The entry's ON_PLAY (a 0/0 buff of itself) follows the merge.
  EXPECT_EQ(kinds(b.events()), (std::vector<std::string>{"unit_updated:merged", "unit_updated:stats"}));
  EXPECT_EQ(fired, (std::vector<Fired>{{squad->uid, "ON_PLAY", "ADD_STATS"}}));
}

TEST(BuyBoardOpsSquad, JoinSquadWithFuseCopiesAddsTheBonusInstead) {
  Board b({card("card_t", 2, 3, {}, {ability("PASSIVE", "FUSE_COPIES", 0, "+1/+1")})});
  CombatUnit* squad = b.put("card_t", 0, 0);
  // The stats of the new copy and the bonus are both added: 2 + 2 + 1 = 5 attack and 3 + 3 + 1 = 7
  // health, while the stack stays at 1.
  BuyBoardOps::join_squad(b.engine, "card_t", squad);
  EXPECT_EQ(squad->stack_count, 1);
  EXPECT_EQ(squad->attack, 5);
  EXPECT_EQ(squad->health, 7);
  EXPECT_EQ(squad->status_int("fused_copies"), 1);
}

TEST(BuyBoardOpsSquad, JoinSquadOfAnUnknownCardChangesNothing) {
  Board b({card("card_t", 2, 3)});
  CombatUnit* squad = b.put("card_t", 0, 0);
  const Dict before = b.state.to_dict();
  // The squad is returned here too, so the return value does not tell whether a creature joined.
  EXPECT_EQ(BuyBoardOps::join_squad(b.engine, "card_missing", squad), squad);
  EXPECT_EQ(b.state.to_dict(), before);
  EXPECT_TRUE(b.events().empty());
}

struct SplitCase {
  const char* name;
  int stack, attack, health, max_health;
  Members members;  // empty: none set
  // First the values that stay with the squad, then those of the unit that leaves it.
  int squad_attack, squad_health, squad_max, squad_stack;
  int new_attack, new_health, new_max;
  bool squad_cleave, new_cleave;
};

TEST(BuyBoardOpsSquad, SplitTable) {
  // The departing creature takes each stat divided by the stack and rounded down, and the squad
  // keeps the rest, so nothing is lost: of 7 attack for two creatures 3 leave and 4 stay. With 2
  // attack for three creatures the share is 0 and the squad keeps both points.
  const std::vector<SplitCase> cases = {
      {"even shares", 2, 7, 9, 10, {}, 4, 5, 5, 1, 3, 4, 5, false, false},
      {"attack share truncates to 0", 3, 2, 9, 9, {}, 2, 6, 6, 2, 0, 3, 3, false, false},
      {"departing creature is the last list", 2, 4, 6, 6, {{"cleave"}, {}}, 2, 3, 3, 1, 2, 3, 3, true, false},
      {"the last list takes its keyword along", 2, 4, 6, 6, {{}, {"cleave"}}, 2, 3, 3, 1, 2, 3, 3, false, true},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board b({card("card_t", 1, 1)});
    // The squad stands in slot 2, so the new unit in slot 0 shows that the search begins at the
    // first slot and not beside the squad.
    CombatUnit* squad = b.put("card_t", 0, 2);
    squad->stack_count = c.stack;
    squad->attack = c.attack;
    squad->health = c.health;
    squad->max_health = c.max_health;
    // The squad has to carry the keyword as well as the lists that say which creature owns it.
    // After the split, "cleave" stays with the half whose creature has it listed.
    if (!c.members.empty()) {
      squad->add_tag("cleave");
      squad->set_squad_members(c.members);
    }
    // Stands for a status unrelated to the stack; the new unit must receive a copy of it.
    squad->set_status("aura_hero_banner", true);

    CombatUnit* split = BuyBoardOps::split(b.engine, squad);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(squad->attack, c.squad_attack);
    EXPECT_EQ(squad->health, c.squad_health);
    EXPECT_EQ(squad->max_health, c.squad_max);
    EXPECT_EQ(squad->stack_count, c.squad_stack);
    EXPECT_EQ(squad->has_tag("cleave"), c.squad_cleave);
    EXPECT_EQ(split->attack, c.new_attack);
    EXPECT_EQ(split->health, c.new_health);
    EXPECT_EQ(split->max_health, c.new_max);
    EXPECT_EQ(split->has_tag("cleave"), c.new_cleave);
    EXPECT_EQ(split->stack_count, 1);
    EXPECT_EQ(split->slot, 0);  // the first free slot
    EXPECT_TRUE(split->has_status("aura_hero_banner"));
    std::vector<Dict> events = b.events();
    // The squad is reported as smaller before the new unit appears.
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"unit_updated:split", "unit_summoned"}));
    EXPECT_EQ(events[0]["uid"], squad->uid);
    EXPECT_EQ(events[1]["uid"], split->uid);
  }
}

TEST(BuyBoardOpsSquad, SplitKeepsCarapaceRulesForBothHalves) {
  // A squad whose departing creature holds the gained carapace loses it, shell included.
  Board b({card("card_t", 1, 1)});
  CombatUnit* squad = b.put("card_t", 0, 0);
  squad->stack_count = 2;
  squad->attack = 2;
  squad->health = 2;
  squad->max_health = 2;
  squad->add_tag("carapace");
  // Two lists for a stack of two. The last creature is the one that leaves, so the carapace goes
  // with it.
  squad->set_squad_members({{}, {"carapace"}});
  CombatUnit* split = BuyBoardOps::split(b.engine, squad);
  ASSERT_NE(split, nullptr);
  EXPECT_FALSE(squad->has_tag("carapace"));
  // Losing the keyword must clear the shell too, or the squad would keep a protection it no longer
  // has.
  EXPECT_FALSE(squad->has_carapace_up());
  EXPECT_TRUE(split->has_tag("carapace"));
  EXPECT_TRUE(split->has_carapace_up());
}

TEST(BuyBoardOpsSquad, SplitRefusals) {
  struct Refusal {
    const char* name;
    int stack;
    bool fill_board;
    bool dead;
  };
  const std::vector<Refusal> refusals = {
      {"single creature", 1, false, false}, {"full board", 2, true, false}, {"dead squad", 2, false, true}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Board b({card("card_t", 1, 1)});
    CombatUnit* squad = b.put("card_t", 0, 0);
    squad->stack_count = r.stack;
    // Enough health for two creatures, so a refusal cannot come from the shares.
    squad->health = squad->max_health = 4;
    // Together with the squad in slot 0 this takes all eight slots, leaving no place for the new
    // unit.
    if (r.fill_board)
      for (int s = 1; s < 8; ++s) b.put("card_t", 0, s);
    // The stack is still 2 here and there is free room, so death is the single reason for this
    // refusal.
    if (r.dead) b.engine.remove_unit(squad, "sold");
    b.events();
    const Dict before = b.state.to_dict();
    EXPECT_EQ(BuyBoardOps::split(b.engine, squad), nullptr);
    EXPECT_EQ(b.state.to_dict(), before);
    EXPECT_TRUE(b.events().empty());
  }
  // A null squad is answered with null, like the other refusals.
  Board b({card("card_t", 1, 1)});
  EXPECT_EQ(BuyBoardOps::split(b.engine, nullptr), nullptr);
}
