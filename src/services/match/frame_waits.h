#pragma once
// Waits polled at each tick of a FrameClock: a step runs once its condition
// holds (at once when it already does). The match's waits (the duel bot
// finishing its buys, the hold before a fight) live here and go whole at the
// match's teardown. Nothing sleeps.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class FrameClock;

class FrameWaits : public QObject {
 public:
  explicit FrameWaits(FrameClock* frames) : _frames(frames) {}
  ~FrameWaits() override { clear(); }

  void wait_until(std::function<bool()> done, std::function<void()> then);
  // Every wait goes, its step not run.
  void clear();
  bool empty() const { return _waits.empty(); }

 private:
  struct Wait {
    std::function<bool()> done;
    std::function<void()> then;
  };
  void poll();

  QPointer<FrameClock> _frames;
  std::vector<Wait> _waits;
  QMetaObject::Connection _tick;
};
