// A card's pointer input: presses, long presses, right clicks, taps, hover and drags.
#include <QApplication>
#include <QEnterEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QToolTip>

#include "model/data/ability_text.h"
#include "model/data/card_data.h"
#include "screens/card/card_hover_lift.h"
#include "screens/card/card_pointer_input.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/frame_timer.h"
#include "screens/card/status_badge_bar.h"
#include "screens/theme/tween.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"

namespace {

// press, move and release ask this first, except that move and release handle a drag under way
// before it, so a drag already begun can still be finished on a card that starts dying.
bool ignores_input(const CardUI* card) {
  return card->preview_mode || card->is_dying() || card->hooks().watch_only();
}

}  // namespace

// Closes the popup only when it isn't sticky. An inspection held open therefore survives the
// pointer leaving the card or a drag starting, both of which come through here.
void CardPointerInput::cancel_inspection_preview() {
  if (card._long_press_timer) card._long_press_timer->stop();
  stop_hover_tooltip();
  if (card.hooks().popup_visible() && !card.hooks().popup_sticky()) card.hooks().hide_popup();
}

// Aiming is cleared before the popup opens, which is why on_long_press returns early on a valid
// target instead of calling this.
void CardPointerInput::open_inspection() {
  stop_hover_tooltip();
  if (card.hooks().targeting()) card.hooks().clear_targeting();
  card.hooks().show_popup(&card, true);
}

void CardPointerInput::inspection_toggle() {
  if (!card.card_data || !card.hooks().popup_available()) return;
  // Only a sticky popup already showing this card's id is closed. One showing another card, or one
  // that isn't sticky, falls through and is replaced by this card's inspection.
  if (card.hooks().popup_visible() && card.hooks().popup_sticky() && card.hooks().popup_card_id() == card.id) {
    card.hooks().hide_popup();
    return;
  }
  open_inspection();
}

void CardPointerInput::press(QMouseEvent* event) {
  if (ignores_input(&card)) {
    event->ignore();
    return;
  }
  if (event->button() == Qt::RightButton) {
    inspection_toggle();
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Each left press resets the flags of the one before, since a release that ends a drag leaves
  // most of them as they were.
  stop_hover_tooltip();
  _press_active = true;
  _press_point = event->position().toPoint();
  _long_press_armed = true;
  _long_press_fired = false;
  _drag_suppressed = false;
  card._hold_tip_shown = false;
  _press_began_aim = false;
  if (card._long_press_timer) card._long_press_timer->start();
  // In combat the click is announced on the press, unless tap_actions is on; then release
  // announces it. One click is thus announced once.
  if (card.hooks().phase() == phase_value(MatchPhase::COMBAT) && !card.hooks().tap_actions()) {
    if (card.hooks().popup_visible() && !card.hooks().popup_sticky()) card.hooks().hide_popup();
    // Targeting is read before and after the announcement to learn what the click did. Off then on
    // means this press opened an aim; on then off means it ended one, and holding the button any
    // longer must not open the inspection.
    bool was_targeting = card.hooks().targeting();
    card._announce_clicked();
    _press_began_aim = !was_targeting && card.hooks().targeting();
    if (was_targeting && !card.hooks().targeting()) {
      _long_press_armed = false;
      if (card._long_press_timer) card._long_press_timer->stop();
    }
  }
  event->accept();
}

void CardPointerInput::move(QMouseEvent* event) {
  // The drag is handled before the checks below, so the preview follows the pointer whatever state
  // the card has come to since the drag began.
  if (card.is_dragging) {
    drag_move(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (ignores_input(&card) || !_press_active) {
    event->ignore();
    return;
  }
  QPoint pos = event->position().toPoint();
  // The distance is measured from the press point, not from the last move, so a slow creep adds up
  // and still disarms the long press.
  double moved = QLineF(pos, _press_point).length();
  if (!_long_press_fired && moved > CardUI::LONG_PRESS_MOVE_PX) {
    _long_press_armed = false;
    if (card._long_press_timer) card._long_press_timer->stop();
  }
  // Two separate thresholds apply: moving past LONG_PRESS_MOVE_PX ends the hold, while the drag
  // waits for the platform's drag distance and for can_start_drag.
  if ((event->buttons() & Qt::LeftButton) && moved >= QApplication::startDragDistance() && can_start_drag()) {
    start_drag(event->globalPosition().toPoint());
  }
  event->accept();
}

void CardPointerInput::release(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (card.is_dragging) {
    // finish_drag may drop the card somewhere that deletes it, so the event is accepted beforehand
    // and the press flag is touched only if the card is still there.
    QPointer<CardUI> self(&card);
    event->accept();
    finish_drag(event->globalPosition().toPoint());
    if (self) _press_active = false;
    return;
  }
  if (ignores_input(&card)) {
    event->ignore();
    return;
  }
  // A hold is no click, whether it opened the inspection or showed the text.
  bool fired = _long_press_fired || card._hold_tip_shown;
  // The flags are cleared only after fired has been read from them; in the other order a hold
  // would go on to count as a click and could buy the card.
  _press_active = false;
  _long_press_armed = false;
  _long_press_fired = false;
  _drag_suppressed = false;
  card._hold_tip_shown = false;
  if (card._long_press_timer) card._long_press_timer->stop();
  event->accept();
  if (fired) return;
  cancel_inspection_preview();
  int phase = card.hooks().phase();
  // Shift is tested before the plain tap, so a shift-click on the player's board splits the squad
  // and doesn't also reach buy_phase_tap.
  if ((event->modifiers() & Qt::ShiftModifier) && phase == phase_value(MatchPhase::BUY) && card._on_player_board()) {
    card.split_card();
    return;
  }
  if (phase == phase_value(MatchPhase::BUY)) {
    buy_phase_tap();
    return;
  }
  if (phase == phase_value(MatchPhase::COMBAT) && card.hooks().tap_actions()) {
    card._announce_clicked();
  }
}

// With tap actions or tap selection on, a tap in any zone but the enemy board goes to tap_card.
// Without them a click only buys, and only from the shop; on other zones it does nothing.
void CardPointerInput::buy_phase_tap() {
  CardZone* z = card.enclosing_zone();
  if (!z || z->zone_type() == CardZone::ENEMY_BOARD) return;
  if (card.hooks().tap_actions() || card.hooks().tap_selection()) {
    card.hooks().tap_card(&card);
    return;
  }
  if (z->zone_type() == CardZone::SHOP) card.hooks().buy_card(&card);
}

void CardPointerInput::on_long_press() {
  // The timer may fire after the press has ended or the card has changed, so everything press
  // relied on is checked again.
  if (card.preview_mode || card._dying || card.is_dragging || !_press_active || !_long_press_armed || !card.card_data) return;
  if (_press_began_aim && !card.hooks().targeting()) {
    // The aim &card press opened is over: its release went to the arrow, so
    // the press ended there and a click is no hold.
    _press_active = false;
    _long_press_armed = false;
    _press_began_aim = false;
    return;
  }
  // While an aim is on and this card is a valid target, the hold only disarms itself. Opening the
  // inspection would clear the aim the player is about to use.
  if (card.hooks().targeting() && card.hooks().valid_target(&card)) {
    _long_press_armed = false;
    return;
  }
  _long_press_armed = false;
  if (!card.hooks().popup_available()) {
    // Nothing to inspect in: the hold shows the card's text and leaves the
    // drag that may follow free.
    card._hold_tip_shown = true;
    show_hold_tip();
    return;
  }
  // Either flag keeps can_start_drag false until the next press, and the first also makes release
  // swallow the click. The tooltip branch above sets neither, so a drag can still follow it.
  _long_press_fired = true;
  _drag_suppressed = true;
  open_inspection();
}

// Joins name and rules with a line break, or uses whichever of them exists; with neither, no
// tooltip is shown. It is anchored at the middle of the card's top edge.
void CardPointerInput::show_hold_tip() {
  QString text = card._name;
  const QString rules = QString::fromStdString(AbilityText(ContentScope::of(&card).i18n, ContentScope::of(&card).cards).for_card(card.card_data.get()));
  if (!rules.isEmpty()) text += (text.isEmpty() ? "" : "\n") + rules;
  if (text.isEmpty()) return;
  QToolTip::showText(card.mapToGlobal(QPoint(card.width() / 2, 0)), text, &card);
}

// Hover.

void CardPointerInput::enter() {
  if (card.preview_mode || card._dying || card.is_dragging || card.hooks().watch_only()) return;
  // Set before tween_hover, because sync_hover_lift removes the lift when the scale is still 1.0
  // and the card isn't hovered, which would otherwise hold at the first step of the growth.
  card._hovered = true;
  tween_hover(CardUI::HOVER_SCALE, true);
  // The tooltip waits a moment, and never over a popup held open.
  if (card._hover_timer && card.card_data && !card.hooks().touch_ui() && !(card.hooks().popup_visible() && card.hooks().popup_sticky()))
    card._hover_timer->start();
}

// A press, a drag or a sticky popup may have begun while the timer ran, so the conditions are
// tested again before the tooltip appears.
void CardPointerInput::on_hover_timeout() {
  if (!card._hovered || card.is_dragging || _press_active || card._dying || !card.card_data) return;
  if (card.hooks().popup_visible() && card.hooks().popup_sticky()) return;
  card.hooks().show_hover_tooltip(&card);
}

void CardPointerInput::stop_hover_tooltip() {
  if (card._hover_timer && card._hover_timer->active()) card._hover_timer->stop();
  // Hidden even when the timer is idle, since an idle timer may mean the tooltip is already on
  // screen.
  card.hooks().hide_hover_tooltip(&card);
}

void CardPointerInput::leave() {
  if (card._dying || !card._hovered) return;
  card._hovered = false;
  tween_hover(1.0, true);
  cancel_inspection_preview();
}

// Compares the real cursor position with the card's rectangle on the screen, for a card still
// marked as hovered though the pointer is elsewhere or the card has left the tree. It then does
// what leave does.
void CardPointerInput::clear_stale_hover() {
  if (!card._hovered) return;
  QRect global(card.mapToGlobal(QPoint(0, 0)), card.size());
  if (!card._in_tree || !global.contains(QCursor::pos())) {
    card._hovered = false;
    tween_hover(1.0, true);
    cancel_inspection_preview();
  }
}

void CardPointerInput::end_hover() {
  stop_hover_tooltip();
  cancel_inspection_preview();
  if (card._hover_tween) {
    card._hover_tween->kill();
    card._hover_tween->deleteLater();
    card._hover_tween = nullptr;
  }
  card._hovered = false;
  // Hover ends at once here, without a tween. The flag and the scale must both be reset before
  // sync_hover_lift, which drops the lift only when the two agree.
  card._hover_scale = 1.0;
  sync_hover_lift();
  card.update();
}

// Replaces a running hover tween, so only one drives the scale at a time. A target above 1.0 also
// creates the lift if there is none, unless the card is itself a window. The shine takes twice as
// long as the growth, and a drag start leaves it out.
void CardPointerInput::tween_hover(double target_scale, bool play_shine) {
  card._sync_face_layout();
  if (card._hover_tween) {
    card._hover_tween->kill();
    card._hover_tween->deleteLater();
  }
  card._hover_tween = new Tween(&card);
  // The grown card is a copy above the neighbours; the slot clips the card itself.
  if (target_scale > 1.0 && !card._hover_lift && card.window() != &card) card._hover_lift = new CardHoverLift(&card);
  card._hover_tween->track([this] { return card._hover_scale; },
                      [this](double v) {
                        card._hover_scale = v;
                        sync_hover_lift();
                      },
                      target_scale, CardUI::HOVER_TWEEN_SEC, Tween::Ease::BackOut);
  if (play_shine) {
    card._hover_tween->track([this] { return card._shine; },
                        [this](double v) {
                          card._shine = v;
                          card.update();
                        },
                        target_scale > 1.0 ? 1.0 : 0.0, CardUI::HOVER_TWEEN_SEC * 2);
  }
  card._hover_tween->start();
}

void CardPointerInput::sync_hover_lift() {
  auto* lift = static_cast<CardHoverLift*>(card._hover_lift.data());
  if (!lift) return;
  // The small margin absorbs rounding at the end of the tween. The pointer is cleared right away
  // because deleteLater frees the lift only later, and a call in between must not use it.
  if (card._hover_scale <= 1.0 + 1e-4 && !card._hovered) {
    lift->hide();  // gone from the screen now, freed later
    lift->deleteLater();
    card._hover_lift = nullptr;
    return;
  }
  lift->sync();
}


// Splitting.

bool CardPointerInput::split_possible_here() const {
  return card.stack_count > 1 && card.hooks().phase() == phase_value(MatchPhase::BUY) && card._on_player_board();
}

void CardPointerInput::stack_badge_pressed() {
  CardZone* z = card.enclosing_zone();
  // The warning needs a known zone that is full. A card with no enclosing zone goes on to
  // split_card.
  if (z && !z->has_empty_slot()) {
    card.hooks().show_warning(card_t(&card, "ui.shop.split_no_space", "No free slot to split the squad into"), 1.2);
    return;
  }
  card.split_card();
}

// Drag.

bool CardPointerInput::can_start_drag() const {
  if (_drag_suppressed || _long_press_fired) return false;
  if (card.preview_mode || card._dying || card.hooks().watch_only() || !card.card_data) return false;
  if (card.hooks().phase() != phase_value(MatchPhase::BUY)) return false;
  CardZone* z = card.enclosing_zone();
  return z && z->zone_type() != CardZone::ENEMY_BOARD;
}

void CardPointerInput::start_drag(const QPoint& pointer) {
  if (card._long_press_timer) card._long_press_timer->stop();
  if (card._hold_tip_shown) QToolTip::hideText();
  cancel_inspection_preview();
  card.is_dragging = true;
  _last_pointer_x = pointer.x();
  _tilt_dx = 0;
  if (card._hovered) tween_hover(1.0, false);
  // The press point in the card's own coordinates becomes the offset of the preview, so the same
  // spot stays under the pointer. With the pointer at (500, 300) in the window and a grab at (30,
  // 40), the holder sits at (470, 260).
  _grab_point = _press_point;

  // The preview: a display copy with the source's live stats at the source's size.
  QWidget* top = card.window();
  auto* holder = new QWidget(top);
  holder->setObjectName("CardDragHolder");
  // Besides letting events through, this makes childAt skip the holder; otherwise zone_at would
  // find the preview under the pointer instead of the zone beneath it.
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* copy = new CardUI();
  copy->adopt_services_of(&card);
  copy->preview_mode = true;
  copy->hide_price = card.hide_price;
  copy->_chrome_zone_type = card._chrome_zone_type;
  copy->setup(card.card_data.get());
  // Applied after setup, which works from the card data, so that the live stats are what the copy
  // ends up showing.
  copy->apply_combat_snapshot(card.live_snapshot());
  copy->setMinimumSize(card.size());
  copy->resize(card.size());
  copy->_paint_alpha = 0.9;
  copy->setAttribute(Qt::WA_TransparentForMouseEvents);
  copy->setParent(holder);
  copy->move(0, 0);
  holder->resize(card.size());
  holder->move(top->mapFromGlobal(pointer) - _grab_point);
  holder->show();
  holder->raise();
  card._drag_holder = holder;
  card._drag_preview = copy;

  // The card is made invisible by its alpha and by hiding its children, not by hide(). A hidden
  // widget would lose the mouse grab, and with it the moves and the release of its own drag.
  card._paint_alpha = 0.0;
  for (QObject* child : card.children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) w->setVisible(false);
  }
  card.update();
}

namespace {

// The zone under a global point, and the point in its coordinates.
CardZone* zone_at(QWidget* top, const QPoint& global, QPoint& local) {
  QWidget* w = top->childAt(top->mapFromGlobal(global));
  // childAt gives the deepest widget, so the search climbs through the parents to the nearest one
  // that is also a CardZone. The local point is written only when a zone is found.
  for (; w; w = w->parentWidget()) {
    if (auto* z = dynamic_cast<CardZone*>(w)) {
      local = z->zone_widget()->mapFromGlobal(global);
      return z;
    }
  }
  return nullptr;
}

}  // namespace

void CardPointerInput::drag_move(const QPoint& global_pointer) {
  // Adds up the horizontal travel of all moves since the last tick, which turns it into a tilt and
  // sets it back to zero.
  _tilt_dx += global_pointer.x() - _last_pointer_x;
  _last_pointer_x = global_pointer.x();
  if (card._drag_holder) card._drag_holder->move(card._drag_holder->parentWidget()->mapFromGlobal(global_pointer) - _grab_point);
  QPoint local;
  CardZone* z = card.window() ? zone_at(card.window(), global_pointer, local) : nullptr;
  // The old zone is told the drag has left before the new one hears of it. drag_hover then runs on
  // every move over a zone, also when the zone hasn't changed.
  if (_hover_zone && _hover_zone != z) _hover_zone->drag_left();
  _hover_zone = z;
  if (z) {
    CardDragPayload payload{"card", card.card_data, &card};
    z->drag_hover(local, payload);
  }
}

void CardPointerInput::finish_drag(const QPoint& global_pointer) {
  QPointer<CardUI> self(&card);
  QPoint local;
  QWidget* top = card.window();
  CardZone* z = top ? zone_at(top, global_pointer, local) : nullptr;
  if (_hover_zone) _hover_zone->drag_left();
  _hover_zone = nullptr;
  CardDragPayload payload{"card", card.card_data, &card};
  // The drop may delete the card, hence the check of self before anything else is done. A refused
  // drop still goes on to drag_ended, which brings the card back to view.
  if (z && z->can_drop_card(local, payload)) z->drop_card(local, payload);
  if (!self) return;
  Q_EMIT CardUI::signals_hub()->drag_ended();
}

// Undoes start_drag. A card that wasn't being dragged skips the restoring block.
void CardPointerInput::on_any_drag_ended() {
  if (card._drag_holder) card._drag_holder->deleteLater();
  card._drag_holder = nullptr;
  card._drag_preview = nullptr;
  if (card.is_dragging && !card._dying) {
    card.is_dragging = false;
    card._paint_alpha = 1.0;
    for (QObject* child : card.children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w) continue;
      // Not all children may simply be shown again: the badge needs a squad of two or more, and
      // the status bar decides for itself through its refresh.
      if (w == card._stack_badge) w->setVisible(card.stack_count >= 2 && !card.preview_lite);
      else if (w == card._status_bar) card._refresh_status_visual();
      else w->setVisible(true);
    }
    card._refresh_tag_visuals();
    card.update();
  }
  card.is_dragging = false;
  _tilt_dx = 0;
}

void CardPointerInput::tick(double delta) {
  // A strike sets the rotation it wants drawn.
  if (card._dying || card._strike_flight) return;
  // Half the pixels moved since the last tick, limited to 15 either way: 12 pixels ask for a tilt
  // of 6, and anything from 30 up gives 15.
  double target = card.is_dragging ? std::clamp(_tilt_dx * 0.5, -15.0, 15.0) : 0.0;
  // The share of the gap closed this tick. While dragging, a delta of 0.016 closes 0.24 of it; the
  // limit of 1 keeps a long frame from shooting past the target.
  double k = std::min(1.0, (card.is_dragging ? 15.0 : 10.0) * delta);
  double next = card._rotation + (target - card._rotation) * k;
  if (std::abs(next) < 0.01 && target == 0.0) next = 0.0;
  _tilt_dx = 0;
  if (next != card._rotation) {
    card._rotation = next;
    card.update();  // a hit's kick easing back
    if (card._drag_preview) {
      card._drag_preview->_rotation = next;
      card._drag_preview->update();
    }
  }
}

void CardPointerInput::drop_window_copies() {
  // A hidden card is not under the pointer.
  if (card._hovered || card._hover_scale > 1.0) end_hover();
  if (card._hover_lift) {
    card._hover_lift->hide();
    card._hover_lift->deleteLater();
    card._hover_lift = nullptr;
  }
  // A card moved to another slot is hidden on the way and keeps its drag;
  // one hidden with its screen has none left.
  if (card._drag_holder && !card.isHidden()) {
    // isHidden is true only for a widget hidden itself, not for one that vanished with its parent,
    // and that is how the two cases are told apart.
    card._drag_holder->hide();
    card._drag_holder->deleteLater();
    card._drag_holder = nullptr;
    card._drag_preview = nullptr;
  }
}
