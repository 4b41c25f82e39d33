#pragma once
// The one frame tick of the program (60 Hz). Animations and "wait a frame"
// steps listen to ticked; calls deferred to the end of the frame run after
// every listener of that tick. Tests drive it with step() instead of a timer.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class Clock;
class QTimer;

class FrameClock : public QObject {
  Q_OBJECT
 public:
  static constexpr double FRAME_SECONDS = 1.0 / 60.0;
  static constexpr double MIN_TIME_SCALE = 0.01;
  static constexpr double MAX_TIME_SCALE = 16.0;

  explicit FrameClock(QObject* parent = nullptr);
  ~FrameClock() override;

  // Makes this the clock found from root and everything under it (the
  // program's window; a test's own root widget).
  void attach_to(QObject* root);
  // The clock attached nearest to the object; null outside any such tree,
  // where nothing animates.
  static FrameClock* of(const QObject* object);

  // Runs the frames on a real timer (the program); tests leave it stopped.
  void start();
  void stop();
  bool running() const;

  // One or more frames by hand: each emits ticked then runs the end-of-frame calls.
  void step(int frames = 1);
  // Advances by a span of time in whole frames (rounded up).
  void advance(double seconds);

  // Runs fn after the listeners of the next tick; skipped when ctx is gone.
  void call_at_frame_end(QObject* ctx, std::function<void()> fn);

  // The wall clock paired with these frames: the "now" of rules, timers and
  // waits (the program's own clock; a test's manual one). The system clock
  // until one is set.
  void set_wall_clock(const Clock* clock) { _wall = clock; }
  const Clock& wall_clock() const;
  // The wall clock of a frame clock; the system clock without one.
  static const Clock& wall_of(const FrameClock* frames);

  // The speed of everything that runs on frame time (animations, the combat
  // presentation): each tick reports FRAME_SECONDS times this. Replays set
  // it to their playback speed; 1.0 otherwise. Waits that must stay real
  // read the wall clock instead.
  void set_time_scale(double scale);
  double time_scale() const { return _time_scale; }

  int64_t frame_count() const { return _frames; }
  double elapsed() const { return _frames * FRAME_SECONDS; }

 Q_SIGNALS:
  void ticked(double delta);

 private:
  struct Deferred {
    QPointer<QObject> ctx;
    std::function<void()> fn;
  };
  void run_frame();

  QTimer* _timer = nullptr;
  std::vector<Deferred> _deferred;
  int64_t _frames = 0;
  const Clock* _wall = nullptr;
  double _time_scale = 1.0;
};
