#pragma once
// The sheen: a soft diagonal band of light that sweeps across a primary
// button or a skinned bar, then rests before the next pass. Its place is a
// function of the frame clock's time only, so every sheened control sweeps
// in step and tests move it by stepping frames.
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

class SheenSweep {
 public:
  SheenSweep() = delete;

  static constexpr double SWEEP_SECONDS = 1.1;     // the band crossing the face
  static constexpr double PERIOD_SECONDS = 3.6;    // one crossing plus the rest after it
  static constexpr double BAND_HALF_WIDTH = 0.14;  // share of the face's diagonal

  // The band's centre along the face's diagonal at a time: from -BAND_HALF_WIDTH
  // (just before the face) to 1 + BAND_HALF_WIDTH during a sweep; nothing
  // (a negative sentinel below that) while it rests.
  static double band_position(double seconds);
  static bool sweeping(double seconds);
  // The time of the frame clock w is under (the one every sheen there reads).
  static double now(const QWidget* w);

  // Paints the band over rect r, clipped to the face's shape.
  static void paint(QPainter& p, const QRectF& r, const QPainterPath& shape, double seconds);

  // Keeps a control repainting on each frame tick while the band moves
  // (and once more when it comes to rest); stopped by unfollow or the control's end.
  static void follow(QWidget* w);
  static void unfollow(QWidget* w);
  static bool following(const QWidget* w);
};
