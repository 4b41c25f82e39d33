#pragma once
// Waits on the sockets' events (never a sleep) until cond holds; a wake-up
// timer bounds each wait so a lost answer fails the test instead of hanging.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

template <class F>
bool wait_for(F cond) {
  QTimer wake;
  wake.start(20);
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return cond();
}
