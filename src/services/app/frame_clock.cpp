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
  _timer->setInterval(16);
  connect(_timer, &QTimer::timeout, this, &FrameClock::run_frame);
}

FrameClock::~FrameClock() = default;

void FrameClock::attach_to(QObject* root) { ServiceScope::attach(root, CLOCK_PROPERTY, this); }

FrameClock* FrameClock::of(const QObject* object) { return ServiceScope::find_as<FrameClock>(object, CLOCK_PROPERTY); }

void FrameClock::start() { _timer->start(); }
void FrameClock::stop() { _timer->stop(); }
bool FrameClock::running() const { return _timer->isActive(); }

void FrameClock::step(int frames) {
  for (int i = 0; i < frames; ++i) run_frame();
}

void FrameClock::advance(double seconds) {
  step(static_cast<int>(std::ceil(seconds / FRAME_SECONDS - 1e-9)));
}

void FrameClock::call_at_frame_end(QObject* ctx, std::function<void()> fn) {
  _deferred.push_back({QPointer<QObject>(ctx), std::move(fn)});
}

void FrameClock::run_frame() {
  ++_frames;
  Q_EMIT ticked(FRAME_SECONDS * _time_scale);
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
