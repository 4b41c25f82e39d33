#pragma once
// A one-shot timer counted in frames of the FrameClock, so that tests move
// it by stepping the clock instead of waiting.
#include <QObject>
#include <QPointer>

class FrameClock;

class FrameTimer : public QObject {
  Q_OBJECT
 public:
  explicit FrameTimer(double seconds, QObject* parent = nullptr);
  void start();                // restarts from the full time
  void start(double seconds);  // with a new time
  void stop();
  bool active() const { return _active; }
  double wait_time() const { return _seconds; }
  double time_left() const { return _active ? _seconds - _elapsed : 0.0; }

 Q_SIGNALS:
  void timeout();

 private:
  void tick(double delta);
  double _seconds;
  double _elapsed = 0.0;
  bool _active = false;
  QMetaObject::Connection _conn;
};
