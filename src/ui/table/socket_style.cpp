/*
 * Paints an empty board slot from one of four immutable styles, chosen by the plus mark and the
 * lit state. of() creates a style at its first request and shares it afterwards; the constructor
 * settles the colours, and paint() derives every size from the rectangle it is given.
 */
#include "ui/table/socket_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

#include "ui/theme/ui_tokens.h"

std::shared_ptr<const SocketStyle> SocketStyle::of(bool plus_mark, bool lit) {
  static std::array<std::shared_ptr<const SocketStyle>, 4> styles;
  // The two flags form an index from 0 to 3: a plus mark without light is 2 + 0 = 2.
  auto& slot = styles[size_t((plus_mark ? 2 : 0) + (lit ? 1 : 0))];
  // The constructor is private, so std::make_shared could not call it.
  if (!slot) slot.reset(new SocketStyle(plus_mark, lit));
  return slot;
}

SocketStyle::SocketStyle(bool plus_mark, bool lit) : _plus(plus_mark), _lit(lit) {
  _fill = lit ? QColor::fromRgbF(0.16f, 0.13f, 0.08f, 0.78f) : QColor::fromRgbF(0.02f, 0.018f, 0.02f, 0.42f);
  _rim = lit ? UITokens::GOLD_HOVER : QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.16f);
}

void SocketStyle::paint(QPainter& p, const QRectF& rect) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The corner radius is 8 for a slot 100 wide and stays between 4 and 12 for very small or large
  // ones.
  double radius = std::clamp(rect.width() * 0.08, 4.0, 12.0);
  // Pulled in so that the rim, at most 2 wide and centred on the path, is not cut off at the edge.
  QRectF r = rect.adjusted(1.5, 1.5, -1.5, -1.5);
  QPainterPath shape;
  shape.addRoundedRect(r, radius, radius);
  p.fillPath(shape, _fill);
  // The inset: a shadow along the top edge fading down.
  QLinearGradient inset(r.topLeft(), QPointF(r.left(), r.top() + std::min(24.0, r.height() * 0.25)));
  inset.setColorAt(0, QColor(0, 0, 0, 90));
  inset.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillPath(shape, inset);
  if (_lit) {
    QColor glow = _rim;
    glow.setAlphaF(0.35f);
    p.setPen(QPen(glow, 6));
    p.drawPath(shape);
  }
  p.setPen(QPen(_rim, _lit ? 2.0 : 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);
  if (_plus) {
    double arm = std::clamp(rect.width() * 0.09, 4.0, 12.0);
    QColor mark = _lit ? UITokens::GOLD_HOVER : QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.28f);
    // The stroke grows with the arm but never drops below 1.5: an arm of 4 would give only 1.12.
    p.setPen(QPen(mark, std::max(1.5, arm * 0.28), Qt::SolidLine, Qt::RoundCap));
    QPointF c = rect.center();
    p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
  }
  p.restore();
}
