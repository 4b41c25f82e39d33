#pragma once
// Time that rules and timers read. The program owns a steady system clock and
// pairs it with its frame clock (FrameClock::wall_clock), which the match
// services, the bots and the widgets read; a test pairs a manual clock and
// moves it by hand, so nothing sleeps.
#include <cmath>
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now_seconds() const = 0;
  int64_t now_usec() const { return static_cast<int64_t>(now_seconds() * 1e6); }
  // Wall-clock Unix seconds, for deadlines that must survive a restart (the
  // monotonic time above starts anew with each run).
  virtual int64_t unix_seconds() const = 0;
};

class SystemClock : public Clock {
 public:
  double now_seconds() const override;
  int64_t unix_seconds() const override;
};

// Its wall clock moves with advance(); set() moves only the monotonic time
// and set_unix() only the wall clock.
class ManualClock : public Clock {
 public:
  static constexpr double DEFAULT_UNIX = 1'800'000'000.0;
  explicit ManualClock(double start = 0.0, double unix_start = DEFAULT_UNIX) : _now(start), _unix(unix_start) {}
  double now_seconds() const override { return _now; }
  int64_t unix_seconds() const override { return static_cast<int64_t>(std::floor(_unix)); }
  void advance(double seconds) {
    _now += seconds;
    _unix += seconds;
  }
  void set(double seconds) { _now = seconds; }
  void set_unix(double seconds) { _unix = seconds; }

 private:
  double _now;
  double _unix;
};
