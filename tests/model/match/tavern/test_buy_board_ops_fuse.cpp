// Buy-board operations: elemental fusion, selling, consumables, play targets
// and mutation drafts.
#include <gtest/gtest.h>

#include "model/combat/combat_event.h"
#include "model/data/card_database.h"
#include "model/data/elemental_fusion.h"
#include "model/match/tavern/buy_board_ops.h"
#include "test_buy_board_ops_support.h"

using buy_test::ability;
using buy_test::Board;
using buy_test::card;
using buy_test::consumable;
using buy_test::Fired;
using buy_test::kinds;
using Members = std::vector<std::vector<std::string>>;

namespace {

// Writes the stats straight onto a placed unit. They are totals for the whole stack, not figures
// per creature, and health may differ from max_health, so a test can start with a damaged squad.
CombatUnit* put_stats(Board& b, const std::string& id, int side, int slot, int stack, int attack, int health,
                      int max_health) {
  CombatUnit* u = b.put(id, side, slot);
  u->stack_count = stack;
  u->attack = attack;
  u->health = health;
  u->max_health = max_health;
  return u;
}

}  // namespace

// ===================================================================== fusion shares

struct PartCase {
  // Rows are filled by position, so the order of the fields matters: the unit's state and the
  // number of pairs come first, then the six expected figures of the part.
  const char* name;
  int stack, base_attack, base_health, attack, health, max_health, pairs;
  int attack_bonus, health_bonus, max_bonus, attack_share, health_share, max_share;
};

TEST(BuyBoardOpsFusion, FusionPartTable) {
  // In the first row the attack bonus is (8 - 2 * 2) * 1 / 2 = 2, what the squad has above its
  // printed attack, scaled to one creature of two. The share is printed attack plus bonus, 2 + 2 =
  // 4. Health gives (10 - 6) / 2 = 2 and 3 + 2 = 5, the maximum (12 - 6) / 2 = 3 and 3 + 3 = 6.
  const std::vector<PartCase> cases = {
      {"squad of two, one pair", 2, 2, 3, 8, 10, 12, 1, 2, 2, 3, 4, 5, 6},
      {"single", 1, 1, 1, 3, 2, 2, 1, 2, 1, 1, 3, 2, 2},
      // (3 - 3 * 2) * 1 / 2 = -3 / 2, which truncates to -1, not -2.
      {"negative bonus truncates toward zero", 2, 3, 2, 3, 4, 4, 1, -1, 0, 0, 2, 2, 2},
      {"base health 0 counts as 1 for the maximum", 1, 1, 0, 1, 1, 3, 1, 0, 1, 2, 1, 1, 3},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The unit is never put on a board: fusion_part works from the unit and the number of pairs
    // alone.
    CombatUnit u = CombatUnit::from_card_data(card("card_x", c.base_attack, c.base_health));
    u.stack_count = c.stack;
    u.attack = c.attack;
    u.health = c.health;
    u.max_health = c.max_health;
    BuyBoardOps::FusionPart p = BuyBoardOps::fusion_part(u, c.pairs);
    EXPECT_EQ(p.attack_bonus, c.attack_bonus);
    EXPECT_EQ(p.health_bonus, c.health_bonus);
    EXPECT_EQ(p.max_bonus, c.max_bonus);
    EXPECT_EQ(p.attack, c.attack_share);
    EXPECT_EQ(p.health, c.health_share);
    EXPECT_EQ(p.max_health, c.max_share);
    // No creature lists were set on the unit, yet the part still carries one list for each
    // creature it hands over.
    EXPECT_EQ(static_cast<int>(p.members.size()), c.pairs);
  }
}

// ===================================================================== fusing

TEST(BuyBoardOpsFusion, SquadFusedOntoASingleLeavesARemainder) {
  // A squad of two meets a single, so one pair fuses: b is used up and one creature of a stays
  // behind.
  Board b({card("card_a", 2, 3), card("card_b", 1, 1), card("card_r", 5, 5)});
  CombatUnit* a = put_stats(b, "card_a", 0, 1, 2, 8, 10, 12);
  CombatUnit* bb = put_stats(b, "card_b", 0, 4, 1, 3, 2, 2);
  // The given slot is the one b stands in. It becomes free because b gives up its only creature,
  // so the result can take it.
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, "card_r", bb->slot);
  ASSERT_NE(fused, nullptr);
  EXPECT_TRUE(a->is_alive());
  // The remainder is the old total minus the share: attack 8 - 4 = 4, maximum 12 - 6 = 6, health
  // 10 - 5 = 5. Nothing is lost or doubled by the split.
  EXPECT_EQ(a->attack, 4);
  EXPECT_EQ(a->max_health, 6);
  EXPECT_EQ(a->health, 5);
  EXPECT_EQ(a->stack_count, 1);
  EXPECT_EQ(a->slot, 1);
  EXPECT_FALSE(bb->is_alive());
  EXPECT_EQ(fused->card_id, "card_r");
  EXPECT_EQ(fused->slot, 4);
  // Printed attack 5 plus the bonuses of both parts, 2 from a and 2 from b, gives 9. The maximum
  // is 5 + 3 + 1 = 9 and health 5 + 2 + 1 = 8, so the damage of a carries over.
  EXPECT_EQ(fused->attack, 9);
  EXPECT_EQ(fused->max_health, 9);
  EXPECT_EQ(fused->health, 8);
  EXPECT_EQ(fused->stack_count, 1);
  std::vector<Dict> events = b.events();
  // The order is part of the contract: the used-up parent leaves first, then the remainder is
  // updated, and the result appears last, when its slot is already free.
  EXPECT_EQ(kinds(events),
            (std::vector<std::string>{"unit_removed:fused", "unit_updated:fusion_remainder", "unit_summoned"}));
  EXPECT_EQ(events[0]["uid"], bb->uid);
  EXPECT_EQ(events[2]["slot"], 4);
  // An empty string from shape_error means the event is well formed.
  for (const Dict& e : events) EXPECT_EQ(CombatEvent::shape_error(e), "");
}

TEST(BuyBoardOpsFusion, ASingleMovedOntoASquadFusesIntoTheMovedUnitsSlot) {
  // The reverse of the test before: here the moved unit a is used up and the target b keeps two of
  // its three creatures.
  Board b({card("card_a", 2, 3), card("card_b", 1, 1), card("card_r", 5, 5)});
  CombatUnit* a = put_stats(b, "card_a", 0, 1, 1, 2, 3, 3);
  CombatUnit* bb = put_stats(b, "card_b", 0, 4, 3, 3, 3, 3);
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, "card_r", bb->slot);
  ASSERT_NE(fused, nullptr);
  // The call asks for slot 4, but the remainder of b still stands there, so the result goes to
  // slot 1, which a has just left.
  EXPECT_EQ(fused->slot, 1);
  EXPECT_EQ(bb->stack_count, 2);
  EXPECT_EQ(bb->slot, 4);
  EXPECT_FALSE(a->is_alive());
}

TEST(BuyBoardOpsFusion, TwoSinglesAreBothRemovedAndTheResultTakesTheGivenSlot) {
  Board b({card("card_a", 2, 3, {"swift"}), card("card_b", 1, 1, {"poison", "token"}), card("card_r", 5, 5)});
  CombatUnit* a = b.put("card_a", 0, 0);
  // A tag added after placement is a gained keyword, unlike "swift", which is printed on the card.
  // Both parents gain "cleave", so the joined list must also drop the duplicate.
  a->add_tag("cleave");
  CombatUnit* bb = b.put("card_b", 0, 3);
  bb->add_tag("vampirism");
  bb->add_tag("cleave");
  std::vector<Fired> fired;
  b.put("card_a", 0, 5);  // an ally without reactions stays quiet
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, "card_r", 3);
  ASSERT_NE(fused, nullptr);
  EXPECT_EQ(fused->slot, 3);
  // Both parents stand at their printed stats, so every bonus is 0 and the result has just the 5/5
  // of its own card.
  EXPECT_EQ(fused->attack, 5);
  EXPECT_EQ(fused->health, 5);
  EXPECT_EQ(fused->max_health, 5);
  // Gained keywords of a, then of b; printed keywords of the parents are not carried.
  EXPECT_EQ(fused->tag_list(), (std::vector<std::string>{"cleave", "vampirism"}));
  EXPECT_EQ(fused->status_int("fusion_keywords"), 2);  // swift and poison; "token" does not count
  std::vector<Dict> events = b.events();
  // With no creature left over on either side there is no unit_updated event; a is removed before
  // b.
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"unit_removed:fused", "unit_removed:fused", "unit_summoned"}));
  EXPECT_EQ(events[0]["uid"], a->uid);
  EXPECT_EQ(events[1]["uid"], bb->uid);
}

TEST(BuyBoardOpsFusion, FusedStatsHaveFloors) {
  // Parents far below their printed stats: attack cannot go below 0, the
  // maximum not below the number of creatures, health not below 1.
  Board b({card("card_a", 5, 6), card("card_b", 5, 6), card("card_r", 1, 3)});
  // Two pairs fuse, and each parent brings an attack bonus of (0 - 5 * 2) * 2 / 2 = -10. The
  // result would have 1 * 2 - 20 = -18 attack, which is raised to 0.
  CombatUnit* a = put_stats(b, "card_a", 0, 0, 2, 0, 2, 2);
  CombatUnit* bb = put_stats(b, "card_b", 0, 1, 2, 0, 2, 2);
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, "card_r", 1);
  ASSERT_NE(fused, nullptr);
  EXPECT_EQ(fused->stack_count, 2);
  EXPECT_EQ(fused->attack, 0);
  // Each parent's maximum bonus is 2 - 6 * 2 = -10, so the sum is 3 * 2 - 20 = -14. The floor is 2
  // here because the result holds two creatures, while current health stops at 1.
  EXPECT_EQ(fused->max_health, 2);
  EXPECT_EQ(fused->health, 1);
}

TEST(BuyBoardOpsFusion, CreatureListsOfBothSharesAreJoined) {
  Board b({card("card_a", 1, 1), card("card_b", 1, 1), card("card_r", 1, 1)});
  CombatUnit* a = put_stats(b, "card_a", 0, 0, 2, 2, 2, 2);
  a->add_tag("cleave");
  // There is one inner list per creature, in stack order: only the first creature of a has
  // "cleave". The tag is set on the unit as well, since the lists merely say which creatures hold
  // it.
  a->set_squad_members({{"cleave"}, {}});
  CombatUnit* bb = put_stats(b, "card_b", 0, 1, 2, 2, 2, 2);
  bb->add_tag("poison");
  bb->set_squad_members({{}, {"poison"}});
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, "card_r", 1);
  ASSERT_NE(fused, nullptr);
  // Lists are joined pair by pair: the first creatures give {"cleave"} with {}, the second {} with
  // {"poison"}. Neither keyword spreads to the other creature.
  EXPECT_EQ(fused->squad_members(), (Members{{"cleave"}, {"poison"}}));
}

TEST(BuyBoardOpsFusion, RemainderKeepsTheCreatureListsAfterTheShare) {
  Board b({card("card_a", 1, 1), card("card_b", 1, 1), card("card_r", 1, 1)});
  // Three creatures against one make a single pair, so the share takes the first list of a and two
  // creatures remain.
  CombatUnit* a = put_stats(b, "card_a", 0, 0, 3, 3, 3, 3);
  a->add_tag("cleave");
  a->add_tag("poison");
  a->set_squad_members({{"cleave"}, {}, {"poison"}});
  CombatUnit* bb = put_stats(b, "card_b", 0, 1, 1, 1, 1, 1);
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, "card_r", 1);
  ASSERT_NE(fused, nullptr);
  EXPECT_EQ(a->stack_count, 2);
  // The remainder keeps its lists from the third creature on; its unit tags are
  // untouched, so "cleave", no longer tracked by any list, belongs to every creature.
  EXPECT_TRUE(a->has_tag("cleave"));
  // The lists left after the share are {} and {"poison"}. "cleave" is then added to each, behind
  // what the list already holds.
  EXPECT_EQ(a->squad_members(), (Members{{"cleave"}, {"poison", "cleave"}}));
  // The share took the {"cleave"} list, but the result gains the keywords of the whole unit a.
  // "poison" is in no list of the share, so it too counts for the one creature.
  EXPECT_EQ(fused->squad_members(), (Members{{"cleave", "poison"}}));
}

TEST(BuyBoardOpsFusion, RefusedFusionsLeaveTheBoardUnchanged) {
  Board b({card("card_a", 2, 3), card("card_b", 1, 1), card("card_r", 5, 5),
           consumable("card_potion", {ability("ON_PLAY", "HEAL")})});
  CombatUnit* a = b.put("card_a", 0, 0);
  CombatUnit* bb = b.put("card_b", 0, 1);
  CombatUnit* enemy = b.put("card_b", 1, 0);
  CombatUnit* dead = b.put("card_b", 0, 2);
  // The removed unit can still be reached through its pointer, which gives the table a partner
  // that exists but is no longer alive.
  b.engine.remove_unit(dead, "sold");
  // Reading the events also empties the log. Without this call the removal above would show up in
  // the first row's check for no events.
  b.events();
  struct Refusal {
    const char* name;
    CombatUnit* a;
    CombatUnit* b;
    std::string result;
  };
  // Each row breaks one condition and leaves the others intact, so a refusal can be traced to that
  // condition.
  const std::vector<Refusal> refusals = {{"result not in the catalogue", a, bb, "card_missing"},
                                         {"empty result id", a, bb, ""},
                                         {"result is a consumable", a, bb, "card_potion"},
                                         {"units on different sides", a, enemy, "card_r"},
                                         {"a dead partner", a, dead, "card_r"},
                                         {"the same unit twice", a, a, "card_r"},
                                         {"a missing unit", nullptr, bb, "card_r"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // The whole state is compared, not just the two parents, so a fusion that fails halfway, for
    // instance after removing one of them, would be noticed.
    const Dict before = b.state.to_dict();
    EXPECT_EQ(BuyBoardOps::fuse(b.engine, r.a, r.b, r.result, 1), nullptr);
    EXPECT_EQ(b.state.to_dict(), before);
    EXPECT_TRUE(b.events().empty());
  }
}

// The packaged content: the fusion table names results the card file does not hold.
class BuyBoardOpsContentFusion : public ::testing::Test {
 protected:
  void SetUp() override {
    _cards.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
    // A fatal failure in SetUp keeps the test body from running, so an empty database shows up
    // here rather than as a pair that cannot be found.
    ASSERT_FALSE(_cards.all_cards().empty());
  }
  // The first pair of elemental cards of the file whose fusion result is (or is not) in the file.
  bool find_pair(bool result_known, std::string& x, std::string& y, std::string& result) const {
    // Cards without elements are sorted out first, so the pair search below runs over the
    // elemental cards only, in the order of the card file.
    std::vector<std::string> elementals;
    for (const CardPtr& c : _cards.all_cards())
      if (!ElementalFusion::elements_of(c->id).empty()) elementals.push_back(c->id);
    for (size_t i = 0; i < elementals.size(); ++i) {
      // Starting at i + 1 tries each pair once and never a card with itself.
      for (size_t j = i + 1; j < elementals.size(); ++j) {
        const std::string r = ElementalFusion::result_id_for_cards(elementals[i], elementals[j]);
        // An empty id means the two cards have no fusion at all. Such a pair is skipped in both
        // modes, otherwise it would pass for a result missing from the file.
        if (r.empty() || (_cards.get_card(r) != nullptr) != result_known) continue;
        x = elementals[i];
        y = elementals[j];
        result = r;
        return true;
      }
    }
    return false;
  }
  // The test framework builds a new fixture for each test, so every test loads its own database.
  CardDatabase _cards;
};

TEST_F(BuyBoardOpsContentFusion, KnownResultFusesWithElementFigures) {
  std::string x, y, result;
  // The assertion must stop the test here, because the three ids stay empty when no pair is found.
  ASSERT_TRUE(find_pair(true, x, y, result));
  Board b(_cards.all_cards());
  CombatUnit* a = b.put(x, 0, 0);
  CombatUnit* bb = b.put(y, 0, 1);
  CombatUnit* fused = BuyBoardOps::fuse(b.engine, a, bb, result, 1);
  ASSERT_NE(fused, nullptr);
  EXPECT_EQ(fused->card_id, result);
  // The default of -1 tells a status that was never set from a real count of 0.
  EXPECT_EQ(fused->status_int("fusion_shared", -1), ElementalFusion::shared_count(x, y));
  EXPECT_EQ(fused->status_int("fusion_distinct", -1), ElementalFusion::distinct_count(x, y));
}

TEST_F(BuyBoardOpsContentFusion, ResultMissingFromTheCardFileIsRefused) {
  std::string x, y, result;
  // This case needs content with at least one missing result. Once the card file holds them all,
  // the test stops here with the message.
  ASSERT_TRUE(find_pair(false, x, y, result)) << "every fusion result of the packaged content exists";
  Board b(_cards.all_cards());
  CombatUnit* a = b.put(x, 0, 0);
  CombatUnit* bb = b.put(y, 0, 1);
  const Dict before = b.state.to_dict();
  EXPECT_EQ(BuyBoardOps::fuse(b.engine, a, bb, result, 1), nullptr);
  EXPECT_EQ(b.state.to_dict(), before);
  EXPECT_TRUE(b.events().empty());
  EXPECT_TRUE(a->is_alive());
  EXPECT_TRUE(bb->is_alive());
}

// ===================================================================== selling

TEST(BuyBoardOpsSell, SellTable) {
  struct Row {
    const char* name;
    int price;
    bool dead;
    std::vector<std::string> events;
    int gold;
  };
  // Gold starts at 10, so a price of 3 ends at 13. A price of 0 or less still removes the unit but
  // neither changes the gold nor reports any.
  const std::vector<Row> rows = {{"priced unit", 3, false, {"unit_removed:sold", "gold_granted"}, 13},
                                 {"free unit gives no gold event", 0, false, {"unit_removed:sold"}, 10},
                                 {"negative price takes no gold", -2, false, {"unit_removed:sold"}, 10},
                                 {"a dead unit cannot be sold", 3, true, {}, 10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Board b({card("card_t", 1, 1)});
    b.state.gold = {10, 10};
    CombatUnit* u = b.put("card_t", 1, 2);
    // The unit is removed beforehand for another reason, and the next line drops that event, so
    // the row sees only what sell itself does.
    if (r.dead) b.engine.remove_unit(u, "merged");
    b.events();
    BuyBoardOps::sell(b.engine, u, r.price);
    std::vector<Dict> events = b.events();
    EXPECT_EQ(kinds(events), r.events);
    EXPECT_EQ(b.state.gold[1], r.gold);
    // This holds for the dead unit as well, since its earlier removal had already cleared the
    // slot.
    EXPECT_EQ(b.state.unit_at(1, 2), nullptr);
    // Only the priced row yields a second event, which must name the seller's side and the full
    // price.
    if (events.size() == 2) {
      EXPECT_EQ(events[1]["side"], 1);
      EXPECT_EQ(events[1]["amount"], r.price);
    }
  }
}

// ===================================================================== consumables

TEST(BuyBoardOpsConsume, AbilitiesRunInCardOrderWithTheirRepeats) {
  // The ON_SPAWN ability stands between the two ON_PLAY ones to show that playing the item skips
  // it and keeps the order of the rest.
  CardPtr potion = consumable(
      "card_potion", {ability("ON_PLAY", "HEAL"), ability("ON_SPAWN", "KILL"), ability("ON_PLAY", "ADD_STATS")});
  struct Row {
    const char* name;
    bool doubler;
    std::vector<std::string> effects;
  };
  // Doubling repeats each ability on the spot, HEAL twice and then ADD_STATS twice, instead of
  // running the whole card a second time.
  const std::vector<Row> rows = {{"once each", false, {"HEAL", "ADD_STATS"}},
                                 {"doubled by an ON_PLAY doubler", true, {"HEAL", "HEAL", "ADD_STATS", "ADD_STATS"}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The doubler names its trigger in lower case with blanks around it, and it must still match
    // ON_PLAY.
    Board b({potion, card("card_doubler", 1, 1, {}, {ability("PASSIVE", "DOUBLE_TRIGGER", 0, " on_play ")})});
    if (r.doubler) b.put("card_doubler", 0, 0);
    std::vector<Fired> fired;
    buy_test::observe(b.engine, fired);
    BuyBoardOps::consume(b.engine, 0, potion);
    std::vector<std::string> effects;
    for (const Fired& f : fired) {
      // A consumable is no unit on the board, so its abilities report a fixed source uid of their
      // own.
      EXPECT_EQ(f.uid, BuyBoardOps::ITEM_SOURCE_UID);
      EXPECT_EQ(f.trigger, "ON_PLAY");
      effects.push_back(f.effect);
    }
    EXPECT_EQ(effects, r.effects);
    EXPECT_EQ(b.state.unit_count(), r.doubler ? 1u : 0u);  // the item source is never placed
  }
}

TEST(BuyBoardOpsConsume, ChosenAllyHoldsOnlyWhileTheCardRuns) {
  CardPtr potion = consumable("card_potion", {ability("ON_PLAY", "BUFF_STATS", 1, "", "CHOSEN_ALLY")});
  // The ally's card has a chosen-ally ability too, which makes a choice left behind in the engine
  // visible when another such unit enters below.
  Board b({potion, card("card_t", 1, 1, {}, {ability("ON_PLAY", "HEAL", 0, "", "CHOSEN_ALLY")})});
  CombatUnit* ally = b.put("card_t", 0, 0);
  std::vector<int> chosen_seen;
  // The observer reads the choice at the moment an ability fires; after consume has returned it
  // would already be cleared.
  b.engine.ability_observer = [&](const CombatUnit&, const std::string&, const Dict&) {
    chosen_seen.push_back(b.engine.chosen_ally_uid);
  };
  BuyBoardOps::consume(b.engine, 0, potion, ally);
  EXPECT_EQ(chosen_seen, std::vector<int>{ally->uid});
  // -1 stands for no choice. Were the uid kept, the unit placed next would fire its HEAL at an
  // ally nobody chose for it.
  EXPECT_EQ(b.engine.chosen_ally_uid, -1);
  // A unit entering afterwards skips its chosen-ally ability again.
  chosen_seen.clear();
  BuyBoardOps::place(b.engine, BuyBoardOps::new_unit(b.engine, "card_t"), 0, 1);
  EXPECT_TRUE(chosen_seen.empty());

  chosen_seen.clear();
  BuyBoardOps::consume(b.engine, 0, nullptr, ally);
  EXPECT_TRUE(chosen_seen.empty());
  // The potion's buff of the chosen ally and the placement above; the item-less call adds nothing.
  EXPECT_EQ(kinds(b.events()), (std::vector<std::string>{"unit_updated:stats", "unit_summoned"}));
  // Printed attack 1 plus a single buff of 1: the call without an item did not buff the ally
  // again.
  EXPECT_EQ(ally->attack, 2);
}

TEST(BuyBoardOpsConsume, TargetsAndNeeds) {
  // The ability that needs a target comes second and spells it with blanks and in lower case. The
  // lookup must go past the first ability and still recognise the target.
  CardPtr guard_potion = consumable(
      "card_guard_potion",
      {ability("ON_PLAY", "HEAL"), ability("ON_PLAY", "BUFF_STATS", 1, "", " chosen_ally ", "tag:defender")});
  CardPtr any_potion = consumable("card_any_potion", {ability("ON_PLAY", "HEAL", 2, "", "ALL_ALLIES")});
  CardPtr summon_scroll = consumable("card_scroll", {ability("ON_PLAY", "SPAWN_TOKEN", 0, "card_t")});
  Board b({guard_potion, any_potion, summon_scroll, card("card_guard", 1, 3, {"defender"}), card("card_t", 1, 1)});
  CombatUnit* t0 = b.put("card_t", 0, 0);
  // Slot 2 is filled before slot 1 on purpose, so the expected order g1, g2 can only come from the
  // slots, not from the order of placement.
  CombatUnit* g2 = b.put("card_guard", 0, 2);
  CombatUnit* g1 = b.put("card_guard", 0, 1);
  b.put("card_guard", 1, 0);  // other side

  EXPECT_EQ(BuyBoardOps::consumable_targets(b.engine, 0, guard_potion), (std::vector<CombatUnit*>{g1, g2}));
  // Without a chosen-ally ability no filter applies, and every unit of the side is a target, the
  // non-defender included.
  EXPECT_EQ(BuyBoardOps::consumable_targets(b.engine, 0, any_potion), (std::vector<CombatUnit*>{t0, g1, g2}));
  EXPECT_TRUE(BuyBoardOps::consumable_targets(b.engine, 0, nullptr).empty());

  struct Need {
    const CardData* card;
    bool target, slot;
  };
  // A target is needed only for a chosen ally and a slot only for an effect that brings in a unit.
  // ALL_ALLIES needs neither, and a null card answers false to both.
  for (const Need& n : std::vector<Need>{{guard_potion.get(), true, false},
                                         {any_potion.get(), false, false},
                                         {summon_scroll.get(), false, true},
                                         {nullptr, false, false}}) {
    EXPECT_EQ(BuyBoardOps::needs_play_target(n.card), n.target);
    EXPECT_EQ(BuyBoardOps::consumable_needs_slot(n.card), n.slot);
  }
}

TEST(BuyBoardOpsConsume, PlayTargetsLeaveOutTheSource) {
  Board b({card("card_rallier", 1, 1, {}, {ability("ON_PLAY", "BUFF_STATS", 1, "", "CHOSEN_ALLY", "tag:defender")}),
           card("card_plain", 1, 1, {}, {}), card("card_guard", 1, 1, {"defender"})});
  CombatUnit* source = b.put("card_rallier", 0, 0);
  // The source now passes the defender filter itself, so its absence from the result is due to
  // being the source, not to the filter.
  source->add_tag("defender");
  CombatUnit* guard = b.put("card_guard", 0, 3);
  b.put("card_plain", 0, 1);
  b.put("card_guard", 1, 1);
  EXPECT_EQ(BuyBoardOps::play_targets(b.engine, source), std::vector<CombatUnit*>{guard});
  CombatUnit* plain = b.state.unit_at(0, 1);
  // A card without a chosen-ally ability accepts every other ally.
  EXPECT_EQ(BuyBoardOps::play_targets(b.engine, plain), (std::vector<CombatUnit*>{source, guard}));
  EXPECT_TRUE(BuyBoardOps::play_targets(b.engine, nullptr).empty());
}

TEST(BuyBoardOpsConsume, BotPlayTable) {
  CardPtr guard_potion =
      consumable("card_guard_potion", {ability("ON_PLAY", "BUFF_STATS", 1, "", "CHOSEN_ALLY", "tag:defender")});
  CardPtr targeted_scroll = consumable(
      "card_targeted_scroll",
      {ability("ON_PLAY", "SUMMON", 0, "card_t"), ability("ON_PLAY", "HEAL", 0, "", "CHOSEN_ALLY", "tag:defender")});
  struct Row {
    const char* name;
    CardPtr card;
    bool defenders;
    bool prefer_fitting;
    bool fill_board;
    bool played;
    bool draws;
  };
  // The flags are, in order: defenders on the board, the preferred unit is one of them, the board
  // is full, the card gets played, the random generator is used.
  const std::vector<Row> rows = {
      {"preferred unit fits", guard_potion, true, true, false, true, false},
      {"preferred unit does not fit: a random fitting unit", guard_potion, true, false, false, true, true},
      {"no fitting unit", guard_potion, false, false, false, false, false},
      {"needs a slot on a full board (the target draw stays made)", targeted_scroll, true, false, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Board b({guard_potion, targeted_scroll, card("card_guard", 1, 3, {"defender"}), card("card_t", 1, 1)});
    // A fixed seed makes the random choice the same in each run.
    b.state.set_seed(7);
    CombatUnit* plain = b.put("card_t", 0, 0);
    std::vector<CombatUnit*> guards;
    if (r.defenders)
      for (int s : {2, 4}) guards.push_back(b.put("card_guard", 0, s));
    // Fills whichever of the slots 0 to 7 are still empty, leaving no room for the summon.
    if (r.fill_board)
      for (int s = 0; s < 8; ++s)
        if (!b.state.unit_at(0, s)) b.put("card_t", 0, s);
    std::vector<int> chosen_seen;
    b.engine.ability_observer = [&](const CombatUnit&, const std::string&, const Dict&) {
      chosen_seen.push_back(b.engine.chosen_ally_uid);
    };
    // guards.back() is valid only when the row has defenders, so a row with prefer_fitting must
    // set defenders too.
    const CombatUnit* preferred = r.prefer_fitting ? guards.back() : plain;
    const uint32_t rng_before = b.state.rng.state();
    EXPECT_EQ(BuyBoardOps::consume_for_bot(b.engine, 0, r.card, preferred), r.played);
    // A changed generator state is the sign of a draw. Needless draws matter because they would
    // shift every later random result of the match.
    EXPECT_EQ(b.state.rng.state() != rng_before, r.draws);
    // A refused play must not fire a single ability, not even one that needs no slot.
    if (!r.played) {
      EXPECT_TRUE(chosen_seen.empty());
      continue;
    }
    ASSERT_FALSE(chosen_seen.empty());
    const int chosen = chosen_seen.front();
    if (r.prefer_fitting) {
      EXPECT_EQ(chosen, preferred->uid);
    } else {
      // Either guard is accepted, so the check does not hang on which one the seed picks.
      EXPECT_TRUE(chosen == guards[0]->uid || chosen == guards[1]->uid);
    }
  }
}

TEST(BuyBoardOpsConsume, ResolveChosenPlayRunsOnlyMatchingChosenAllyAbilities) {
  // For a defender target, HEAL has no filter and KILL's filter fits. ADD_STATS has no chosen ally
  // and BUFF_STATS asks for "swift", so both are left out.
  Board b({card("card_src", 1, 1, {},
                {ability("ON_PLAY", "HEAL", 0, "", "CHOSEN_ALLY"), ability("ON_PLAY", "ADD_STATS"),
                 ability("ON_PLAY", "KILL", 0, "", "CHOSEN_ALLY", "tag:defender"),
                 ability("ON_PLAY", "BUFF_STATS", 0, "", "CHOSEN_ALLY", "tag:swift")}),
           card("card_guard", 1, 1, {"defender"}),
           card("card_doubler", 1, 1, {}, {ability("PASSIVE", "DOUBLE_TRIGGER", 0, "ON_PLAY")})});
  CombatUnit* src = b.put("card_src", 0, 0);
  CombatUnit* guard = b.put("card_guard", 0, 1);
  CombatUnit* enemy = b.put("card_guard", 1, 0);
  std::vector<Fired> fired;
  buy_test::observe(b.engine, fired);

  // The source itself, a unit of the other side and no unit at all are not valid choices. The cast
  // is needed because a bare nullptr has a different type from the other two entries.
  for (CombatUnit* invalid : {src, enemy, static_cast<CombatUnit*>(nullptr)}) {
    BuyBoardOps::resolve_chosen_play(b.engine, src, invalid);
    EXPECT_TRUE(fired.empty());
  }
  BuyBoardOps::resolve_chosen_play(b.engine, src, guard);
  EXPECT_EQ(fired, (std::vector<Fired>{{src->uid, "ON_PLAY", "HEAL"}, {src->uid, "ON_PLAY", "KILL"}}));
  EXPECT_EQ(b.engine.chosen_ally_uid, -1);

  fired.clear();
  b.put("card_doubler", 0, 2);
  BuyBoardOps::resolve_chosen_play(b.engine, src, guard);
  // The two matching abilities run twice each with the doubler on the board: 2 * 2 = 4.
  EXPECT_EQ(fired.size(), 4u);
}

TEST(BuyBoardOpsConsume, MutationDraftsTable) {
  struct Row {
    const char* name;
    std::vector<AbilityData> abilities;
    int drafts;
  };
  // In the third row HEAL's number 5 is ignored, and the lower-case effect name still counts. Its
  // 1 is the answer, neither the later 4 nor the sum of 5.
  const std::vector<Row> rows = {
      {"number 0 brings the default", {ability("ON_PLAY", "DRAFT_MUTATIONS", 0)}, 3},
      {"number 2", {ability("ON_PLAY", "DRAFT_MUTATIONS", 2)}, 2},
      {"the first draft ability counts",
       {ability("ON_PLAY", "HEAL", 5), ability("ON_PLAY", "draft_mutations", 1),
        ability("ON_PLAY", "DRAFT_MUTATIONS", 4)},
       1},
      {"another trigger brings none", {ability("ON_SPAWN", "DRAFT_MUTATIONS", 2)}, 0},
      {"no ability", {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The temporary card lives until the end of the whole expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(BuyBoardOps::mutation_drafts(card("card_x", 1, 1, {}, r.abilities).get()), r.drafts);
  }
  EXPECT_EQ(BuyBoardOps::mutation_drafts(nullptr), 0);
}
