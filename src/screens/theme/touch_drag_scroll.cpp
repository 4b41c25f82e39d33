/*
 * Filters the input window's events and turns one tracked pointer, a finger or the left button as
 * pointer 0, into scroll bar changes. A press only records its position; the first move looks up
 * the widget under it, and once the pointer has gone the slop distance, try_begin() picks the area
 * and axis for the rest of the drag. Release hands the smoothed speed to a fling, which keeps its
 * own area, axis and remainder, so it outlives the cleared drag state. The fling timer then runs
 * until friction, an end of the content or a new press stops it.
 */
#include "screens/theme/touch_drag_scroll.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "screens/theme/touch_helpers.h"
#include "services/app/clock.h"

namespace {

// Controls that use a drag themselves, or that should not start a scroll. QTextEdit and
// QPlainTextEdit are scroll areas too, so try_begin() has to ask this before it tests for a scroll
// area.
bool blocks_scrolling(QWidget* w) {
  return qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QProgressBar*>(w) ||
         qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

QScrollBar* bar_of(QAbstractScrollArea* s, int axis) {
  return axis == 0 ? s->horizontalScrollBar() : s->verticalScrollBar();
}

}  // namespace

// Seconds in both cases: elapsed() counts milliseconds, so 1500 becomes 1.5. Only differences
// between two readings of the same source mean anything.
double TouchDragScroll::now() const { return _clock ? _clock->now_seconds() : _monotonic.elapsed() / 1000.0; }

TouchDragScroll::TouchDragScroll(QWidget* root, const DisplaySettings* display, QObject* parent, QWidget* input,
                                 ToRoot to_root)
    : QObject(parent), _root(root), _to_root(std::move(to_root)), _display(display) {
  setObjectName("TouchDragScroll");
  _monotonic.start();
  // Only the widget that takes the input is asked for its native window: a
  // stage must never get one of its own.
  if (QWidget* source = input ? input : root) {
    // winId() creates the native window if there is none yet; until then windowHandle() can be
    // null and there would be nothing to filter.
    source->winId();
    _window = source->windowHandle();
    if (_window) _window->installEventFilter(this);
  }
  // A running fling ticks on its own timer: the frame clock stops while the
  // game is paused, and scrolling must go on under pause menus.
  _fling_timer.setInterval(16);
  connect(&_fling_timer, &QTimer::timeout, this, [this] {
    const double t = now();
    // A late tick counts as 0.1 s at most, so after a stall a fling at 4000 px/s jumps no more
    // than 400 px. A clock that went back counts as 0.
    step_fling(std::clamp(t - _last_fling_tick, 0.0, 0.1));
    _last_fling_tick = t;
  });
}

QPoint TouchDragScroll::on_root(QPointF window_point) const {
  return (_to_root ? _to_root(window_point) : window_point).toPoint();
}

bool TouchDragScroll::is_enabled() const {
  return enabled_override ? *enabled_override : TouchHelpers::is_touch_ui(_display);
}

// Without overrides exactly one of finger and mouse scrolling is on. The filter asks is_enabled()
// first, so with both overrides true the mouse still does not scroll.
bool TouchDragScroll::is_mouse_enabled() const { return mouse_override ? *mouse_override : !is_enabled(); }

// Axis 0 is horizontal, 1 vertical, and the -1 of "none chosen" is refused. Content that fits its
// area leaves the bar with an empty range and so cannot scroll.
bool TouchDragScroll::can_scroll(QAbstractScrollArea* scroll, int axis) {
  if (!scroll || !scroll->isVisible() || axis < 0) return false;
  const Qt::ScrollBarPolicy policy =
      axis == 0 ? scroll->horizontalScrollBarPolicy() : scroll->verticalScrollBarPolicy();
  if (policy == Qt::ScrollBarAlwaysOff) return false;  // the area never scrolls on that axis
  QScrollBar* bar = bar_of(scroll, axis);
  return bar && bar->maximum() - bar->minimum() > 0;
}

// Returning true hides the event from every control. Only moves of a running drag are hidden;
// presses and releases are tracked here and still passed on.
bool TouchDragScroll::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      if (!is_enabled()) break;
      auto* te = static_cast<QTouchEvent*>(event);
      bool consumed = false;
      // The event is swallowed or passed on as a whole, so one consumed point takes the others
      // with it. on_drag() stands before the || so that it runs for each updated point.
      for (const QEventPoint& p : te->points()) {
        const QPoint pos = on_root(p.position());
        if (p.state() == QEventPoint::Pressed) on_press(p.id(), pos);
        else if (p.state() == QEventPoint::Released) on_release(p.id());
        else if (p.state() == QEventPoint::Updated) consumed = on_drag(p.id(), pos) || consumed;
      }
      if (consumed) return true;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      // cancel_press() sends its motion through this same filter while _dragging is already true,
      // so without the test below it would be swallowed or scrolled by. Half of CANCEL_POS,
      // -50000, is the limit.
      auto* me = static_cast<QMouseEvent*>(event);
      // The synthetic cancelling motion must reach the controls.
      if (me->position().x() <= CANCEL_POS.x() / 2) break;
      const QPoint pos = on_root(me->position());
      if (is_enabled()) {
        // Under the touch layout fingers scroll; motions of a drag in progress go nowhere else.
        if (event->type() == QEvent::MouseMove && _dragging) return true;
        break;
      }
      if (!is_mouse_enabled()) break;
      if (event->type() == QEvent::MouseMove) {
        // _index is 0 only between a left press and its release, and goes back to -1 when
        // try_begin() refuses; from then on the moves go to the controls.
        if (_index != 0 || !(me->buttons() & Qt::LeftButton)) break;
        if (on_drag(0, pos)) return true;
        break;
      }
      if (me->button() != Qt::LeftButton) break;
      if (event->type() == QEvent::MouseButtonPress) on_press(0, pos);
      else on_release(0);
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TouchDragScroll::on_press(int index, QPoint pos) {
  if (_index != -1) return;  // one finger scrolls at a time
  stop_fling();
  _index = index;
  _start_pos = _last_pos = pos;
  _origin = nullptr;
  _origin_looked = false;
  _scroll = nullptr;
  _axis = -1;
  _dragging = false;
  _velocity = 0.0;
  _residue = 0.0;
  _last_time = now();
}

void TouchDragScroll::on_release(int index) {
  if (index != _index) return;
  if (_dragging && _scroll) {
    const double v = std::clamp(_velocity, -MAX_FLING_SPEED, MAX_FLING_SPEED);
    if (std::abs(v) >= MIN_FLING_SPEED) {
      // The fling gets its own copy of area and axis, because the drag's are cleared below. A
      // speed of 5000 is cut to 4000; one of 40 is under the minimum and starts no fling.
      _fling = _scroll;
      _fling_axis = _axis;
      _fling_velocity = v;
      _fling_residue = 0.0;
      _last_fling_tick = now();
      _fling_timer.start();
    }
  }
  _index = -1;
  _dragging = false;
  _scroll = nullptr;
  _origin = nullptr;
}

bool TouchDragScroll::on_drag(int index, QPoint pos) {
  if (index != _index) return false;
  // Looking up waits for the first move, so a motionless tap costs nothing. The flag is needed
  // because a null _origin can also mean that nothing was found.
  if (!_origin_looked) {
    _origin = origin_at(_start_pos);
    _origin_looked = true;
  }
  if (!_dragging) {
    const QPoint moved = pos - _start_pos;
    // A move of (6, 8) is 10 px long and still belongs to the control; (9, 12) is 15 px and may
    // begin a scroll.
    if (std::hypot(double(moved.x()), double(moved.y())) < TouchHelpers::LONG_PRESS_MOVE_PX) return false;
    if (!try_begin(moved)) {
      _index = -1;  // this press never scrolls
      return false;
    }
  }
  const QPoint delta = pos - _last_pos;
  _last_pos = pos;
  // The area was destroyed during the drag. The moves stay swallowed, since the control's press
  // has already been cancelled.
  if (!_scroll) return true;
  // Into the area's own units: the interface scale is the widgets' own, so
  // a window pixel is a widget pixel here.
  const double component = _axis == 0 ? delta.x() : delta.y();
  // The content follows the finger: 10 px downwards lowers the bar's value by 10.
  scroll_by(_scroll, _axis, -component);
  const double t = now();
  const double dt = std::max(0.001, t - _last_time);
  // Averages the newest speed with the earlier ones: 10 px upwards in each 0.01 s is 1000 px/s,
  // which gives 500, then 750. The 1 ms floor on dt avoids a division by zero when two moves carry
  // the same time.
  _velocity = 0.5 * _velocity + 0.5 * (-component / dt);
  _last_time = t;
  return true;
}

bool TouchDragScroll::try_begin(QPoint moved) {
  if (_other_drags && (_other_drags->targeting() || _other_drags->card_drag_running())) return false;
  if (!_origin) return false;
  // Looks from the touched widget up to its nearest scroll area; a blocking control on the way, or
  // a text editor as the area itself, refuses the drag.
  for (QWidget* w = _origin; w; w = w->parentWidget()) {
    if (blocks_scrolling(w)) return false;
    if (qobject_cast<QAbstractScrollArea*>(w)) break;
  }
  const int axis = std::abs(moved.x()) >= std::abs(moved.y()) ? 0 : 1;
  QAbstractScrollArea* found = nullptr;
  // Areas that cannot scroll on this axis are passed over, so a sideways drag in a vertical list
  // can move a horizontal strip around it.
  for (QWidget* w = _origin; w; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (area && can_scroll(area, axis)) {
      found = area;
      break;
    }
  }
  if (!found) return false;
  _scroll = found;
  _axis = axis;
  _dragging = true;
  // The slop distance is not scrolled.
  const double len = std::hypot(double(moved.x()), double(moved.y()));
  // After a move of (0, 20) the last position becomes 12 px below the start, and on_drag() scrolls
  // the other 8. The length is never 0 here, as on_drag() has already required the slop distance.
  _last_pos = _start_pos + QPoint(int(std::lround(moved.x() / len * TouchHelpers::LONG_PRESS_MOVE_PX)),
                                  int(std::lround(moved.y() / len * TouchHelpers::LONG_PRESS_MOVE_PX)));
  _last_time = now();
  cancel_press();
  return true;
}

// Returns the deepest widget rather than its area, so that try_begin() can see the controls
// between the two.
QWidget* TouchDragScroll::origin_at(QPoint pos) const {
  if (!_root) return nullptr;
  QWidget* top = _root->window();
  QWidget* under = top->childAt(pos);
  for (QWidget* w = under; w; w = w->parentWidget())
    if (qobject_cast<QAbstractScrollArea*>(w)) return under;
  // Else the last visible scroll area under the point, children after parents.
  QWidget* last = nullptr;
  for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>()) {
    if (!area->isVisible()) continue;
    const QRect on_window(area->mapTo(top, QPoint()), area->size());
    if (on_window.contains(pos)) last = area;
  }
  return last;
}

void TouchDragScroll::cancel_press() {
  if (!_window) return;
  // The pressed control sees the pointer leave with the button down, so the
  // later release activates nothing.
  QMouseEvent cancel(QEvent::MouseMove, QPointF(CANCEL_POS), QPointF(CANCEL_POS), QPointF(CANCEL_POS), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
  QGuiApplication::sendEvent(_window, &cancel);
}

void TouchDragScroll::scroll_by(QAbstractScrollArea* scroll, int axis, double amount) {
  QScrollBar* bar = bar_of(scroll, axis);
  if (!bar) return;
  _residue += amount;
  const int whole = static_cast<int>(std::trunc(_residue));
  _residue -= whole;
  bar->setValue(std::clamp(bar->value() + whole, bar->minimum(), bar->maximum()));
}

void TouchDragScroll::step_fling(double dt) {
  if (!_fling) {
    stop_fling();
    return;
  }
  QScrollBar* bar = bar_of(_fling, _fling_axis);
  if (!bar) {
    stop_fling();
    return;
  }
  const int before = bar->value();
  // Whole pixels move the bar and the fraction waits: 100 px/s over 0.016 s is 1.6, so 1 px now
  // and 0.6 kept for the next step.
  _fling_residue += _fling_velocity * dt;
  const int whole = static_cast<int>(std::trunc(_fling_residue));
  _fling_residue -= whole;
  bar->setValue(std::clamp(before + whole, bar->minimum(), bar->maximum()));
  // A 0.016 s step keeps about 0.904 of the speed. The floor at 0 stops a long step from reversing
  // the fling.
  _fling_velocity *= std::max(0.0, 1.0 - FRICTION * dt);
  // A step too short for a whole pixel also leaves the bar still, so it must not count as the end.
  const bool stuck = whole != 0 && bar->value() == before;  // an end of the content
  if (std::abs(_fling_velocity) < MIN_FLING_SPEED || stuck) stop_fling();
}

void TouchDragScroll::stop_fling() {
  _fling = nullptr;
  _fling_velocity = 0.0;
  _fling_timer.stop();
}
