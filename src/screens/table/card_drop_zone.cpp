// Drop zone: slots, placement and the drag feedback. The drop rules are in
// card_drop_zone_rules.cpp.
#include "screens/table/card_drop_zone.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "core/dict.h"
#include "core/log.h"
#include "model/data/card_data.h"
#include "model/match/rules/shop_rules.h"
#include "screens/card/card_services.h"
#include "screens/card/card_services.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/board_layout.h"
#include "screens/table/fuse_dialog.h"
#include "screens/table/sell_hint_panel.h"
#include "screens/table/socket_style.h"
#include "screens/theme/ui_effects.h"
#include "services/match/event_bus.h"

// ---------------------------------------------------------------- slots

DropSlot::DropSlot(QWidget* parent) : QWidget(parent) {
  // Fixed policies keep a layout from stretching the slot; its size comes from the zone's
  // _layout_slots().
  setObjectName("Slot");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The zone calls this for all its slots on any look refresh, so the early return limits repaints
// to slots whose look really changes.
void DropSlot::set_look(bool plus, bool is_lit) {
  if (plus == plus_mark && is_lit == lit) return;
  plus_mark = plus;
  lit = is_lit;
  update();
}

// Looks at direct children only and returns the first CardUI, or null for an empty slot. There is
// no separate occupancy flag: a slot is taken exactly while a card is its child, so setParent()
// alone fills or frees it.
CardUI* DropSlot::card() const {
  for (QObject* child : children()) {
    if (auto* c = qobject_cast<CardUI*>(child)) return c;
  }
  return nullptr;
}

// Draws the socket from a cached picture. The picture is rebuilt when the size, the pixel grid,
// the plus mark or the light differs from what it was drawn with; otherwise a repaint only blits
// it. When no placement can be had for the painter, the socket is painted directly and the cache
// is left alone.
void DropSlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const std::optional<PixelPlacement> at = PixelPlacement::of(p);
  if (!at) {
    SocketStyle::of(plus_mark, lit)->paint(p, QRectF(rect()));
    return;
  }
  if (_socket.isNull() || !at->same_grid(_socket_at) || _socket_size != size() || _socket_plus != plus_mark ||
      _socket_lit != lit) {
    _socket = at->picture(size());
    QPainter q(&_socket);
    // A new painter on an image starts with default hints, so the widget painter's hints are
    // copied to make the cached socket look like a directly painted one.
    q.setRenderHints(p.renderHints());
    at->begin(q);
    SocketStyle::of(plus_mark, lit)->paint(q, QRectF(rect()));
    _socket_size = size();
    _socket_plus = plus_mark;
    _socket_lit = lit;
  }
  // Stored on each cached paint, also when the picture is reused, so the blit and the next grid
  // comparison work from the latest placement.
  _socket_at = *at;
  at->blit(p, _socket);
}

// No layout manages the card inside a slot, so it has to be resized by hand whenever the slot
// changes size.
void DropSlot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (CardUI* c = card()) CardDropZone::fit_card_to_slot(c);
}

// ---------------------------------------------------------------- zone

const DropZoneLinks& CardDropZone::links() const { return DropZoneLinks::of(this); }

// Starts with eight slots. The zone is the connection's context object, so Qt drops the connection
// when the zone is destroyed and the lambda never runs on a dead zone.
CardDropZone::CardDropZone(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  set_max_slots(BoardLayout::SLOT_COUNT);
  // Any drag that ends anywhere clears this zone's light and price.
  connect(CardUI::signals_hub(), &CardUISignals::drag_ended, this, [this] { _clear_drag_marks(); });
}

// The fuse dialog is a child of the window, not of the zone, so it would outlive the zone if it
// were not removed here.
CardDropZone::~CardDropZone() {
  if (_fuse_dialog) _fuse_dialog->deleteLater();
}

// The plus mark depends on the type, so sockets are refreshed together with the chrome of cards
// already placed.
void CardDropZone::set_zone_type(ZoneType type) {
  _type = type;
  _refresh_socket_looks();
  for (CardUI* c : get_placed_cards()) c->_refresh_zone_chrome();
}

// Grows or shrinks at the back, so the remaining slots keep their indexes and cards. Shrinking
// deletes the cards in the removed slots, and a negative count is taken as 0.
void CardDropZone::set_max_slots(int count) {
  count = std::max(0, count);
  while (int(_slots.size()) > count) {
    DropSlot* last = _slots.back();
    _slots.pop_back();
    if (_lit == last) _lit = nullptr;
    delete last;  // with its card
  }
  while (int(_slots.size()) < count) {
    auto* s = new DropSlot(this);
    s->setObjectName(QString("Slot%1").arg(_slots.size()));
    // Qt keeps a child hidden when it is added to a parent that is already visible, so the slot is
    // shown explicitly.
    s->show();
    _slots.push_back(s);
  }
  _refresh_socket_looks();
  _layout_slots();
}

void CardDropZone::set_columns(int columns) {
  _columns = columns;
  _layout_slots();
}

void CardDropZone::_refresh_socket_looks() {
  for (DropSlot* s : _slots) s->set_look(_type == PLAYER_BOARD, s == _lit);
}

// Fills rows left to right. With 8 columns, 120x174 slots and a separation of 14, slot 9 gets
// column 1, row 1 and so lies at x = 134, y = 188. A column count of 0 or less falls back to
// GRID_COLUMNS.
void CardDropZone::_layout_slots() {
  int cols = _columns > 0 ? _columns : GRID_COLUMNS;
  for (size_t i = 0; i < _slots.size(); ++i) {
    int col = int(i) % cols;
    int row = int(i) / cols;
    _slots[i]->setMinimumSize(_slot_size);
    _slots[i]->setGeometry(col * (_slot_size.width() + _separation), row * (_slot_size.height() + _separation),
                           _slot_size.width(), _slot_size.height());
  }
  _refresh_min_size();
}

// sizeHint() returns the minimum size, so updateGeometry() is needed to make a surrounding layout
// ask for it again.
void CardDropZone::_refresh_min_size() {
  QSize s = BoardLayout::zone_size(int(_slots.size()), _columns > 0 ? _columns : GRID_COLUMNS, _slot_size, _separation);
  setMinimumSize(s);
  resize(s);
  updateGeometry();
}

// A negative separation keeps the current one, while 0 is taken as a real value.
void CardDropZone::apply_slot_size(QSize slot_size, int separation) {
  _slot_size = slot_size;
  if (separation >= 0) _separation = separation;
  _layout_slots();
  // A slot that keeps its size or is hidden gets no resize event right away, so the cards are
  // fitted here as well.
  for (CardUI* c : get_placed_cards()) fit_card_to_slot(c);
}

// ---------------------------------------------------------------- queries

std::vector<CardUI*> CardDropZone::get_placed_cards() const {
  // The result is a copy in slot order with empty slots left out, so callers may reparent or
  // delete cards while looping. A position in it is not a slot index.
  std::vector<CardUI*> out;
  for (DropSlot* s : _slots) {
    if (CardUI* c = s->card()) out.push_back(c);
  }
  return out;
}

std::vector<DropSlot*> CardDropZone::get_empty_slots() const {
  std::vector<DropSlot*> out;
  for (DropSlot* s : _slots) {
    if (!s->card()) out.push_back(s);
  }
  return out;
}

int CardDropZone::get_slot_index(const QWidget* slot) const {
  for (size_t i = 0; i < _slots.size(); ++i) {
    if (_slots[i] == slot) return int(i);
  }
  return -1;
}

CardUI* CardDropZone::get_card_in_slot(const QWidget* slot) const {
  int i = get_slot_index(slot);
  return i < 0 ? nullptr : _slots[size_t(i)]->card();
}

// Checks the direct parent only: a card lifted out of its slot, or one in another zone, gives -1.
int CardDropZone::slot_index_of(const CardUI* card) const {
  return card ? get_slot_index(card->parentWidget()) : -1;
}

DropSlot* CardDropZone::_find_first_empty_slot() const {
  for (DropSlot* s : _slots) {
    if (!s->card()) return s;
  }
  return nullptr;
}

// The position is in the zone's own coordinates. A point in the gap between two slots belongs to
// neither and gives null.
DropSlot* CardDropZone::_get_slot_at(const QPoint& position) const {
  for (DropSlot* s : _slots) {
    if (s->geometry().contains(position)) return s;
  }
  return nullptr;
}

// ---------------------------------------------------------------- placement

void CardDropZone::fit_card_to_slot(CardUI* card) {
  if (!card || !card->parentWidget()) return;
  QWidget* slot = card->parentWidget();
  // Qt will not shrink a widget below its minimum size, so the minimum is cleared before the
  // slot's rectangle is applied.
  card->setMinimumSize(0, 0);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  card->setGeometry(slot->rect());
  UIEffects::set_scale(card, 1.0);
}

void CardDropZone::_reparent_to_slot(CardUI* card, DropSlot* slot) {
  if (!card || !slot) return;
  if (card->parentWidget() != slot) {
    // setParent() hides a widget, so the card must be shown again after the move.
    card->setParent(slot);
    card->show();
  }
  fit_card_to_slot(card);
}

// Places without a spawn event, unlike add_card(), and never picks another slot: a bad index or a
// slot held by a different card returns false and leaves the card untouched. A card already in
// that slot is just fitted again and counts as placed.
bool CardDropZone::place_card_quietly(CardUI* card, int index) {
  if (!card || index < 0 || index >= int(_slots.size())) return false;
  DropSlot* slot = _slots[size_t(index)];
  if (slot->card() && slot->card() != card) return false;
  _reparent_to_slot(card, slot);
  return true;
}

// Takes the wanted slot if it exists and is free, otherwise the first free one, so the default
// index of -1 means any slot. In a full zone the card keeps its parent and no event is sent.
void CardDropZone::add_card(CardUI* card, int index) {
  if (!card) return;
  DropSlot* slot = nullptr;
  if (index >= 0 && index < int(_slots.size()) && !_slots[size_t(index)]->card()) slot = _slots[size_t(index)];
  if (!slot) slot = _find_first_empty_slot();
  if (!slot) {
    Log::warning("CardDropZone.add_card: no empty slots in '" + objectName().toStdString() + "'.");
    return;
  }
  _reparent_to_slot(card, slot);
  if (EventBus* bus = CardServices::bus_of(this)) Q_EMIT bus->combat_unit_spawned(card);
}

void CardDropZone::clear_cards() {
  for (CardUI* c : get_placed_cards()) {
    // Deletion is immediate, so raw pointers to these cards must not be used afterwards.
    c->setParent(nullptr);
    delete c;
  }
}

// ---------------------------------------------------------------- drag feedback

void CardDropZone::_set_lit(DropSlot* slot) {
  if (_lit == slot) return;
  DropSlot* old = _lit;
  // Only the slot that loses the light and the one that gains it are touched. A null slot turns
  // the light off.
  _lit = slot;
  if (old) old->set_look(_type == PLAYER_BOARD, false);
  if (slot) slot->set_look(_type == PLAYER_BOARD, true);
}

int CardDropZone::sell_price_for(const CardUI* card) const {
  if (!card || !card->card_data) return 0;
  // The seat's quote for the card's slot; none quoted shows nothing gained.
  const CardDropZone* from = source_zone_of(card);
  // Without a source zone or a shop the quote is -1, which the clamp below turns into 0.
  const int quoted = from && links().shop ? links().shop->sell_price(from->slot_index_of(card)) : -1;
  return std::max(0, quoted);
}

// Runs for each hover step over a tavern row. Size and price text are refreshed each time, but the
// pop-in plays only when the card changes or the panel was hidden; otherwise it would restart with
// each pointer move.
void CardDropZone::_show_sell_hint(CardUI* card) {
  if (!card || !card->card_data) {
    _clear_sell_hint();
    return;
  }
  if (!_sell_hint) _sell_hint = new SellHintPanel(this);
  _sell_hint->setGeometry(rect());
  QString text = card_t(this, "ui.board.sell_drop_hint", Dict{{"price", sell_price_for(card)}}, "Sell for {price}");
  _sell_hint->set_price_text(text);
  _sell_hint->raise();
  if (_sell_hint->shown_for == card && _sell_hint->isVisible()) return;
  _sell_hint->shown_for = card;
  _sell_hint->show();
  UIEffects::popup_in(_sell_hint, SELL_HINT_POP_SEC);
}

void CardDropZone::_clear_sell_hint() {
  if (!_sell_hint) return;
  _sell_hint->shown_for = nullptr;
  // The pop-in may still be running, so it is ended and scale and opacity are restored before
  // hiding; the next hint then starts from a full-size, opaque panel.
  UIEffects::_kill(_sell_hint);
  UIEffects::set_scale(_sell_hint, 1.0);
  UIEffects::set_opacity(_sell_hint, 1.0);
  _sell_hint->hide();
}

void CardDropZone::_clear_drag_marks() {
  _set_lit(nullptr);
  _clear_sell_hint();
}

// Called for the marks that can_drop_card() sets as it decides; the verdict itself is not needed
// here.
void CardDropZone::drag_hover(const QPoint& at, const CardDragPayload& payload) { (void)can_drop_card(at, payload); }

void CardDropZone::drag_left() { _clear_drag_marks(); }

void CardDropZone::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  _clear_drag_marks();
}

// ---------------------------------------------------------------- zone tap

void CardDropZone::mousePressEvent(QMouseEvent* event) {
  // The press is accepted only if the shop takes the tap. In all other cases it is ignored, which
  // lets Qt pass it on to the parent widget.
  bool tap_mode = CardMatchHooks::of(this).tap_selection();
  if (event->button() == Qt::LeftButton && _is_buy_phase() && !_is_watch_only() && tap_mode &&
      links().shop && links().shop->handle_zone_tap(this, event->position().toPoint())) {
    event->accept();
    return;
  }
  event->ignore();
}

bool CardDropZone::_is_buy_phase() const {
  int phase = CardMatchHooks::of(this).phase();
  return phase == phase_value(MatchPhase::BUY);
}

bool CardDropZone::_is_online() const {
  return CardMatchHooks::of(this).intents();
}

bool CardDropZone::_is_watch_only() const {
  return CardMatchHooks::of(this).watch_only();
}
