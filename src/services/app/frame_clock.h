#pragma once
// The one frame tick of the program (60 Hz). Animations and "wait a frame"
// steps listen to ticked; calls deferred to the end of the frame run after
// every listener of that tick. Tests drive it with step() instead of a timer.
//
// The frames run at their full rate only while something wants them: an
// animation, a tween or a drawn timer holds the clock, a frame-end call or a
// fresh repaint keeps it awake for a few frames. What changes at a slower
// pace of its own (a flipbook's pictures) asks for the one tick it needs
// instead. Otherwise the clock only pulses a few times a second, enough for
// the waits and polls that read the wall clock, and a screen where nothing
// moves costs next to nothing. Each tick reports the time that really
// passed, so what moves keeps its pace whatever the rate.
#include <QElapsedTimer>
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
  static constexpr int FRAME_MS = 16;
  // The pulse with nothing to draw: polls and rule timers stay within this of their time.
  static constexpr int IDLE_MS = 100;
  // A late tick (a busy machine, the idle pulse) reports at most this: what
  // moves may jump, never skip an animation whole.
  static constexpr double MAX_FRAME_DELTA = 0.25;
  // Frames kept after a repaint or a frame-end call with nothing holding.
  static constexpr int AWAKE_FRAMES = 20;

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

  // Full-rate frames while anything holds the clock. Holding twice is
  // holding once; a holder that goes away lets go.
  void hold(QObject* holder);
  void release(QObject* holder);
  void hold_while(QObject* holder, bool on) { on ? hold(holder) : release(holder); }
  bool held_by(const QObject* holder) const;
  bool held() const { return !_holders.empty(); }
  // Full rate for the next frames with nothing holding (a repaint just
  // happened; a frame-end call waits).
  void keep_awake(int frames = AWAKE_FRAMES);
  // A tick at the latest when elapsed() reaches that time: for what changes
  // at its own pace (a flipbook's next picture), which would not want sixty
  // frames a second for it. A tick forgets every ask made before it, so
  // whatever still wants one asks again from its tick.
  void wake_at(double elapsed_time);
  // The window repaint asked for in this frame is a paced one (its next is
  // asked for with wake_at): it keeps the clock awake no longer. The window's
  // pacer takes the mark with the repaint.
  void mark_paced_repaint() { _paced_repaint = true; }
  bool take_paced_repaint() {
    const bool paced = _paced_repaint;
    _paced_repaint = false;
    return paced;
  }
  // Nothing is seen (the window is minimised or hidden): the holders wait and
  // the clock only pulses, so the rules' timers go on.
  void set_unseen(bool unseen);
  bool unseen() const { return _unseen; }
  // Whether the frames come at their full rate now (or would, once started).
  bool at_full_rate() const;
  // The real timer's interval now: FRAME_MS at the full rate, else IDLE_MS or
  // the time left to the soonest asked-for tick.
  int interval_ms() const;

  // One or more frames by hand: each emits ticked then runs the end-of-frame calls.
  void step(int frames = 1);
  // One frame of that length by hand: a late frame.
  void step_by(double seconds);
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
  // presentation): each tick reports its length times this. Replays set it
  // to their playback speed; 1.0 otherwise. Waits that must stay real read
  // the wall clock instead.
  void set_time_scale(double scale);
  double time_scale() const { return _time_scale; }

  int64_t frame_count() const { return _frames; }
  // The frame time passed: the sum of the ticks' lengths, unscaled.
  double elapsed() const { return _whole_frames * FRAME_SECONDS + _other_seconds; }

 Q_SIGNALS:
  void ticked(double delta);

 private:
  struct Deferred {
    QPointer<QObject> ctx;
    std::function<void()> fn;
  };
  void run_frame(double seconds, bool whole_frame = false);
  void on_timer();
  void pace();

  QTimer* _timer = nullptr;
  QElapsedTimer _since_tick;
  std::vector<Deferred> _deferred;
  std::vector<std::pair<QObject*, QMetaObject::Connection>> _holders;
  int64_t _frames = 0;
  int64_t _whole_frames = 0;    // frames of exactly FRAME_SECONDS (stepped by hand)
  double _other_seconds = 0.0;  // the lengths of all other frames
  int _awake = 0;
  std::vector<double> _wakes;  // elapsed() times a tick was asked for
  bool _paced_repaint = false;
  bool _unseen = false;
  bool _started = false;
  const Clock* _wall = nullptr;
  double _time_scale = 1.0;
};
