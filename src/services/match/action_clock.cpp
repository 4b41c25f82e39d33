/*
 * Measures a turn as wall time since its start minus the time it was held. Every change to the
 * holds goes through apply_pause_state, which opens or closes the current pause span, and run_out
 * turns a spent timer into the expired state that turn_elapsed reads. Read turn_elapsed before
 * stop or start, as both clear that state.
 */
#include "services/match/action_clock.h"

#include <algorithm>

double ActionClock::time_left() const {
  if (!_running) return 0.0;
  double paused = _paused_total;
  if (_paused_since >= 0.0) paused += _now() - _paused_since;
  // With a limit of 30, a start at 100, 5 seconds held and now at 112, 7 seconds are used and 23
  // remain.
  return std::max(0.0, _limit - (_now() - _started_at - paused));
}

void ActionClock::start(double seconds) {
  _running = true;
  _expired = false;
  _limit = std::max(0.0, seconds);
  _started_at = _now();
  _paused_total = 0.0;
  _paused_since = -1.0;
  apply_pause_state();
}

void ActionClock::stop() {
  _running = false;
  _expired = false;
  _started_at = 0.0;
  _paused_total = 0.0;
  _paused_since = -1.0;
}

void ActionClock::apply_pause_state() {
  if (!_running) return;
  const bool held = paused();
  // Only the first hold opens a span and only the last release closes it, so overlapping holds are
  // not counted twice. A negative _paused_since means no open span.
  if (held && _paused_since < 0.0) {
    _paused_since = _now();
  } else if (!held && _paused_since >= 0.0) {
    _paused_total += _now() - _paused_since;
    _paused_since = -1.0;
  }
}

// A timer that ran out counts its whole length: the time-out it causes
// charges the expired turn, so a side that only stalls drains its bank.
double ActionClock::turn_elapsed() const {
  if (_expired) return _limit;
  if (!_running) return 0.0;
  return std::max(0.0, _limit - time_left());
}

bool ActionClock::run_out() {
  if (!_running || paused() || time_left() > 0.0) return false;
  _running = false;
  _expired = true;
  return true;
}

void ActionClock::hold(const std::string& who, bool on) {
  if (on)
    _holds.insert(who);
  else
    _holds.erase(who);
  apply_pause_state();
}

void ActionClock::release_all() {
  _holds.clear();
  _replay_hold = false;
  apply_pause_state();
}

void ActionClock::hold_for_skill() {
  _replay_hold = true;
  apply_pause_state();
}

void ActionClock::release_skill_hold() {
  _replay_hold = false;
  apply_pause_state();
}

void ActionClock::reset() {
  stop();
  _replay_hold = false;
  apply_pause_state();
}
