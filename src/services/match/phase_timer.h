#pragma once
// The buy phase's one-shot countdown. It reads its frames' wall clock and is
// checked on every frame tick, so tests step time instead of sleeping. Other
// services pause it by name (an online pause, watching a royale fight, the
// tutorial); the countdown runs only while no hold is left, and time spent
// paused is not counted.
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class FrameClock;

class PhaseTimer : public QObject {
  Q_OBJECT
 public:
  // frames: the tick that checks the countdown (none: only poll() ends it).
  explicit PhaseTimer(FrameClock* frames, QObject* parent = nullptr);
  ~PhaseTimer() override;

  void start(double seconds);
  void stop();
  bool is_running() const { return _running; }
  // Seconds left (0 when stopped).
  double time_left() const;
  // The length the countdown was last started with (the clock ring's whole).
  double full_time() const { return _full_time; }

  void pause(const std::string& hold);
  void release(const std::string& hold);
  void release_all();
  bool is_paused() const { return !_holds.empty(); }

  // Checks the clock now; the frame tick calls it too.
  void poll();

 Q_SIGNALS:
  void timeout();

 private:
  double now() const;
  void watch_frames(bool on);

  bool _running = false;
  double _deadline = 0.0;   // clock time of expiry while running unpaused
  double _left_at_pause = 0.0;
  double _full_time = 0.0;
  std::vector<std::string> _holds;
  QPointer<FrameClock> _frames;
  QMetaObject::Connection _tick;
};
