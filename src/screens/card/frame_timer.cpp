#include "screens/card/frame_timer.h"

#include "services/app/frame_clock.h"

FrameTimer::FrameTimer(double seconds, QObject* parent) : QObject(parent), _seconds(seconds) {}

void FrameTimer::start() {
  _elapsed = 0.0;
  _active = true;
  // The clock of the tree the timer's owner is in; outside one it never fires.
  if (!_conn)
    if (FrameClock* clock = FrameClock::of(this)) _conn = connect(clock, &FrameClock::ticked, this, &FrameTimer::tick);
}

void FrameTimer::start(double seconds) {
  _seconds = seconds;
  start();
}

void FrameTimer::stop() {
  _active = false;
  if (_conn) disconnect(_conn);
  _conn = {};
}

void FrameTimer::tick(double delta) {
  if (!_active) return;
  _elapsed += delta;
  // A small tolerance: whole frames of 1/60 s rarely add up to the exact time.
  if (_elapsed + 1e-9 < _seconds) return;
  stop();
  Q_EMIT timeout();
}
