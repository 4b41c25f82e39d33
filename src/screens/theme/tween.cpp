/*
 * Runs a set of value tracks against one elapsed time that grows with each tick of the frame
 * clock. start() connects to the clock and holds it, and kill() undoes both, so the two must stay
 * paired. When the last track is done the tween kills itself and emits finished(); a kill() from
 * outside emits nothing.
 */
#include "screens/theme/tween.h"

#include <algorithm>
#include <cmath>

#include "services/app/frame_clock.h"

Tween::Tween(QObject* target, FrameClock* clock) : QObject(target), _clock(clock ? clock : FrameClock::of(target)) {}

Tween* Tween::track(std::function<double()> get, std::function<void(double)> set, double to, double seconds,
                    Ease ease, double delay) {
  Track t;
  t.get = std::move(get);
  t.set = std::move(set);
  t.to = to;
  t.seconds = seconds;
  t.delay = delay;
  t.ease = ease;
  _tracks.push_back(std::move(t));
  return this;
}

double Tween::ease(Ease e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::SineOut: return std::sin(t * M_PI / 2);
    case Ease::CubicOut: return 1 - std::pow(1 - t, 3);
    case Ease::BackOut: {
      const double c1 = 1.70158, c3 = c1 + 1;
      // Passes the target before settling: 0 at the start, about 1.088 at half time, 1 at the end.
      return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
    }
    case Ease::QuadIn: return t * t;
    case Ease::QuadOut: return 1 - (1 - t) * (1 - t);
  }
  return t;
}

void Tween::start() {
  if (_running || !_clock) return;
  _running = true;
  _conn = connect(_clock, &FrameClock::ticked, this, &Tween::step);
  _clock->hold(this);  // full-rate frames until it ends
  step(0.0);  // tracks without a wait take their start values now
}

void Tween::kill() {
  if (!_running) return;
  _running = false;
  disconnect(_conn);
  if (_clock) _clock->release(this);
}

void Tween::step(double delta) {
  if (!_running) return;
  _elapsed += delta;
  bool all_done = true;
  for (auto& t : _tracks) {
    if (t.done) continue;
    double local = _elapsed - t.delay;
    if (local < 0) {
      all_done = false;
      continue;
    }
    if (!t.started) {
      t.started = true;
      t.from = t.get ? t.get() : 0.0;
    }
    // With delay 0.2 and length 0.4, an elapsed 0.3 gives k = 0.25. A length of 0 jumps straight
    // to the end value.
    double k = t.seconds <= 0 ? 1.0 : std::min(1.0, local / t.seconds);
    if (t.set) t.set(t.from + (t.to - t.from) * ease(t.ease, k));
    if (k >= 1.0)
      t.done = true;
    else
      all_done = false;
  }
  if (all_done) {
    // Stopping comes first, so listeners to finished() already see running() as false.
    kill();
    Q_EMIT finished();
  }
}
