// Card widget: presses, long presses, right clicks, taps, hover and drags.
#include <QApplication>
#include <QEnterEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QToolTip>

#include "model/data/ability_text.h"
#include "model/data/card_data.h"
#include "screens/card/card_hover_lift.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/frame_timer.h"
#include "screens/card/status_badge_bar.h"
#include "screens/theme/tween.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"

namespace {

// Sorts mouse and hover events into inspections, clicks, taps, splits and drags. A press sets
// flags that the long-press timeout, the moves and the release read to settle what it becomes, so
// a hold or a drag does not also count as a tap. The phase from hooks() picks the action: combat
// clicks are announced on press, or on release with tap actions, and buy-phase taps act on
// release. A drag leaves the source in place but unpainted while a copy follows the pointer, until
// _on_any_drag_ended restores it. Hover scaling and drag tilt run beside this, through a tween and
// _tick.
bool ignores_input(const CardUI* card) {
  return card->preview_mode || card->is_dying() || card->hooks().watch_only();
}

}  // namespace

// Ends the passing previews only: a sticky popup stays open until it is toggled or replaced.
void CardUI::_cancel_inspection_preview() {
  if (_long_press_timer) _long_press_timer->stop();
  _stop_hover_tooltip();
  if (hooks().popup_visible() && !hooks().popup_sticky()) hooks().hide_popup();
}

void CardUI::_open_inspection() {
  _stop_hover_tooltip();
  if (hooks().targeting()) hooks().clear_targeting();
  hooks().show_popup(this, true);
}

void CardUI::_inspection_toggle() {
  if (!card_data || !hooks().popup_available()) return;
  // Asking again for the card already held open closes the popup; asking for another card moves on
  // to that one.
  if (hooks().popup_visible() && hooks().popup_sticky() && hooks().popup_card_id() == id) {
    hooks().hide_popup();
    return;
  }
  _open_inspection();
}

void CardUI::mousePressEvent(QMouseEvent* event) {
  if (ignores_input(this)) {
    event->ignore();
    return;
  }
  if (event->button() == Qt::RightButton) {
    _inspection_toggle();
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  _stop_hover_tooltip();
  // Each press sets all its flags anew, because the previous one may have ended without its
  // release reaching this card.
  _press_active = true;
  _press_point = event->position().toPoint();
  _long_press_armed = true;
  _long_press_fired = false;
  _drag_suppressed = false;
  _hold_tip_shown = false;
  _press_began_aim = false;
  if (_long_press_timer) _long_press_timer->start();
  if (hooks().phase() == phase_value(MatchPhase::COMBAT) && !hooks().tap_actions()) {
    if (hooks().popup_visible() && !hooks().popup_sticky()) hooks().hide_popup();
    bool was_targeting = hooks().targeting();
    _announce_clicked();
    // Notes that this very press opened the aim, by comparing targeting before and after the
    // click; _on_long_press needs it to tell an ended aim from a real hold.
    _press_began_aim = !was_targeting && hooks().targeting();
    // The press was spent on finishing an aim, so holding on must not open the inspection as well.
    if (was_targeting && !hooks().targeting()) {
      _long_press_armed = false;
      if (_long_press_timer) _long_press_timer->stop();
    }
  }
  event->accept();
}

void CardUI::mouseMoveEvent(QMouseEvent* event) {
  // Comes before the input check, so a drag under way keeps following the pointer even if the card
  // starts to ignore input.
  if (is_dragging) {
    _drag_move(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (ignores_input(this) || !_press_active) {
    event->ignore();
    return;
  }
  QPoint pos = event->position().toPoint();
  double moved = QLineF(pos, _press_point).length();
  // Distance is measured from the press point, so slow drift adds up: from (10, 10) to (13, 14) is
  // 5 pixels. Past the limit the press can no longer become a hold.
  if (!_long_press_fired && moved > LONG_PRESS_MOVE_PX) {
    _long_press_armed = false;
    if (_long_press_timer) _long_press_timer->stop();
  }
  if ((event->buttons() & Qt::LeftButton) && moved >= QApplication::startDragDistance() && _can_start_drag()) {
    _start_drag(event->globalPosition().toPoint());
  }
  event->accept();
}

void CardUI::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (is_dragging) {
    // The drop may delete this card, so the event is accepted beforehand and members are touched
    // afterwards only if the guard still holds.
    QPointer<CardUI> self(this);
    event->accept();
    _finish_drag(event->globalPosition().toPoint());
    if (self) _press_active = false;
    return;
  }
  if (ignores_input(this)) {
    event->ignore();
    return;
  }
  // A hold is no click, whether it opened the inspection or showed the text.
  bool fired = _long_press_fired || _hold_tip_shown;
  // The flags are cleared only after their outcome was saved in fired, which then stops the
  // release from acting as a tap.
  _press_active = false;
  _long_press_armed = false;
  _long_press_fired = false;
  _drag_suppressed = false;
  _hold_tip_shown = false;
  if (_long_press_timer) _long_press_timer->stop();
  event->accept();
  if (fired) return;
  _cancel_inspection_preview();
  int phase = hooks().phase();
  if ((event->modifiers() & Qt::ShiftModifier) && phase == phase_value(MatchPhase::BUY) && _on_player_board()) {
    split_card();
    return;
  }
  if (phase == phase_value(MatchPhase::BUY)) {
    _buy_phase_tap();
    return;
  }
  // The counterpart of the announcement in mousePressEvent: the tap_actions test is reversed, so
  // one click is not announced twice.
  if (phase == phase_value(MatchPhase::COMBAT) && hooks().tap_actions()) {
    _announce_clicked();
  }
}

void CardUI::_buy_phase_tap() {
  CardZone* z = enclosing_zone();
  if (!z || z->zone_type() == CardZone::ENEMY_BOARD) return;
  // Tap modes come before buying, so with one active a tap on a shop card goes to tap_card and
  // does not buy at once.
  if (hooks().tap_actions() || hooks().tap_selection()) {
    hooks().tap_card(this);
    return;
  }
  if (z->zone_type() == CardZone::SHOP) hooks().buy_card(this);
}

void CardUI::_on_long_press() {
  // Everything is checked again, since the press may have ended or turned into a drag while the
  // timer ran.
  if (preview_mode || _dying || is_dragging || !_press_active || !_long_press_armed || !card_data) return;
  if (_press_began_aim && !hooks().targeting()) {
    // The aim this press opened is over: its release went to the arrow, so
    // the press ended there and a click is no hold.
    _press_active = false;
    _long_press_armed = false;
    _press_began_aim = false;
    return;
  }
  // Holding on a valid target while aiming opens nothing, and the release is still treated as a
  // normal one.
  if (hooks().targeting() && hooks().valid_target(this)) {
    _long_press_armed = false;
    return;
  }
  _long_press_armed = false;
  if (!hooks().popup_available()) {
    // Nothing to inspect in: the hold shows the card's text and leaves the
    // drag that may follow free.
    _hold_tip_shown = true;
    _show_hold_tip();
    return;
  }
  // The first flag keeps the release from counting as a tap, the second keeps further movement
  // from starting a drag.
  _long_press_fired = true;
  _drag_suppressed = true;
  _open_inspection();
}

void CardUI::_show_hold_tip() {
  QString text = _name;
  const QString rules = QString::fromStdString(AbilityText(ContentScope::of(this).i18n, ContentScope::of(this).cards).for_card(card_data.get()));
  // The line break is added only between two texts, so a card without a name shows its rules with
  // no blank line on top.
  if (!rules.isEmpty()) text += (text.isEmpty() ? "" : "\n") + rules;
  if (text.isEmpty()) return;
  QToolTip::showText(mapToGlobal(QPoint(width() / 2, 0)), text, this);
}

// Hover.

void CardUI::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (preview_mode || _dying || is_dragging || hooks().watch_only()) return;
  // Must be set before the tween starts: _sync_hover_lift drops the lift of a card that is not
  // hovered while its scale is still 1.0.
  _hovered = true;
  _tween_hover(HOVER_SCALE, true);
  // The tooltip waits a moment, and never over a popup held open.
  if (_hover_timer && card_data && !hooks().touch_ui() && !(hooks().popup_visible() && hooks().popup_sticky()))
    _hover_timer->start();
}

void CardUI::_on_hover_timeout() {
  // The pointer may have left, pressed or begun a drag since the timer was started.
  if (!_hovered || is_dragging || _press_active || _dying || !card_data) return;
  if (hooks().popup_visible() && hooks().popup_sticky()) return;
  hooks().show_hover_tooltip(this);
}

void CardUI::_stop_hover_tooltip() {
  if (_hover_timer && _hover_timer->active()) _hover_timer->stop();
  hooks().hide_hover_tooltip(this);
}

void CardUI::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // If clear_stale_hover or end_hover has already ended the hover, a late leave event does
  // nothing.
  if (_dying || !_hovered) return;
  _hovered = false;
  _tween_hover(1.0, true);
  _cancel_inspection_preview();
}

// Ends a hover for which no leave event came, by comparing the cursor with the card's place on the
// screen; a card out of the tree counts as left.
void CardUI::clear_stale_hover() {
  if (!_hovered) return;
  QRect global(mapToGlobal(QPoint(0, 0)), size());
  if (!_in_tree || !global.contains(QCursor::pos())) {
    _hovered = false;
    _tween_hover(1.0, true);
    _cancel_inspection_preview();
  }
}

// Ends the hover at once, without easing. The tween is killed first so it cannot write the scale
// again, and _hovered and the scale are reset before the sync, which frees the lift only when both
// say the hover is over.
void CardUI::end_hover() {
  _stop_hover_tooltip();
  _cancel_inspection_preview();
  if (_hover_tween) {
    _hover_tween->kill();
    _hover_tween->deleteLater();
    _hover_tween = nullptr;
  }
  _hovered = false;
  _hover_scale = 1.0;
  _sync_hover_lift();
  update();
}

void CardUI::_tween_hover(double target_scale, bool play_shine) {
  _sync_face_layout();
  // Only one hover tween may run, or two would write _hover_scale in turn.
  if (_hover_tween) {
    _hover_tween->kill();
    _hover_tween->deleteLater();
  }
  _hover_tween = new Tween(this);
  // The grown card is a copy above the neighbours; the slot clips the card itself.
  if (target_scale > 1.0 && !_hover_lift && window() != this) _hover_lift = new CardHoverLift(this);
  _hover_tween->track([this] { return _hover_scale; },
                      [this](double v) {
                        _hover_scale = v;
                        _sync_hover_lift();
                      },
                      target_scale, HOVER_TWEEN_SEC, Tween::Ease::BackOut);
  if (play_shine) {
    _hover_tween->track([this] { return _shine; },
                        [this](double v) {
                          _shine = v;
                          update();
                        },
                        target_scale > 1.0 ? 1.0 : 0.0, HOVER_TWEEN_SEC * 2);
  }
  _hover_tween->start();
}

QWidget* CardUI::hover_lift() const { return _hover_lift; }

void CardUI::_sync_hover_lift() {
  auto* lift = static_cast<CardHoverLift*>(_hover_lift.data());
  if (!lift) return;
  // The margin takes a scale such as 1.00005 as back to normal, and the _hovered test keeps the
  // lift alive on the first steps of growing.
  if (_hover_scale <= 1.0 + 1e-4 && !_hovered) {
    lift->hide();  // gone from the screen now, freed later
    lift->deleteLater();
    _hover_lift = nullptr;
    return;
  }
  lift->sync();
}

// Sets the angle at once; _tick then eases it back to zero. A strike in flight owns the rotation,
// so the kick is dropped.
void CardUI::kick(double degrees) {
  if (_dying || _strike_flight) return;
  _rotation = degrees;
  update();
}

// Splitting.

bool CardUI::_split_possible_here() const {
  return stack_count > 1 && hooks().phase() == phase_value(MatchPhase::BUY) && _on_player_board();
}

void CardUI::_stack_badge_pressed() {
  CardZone* z = enclosing_zone();
  // A split needs a free slot for the creature that leaves, so a full zone gets a warning and the
  // squad stays whole.
  if (z && !z->has_empty_slot()) {
    hooks().show_warning(card_t(this, "ui.shop.split_no_space", "No free slot to split the squad into"), 1.2);
    return;
  }
  split_card();
}

// Drag.

bool CardUI::_can_start_drag() const {
  if (_drag_suppressed || _long_press_fired) return false;
  if (preview_mode || _dying || hooks().watch_only() || !card_data) return false;
  if (hooks().phase() != phase_value(MatchPhase::BUY)) return false;
  CardZone* z = enclosing_zone();
  // Cards outside a zone and those on the enemy's board cannot be dragged.
  return z && z->zone_type() != CardZone::ENEMY_BOARD;
}

void CardUI::_start_drag(const QPoint& pointer) {
  // Otherwise the timeout could still arrive during the drag.
  if (_long_press_timer) _long_press_timer->stop();
  if (_hold_tip_shown) QToolTip::hideText();
  _cancel_inspection_preview();
  is_dragging = true;
  _last_pointer_x = pointer.x();
  _tilt_dx = 0;
  if (_hovered) _tween_hover(1.0, false);
  // Keeps the grabbed spot under the pointer: grabbed at (40, 60), with the pointer at (300, 200)
  // in the window, the holder sits at (260, 140).
  _grab_point = _press_point;

  // The preview: a display copy with the source's live stats at the source's size.
  QWidget* top = window();
  auto* holder = new QWidget(top);
  holder->setObjectName("CardDragHolder");
  // Also lets childAt in zone_at look through the holder; without it the search would find the
  // dragged copy instead of the zone beneath.
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* copy = new CardUI();
  copy->adopt_services_of(this);
  // Set before setup, so the copy only peeks at art that is already there, and it ignores input.
  copy->preview_mode = true;
  copy->hide_price = hide_price;
  copy->_chrome_zone_type = _chrome_zone_type;
  copy->setup(card_data.get());
  copy->apply_combat_snapshot(live_snapshot());
  copy->setMinimumSize(size());
  copy->resize(size());
  copy->_paint_alpha = 0.9;
  copy->setAttribute(Qt::WA_TransparentForMouseEvents);
  copy->setParent(holder);
  copy->move(0, 0);
  holder->resize(size());
  holder->move(top->mapFromGlobal(pointer) - _grab_point);
  holder->show();
  holder->raise();
  _drag_holder = holder;
  _drag_preview = copy;

  // The source is made transparent, not hidden, because Qt would take the mouse grab from a hidden
  // widget and the drag would lose its moves and release. Its children paint themselves, so they
  // are hidden one by one.
  _paint_alpha = 0.0;
  for (QObject* child : children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) w->setVisible(false);
  }
  update();
}

namespace {

// The zone under a global point, and the point in its coordinates.
CardZone* zone_at(QWidget* top, const QPoint& global, QPoint& local) {
  // Starts at the deepest widget under the point and climbs, so a card or label inside a zone
  // still leads to that zone; a point outside the window gives null.
  QWidget* w = top->childAt(top->mapFromGlobal(global));
  for (; w; w = w->parentWidget()) {
    if (auto* z = dynamic_cast<CardZone*>(w)) {
      local = z->zone_widget()->mapFromGlobal(global);
      return z;
    }
  }
  return nullptr;
}

}  // namespace

void CardUI::_drag_move(const QPoint& global_pointer) {
  // Several moves may come between two ticks, so their sideways distance is summed until _tick
  // uses it.
  _tilt_dx += global_pointer.x() - _last_pointer_x;
  _last_pointer_x = global_pointer.x();
  if (_drag_holder) _drag_holder->move(_drag_holder->parentWidget()->mapFromGlobal(global_pointer) - _grab_point);
  QPoint local;
  CardZone* z = window() ? zone_at(window(), global_pointer, local) : nullptr;
  // The zone being left is told before the new one hears of the drag; moves within one zone send
  // only drag_hover.
  if (_hover_zone && _hover_zone != z) _hover_zone->drag_left();
  _hover_zone = z;
  if (z) {
    CardDragPayload payload{"card", card_data, this};
    z->drag_hover(local, payload);
  }
}

void CardUI::_finish_drag(const QPoint& global_pointer) {
  QPointer<CardUI> self(this);
  QPoint local;
  QWidget* top = window();
  CardZone* z = top ? zone_at(top, global_pointer, local) : nullptr;
  if (_hover_zone) _hover_zone->drag_left();
  _hover_zone = nullptr;
  CardDragPayload payload{"card", card_data, this};
  // A drop on no zone, or on one that refuses it, moves nothing; the drag still ends below.
  if (z && z->can_drop_card(local, payload)) z->drop_card(local, payload);
  if (!self) return;
  Q_EMIT signals_hub()->drag_ended();
}

void CardUI::_on_any_drag_ended() {
  if (_drag_holder) _drag_holder->deleteLater();
  _drag_holder = nullptr;
  _drag_preview = nullptr;
  // Only the card that was dragged has something to restore; for others just the leftovers are
  // reset.
  if (is_dragging && !_dying) {
    is_dragging = false;
    _paint_alpha = 1.0;
    for (QObject* child : children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w) continue;
      // The badge and the status bar have their own rules for being seen; showing every child
      // would put a badge on a single card.
      if (w == _stack_badge) w->setVisible(stack_count >= 2 && !preview_lite);
      else if (w == _status_bar) _refresh_status_visual();
      else w->setVisible(true);
    }
    _refresh_tag_visuals();
    update();
  }
  is_dragging = false;
  _tilt_dx = 0;
}

void CardUI::_tick(double delta) {
  // A strike sets the rotation it wants drawn.
  if (_dying || _strike_flight) return;
  // Tilt is half a degree per pixel moved since the last tick, at most 15: 20 pixels give 10
  // degrees, 40 give 15.
  double target = is_dragging ? std::clamp(_tilt_dx * 0.5, -15.0, 15.0) : 0.0;
  // The share of the gap closed in this tick: dragging with a delta of 0.02 closes 0.3 of it, so 0
  // moves to 3 on the way to 10. The cap at 1 stops a long frame from overshooting.
  double k = std::min(1.0, (is_dragging ? 15.0 : 10.0) * delta);
  double next = _rotation + (target - _rotation) * k;
  // Easing alone would only creep towards zero; the snap ends it, and with it the repaints.
  if (std::abs(next) < 0.01 && target == 0.0) next = 0.0;
  // Spent after each tick, so a pointer held still lets the card swing back upright.
  _tilt_dx = 0;
  if (next != _rotation) {
    _rotation = next;
    update();  // a hit's kick easing back
    if (_drag_preview) {
      _drag_preview->_rotation = next;
      _drag_preview->update();
    }
  }
}
