/*
 * Draws a squad's health as a row of segments: setup() clamps the numbers and decides visibility,
 * and each repaint asks creature_fill() how full every segment is.
 */
#include "screens/card/squad_bar.h"

#include <QPainter>
#include <algorithm>

SquadBar::SquadBar(QWidget* parent) : QWidget(parent) {
  setObjectName("SquadBar");
  setMinimumHeight(BAR_HEIGHT);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void SquadBar::setup(int count, int health, int max_health, bool wounded_single) {
  _count = std::max(0, count);
  _health = std::max(0, health);
  _max_health = std::max(1, max_health);
  setVisible(_count >= 2 || (wounded_single && _count == 1 && _health < _max_health));
  update();
}

// Segment `index` starts after `index` whole shares. With 3 creatures, 15 health and a maximum of
// 30, a share is 10, so the fills are 1.0, 0.5 and 0.0 (clamped up from -0.5).
double SquadBar::creature_fill(int index) const {
  if (_count <= 0) return 0.0;
  double share = double(_max_health) / _count;
  return std::clamp((_health - index * share) / share, 0.0, 1.0);
}

double SquadBar::segment_width() const {
  if (_count <= 0) return 0.0;
  return std::max(1.0, (width() - double(gap()) * (_count - 1)) / _count);
}

void SquadBar::paintEvent(QPaintEvent*) {
  if (_count <= 0 || width() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  double seg = segment_width();
  double top = std::max(0.0, (height() - BAR_HEIGHT) / 2.0);
  for (int i = 0; i < _count; ++i) {
    QRectF r(i * (seg + gap()), top, seg, BAR_HEIGHT);
    p.setPen(Qt::NoPen);
    p.setBrush(COLOR_EMPTY);
    p.drawRoundedRect(r, RADIUS, RADIUS);
    double fill = creature_fill(i);
    if (fill > 0) {
      p.setBrush(COLOR_FILL);
      p.drawRoundedRect(QRectF(r.left(), r.top(), seg * fill, BAR_HEIGHT), RADIUS, RADIUS);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(COLOR_EDGE, 1));
    // The half-pixel inset keeps the 1 px outline, which is centred on its path, inside the
    // segment.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), RADIUS, RADIUS);
  }
}
