// Card input driven with real mouse events: clicks, long presses, right
// clicks, the stack badge and drags with the live preview.
#include <QTest>

#include "card_test_env.h"

// Both zones and both cards sit in one shown window, so events pass through real widget geometry.
// The match model card_match fills the flow, shop, inspection and intent roles at once, so a test
// changes the phase or reads purchases, splits and warnings through that one object.
class CardInput : public CardEnv {
 protected:
  void SetUp() override {
    CardEnv::SetUp();
    auto& h = hooks();
    h.flow = &card_match;
    h.shop = &card_match;
    h.inspection = &card_match;
    h.intents_out = &card_match;
    card_match.sends = true;  // the local seat on the match model splits the squad
    clock.attach_to(&window);
    attach_hooks(&window);
    attach_content(&window);
    window.resize(900, 500);
    shop = new FakeZone(CardZone::SHOP, &window);
    // The shop row covers y 0 to 199 and the board row y 250 to 449. The 50 px gap keeps a point
    // in one row from also hitting the other, and the enemy row of the last test fits into it.
    shop->setGeometry(0, 0, 900, 200);
    board = new FakeZone(CardZone::PLAYER_BOARD, &window);
    board->setGeometry(0, 250, 900, 200);
    tavern_card = new CardUI(shop->add_slot(10, 10));
    tavern_card->setup(card("card_hum_militia"));
    own_card = new CardUI(board->add_slot(10, 10));
    own_card->setup(card("card_hum_militia"));
    window.show();
  }
  // These are references into card_match, not copies: writing phase here changes what the hooks
  // report to the cards, and bought shows a purchase at once.
  int& phase = card_match.phase;
  std::vector<CardUI*>& bought = card_match.bought;
  bool& popup_open = card_match.popup_open;
  bool& popup_sticky = card_match.popup_sticky;
  std::string& popup_id = card_match.popup_id;
  // The splits the card asked of the seat.
  int splits() const {
    int n = 0;
    // The comparison adds 1 for a split and 0 for any other intent, so other requests don't
    // disturb the count.
    for (const auto& [intent, args] : card_match.intents) n += intent == "split";
    return n;
  }
  std::vector<QString>& warnings = card_match.warnings;
  // The window is a member of the derived fixture, so it and the zones and cards below it are
  // destroyed before the members of CardEnv. The raw pointers that follow don't own anything; Qt's
  // parent links do.
  QWidget window;
  FakeZone* shop = nullptr;
  FakeZone* board = nullptr;
  CardUI* tavern_card = nullptr;
  CardUI* own_card = nullptr;
};

TEST_F(CardInput, DesktopClickBuysATavernCardAndNothingElse) {
  QTest::mouseClick(tavern_card, Qt::LeftButton, {}, QPoint(60, 80));
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_EQ(bought[0], tavern_card);
  QTest::mouseClick(own_card, Qt::LeftButton, {}, QPoint(60, 80));
  EXPECT_EQ(bought.size(), 1u) << "an own card without a tap selection does nothing";
  // The same click on the same card bought it a moment ago, so the unchanged count of 1 can only
  // come from the phase.
  phase = phase_value(MatchPhase::COMBAT);
  QTest::mouseClick(tavern_card, Qt::LeftButton, {}, QPoint(60, 80));
  EXPECT_EQ(bought.size(), 1u);
}

TEST_F(CardInput, LongPressOpensStickyInspectionAndSwallowsTheRelease) {
  QTest::mousePress(tavern_card, Qt::LeftButton, {}, QPoint(60, 80));
  // The test clock moves by half a second without any real waiting, which is enough for the long
  // press to fire while the button is still down.
  clock.advance(0.5);
  EXPECT_TRUE(popup_open);
  EXPECT_TRUE(popup_sticky);
  EXPECT_EQ(popup_id, tavern_card->id);
  QTest::mouseMove(tavern_card, QPoint(100, 150));
  EXPECT_FALSE(tavern_card->is_dragging) << "no drag after a fired long press";
  QTest::mouseRelease(tavern_card, Qt::LeftButton, {}, QPoint(100, 150));
  EXPECT_TRUE(bought.empty());
  // Moving 13 px before the time cancels the long press.
  popup_open = false;
  // The flag was reset by hand just before, because it still held the result of the first half and
  // would hide whether this press opens anything.
  QTest::mousePress(own_card, Qt::LeftButton, {}, QPoint(60, 80));
  QTest::mouseMove(own_card, QPoint(73, 80));
  clock.advance(0.5);
  EXPECT_FALSE(popup_open);
  QTest::mouseRelease(own_card, Qt::LeftButton, {}, QPoint(73, 80));
}

TEST_F(CardInput, RightClickTogglesAndSwitchesTheInspection) {
  QTest::mouseClick(tavern_card, Qt::RightButton, {}, QPoint(60, 80));
  EXPECT_TRUE(popup_open);
  EXPECT_EQ(popup_id, tavern_card->id);
  // A right click on another card moves the open inspection to that card without closing it first;
  // only a second right click on the same card closes it.
  QTest::mouseClick(own_card, Qt::RightButton, {}, QPoint(60, 80));
  EXPECT_EQ(popup_id, own_card->id);
  QTest::mouseClick(own_card, Qt::RightButton, {}, QPoint(60, 80));
  EXPECT_FALSE(popup_open);
  // The previous click left the popup closed, so an inspection that ignored the watching state
  // would show up as open here.
  card_match.watching = true;
  hooks().online_table = &card_match;
  QTest::mouseClick(own_card, Qt::RightButton, {}, QPoint(60, 80));
  EXPECT_FALSE(popup_open) << "watching ignores input, inspection included";
}

TEST_F(CardInput, ShiftClickAndTheStackBadgeSplitASquad) {
  own_card->stack_count = 3;
  // The stack count was written straight to the field, so the labels are synced by hand to bring
  // up the badge that is clicked further down.
  own_card->sync_combat_labels();
  QTest::mouseClick(own_card, Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 80));
  EXPECT_EQ(splits(), 1);
  // With no empty slot both gestures are refused, but differently: Shift+click stays silent, while
  // a click on the badge gives one warning.
  board->empty_slot = false;
  QTest::mouseClick(own_card, Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 80));
  EXPECT_EQ(splits(), 1);
  EXPECT_TRUE(warnings.empty()) << "Shift+click on a full board says nothing";
  ASSERT_TRUE(own_card->stack_badge_visible());
  QTest::mouseClick(own_card->stack_badge(), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Нет свободной ячейки, чтобы разделить отряд");
  board->empty_slot = true;
  // Once a slot is free the badge splits without Shift, which raises the count from 1 to 2.
  QTest::mouseClick(own_card->stack_badge(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(splits(), 2);
}

TEST_F(CardInput, DragShowsTheLiveUnitAndDropsOnTheZoneUnderThePointer) {
  // The live numbers are set before the drag so that they differ from the printed card, whose
  // health is 3. A preview built from the printed record would fail the checks below.
  own_card->apply_combat_snapshot(Dict{{"attack", 9}, {"health", 1}, {"stack_count", 2},
                                       {"tags", Dict::array({"defender"})}, {"statuses", Dict{{"streak", 2}}}});
  QTest::mousePress(own_card, Qt::LeftButton, {}, QPoint(60, 80));
  // Two moves follow the press, ending 20 px right and 60 px above it. That is well past the 13 px
  // that already cancels a long press.
  QTest::mouseMove(own_card, QPoint(70, 60));
  QTest::mouseMove(own_card, QPoint(80, 20));
  ASSERT_TRUE(own_card->is_dragging);
  CardUI* preview = own_card->drag_preview();
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->preview_mode);
  EXPECT_EQ(preview->attack, 9);
  EXPECT_EQ(preview->health, 1);
  EXPECT_EQ(preview->stack_count, 2);
  EXPECT_EQ(preview->size(), own_card->size());
  // The card itself is painted fully transparent during the drag, so the unit appears once, as the
  // preview, and not twice.
  EXPECT_DOUBLE_EQ(own_card->paint_alpha(), 0.0);
  save_shot(window, "drag_in_progress");
  // Over the tavern row: the zone hears the drag, then takes the drop.
  QPoint over_shop = shop->mapTo(&window, QPoint(400, 100)) - own_card->mapTo(&window, QPoint(0, 0));
  // Mouse events carry coordinates local to the widget that receives them, and the dragged card
  // goes on receiving them. The zone point is therefore mapped to the window and then made
  // relative to the card: for a card at (10, 260) the point (400, 100) becomes (390, -160).
  QTest::mouseMove(own_card, over_shop);
  EXPECT_GT(shop->hovers, 0);
  QTest::mouseRelease(own_card, Qt::LeftButton, {}, over_shop);
  EXPECT_EQ(shop->drops, 1);
  EXPECT_EQ(shop->last_payload.source_node, own_card);
  EXPECT_EQ(shop->last_payload.type, "card");
  // The zone gets the drop in its own coordinates, so the mapping above must come back to exactly
  // the point it started from.
  EXPECT_EQ(shop->last_drop, QPoint(400, 100));
  EXPECT_FALSE(own_card->is_dragging);
  EXPECT_DOUBLE_EQ(own_card->paint_alpha(), 1.0);
  EXPECT_TRUE(bought.empty()) << "a drag is not a click";
}

TEST_F(CardInput, EnemyCardsCombatAndWatchingNeverDrag) {
  FakeZone enemy(CardZone::ENEMY_BOARD, &window);
  enemy.setGeometry(0, 200, 900, 50);
  auto* foe = new CardUI(enemy.add_slot(0, 0, 120, 174));
  foe->setup(card("card_hum_militia"));
  foe->show();
  // Each card has one reason not to drag: foe is tried first, in the phase the fixture starts
  // with, and is stopped by its zone; own_card is on a row that allows drags and is stopped by the
  // combat phase.
  for (CardUI* c : {foe, own_card}) {
    if (c == own_card) phase = phase_value(MatchPhase::COMBAT);
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(60, 80));
    QTest::mouseMove(c, QPoint(90, 20));
    EXPECT_FALSE(c->is_dragging);
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(90, 20));
  }
}
