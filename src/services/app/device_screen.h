#pragma once
// The device's keep-awake switch: a phone keeps its screen lit while a match
// runs. The phone's own window flag sits behind this on a phone build; this
// machine has no phone bridge, so the stand-in keeps the state it was last
// asked for and logs each change, which is what the bridge is handed.
#include <string>

class DeviceScreen {
 public:
  virtual ~DeviceScreen() = default;
  virtual void keep_screen_on(bool on) = 0;
};

class DeviceScreenStandIn : public DeviceScreen {
 public:
  void keep_screen_on(bool on) override;
  bool kept_on() const { return _on; }

 private:
  bool _on = false;
};
