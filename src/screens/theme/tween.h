#pragma once
// A small animation of numeric values, stepped by the frame clock so tests
// move time by hand. Tracks run together; each may wait before it starts and
// takes its start value when it starts. The tween belongs to its target and
// ends with it.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class FrameClock;

class Tween : public QObject {
  Q_OBJECT
 public:
  enum class Ease { Linear, SineOut, CubicOut, BackOut, QuadIn, QuadOut };

  // Parent = the animated object; the clock defaults to the one it is under.
  explicit Tween(QObject* target, FrameClock* clock = nullptr);

  Tween* track(std::function<double()> get, std::function<void(double)> set, double to, double seconds,
               Ease ease = Ease::Linear, double delay = 0.0);
  void start();
  void kill();  // stops where it is
  bool running() const { return _running; }
  double elapsed() const { return _elapsed; }

  static double ease(Ease e, double t);

 Q_SIGNALS:
  void finished();

 private:
  void step(double delta);
  struct Track {
    std::function<double()> get;
    std::function<void(double)> set;
    double to = 0, seconds = 0, delay = 0;
    Ease ease = Ease::Linear;
    bool started = false, done = false;
    double from = 0;
  };
  std::vector<Track> _tracks;
  QPointer<FrameClock> _clock;
  QMetaObject::Connection _conn;
  double _elapsed = 0;
  bool _running = false;
};
