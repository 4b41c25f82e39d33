// The card widget's state: set-up, instance keys, snapshots, holds and markings.
#include <QApplication>

#include "card_test_env.h"
#include "model/combat/combat_unit.h"
#include "screens/card/card_services.h"
#include "services/match/event_bus.h"

using CardUIState = CardEnv;

// A key consists of "card_", the card's id and a number. The card ids begin with "card_"
// themselves, hence the doubled prefix. The number belongs to the widget: it survives a repeated
// set-up and a change of card, while two widgets with the same card differ in it.
TEST_F(CardUIState, InstanceKeysAreUniquePerWidgetAndFollowTheCard) {
  CardUI a, b;
  a.setup(card("card_hum_militia"));
  b.setup(card("card_hum_militia"));
  EXPECT_NE(a.id, b.id);
  ASSERT_EQ(a.id.rfind("card_card_hum_militia_", 0), 0u) << a.id;
  std::string number = a.id.substr(std::string("card_card_hum_militia_").size());
  a.setup(card("card_hum_militia"));
  EXPECT_EQ(a.id, "card_card_hum_militia_" + number);
  a.setup(card("card_und_shade"));
  EXPECT_EQ(a.id, "card_card_und_shade_" + number);
  // The cast picks the set-up that takes a raw record pointer. A null record empties the widget:
  // no key, zero health and no tags.
  a.setup(static_cast<const CardData*>(nullptr));
  EXPECT_EQ(a.id, "");
  EXPECT_EQ(a.health, 0);
  EXPECT_TRUE(a.tags.empty());
}

TEST_F(CardUIState, SetupNormalisesTagsAndSeedsInnateStatuses) {
  CardData c = plain_card();
  // Tags are trimmed, lowered and mapped to one spelling, so " CLIEF " becomes "cleave" and merges
  // with the entry after it. The innate "ranged" from the ability is added last, which gives four
  // tags in this order.
  c.tags = {" CLIEF ", "cleave", "Carapace", "inspiration"};
  // Inspiration raises the single attack to 2, both on the widget and in its own copy of the
  // record. The maximum health of 2 is likewise lifted to the base health of 4.
  c.max_attacks = 1;
  c.max_health = 2;  // below base health
  AbilityData ranged;
  ranged.effect_label = "APPLY_STATUS";
  ranged.string_value = "ranged";
  ranged.target_type = "SELF";
  c.abilities.push_back(ranged);
  CardUI w;
  w.setup(&c);
  EXPECT_EQ(w.tags, (std::vector<std::string>{"cleave", "carapace", "inspiration", "ranged"}));
  EXPECT_TRUE(w.statuses.value("ranged", false));
  EXPECT_TRUE(w.has_status("RANGED "));
  EXPECT_TRUE(w.statuses.value(CombatUnit::CARAPACE_UP, false));
  EXPECT_EQ(w.max_attacks, 2);
  EXPECT_EQ(w.card_data->max_attacks, 2);
  EXPECT_EQ(w.attacks_left, 0);
  EXPECT_EQ(w.card_data->max_health, 4);
  EXPECT_EQ(c.max_health, 2) << "the caller's record is never changed";
  // A blank query is never a match, also when it is blank only after trimming.
  EXPECT_FALSE(w.has_tag(""));
  EXPECT_FALSE(w.has_status(" "));
}

TEST_F(CardUIState, SnapshotsReplaceStatsTagsAndPoisonButKeepMissingParts) {
  CardUI w;
  attach_content(&w);  // a snapshot's card comes from the card's catalogue
  w.setup(card("card_hum_militia"));
  Dict before = w.live_snapshot();
  // An empty snapshot changes nothing at all. This differs from a snapshot with some keys, which
  // empties the tags when it doesn't name any.
  w.apply_combat_snapshot(Dict::object());
  EXPECT_EQ(w.live_snapshot(), before);

  w.statuses["marker"] = 3;
  w.apply_combat_snapshot(Dict{{"attack", 7}, {"health", 1}, {"stack_count", 3}});
  EXPECT_EQ(w.attack, 7);
  EXPECT_EQ(w.health, 1);
  EXPECT_EQ(w.stack_count, 3);
  EXPECT_TRUE(w.tags.empty()) << "a snapshot without tags empties them";
  EXPECT_EQ(w.statuses.value("marker", 0), 3) << "a snapshot without statuses keeps them";

  // An unknown card id leaves the current card in place, while the rest of the snapshot still
  // applies. The bare 5 in the poison list is not a stack record and is dropped, so one stack
  // remains.
  w.apply_combat_snapshot(Dict{{"card_id", "card_does_not_exist"},
                               {"poison_stacks", Dict::array({Dict{{"amount", 2}, {"turns_left", 1}}, 5})},
                               {"max_health", 9}});
  EXPECT_EQ(w.card_data->id, "card_hum_militia");
  ASSERT_EQ(w.poison_stacks.size(), 1u);
  EXPECT_EQ(w.card_data->max_health, 9);
  EXPECT_EQ(w.card_data->poison_stacks.size(), 1u);

  // The digits after the last underscore are the widget's number, which must stay the same when a
  // snapshot swaps the card.
  std::string number = w.id.substr(w.id.rfind('_') + 1);
  w.apply_combat_snapshot(Dict{{"card_id", "card_und_shade"}, {"attack", 4}});
  EXPECT_EQ(w.card_data->id, "card_und_shade");
  EXPECT_EQ(w.id, "card_card_und_shade_" + number);
  EXPECT_EQ(w.attack, 4);
}

TEST_F(CardUIState, OverlappingHoldsKeepOldNumbersUntilTheLastEnds) {
  QWidget host;
  clock.attach_to(&host);
  auto* w = new CardUI(&host);
  w->setup(card("card_hum_militia"));
  EXPECT_EQ(w->shown_health(), "3");
  // The two holds end at 0.3 and 0.6 s. At 0.35 s one is still running, so the label keeps 3
  // although the health is already 1; at 0.65 s both are over and the new number appears.
  w->hold_stat_labels(0.3);
  w->hold_stat_labels(0.6);
  w->apply_combat_snapshot(Dict{{"health", 1}});
  EXPECT_EQ(w->shown_health(), "3");
  clock.advance(0.35);
  EXPECT_EQ(w->stat_hold_count(), 1);
  EXPECT_EQ(w->shown_health(), "3");
  clock.advance(0.3);
  EXPECT_EQ(w->stat_hold_count(), 0);
  EXPECT_EQ(w->shown_health(), "1");
  // A widget without a parent has no clock to end a hold, so none is started; otherwise its label
  // would stay frozen.
  CardUI loose;  // outside the tree: no hold
  loose.setup(card("card_hum_militia"));
  loose.hold_stat_labels(1.0);
  EXPECT_EQ(loose.stat_hold_count(), 0);
}

TEST_F(CardUIState, CombatSnapshotGreysSpentLivingUnitsOverATween) {
  card_match.combat = true;
  hooks().flow = &card_match;
  QWidget host;
  clock.attach_to(&host);
  attach_hooks(&host);
  attach_content(&host);
  auto* w = new CardUI(&host);
  w->setup(card("card_hum_militia"));
  // No attacks left and health above zero make a spent but living unit. The tint is still 1.0
  // right after the call and reaches 0.5 within the 0.2 s that follow.
  w->apply_combat_snapshot(Dict{{"attacks_left", 0}, {"health", 3}});
  EXPECT_DOUBLE_EQ(w->tint().r, 1.0) << "the grey comes over 0.18 s";
  clock.advance(0.2);
  EXPECT_NEAR(w->tint().r, 0.5, 1e-6);
  // The reset takes effect at once, without a clock step, so the next snapshot starts from the
  // full colour.
  w->reset_combat_visuals();
  EXPECT_DOUBLE_EQ(w->tint().r, 1.0);
  w->apply_combat_snapshot(Dict{{"attacks_left", 0}, {"health", 0}});
  clock.advance(0.2);
  EXPECT_DOUBLE_EQ(w->tint().r, 1.0) << "a dead unit is not greyed";
  w->set_selected(true);
  EXPECT_DOUBLE_EQ(w->tint().r, CardUI::SELECTED_MODULATE.r);
}

TEST_F(CardUIState, InspirationSecondMarkDimsOnlyInCombatAfterAnAttack) {
  bool& combat = card_match.combat;
  combat = true;
  hooks().flow = &card_match;
  CardUI w;
  attach_hooks(&w);
  attach_content(&w);
  w.setup(card("card_neu_twinblade"));
  ASSERT_EQ(w.max_attacks, 2);
  // The tags are passed along because a snapshot without them would empty the list and take the
  // inspiration away. One attack left out of 2 means that one has been made.
  w.apply_combat_snapshot(Dict{{"attacks_left", 1}, {"tags", w.tags}});
  EXPECT_DOUBLE_EQ(w.second_mark_alpha(), CardUI::SPENT_MARK_ALPHA);
  // No new snapshot follows, so the mark's opacity must be worked out from the current phase each
  // time it is asked for.
  combat = false;
  EXPECT_DOUBLE_EQ(w.second_mark_alpha(), 1.0);
}

TEST_F(CardUIState, MarkingsAndTheirColours) {
  CardUI w;
  clock.attach_to(&w);
  w.setup(card("card_hum_militia"));
  // The second argument chooses the side: false gives the enemy's colour.
  w.set_ready_frame(true, false);
  EXPECT_TRUE(w.ready_frame_visible());
  EXPECT_EQ(w.ready_frame_color(), CardUI::READY_FRAME_ENEMY);
  w.set_target_highlight(true, CardUI::DEFENDER);
  EXPECT_EQ(w.highlight_color(), CardUI::TARGET_HIGHLIGHT_DEFENDER);
  // Half a pulse lasts 0.45 s: the opacity falls from 1.0 to 0.6, climbs back by 0.9 s and is down
  // again at 1.35 s.
  clock.advance(0.45);
  EXPECT_NEAR(w.highlight_alpha(), 0.6, 0.02);
  clock.advance(0.45);
  EXPECT_NEAR(w.highlight_alpha(), 1.0, 0.02);
  clock.advance(0.45);
  EXPECT_NEAR(w.highlight_alpha(), 0.6, 0.02) << "the pulse repeats";
  // Switching the highlight off also resets its opacity, so the next one doesn't start in the
  // middle of a pulse.
  w.set_target_highlight(false);
  EXPECT_FALSE(w.highlight_visible());
  EXPECT_DOUBLE_EQ(w.highlight_alpha(), 1.0);
  // A dying card refuses the ready frame even when it is asked for afterwards.
  w.mark_dying();
  w.set_ready_frame(true);
  EXPECT_FALSE(w.ready_frame_visible());
}

TEST_F(CardUIState, AnnouncesReadyOnEntryAndRemovedOnEveryExit) {
  std::vector<std::string> log;
  EventBus bus;
  QObject::connect(&bus, &EventBus::card_ui_ready,
                   [&](const std::string& id, QObject*) { log.push_back("ready " + id); });
  QObject::connect(&bus, &EventBus::card_ui_removed, [&](const std::string& id) { log.push_back("removed " + id); });
  QWidget a, b;
  CardServices hub;
  hub.bus = &bus;
  hub.attach_to(&a);
  hub.attach_to(&b);
  auto* w = new CardUI();
  w->setup(card("card_hum_militia"));
  EXPECT_TRUE(log.empty()) << "outside the tree nothing is announced";
  w->setParent(&a);
  // Moving straight from one parent to the other counts as an exit and an entry. The log therefore
  // reads ready, removed, ready, and the deletion adds the last removed. The second set-up with
  // the same card adds nothing.
  w->setParent(&b);
  w->setup(card("card_hum_militia"));
  std::string id = w->id;
  delete w;
  EXPECT_EQ(log, (std::vector<std::string>{"ready " + id, "removed " + id, "ready " + id, "removed " + id}));
  log.clear();
  auto* copy = new CardUI(&a);
  // The copy is already inside a host when the flag is set, so entering the tree without a card
  // must not announce anything yet.
  copy->preview_mode = true;
  copy->setup(card("card_hum_militia"));
  delete copy;
  EXPECT_TRUE(log.empty()) << "display copies announce nothing";
}

TEST_F(CardUIState, SplitOnlyOnTheOwnBoardInTheBuyPhaseWithRoom) {
  int& phase = card_match.phase;
  phase = phase_value(MatchPhase::BUY);
  std::vector<std::pair<std::string, Dict>>& intents = card_match.intents;
  bool& online = card_match.online;
  bool& seat = card_match.sends;  // the local seat on the match model
  hooks().flow = &card_match;
  hooks().online_table = &card_match;
  hooks().intents_out = &card_match;
  FakeZone board(CardZone::PLAYER_BOARD), shop(CardZone::SHOP);
  attach_hooks(&board);
  attach_content(&board);
  attach_hooks(&shop);
  attach_content(&shop);
  auto* w = new CardUI(board.add_slot(0, 0));
  w->setup(card("card_hum_militia"));
  // The seat is granted first, so each refusal below has a single cause. Every condition is put
  // back before the next one is tried.
  seat = true;
  w->split_card();
  EXPECT_TRUE(intents.empty()) << "a single creature";
  w->stack_count = 3;
  phase = phase_value(MatchPhase::COMBAT);
  w->split_card();
  EXPECT_TRUE(intents.empty()) << "outside the buy phase";
  phase = phase_value(MatchPhase::BUY);
  board.empty_slot = false;
  w->split_card();
  EXPECT_TRUE(intents.empty()) << "a full board";
  board.empty_slot = true;
  // The seat splits the squad, on the match model or on the server; with neither nothing runs.
  for (const auto& [on_model, on_server] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
    SCOPED_TRACE(on_model ? "on the model" : on_server ? "online" : "no seat");
    intents.clear();
    seat = on_model;
    online = on_server;
    w->split_card();
    if (!on_model && !on_server) {
      EXPECT_TRUE(intents.empty());
      continue;
    }
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].first, "split");
    // The intent names the squad by its place on the board, not by its key; the only slot there
    // has index 0.
    EXPECT_EQ(intents[0].second, (Dict{{"slot", 0}}));
  }
  // The last round of the loop took the seat away. It is restored so that the tavern card is
  // refused for its zone and not for a lack of a seat.
  seat = true;
  intents.clear();
  auto* t = new CardUI(shop.add_slot(0, 0));
  t->setup(card("card_hum_militia"));
  t->stack_count = 3;
  t->split_card();
  EXPECT_TRUE(intents.empty()) << "a tavern card";
}
