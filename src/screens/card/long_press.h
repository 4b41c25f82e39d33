#pragma once
// The long press that small info widgets (ability chips, status badges)
// share: a left press held 0.45 s without moving more than 12 px fires; the
// release that ends a fired press is consumed, so it is no tap on the card.
// On touch screens the widget keeps its presses; on desktop a press also
// reaches the card beneath.
#include <QObject>
#include <QPoint>
#include <functional>

class FrameTimer;
class QMouseEvent;

class LongPress : public QObject {
 public:
  static constexpr double SECONDS = 0.45;
  static constexpr int MOVE_PX = 12;

  LongPress(QObject* owner, std::function<void()> fired);

  // The owner's mouse handlers pass their events on; each sets the event's
  // acceptance as the rule says.
  void press(QMouseEvent* event);
  void move(QMouseEvent* event);
  void release(QMouseEvent* event);

 private:
  FrameTimer* _timer;
  std::function<void()> _fired_action;
  bool _pressed = false;
  bool _fired = false;
  QPoint _point;
};
