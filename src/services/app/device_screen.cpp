/*
 * Keeps the last requested state, off at first, and logs only when a request changes it.
 */
#include "services/app/device_screen.h"

#include "core/log.h"

void DeviceScreenStandIn::keep_screen_on(bool on) {
  if (on == _on) return;
  _on = on;
  Log::info(on ? "DeviceScreen: kept on." : "DeviceScreen: allowed to sleep.");
}
