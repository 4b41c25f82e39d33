/*
 * Paints empty board slots from a small cache of immutable styles. SocketStyle::of picks one by
 * its two flags and creates it on first request; paint then layers body, inner shadow, edge and
 * optional plus mark over the given rectangle. The sizes are worked out from that rectangle on
 * each call, so one style serves slots of any size.
 */
#include "screens/table/socket_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

std::array<std::shared_ptr<const SocketStyle>, 4>& styles() {
  static std::array<std::shared_ptr<const SocketStyle>, 4> all;
  return all;
}

QColor rgb(double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

}  // namespace

std::shared_ptr<const SocketStyle> SocketStyle::of(bool with_plus, bool is_lit) {
  // The two flags form an index from 0 to 3: plus without lit is 2, both together 3.
  auto& slot = styles()[size_t((with_plus ? 2 : 0) + (is_lit ? 1 : 0))];
  // The constructor is private, so std::make_shared could not call it; new works inside this
  // member.
  if (!slot) slot.reset(new SocketStyle(with_plus, is_lit));
  return slot;
}

int SocketStyle::styles_made() {
  return int(std::count_if(styles().begin(), styles().end(), [](const auto& s) { return bool(s); }));
}

SocketStyle::SocketStyle(bool plus, bool lit) : _plus(plus), _lit(lit) {}

QColor SocketStyle::body_top() const { return _lit ? rgb(0.3, 0.2, 0.07, 0.55) : rgb(0, 0, 0, 0.5); }
QColor SocketStyle::body_bottom() const { return _lit ? rgb(0.4, 0.27, 0.1, 0.34) : rgb(0.07, 0.05, 0.04, 0.22); }
QColor SocketStyle::rim() const { return _lit ? rgb(1.0, 0.86, 0.6, 0.55) : rgb(1.0, 0.9, 0.75, 0.15); }
QColor SocketStyle::plus_color() const { return rgb(1.0, 0.88, 0.62, _lit ? 0.55 : 0.16); }

double SocketStyle::corner_radius(const QRectF& rect) {
  // The cap at half the shorter side keeps opposite corners from overlapping: a 12 x 40 slot gets
  // 6 instead of 9.
  return std::min(RADIUS, std::min(rect.width(), rect.height()) / 2);
}

double SocketStyle::plus_arm(const QRectF& rect) {
  // 7% of the shorter side within limits: 100 gives 7, 50 is raised to 5 and 200 is cut to 11.
  return std::clamp(0.07 * std::min(rect.width(), rect.height()), 5.0, 11.0);
}

QPolygonF SocketStyle::outline(const QRectF& r, double radius) {
  QPolygonF poly;
  struct Corner {
    QPointF centre;
    double start_deg;
  };
  const Corner corners[4] = {{{r.right() - radius, r.top() + radius}, -90},
                             {{r.right() - radius, r.bottom() - radius}, 0},
                             {{r.left() + radius, r.bottom() - radius}, 90},
                             {{r.left() + radius, r.top() + radius}, 180}};
  for (const Corner& c : corners) {
    // Both ends are included, so each corner has 7 points, 15 degrees apart, 28 in all. With y
    // pointing down, growing angles run clockwise, and joining one corner's last point to the next
    // one's first makes the straight sides.
    for (int i = 0; i <= STEPS; ++i) {
      double a = (c.start_deg + 90.0 * i / STEPS) * M_PI / 180.0;
      poly << c.centre + QPointF(std::cos(a), std::sin(a)) * radius;
    }
  }
  return poly;
}

void SocketStyle::paint(QPainter& p, const QRectF& rect) const {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double r = corner_radius(rect);
  QPainterPath body;
  body.addPolygon(outline(rect, r));
  body.closeSubpath();
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  fill.setColorAt(0, body_top());
  fill.setColorAt(1, body_bottom());
  p.fillPath(body, fill);

  // Inner shadow: strongest at the top, gone from 45% of the height down.
  QRectF inner = rect.adjusted(1.5, 1.5, -1.5, -1.5);
  QPainterPath shadow;
  shadow.addPolygon(outline(inner, std::max(1.0, r - 1.5)));
  shadow.closeSubpath();
  QLinearGradient sh(rect.topLeft(), rect.bottomLeft());
  sh.setColorAt(0, rgb(0, 0, 0, 0.55));
  sh.setColorAt(0.45, rgb(0, 0, 0, 0));
  sh.setColorAt(1, rgb(0, 0, 0, 0));
  // Without this, drawPath would also fill the shapes with whatever brush the caller had set and
  // cover the body.
  p.setBrush(Qt::NoBrush);
  // Centred 1.5 inside the edge, a 2.5 wide stroke covers from 0.25 to 2.75 inwards.
  p.setPen(QPen(QBrush(sh), 2.5));
  p.drawPath(shadow);

  // Edge: the rim's alpha grows from 35% at the top to full at the bottom.
  QRectF edge_rect = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath edge;
  edge.addPolygon(outline(edge_rect, r));
  edge.closeSubpath();
  QColor top = rim(), bottom = rim();
  // For the lit rim the top alpha is 0.55 * 0.35, about 0.19.
  top.setAlphaF(rim().alphaF() * 0.35f);
  QLinearGradient eg(rect.topLeft(), rect.bottomLeft());
  eg.setColorAt(0, top);
  eg.setColorAt(1, bottom);
  p.setPen(QPen(QBrush(eg), 1));
  p.drawPath(edge);

  if (_plus) {
    const double arm = plus_arm(rect);
    const QPointF c = rect.center();
    p.setPen(QPen(plus_color(), 1.5));
    p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
  }
  // Gives the caller back its own pen, brush and render hints.
  p.restore();
}
