/*
 * Keeps conditions with the steps they release, checks them on each clock tick, and stays
 * connected only while waits remain.
 */
#include "services/match/frame_waits.h"

#include <utility>

#include "services/app/frame_clock.h"

void FrameWaits::wait_until(std::function<bool()> done, std::function<void()> then) {
  if (done()) {
    then();
    return;
  }
  _waits.push_back(Wait{std::move(done), std::move(then)});
  // One connection serves however many waits there are.
  if (!_tick && _frames) _tick = connect(_frames, &FrameClock::ticked, this, [this](double) { poll(); });
}

void FrameWaits::clear() {
  _waits.clear();
  if (_tick) disconnect(_tick);
  _tick = {};
}

void FrameWaits::poll() {
  // A step may add waits or clear them all: the ready ones leave the list first.
  std::vector<Wait> ready;
  for (auto it = _waits.begin(); it != _waits.end();) {
    if (it->done()) {
      ready.push_back(std::move(*it));
      it = _waits.erase(it);
    } else {
      ++it;
    }
  }
  // Disconnected before the steps run, so a step that adds a wait connects afresh.
  if (_waits.empty() && _tick) {
    disconnect(_tick);
    _tick = {};
  }
  for (Wait& wait : ready) wait.then();
}
