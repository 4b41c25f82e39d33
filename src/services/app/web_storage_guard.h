#pragma once
// In web builds the user data lives in the browser's storage for the page.
// Once per run, when the main menu is up, the page is asked to keep that
// storage persistent and to tell its quota; a quota under 400 MiB is taken
// for a private window, and the player is warned for 12 s. Outside web
// builds, and on every later call, nothing happens.
#include <QObject>
#include <QPointer>
#include <functional>

class Clock;
class FrameClock;
class WebBridge;

class WebStorageGuard : public QObject {
  Q_OBJECT
 public:
  static constexpr long long PRIVATE_QUOTA_BYTES = 400LL * 1024 * 1024;
  static constexpr double WAIT_SEC = 0.25;
  static constexpr int MAX_WAITS = 40;
  static constexpr double WARNING_SEC = 12.0;
  // The page function that starts the probe and the global it fills ({done, persisted, quota}).
  static constexpr const char* PROBE_FUNCTION = "__quorvalStorageProbe";
  static constexpr const char* STATE_OBJECT = "__quorvalStorage";

  // warn: shows the private-window warning for that many seconds.
  WebStorageGuard(bool web, WebBridge* bridge, const Clock& clock, FrameClock& frames,
                  std::function<void(double seconds)> warn, QObject* parent = nullptr);

  // host: the main menu; the check ends silently when it is freed before the probe ends.
  void check(QObject* host);
  bool started() const { return _started; }
  bool running() const { return _running; }

 private:
  void on_frame();
  void finish();

  bool _web;
  WebBridge* _bridge;
  const Clock& _clock;
  std::function<void(double)> _warn;
  QPointer<QObject> _host;
  bool _started = false, _running = false;
  int _waits = 0;
  double _next_wait = 0.0;
};
