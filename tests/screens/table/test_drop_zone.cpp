// The buy-phase drop rules, driven with real mouse drags on the match screen:
// each case names where the card comes from, where it is let go, what stands
// there, and what must follow (a purchase, a sale, a move intent to the seat,
// or nothing). The seat, on the match model or the server, carries a move
// out; with neither the board stays as it is.
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "model/data/elemental_fusion.h"
#include "model/match/rules/shop_rules.h"
#include "screens/card/card_services.h"
#include "screens/table/sell_hint_panel.h"
#include "screens/table/socket_style.h"
#include "services/match/event_bus.h"
#include "table_test_env.h"

namespace {

// Names a row as plain data, so that a case can say where a card comes from and goes to; zone()
// turns the name into the row of the current board. RACIAL and GENERAL are both tavern rows, and
// GENERAL is the board's shop_zone.
enum class Z { RACIAL, GENERAL, PLAYER, ENEMY };

}  // namespace

// Real mouse events go to a real board, while card_match stands in for the shop and the seat and
// records what reaches it. Tests set its inputs, drag a card, then read its lists and the rows. A
// move the fake takes therefore leaves the cards where they were: the checks look for the intent,
// not for a moved card.
class DropRules : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    // The zones ask the cards' match hooks for the online question, the intents and the toasts.
    hooks().online_table = &card_match;
    // Buys and sales go through drop_links().shop, moves through intents_out. hooks().shop is not
    // set here; the tap test sets it itself.
    hooks().intents_out = &card_match;
    drop_links().shop = &card_match;
    make_board({1280, 720});
  }
  CardDropZone* zone(Z z) const {
    switch (z) {
      case Z::RACIAL: return board->racial_zone;
      case Z::GENERAL: return board->shop_zone;
      case Z::PLAYER: return board->player_zone;
      case Z::ENEMY: return board->enemy_zone;
    }
    // Reached only by a value outside the enum. Callers use the result unchecked, so a new Z name
    // needs its own case above.
    return nullptr;
  }
  // The slot must be in range and empty, or the placement is refused. That is an EXPECT, so the
  // test goes on with a card standing in no row. The show() is needed because Qt hides a widget
  // when it gets a new parent.
  CardUI* put(Z z, int slot, const std::string& id) {
    CardUI* c = new_card(id);
    EXPECT_TRUE(zone(z)->place_card_quietly(c, slot));
    c->show();
    return c;
  }
  // Press on the card, move in steps to the target slot's centre, let go.
  void drag(CardUI* card, Z to, int slot) {
    QWidget* target = zone(to)->get_slots()[size_t(slot)];
    QPoint start(card->width() / 2, card->height() / 2);
    // QTest takes positions relative to the widget that gets the event, here the card. With the
    // slot's centre at (600, 500) on the board and the card's corner at (100, 400), the end is
    // (500, 100). It is worked out once, from where the card stands before the press.
    QPoint end = target->mapTo(board.get(), QPoint(target->width() / 2, target->height() / 2)) -
                 card->mapTo(board.get(), QPoint(0, 0));
    QTest::mousePress(card, Qt::LeftButton, {}, start);
    // For a drop on the card's own slot the start and the end nearly coincide, so this step is
    // what makes the pointer travel at all.
    QTest::mouseMove(card, start + QPoint(12, -12));
    // For a way of (500, 100) the offsets are (125, 25), (250, 50), (375, 75) and (500, 100). The
    // last move is already on the end point, so the release happens where the pointer was last
    // seen.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(card, start + (end - start) * i / 4);
    QTest::mouseRelease(card, Qt::LeftButton, {}, end);
    settle();
  }

  // These names are references into card_match, so writing to one changes the fake itself. online,
  // seat and seat_answer are inputs; the lists are what the fake recorded. A test that loops over
  // cases has to clear the lists it reads, since the fixture is fresh per test and not per case.
  bool& online = card_match.online;
  bool& seat = card_match.sends;  // the local seat on the match model takes the intents
  std::vector<FakeCardMatch::Buy>& buys = card_match.zone_buys;
  std::vector<int>& sales = card_match.sales;
  std::vector<std::pair<std::string, Dict>>& intents = card_match.intents;
  std::vector<QString>& toasts = card_match.warnings;
  std::optional<FakeCardMatch::MoveAnswer>& seat_answer = card_match.seat_answer;
  std::vector<std::pair<int, int>>& asked_moves = card_match.asked_moves;
};

TEST_F(DropRules, DragCasesFollowTheBuyPhaseRules) {
  // PLACED means the card stands in the target slot and no intent was sent. MOVE_INTENT means one
  // "move" was sent and the player's row is unchanged. NOTHING means no purchase, sale or intent,
  // with the card back in the slot it came from.
  enum class Expect { BUY, SELL, PLACED, NOTHING, MOVE_INTENT };
  // Who takes the screen's intents: nobody, the local seat on the match model, the server.
  enum class Seat { NONE, MODEL, SERVER };
  struct Case {
    const char* name;
    Z from;
    int from_slot;
    Z to;
    int to_slot;
    const char* occupant;  // what stands in the target slot ("" = empty)
    int phase;
    Seat seat;
    Expect expect;
  } cases[] = {
      {"tavern to empty own slot buys into it", Z::RACIAL, 0, Z::PLAYER, 5, "", phase_value(MatchPhase::BUY), Seat::NONE, Expect::BUY},
      {"general row to own slot buys", Z::GENERAL, 2, Z::PLAYER, 1, "", phase_value(MatchPhase::BUY), Seat::NONE, Expect::BUY},
      {"tavern card onto an own copy buys, aimed at the squad", Z::RACIAL, 0, Z::PLAYER, 3, "card_hum_militia",
       phase_value(MatchPhase::BUY), Seat::NONE, Expect::BUY},
      {"own card onto a tavern row sells", Z::PLAYER, 2, Z::GENERAL, 4, "", phase_value(MatchPhase::BUY), Seat::NONE, Expect::SELL},
      {"a move to an empty own slot is the seat's", Z::PLAYER, 0, Z::PLAYER, 6, "", phase_value(MatchPhase::BUY), Seat::MODEL,
       Expect::MOVE_INTENT},
      {"onto another card the seat swaps", Z::PLAYER, 0, Z::PLAYER, 4, "card_hum_archer", phase_value(MatchPhase::BUY), Seat::MODEL,
       Expect::MOVE_INTENT},
      {"onto a copy the seat merges", Z::PLAYER, 0, Z::PLAYER, 4, "card_hum_militia", phase_value(MatchPhase::BUY), Seat::MODEL,
       Expect::MOVE_INTENT},
      {"unique copies are the seat's to swap", Z::PLAYER, 0, Z::PLAYER, 4, "card_hum_high_king", phase_value(MatchPhase::BUY),
       Seat::MODEL, Expect::MOVE_INTENT},
      {"own card back onto its own slot sends nothing", Z::PLAYER, 0, Z::PLAYER, 0, "", phase_value(MatchPhase::BUY), Seat::MODEL,
       Expect::PLACED},
      {"with no seat a move changes nothing", Z::PLAYER, 0, Z::PLAYER, 6, "", phase_value(MatchPhase::BUY), Seat::NONE,
       Expect::NOTHING},
      {"with no seat a copy does not merge", Z::PLAYER, 0, Z::PLAYER, 4, "card_hum_militia", phase_value(MatchPhase::BUY),
       Seat::NONE, Expect::NOTHING},
      {"within a tavern row is refused", Z::RACIAL, 0, Z::RACIAL, 5, "", phase_value(MatchPhase::BUY), Seat::MODEL, Expect::NOTHING},
      {"between the tavern rows is refused", Z::RACIAL, 0, Z::GENERAL, 5, "", phase_value(MatchPhase::BUY), Seat::MODEL,
       Expect::NOTHING},
      {"nothing is bought during combat", Z::RACIAL, 0, Z::PLAYER, 5, "", phase_value(MatchPhase::COMBAT), Seat::MODEL,
       Expect::NOTHING},
      {"nothing moves during combat", Z::PLAYER, 0, Z::PLAYER, 6, "", phase_value(MatchPhase::COMBAT), Seat::MODEL, Expect::NOTHING},
      {"nothing drops in the hero draft", Z::PLAYER, 0, Z::PLAYER, 6, "", phase_value(MatchPhase::HERO_SELECT), Seat::MODEL,
       Expect::NOTHING},
      {"online a board move sends one intent", Z::PLAYER, 0, Z::PLAYER, 6, "", phase_value(MatchPhase::BUY), Seat::SERVER,
       Expect::MOVE_INTENT},
      {"online a merge is the server's: one intent", Z::PLAYER, 0, Z::PLAYER, 4, "card_hum_militia", phase_value(MatchPhase::BUY),
       Seat::SERVER, Expect::MOVE_INTENT},
      {"online own slot sends nothing", Z::PLAYER, 0, Z::PLAYER, 0, "", phase_value(MatchPhase::BUY), Seat::SERVER, Expect::PLACED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One board serves the whole table, so cards left by the previous case would otherwise fill
    // slots that this one needs.
    for (Z z : {Z::RACIAL, Z::GENERAL, Z::PLAYER, Z::ENEMY}) zone(z)->clear_cards();
    buys.clear();
    sales.clear();
    intents.clear();
    // The rows are filled in the buy phase whatever the case asks for. The case's own phase holds
    // for the drag alone and is put back right after it.
    phase = phase_value(MatchPhase::BUY);
    // Seat::NONE leaves both flags false, so nobody takes the intents. The two are never set
    // together.
    online = c.seat == Seat::SERVER;
    seat = c.seat == Seat::MODEL;
    // The dragged card is a militia unless the target holds the high king; then it is a high king
    // too, which makes the pair of unique copies. So a militia as occupant gives a copy and an
    // archer gives a different card.
    CardUI* dragged = put(c.from, c.from_slot, *c.occupant && std::string(c.occupant) == "card_hum_high_king"
                                                   ? "card_hum_high_king"
                                                   : "card_hum_militia");
    if (*c.occupant) put(c.to, c.to_slot, c.occupant);
    // Taken after both cards are placed and before the drag. It holds the widgets themselves, so
    // the later comparison also catches a card replaced by an equal one.
    std::vector<CardUI*> before = zone(Z::PLAYER)->get_placed_cards();
    phase = c.phase;
    drag(dragged, c.to, c.to_slot);
    phase = phase_value(MatchPhase::BUY);

    CardDropZone* from = zone(c.from);
    CardDropZone* to = zone(c.to);
    switch (c.expect) {
      case Expect::BUY:
        // An ASSERT, as buys[0] must exist for the lines below. It leaves the whole test, so the
        // cases after a failing one are not run.
        ASSERT_EQ(buys.size(), 1u);
        EXPECT_EQ(buys[0].card, dragged);
        EXPECT_EQ(buys[0].row, from);
        EXPECT_EQ(buys[0].slot, c.to_slot);
        EXPECT_EQ(from->slot_index_of(dragged), c.from_slot) << "the shop moves the card, not the zone";
        break;
      case Expect::SELL:
        ASSERT_EQ(sales.size(), 1u);
        EXPECT_EQ(sales[0], c.from_slot);
        break;
      case Expect::PLACED:
        EXPECT_EQ(to->slot_index_of(dragged), c.to_slot);
        EXPECT_TRUE(intents.empty());
        break;
      case Expect::MOVE_INTENT:
        ASSERT_EQ(intents.size(), 1u);
        EXPECT_EQ(intents[0].first, "move");
        // The default of -1 is no slot used in the table, so a missing key fails here instead of
        // passing as slot 0.
        EXPECT_EQ(dict_int(intents[0].second, "from", -1), c.from_slot);
        EXPECT_EQ(dict_int(intents[0].second, "to", -1), c.to_slot);
        // A copy dropped on a copy sends the same plain move as a swap: the key is absent, not
        // false.
        EXPECT_FALSE(intents[0].second.contains("fuse"));
        EXPECT_EQ(from->slot_index_of(dragged), c.from_slot) << "the seat moves the card, not the zone";
        EXPECT_EQ(zone(Z::PLAYER)->get_placed_cards(), before);
        break;
      case Expect::NOTHING:
        EXPECT_TRUE(buys.empty());
        EXPECT_TRUE(sales.empty());
        EXPECT_TRUE(intents.empty());
        EXPECT_EQ(from->slot_index_of(dragged), c.from_slot);
        EXPECT_EQ(zone(Z::PLAYER)->get_placed_cards(), before);
        break;
    }
    // Checked after every outcome, refused drops included: the release must end the drag on the
    // card and on the rows.
    EXPECT_FALSE(dragged->is_dragging);
    for (Z z : {Z::RACIAL, Z::GENERAL, Z::PLAYER}) {
      EXPECT_EQ(zone(z)->lit_slot(), nullptr) << "the end of a drag clears the light";
      // A row may have no hint panel yet, which counts as not shown.
      EXPECT_TRUE(!zone(z)->sell_hint() || !zone(z)->sell_hint()->isVisible());
    }
  }
}

TEST_F(DropRules, SellHintShowsThePriceWhileOverATavernRow) {
  // The slot matters: the quotes below are {-1, 7}, so the expected 7 is the entry at index 1,
  // this card's slot.
  CardUI* own = put(Z::PLAYER, 1, "card_hum_militia");
  own->stack_count = 3;
  // The hint shows the seat's quote for the slot, not a price of its own.
  card_match.sell_quotes = {-1, 7};
  QWidget* target = board->shop_zone->get_slots()[3];
  QPoint start(own->width() / 2, own->height() / 2);
  QPoint over = target->mapTo(board.get(), QPoint(10, 10)) - own->mapTo(board.get(), QPoint(0, 0));
  // The events are sent one by one because drag() ends with a release, and the hint and the light
  // have to be seen while the button is still down.
  QTest::mousePress(own, Qt::LeftButton, {}, start);
  QTest::mouseMove(own, start + QPoint(12, -12));
  QTest::mouseMove(own, over);
  SellHintPanel* hint = board->shop_zone->sell_hint();
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->price_text().contains("7")) << hint->price_text().toStdString();
  // The panel covers the whole row: its geometry is the row's own rect, not that of the slot under
  // the pointer.
  EXPECT_EQ(hint->geometry(), board->shop_zone->rect());
  // Moving on to the own board clears it; the own board lights the slot under the pointer.
  QWidget* own_slot = board->player_zone->get_slots()[5];
  // Mapped anew from where the card is now, since positions are relative to the card and two moves
  // have been sent since the last mapping.
  QPoint over_own = own_slot->mapTo(board.get(), QPoint(20, 20)) - own->mapTo(board.get(), QPoint(0, 0));
  QTest::mouseMove(own, over_own);
  // The pointer was fetched before the move, so the row has to hide its panel here and not delete
  // it.
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(board->player_zone->lit_slot(), own_slot);
  // The light is kept in two places, the row's lit_slot() and the slot's own flag. Both must be
  // set during the hover and both cleared by the release.
  EXPECT_TRUE(static_cast<DropSlot*>(own_slot)->lit);
  QTest::mouseRelease(own, Qt::LeftButton, {}, over_own);
  EXPECT_EQ(board->player_zone->lit_slot(), nullptr);
  EXPECT_FALSE(static_cast<DropSlot*>(own_slot)->lit);
}

TEST_F(DropRules, FuseDialogAsksAndEitherAnswerActs) {
  // The chimera takes allies into itself: dropping another own card on it asks
  // first; the answer goes to the seat as a move, with the fuse flag for yes.
  for (bool on_server : {false, true}) {
    // Both answers are tried with both kinds of seat, and the intent must be the same on the
    // server as on the model.
    for (bool confirm : {true, false}) {
      SCOPED_TRACE(std::string(on_server ? "online, " : "on the model, ") + (confirm ? "fuse" : "just swap"));
      board->player_zone->clear_cards();
      intents.clear();
      online = on_server;
      seat = !on_server;
      CardUI* ally = put(Z::PLAYER, 0, "card_evo_larva");
      CardUI* chimera = put(Z::PLAYER, 2, "card_evo_chimera");
      drag(ally, Z::PLAYER, 2);
      FuseDialog* dialog = board->player_zone->fuse_dialog();
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(intents.empty()) << "nothing happens before the answer";
      EXPECT_GE(dialog->width(), FuseDialog::MIN_WIDTH);
      QTest::mouseClick(confirm ? dialog->yes_button() : dialog->no_button(), Qt::LeftButton);
      settle();
      ASSERT_EQ(intents.size(), 1u);
      EXPECT_EQ(intents[0].first, "move");
      // The dicts are compared whole, so "no" must leave the fuse key out; a fuse set to false
      // would fail.
      EXPECT_EQ(intents[0].second, confirm ? (Dict{{"from", 0}, {"to", 2}, {"fuse", true}}) : (Dict{{"from", 0}, {"to", 2}}));
      EXPECT_EQ(board->player_zone->slot_index_of(ally), 0) << "the seat moves the cards";
      EXPECT_EQ(board->player_zone->slot_index_of(chimera), 2);
    }
  }
}

// Where a seat answers, it decides whether a fusion is offered and what an
// elemental pair became, whatever the cards' widgets carry.
TEST_F(DropRules, TheSeatDecidesWhetherAFusionIsOfferedAndWhatAPairFusedInto) {
  // fusion_taken is what the seat answers when asked about the move; asks is whether the dialog
  // must then appear. The first two cases drag the same larva onto the same chimera, so only the
  // answer can make the difference.
  struct Case {
    const char* name;
    const char* dragged;
    const char* onto;
    bool fusion_taken;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"an absorber the seat refuses is a plain move", "card_evo_larva", "card_evo_chimera", false, false},
      {"an absorber the seat takes is asked about", "card_evo_larva", "card_evo_chimera", true, true},
      {"a pair the seat would fuse on request is asked about", "card_hum_militia", "card_hum_archer", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board->player_zone->clear_cards();
    intents.clear();
    asked_moves.clear();
    seat = true;
    seat_answer = FakeCardMatch::MoveAnswer{"", c.fusion_taken};
    CardUI* a = put(Z::PLAYER, 0, c.dragged);
    put(Z::PLAYER, 2, c.onto);
    drag(a, Z::PLAYER, 2);
    FuseDialog* dialog = board->player_zone->fuse_dialog();
    // A missing dialog and a hidden one both count as not asked.
    EXPECT_EQ(dialog != nullptr && dialog->isVisible(), c.asks);
    // The seat is asked in the refused case too; the zone may not settle that one from the cards
    // alone.
    EXPECT_FALSE(asked_moves.empty());
    // Where the dialog appears it is answered with "no", so asked and unasked cases end in the
    // same plain move, checked once below.
    if (c.asks) {
      EXPECT_TRUE(intents.empty());
      QTest::mouseClick(dialog->no_button(), Qt::LeftButton);
      settle();
    }
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].second, (Dict{{"from", 0}, {"to", 2}}));
  }
  // What a pair fuses into is the seat's answer; the zone works out nothing itself.
  board->player_zone->clear_cards();
  intents.clear();
  // The answer names a card that is neither of the two dragged together, so the zone could not
  // have got it from them. The seat flag is still on from the last case. With no fusion to offer,
  // the intent goes out without a dialog.
  seat_answer = FakeCardMatch::MoveAnswer{"card_7001", false};
  CardUI* militia = put(Z::PLAYER, 1, "card_hum_militia");
  put(Z::PLAYER, 4, "card_hum_archer");
  drag(militia, Z::PLAYER, 4);
  ASSERT_EQ(intents.size(), 1u);
  EXPECT_FALSE(militia->is_dragging) << "the seat's fusion replaces both cards";
}

// Neither online nor seat is set. The dialog still opens, and even "yes" must leave both cards in
// their slots.
TEST_F(DropRules, WithNoSeatTheFuseAnswerChangesNothing) {
  CardUI* ally = put(Z::PLAYER, 0, "card_evo_larva");
  CardUI* chimera = put(Z::PLAYER, 2, "card_evo_chimera");
  drag(ally, Z::PLAYER, 2);
  ASSERT_TRUE(board->player_zone->fuse_dialog());
  QTest::mouseClick(board->player_zone->fuse_dialog()->yes_button(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(intents.empty());
  EXPECT_EQ(board->player_zone->slot_index_of(ally), 0);
  EXPECT_EQ(board->player_zone->slot_index_of(chimera), 2);
}

TEST_F(DropRules, ElementalPairIsTheSeatsMoveAndItsResultFloats) {
  std::string result = ElementalFusion::result_id_for_cards("card_7001", "card_7002");
  // These two checks guard the data: if the pair had no result, or the result no card, the drag
  // would only test an ordinary move.
  ASSERT_FALSE(result.empty());
  ASSERT_TRUE(cards.get_card(result)) << result;
  seat = true;
  CardUI* fire = put(Z::PLAYER, 1, "card_7001");
  put(Z::PLAYER, 4, "card_7002");
  drag(fire, Z::PLAYER, 4);
  ASSERT_EQ(intents.size(), 1u);
  EXPECT_EQ(intents[0].second, (Dict{{"from", 1}, {"to", 4}}));
  EXPECT_FALSE(fire->is_dragging) << "the fused card replaces both: the drag's end restores nothing";
  EXPECT_TRUE(toasts.empty());
}

TEST_F(DropRules, QuietPlacementAndAddCard) {
  CardDropZone* z = board->enemy_zone;
  CardUI* a = new_card("card_hum_militia");
  // The row's slots run from 0 to 7, so 8 and -1 are the nearest values outside. A refused card
  // can be offered again, as the next call does.
  EXPECT_FALSE(z->place_card_quietly(a, 8));
  EXPECT_FALSE(z->place_card_quietly(a, -1));
  EXPECT_TRUE(z->place_card_quietly(a, 2));
  CardUI* b = new_card("card_hum_archer");
  EXPECT_FALSE(z->place_card_quietly(b, 2)) << "a taken slot";
  // A unit added to a row is announced on the board's hub.
  EventBus hub;
  CardServices{nullptr, nullptr, nullptr, nullptr, &hub}.attach_to(board.get());
  std::vector<CardUI*> spawned;
  QObject::connect(&hub, &EventBus::combat_unit_spawned, [&](QObject* c) { spawned.push_back(qobject_cast<CardUI*>(c)); });
  z->add_card(b, 2);
  EXPECT_EQ(z->slot_index_of(b), 0) << "a taken index falls back to the first empty slot";
  // Exactly one announcement is expected, and it carries the card that was added. The quiet
  // placements came before the hub was attached.
  EXPECT_EQ(spawned, std::vector<CardUI*>{b});
  // The two cards already stand in slots 2 and 0, so six more fill the eight slots. No index is
  // given, so the row picks the slots.
  for (int i = 0; i < 6; ++i) z->add_card(new_card("card_hum_militia"));
  EXPECT_EQ(z->get_empty_slots().size(), 0u);
  CardUI* extra = new_card("card_hum_militia");
  // Drops the announcements of the six cards above, so that the check below speaks of the extra
  // card alone.
  spawned.clear();
  z->add_card(extra);
  EXPECT_EQ(extra->parentWidget(), nullptr) << "a full zone places nothing";
  EXPECT_TRUE(spawned.empty());
  // The full row did not take the card, so it has no parent to delete it and the test has to.
  delete extra;
  z->clear_cards();
  EXPECT_TRUE(z->get_placed_cards().empty());
}

TEST_F(DropRules, SocketsShowThePlusOnlyOnThePlayerBoard) {
  for (CardDropZone* z : {board->racial_zone, board->shop_zone, board->enemy_zone, board->player_zone}) {
    for (DropSlot* s : z->get_slots()) EXPECT_EQ(s->plus_mark, z == board->player_zone) << z->objectName().toStdString();
  }
  board->enemy_zone->set_zone_type(CardZone::PLAYER_BOARD);
  EXPECT_TRUE(board->enemy_zone->get_slots()[0]->plus_mark) << "the look follows a later type change";
}

TEST_F(DropRules, ZoneTapGoesToTheShopsTapMode) {
  std::vector<QPoint>& taps = card_match.zone_taps;
  bool& selection = card_match.selection;
  selection = true;
  hooks().shop = &card_match;
  card_match.tap_zone = board->player_zone;
  QWidget* slot = board->player_zone->get_slots()[3];
  QTest::mouseClick(slot, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(taps.size(), 1u);
  // The click is at (5, 5) within the slot, but the recorded point must be in the coordinates
  // _get_slot_at() reads, or it would not lead back to this slot.
  EXPECT_EQ(board->player_zone->_get_slot_at(taps[0]), slot);
  selection = false;
  QTest::mouseClick(slot, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps.size(), 1u) << "no selection, no tap";
}

namespace {

// The slot as a stage stretched by ratio draws it, a few stage pixels in, over grey.
QImage slot_shot(DropSlot& slot, double ratio, QPoint at) {
  // Rounded up so that a fractional ratio cuts nothing off. A slot of 120 by 174 at (7, 5) with
  // ratio 10/9 needs 141.1 by 198.9 device pixels and gets 142 by 199.
  QImage image(QSize(int(std::ceil((slot.width() + at.x()) * ratio)), int(std::ceil((slot.height() + at.y()) * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(40, 40, 40));
  QPainter p(&image);
  // DrawChildren alone leaves out the window background, so the grey fill shows wherever the slot
  // paints nothing, as it does in socket_drawn(). The empty region stands for the whole widget.
  slot.render(&p, at, QRegion(), QWidget::DrawChildren);
  p.end();
  image.setDevicePixelRatio(1.0);
  return image;
}

// The reference picture: the socket style painted directly, with no widget and nothing kept
// between calls. Image size, ratio, grey and offset must stay the same as in slot_shot(), or the
// comparison would count the setup's differences as the slot's.
QImage socket_drawn(QSize size, double ratio, QPoint at, bool plus, bool lit) {
  QImage image(QSize(int(std::ceil((size.width() + at.x()) * ratio)), int(std::ceil((size.height() + at.y()) * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(40, 40, 40));
  QPainter p(&image);
  p.translate(at);
  SocketStyle::of(plus, lit)->paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
  p.end();
  image.setDevicePixelRatio(1.0);
  return image;
}

// Pixels apart inside the slot: the device pixels its edges cut are the widget clip's.
int pixels_apart(const QImage& a, const QImage& b, int tolerance, const QRect& inside) {
  // Pictures of different sizes count as wholly different, which breaks any "less than" limit the
  // test sets and avoids reading outside the smaller one.
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  // The bounds are inclusive because QRect's right() and bottom() are the last pixel inside, not
  // one past it.
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // A pixel counts once however many channels differ, and only when one differs by more than
      // the tolerance: 0 demands equality, 3 lets a difference of 3 pass. Alpha is not compared.
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance)
        ++n;
    }
  return n;
}

}  // namespace

TEST(DropSlotSocket, TheKeptSocketLooksAsTheSocketDrawnAtEveryPlacementAndFollowsItsLook) {
  DropSlot slot;
  slot.resize(120, 174);
  struct Placement {
    double ratio;
    QPoint at;
  };
  // The same slot goes through all three placements, so a picture kept for one ratio and offset
  // must not turn up at the next. 10/9 puts the slot's edges between device pixels.
  for (const Placement& place : {Placement{1.0, {0, 0}}, Placement{10.0 / 9, {7, 5}}, Placement{2.0, {3, 1}}}) {
    SCOPED_TRACE(place.ratio);
    // The slot's rect in device pixels, less the cut edges. At 10/9 and (7, 5) it spans 7.8 to
    // 141.1 across and 5.6 to 198.9 down, which aligns to 135 by 194 at (7, 5) and shrinks to 132
    // by 191 at (8, 6).
    const QRect inside = QRectF(QPointF(place.at) * place.ratio, QSizeF(slot.size()) * place.ratio).toAlignedRect().adjusted(1, 1, -2, -2);
    auto apart = [&](const QImage& a, const QImage& b, int tolerance) { return pixels_apart(a, b, tolerance, inside); };
    // Needed on later rounds, since the previous placement left the slot with the other look.
    slot.set_look(false, false);
    const QImage plain = slot_shot(slot, place.ratio, place.at);
    EXPECT_EQ(apart(slot_shot(slot, place.ratio, place.at), plain, 0), 0) << "the same picture again";
    // Up to one pixel in a hundred may be off by more than 3, to allow for rounding at the edges
    // of shapes. For 132 by 191 the count must stay below 252.
    EXPECT_LT(apart(plain, socket_drawn(slot.size(), place.ratio, place.at, false, false), 3), inside.width() * inside.height() / 100)
        << "as the socket drawn there";
    slot.set_look(true, true);
    const QImage lit = slot_shot(slot, place.ratio, place.at);
    // The tolerance is wider here than in the likeness checks, so that small rounding differences
    // cannot pass for a changed look.
    EXPECT_GT(apart(lit, plain, 8), 0) << "a new look is no stale picture";
    EXPECT_LT(apart(lit, socket_drawn(slot.size(), place.ratio, place.at, true, true), 3), inside.width() * inside.height() / 100);
  }
}
