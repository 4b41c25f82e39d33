/*
 * Tells a held press from a tap: press starts the timer, move stops it once the pointer strays,
 * and release consumes its event only if the timer had fired.
 */
#include "screens/card/long_press.h"

#include <QLineF>
#include <QMouseEvent>

#include "screens/card/card_ui.h"
#include "screens/card/frame_timer.h"

LongPress::LongPress(QObject* owner, std::function<void()> fired)
    : QObject(owner), _timer(new FrameTimer(SECONDS, this)), _fired_action(std::move(fired)) {
  connect(_timer, &FrameTimer::timeout, this, [this] {
    if (!_pressed) return;
    _fired = true;
    _fired_action();
  });
}

void LongPress::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  _pressed = true;
  _fired = false;
  _point = event->position().toPoint();
  _timer->start();
  if (CardMatchHooks::of(this).touch_ui()) event->accept(); else event->ignore();
}

void LongPress::move(QMouseEvent* event) {
  // Only the timer stops; moving back within reach doesn't restart it, so this press can no longer
  // fire.
  if (_pressed && QLineF(event->position(), QPointF(_point)).length() > MOVE_PX) _timer->stop();
  event->ignore();
}

void LongPress::release(QMouseEvent* event) {
  _pressed = false;
  _timer->stop();
  if (_fired) {
    _fired = false;
    event->accept();
    return;
  }
  event->ignore();
}
