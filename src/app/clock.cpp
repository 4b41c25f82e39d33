/*
 * Serves one replaceable process-wide clock; global falls back to a static SystemClock, and an
 * installed clock is not owned, so it must outlive its use.
 */
#include "app/clock.h"

#include <chrono>

namespace {
Clock* g_clock = nullptr;
}

double SystemClock::now_seconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::unix_seconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Clock* Clock::global() {
  static SystemClock system;
  return g_clock ? g_clock : &system;
}

void Clock::set_global(Clock* clock) { g_clock = clock; }
