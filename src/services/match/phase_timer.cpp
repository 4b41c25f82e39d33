/*
 * Runs one countdown in two forms: a clock deadline while it runs freely, and the seconds left
 * while a hold is set. Starting, pausing and releasing convert between the two, and the frame tick
 * is connected only from start to stop.
 */
#include "services/match/phase_timer.h"

#include <algorithm>

#include "services/app/clock.h"
#include "services/app/frame_clock.h"

PhaseTimer::PhaseTimer(FrameClock* frames, QObject* parent) : QObject(parent), _frames(frames) {
  setObjectName("PhaseTimer");
}

PhaseTimer::~PhaseTimer() { watch_frames(false); }

double PhaseTimer::now() const { return FrameClock::wall_of(_frames).now_seconds(); }

void PhaseTimer::start(double seconds) {
  _running = true;
  const double span = std::max(0.0, seconds);
  _full_time = span;
  if (is_paused()) {
    _left_at_pause = span;
  } else {
    _deadline = now() + span;
  }
  watch_frames(true);
}

void PhaseTimer::stop() {
  _running = false;
  _left_at_pause = 0.0;
  watch_frames(false);
}

double PhaseTimer::time_left() const {
  if (!_running) return 0.0;
  if (is_paused()) return _left_at_pause;
  return std::max(0.0, _deadline - now());
}

void PhaseTimer::pause(const std::string& hold) {
  if (std::find(_holds.begin(), _holds.end(), hold) != _holds.end()) return;
  // Only the first hold takes the remainder; with a hold already set the deadline is stale.
  if (_holds.empty() && _running) _left_at_pause = std::max(0.0, _deadline - now());
  _holds.push_back(hold);
}

void PhaseTimer::release(const std::string& hold) {
  auto it = std::find(_holds.begin(), _holds.end(), hold);
  if (it == _holds.end()) return;
  _holds.erase(it);
  // Started with 30 seconds at 100 and paused at 110, 20 are left; a release at 150 sets the
  // deadline to 170.
  if (_holds.empty() && _running) _deadline = now() + _left_at_pause;
}

void PhaseTimer::release_all() {
  if (_holds.empty()) return;
  _holds.clear();
  if (_running) _deadline = now() + _left_at_pause;
}

void PhaseTimer::poll() {
  if (!_running || is_paused() || now() < _deadline) return;
  // Stopping comes before the signal, so a slot that starts the next countdown is not undone here.
  stop();
  Q_EMIT timeout();
}

void PhaseTimer::watch_frames(bool on) {
  if (!on) {
    if (_tick) disconnect(_tick);
    _tick = {};
    return;
  }
  if (_tick || !_frames) return;
  _tick = connect(_frames, &FrameClock::ticked, this, [this](double) { poll(); });
}
