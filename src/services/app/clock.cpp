/*
 * Elapsed time comes from the steady clock, which never jumps back; calendar time comes from the
 * system clock, cut to whole seconds.
 */
#include "services/app/clock.h"

#include <chrono>

double SystemClock::now_seconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::unix_seconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
