#include "services/app/frame_clock.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "services/app/clock.h"
#include "services/app/service_scope.h"

namespace {
constexpr const char* CLOCK_PROPERTY = "quorval_frame_clock";

// The steady system clock of frames no wall clock was paired with; it holds no state.
const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}
}

FrameClock::FrameClock(QObject* parent) : QObject(parent) {
  _timer = new QTimer(this);
  _timer->setTimerType(Qt::PreciseTimer);
  _timer->setInterval(IDLE_MS);
  connect(_timer, &QTimer::timeout, this, &FrameClock::on_timer);
}

FrameClock::~FrameClock() {
  for (auto& h : _holders) disconnect(h.second);
}

void FrameClock::attach_to(QObject* root) { ServiceScope::attach(root, CLOCK_PROPERTY, this); }

FrameClock* FrameClock::of(const QObject* object) { return ServiceScope::find_as<FrameClock>(object, CLOCK_PROPERTY); }

void FrameClock::start() {
  _started = true;
  _since_tick.start();
  _timer->setInterval(interval_ms());
  _timer->start();
}

void FrameClock::stop() {
  _started = false;
  _timer->stop();
}

bool FrameClock::running() const { return _timer->isActive(); }

void FrameClock::hold(QObject* holder) {
  if (!holder || held_by(holder)) return;
  auto gone = connect(holder, &QObject::destroyed, this, [this, holder] { release(holder); });
  _holders.emplace_back(holder, gone);
  pace();
}

void FrameClock::release(QObject* holder) {
  auto it = std::find_if(_holders.begin(), _holders.end(), [holder](const auto& h) { return h.first == holder; });
  if (it == _holders.end()) return;
  disconnect(it->second);
  _holders.erase(it);
  pace();
}

bool FrameClock::held_by(const QObject* holder) const {
  return std::any_of(_holders.begin(), _holders.end(), [holder](const auto& h) { return h.first == holder; });
}

void FrameClock::keep_awake(int frames) {
  if (frames <= _awake) return;
  _awake = frames;
  pace();
}

void FrameClock::wake_at(double elapsed_time) {
  if (!std::isfinite(elapsed_time)) return;
  _wakes.push_back(elapsed_time);
  if (!_started || at_full_rate()) return;  // the full-rate frames come sooner anyway
  // Asked between ticks: a timer already due by then is left as it runs.
  const int want = interval_ms();
  if (_timer->isActive() && _timer->remainingTime() >= 0 && _timer->remainingTime() <= want) return;
  _timer->start(want);
}

void FrameClock::set_unseen(bool unseen) {
  if (_unseen == unseen) return;
  _unseen = unseen;
  pace();
}

bool FrameClock::at_full_rate() const {
  if (!_deferred.empty()) return true;  // "wait a frame" means the next frame, not the next pulse
  if (_unseen) return false;
  return !_holders.empty() || _awake > 0;
}

int FrameClock::interval_ms() const {
  if (at_full_rate()) return FRAME_MS;
  if (_unseen || _wakes.empty()) return IDLE_MS;
  // The time from now to the soonest ask, rounded up so the tick lands just
  // past it rather than a hair short.
  const double soonest = *std::min_element(_wakes.begin(), _wakes.end());
  const double now = elapsed() + (_started && _since_tick.isValid() ? _since_tick.nsecsElapsed() / 1e9 : 0.0);
  return std::clamp(static_cast<int>(std::ceil((soonest - now) * 1000.0)) + 1, 1, IDLE_MS);
}

void FrameClock::pace() {
  if (!_started) return;
  const int want = interval_ms();
  if (_timer->interval() == want && _timer->isActive()) return;
  // Waking up: the next tick counts from now, so what starts moving now
  // starts from its beginning and not from the last pulse.
  if (want == FRAME_MS) _since_tick.restart();
  _timer->start(want);
}

void FrameClock::on_timer() {
  const double seconds = std::clamp(_since_tick.nsecsElapsed() / 1e9, 0.0, MAX_FRAME_DELTA);
  _since_tick.restart();
  run_frame(seconds);
  pace();
}

void FrameClock::step(int frames) {
  for (int i = 0; i < frames; ++i) run_frame(FRAME_SECONDS, true);
}

void FrameClock::step_by(double seconds) {
  run_frame(std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0);
}

void FrameClock::advance(double seconds) {
  step(static_cast<int>(std::ceil(seconds / FRAME_SECONDS - 1e-9)));
}

void FrameClock::call_at_frame_end(QObject* ctx, std::function<void()> fn) {
  _deferred.push_back({QPointer<QObject>(ctx), std::move(fn)});
  pace();
}

void FrameClock::run_frame(double seconds, bool whole_frame) {
  ++_frames;
  // Whole frames are counted, not summed: n frames are exactly n sixtieths.
  if (whole_frame) ++_whole_frames;
  else _other_seconds += seconds;
  if (_awake > 0) --_awake;
  // The asks and the paced mark were for this tick; what still wants one asks again.
  _wakes.clear();
  _paced_repaint = false;
  Q_EMIT ticked(seconds * _time_scale);
  // Calls queued while these run wait for the next frame.
  std::vector<Deferred> now;
  now.swap(_deferred);
  for (auto& d : now) {
    if (d.ctx && d.fn) d.fn();
  }
}

void FrameClock::set_time_scale(double scale) {
  _time_scale = std::isfinite(scale) && scale > 0.0 ? std::clamp(scale, MIN_TIME_SCALE, MAX_TIME_SCALE) : 1.0;
}

const Clock& FrameClock::wall_clock() const { return _wall ? *_wall : system_clock(); }

const Clock& FrameClock::wall_of(const FrameClock* frames) { return frames ? frames->wall_clock() : system_clock(); }
