#pragma once
// Runs the event loop and one round of step() until cond holds: the sockets'
// events drive it (never a sleep); a wake-up timer bounds each wait so a lost
// answer fails the test instead of hanging it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "services/app/frame_clock.h"

template <class S, class F>
bool run_until_stepping(S step, F cond, int limit_ms = 10000, int wake_ms = 10) {
  QTimer wake;
  wake.start(wake_ms);
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < limit_ms) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    step();
  }
  return cond();
}

template <class F>
bool run_until(FrameClock& frames, F cond, int limit_ms = 10000) {
  return run_until_stepping([&frames] { frames.step(); }, cond, limit_ms);
}
