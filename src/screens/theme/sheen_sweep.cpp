/*
 * Turns the frame clock's elapsed time into a band position, paints it as a gradient, and asks a
 * widget to repaint while the band moves. follow only requests updates; the control itself has to
 * call paint with the time from now. The named child object that follow adds is both the marker
 * that following looks for and the context of the tick connection, so deleting it ends the
 * updates.
 */
#include "screens/theme/sheen_sweep.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "services/app/frame_clock.h"

namespace {
constexpr const char* FOLLOWER_NAME = "_sheen_follower";
constexpr double RESTING = -10.0;
}  // namespace

double SheenSweep::band_position(double seconds) {
  double phase = std::fmod(std::max(0.0, seconds), PERIOD_SECONDS);
  if (phase >= SWEEP_SECONDS) return RESTING;
  // Eased so the light slows a little as it leaves the face.
  double t = phase / SWEEP_SECONDS;
  // At 0.55 s, t is 0.5 and eased is 0.75, which puts the centre at -0.14 + 0.75 * 1.28 = 0.82.
  double eased = 1.0 - (1.0 - t) * (1.0 - t);
  return -BAND_HALF_WIDTH + eased * (1.0 + 2.0 * BAND_HALF_WIDTH);
}

bool SheenSweep::sweeping(double seconds) { return band_position(seconds) > RESTING; }

double SheenSweep::now(const QWidget* w) {
  const FrameClock* clock = FrameClock::of(w);
  return clock ? clock->elapsed() : 0.0;
}

void SheenSweep::paint(QPainter& p, const QRectF& r, const QPainterPath& shape, double seconds) {
  double c = band_position(seconds);
  if (c <= RESTING || r.isEmpty()) return;
  // Along the diagonal from top-left to bottom-right; the band stands across it.
  QLinearGradient band(r.topLeft(), r.bottomRight());
  // QGradient ignores stops outside 0 to 1, so those of a band partly off the face are held at its
  // ends.
  auto at = [](double v) { return std::clamp(v, 0.0, 1.0); };
  QColor clear(255, 255, 255, 0);
  band.setColorAt(0.0, clear);
  band.setColorAt(at(c - BAND_HALF_WIDTH), clear);
  band.setColorAt(at(c), QColor(255, 250, 235, 90));
  band.setColorAt(at(c + BAND_HALF_WIDTH), clear);
  band.setColorAt(1.0, clear);
  p.save();
  p.fillPath(shape, band);
  p.restore();
}

void SheenSweep::follow(QWidget* w) {
  if (!w || following(w)) return;
  FrameClock* clock = FrameClock::of(w);
  if (!clock) return;  // outside any clock's tree nothing sweeps
  auto* follower = new QObject(w);
  follower->setObjectName(FOLLOWER_NAME);
  QObject::connect(clock, &FrameClock::ticked, follower, [w, clock, was = false]() mutable {
    bool now_sweeping = sweeping(clock->elapsed());
    if (now_sweeping || was) w->update();  // the last update clears the band
    was = now_sweeping;
  });
}

void SheenSweep::unfollow(QWidget* w) {
  if (!w) return;
  if (auto* f = w->findChild<QObject*>(FOLLOWER_NAME, Qt::FindDirectChildrenOnly)) delete f;
}

bool SheenSweep::following(const QWidget* w) {
  // A search of direct children only keeps a nested control's follower from counting as this
  // widget's own.
  return w && w->findChild<QObject*>(FOLLOWER_NAME, Qt::FindDirectChildrenOnly) != nullptr;
}
