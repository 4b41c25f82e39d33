/*
 * Paints a ring of equal arcs that starts at the top and runs clockwise, with the first ones lit.
 * set_tier stores the numbers and asks for a repaint; paintEvent then takes the ring's size from
 * ring_for and the angles from segment_span. Each arc is drawn as short straight strokes so that
 * its colour can change along the way.
 */
#include "screens/table/tier_dial.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "screens/table/pointer_passthrough.h"

namespace {

QColor blend(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

TierDial::TierDial(QWidget* parent) : QWidget(parent) {
  setObjectName("TierDial");
  setMinimumSize(24, 24);
}

bool TierDial::event(QEvent* e) {
  // Pointer events only show the tooltip and go on to the parent.
  if (pass_pointer_event(e)) return false;
  return QWidget::event(e);
}

// The value is not limited: one above the maximum lights the whole ring, zero or less lights
// nothing.
void TierDial::set_tier(int value, int maximum) {
  if (value == _tier && maximum == _max_tier) return;
  _tier = value;
  _max_tier = std::max(1, maximum);
  ++_redraws;
  update();
}

// With 6 segments each takes 60 degrees less the gap, so segment 0 runs from -85.5 to -34.5. A
// single segment has no gap and closes the circle.
std::pair<double, double> TierDial::segment_span(int i, int n) {
  n = std::max(1, n);
  double each = 360.0 / n;
  double half_gap = n > 1 ? GAP_DEG / 2 : 0.0;
  return {-90.0 + i * each + half_gap, -90.0 + (i + 1) * each - half_gap};
}

// A side of 100 gives a stroke of 7.5, limited to 6, and a radius of 50 - 3 - 1 = 46, so the outer
// edge stays 1 pixel inside the widget.
TierDial::Ring TierDial::ring_for(QSizeF size) const {
  Ring r;
  r.side = std::min(size.width(), size.height());
  r.width = std::clamp(0.075 * r.side, 3.0, 6.0);
  r.radius = r.side / 2 - r.width / 2 - 1;
  return r;
}

void TierDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Ring ring = ring_for(size());
  QPointF c(width() / 2.0, height() / 2.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0.05f, 0.03f, 0.06f, 0.55f));
  double disc = ring.radius - ring.width / 2;
  if (disc > 0) p.drawEllipse(c, disc, disc);
  const int n = std::max(1, _max_tier);
  for (int i = 0; i < n; ++i) {
    auto [from, to] = segment_span(i, n);
    bool lit = i < _tier;
    int points = lit ? 11 : 12;
    QPointF prev;
    for (int k = 0; k < points; ++k) {
      double a = (from + (to - from) * k / (points - 1)) * M_PI / 180.0;
      QPointF pt(c.x() + std::cos(a) * ring.radius, c.y() + std::sin(a) * ring.radius);
      if (k > 0) {
        double mid_y = (prev.y() + pt.y()) / 2;
        // 0 at the top of the ring and 1 at its bottom, so lit strokes darken downward.
        double t = (mid_y - (c.y() - ring.radius)) / (2 * ring.radius);
        QColor col = lit ? blend(LIT_LIGHT, LIT_DARK, t) : DIM;
        // Dim strokes are translucent: round caps would overlap at the joints and show as brighter
        // dots.
        p.setPen(QPen(col, ring.width, Qt::SolidLine, lit ? Qt::RoundCap : Qt::FlatCap));
        p.drawLine(prev, pt);
      }
      prev = pt;
    }
  }
}
