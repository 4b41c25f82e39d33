#pragma once
// Time that rules and timers read. The program uses the steady system clock;
// tests install a manual clock and move it by hand, so nothing sleeps.
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now_seconds() const = 0;
  int64_t now_usec() const { return static_cast<int64_t>(now_seconds() * 1e6); }

  // The clock every timer reads; the system clock unless one is installed.
  static Clock* global();
  static void set_global(Clock* clock);  // nullptr restores the system clock
};

class SystemClock : public Clock {
 public:
  double now_seconds() const override;
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : _now(start) {}
  double now_seconds() const override { return _now; }
  void advance(double seconds) { _now += seconds; }
  void set(double seconds) { _now = seconds; }

 private:
  double _now;
};
