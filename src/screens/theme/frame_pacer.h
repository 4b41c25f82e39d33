#pragma once
// Ties the frame clock to the window the player sees: a repaint keeps the
// frames at their full rate a little longer (whatever moved may move again
// next frame) unless it was a paced one (FrameClock::mark_paced_repaint) with
// nothing else repainting lately, and a minimised or hidden window lets the clock pulse only,
// so nothing animates where nobody looks.
#include <QObject>
#include <QPointer>

class FrameClock;
class QWidget;

class FramePacer : public QObject {
  Q_OBJECT
 public:
  FramePacer(QWidget* window, FrameClock& clock);

  // How many repaints of the window woke the clock (a count for the benchmark and tests).
  int64_t repaints() const { return _repaints; }

  // Marks a layer that, while it shows, covers what stands below it inside
  // its parent (the results over the board): what it covers stops moving.
  static void set_covers_below(QWidget* layer, bool covers);
  // Whether anyone sees the widget move: it shows, its window is not
  // minimised, and no covering layer stands over it. Animations of widgets
  // nobody sees skip their repaints.
  static bool seen(const QWidget* w);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow_state();

  QPointer<QWidget> _window;
  QPointer<FrameClock> _clock;
  int64_t _repaints = 0;
  int64_t _last_unpaced = -(int64_t(1) << 40);  // the frame of the last repaint that was not a paced one
};
