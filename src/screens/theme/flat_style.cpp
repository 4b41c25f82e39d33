/*
 * Paints a rounded rectangle from back to front: shadow, then centre and border. draw first grows
 * the given rectangle by expand and paints nothing if no area is left. overdraw tells how far that
 * painting can reach beyond the rectangle, so a change to the shadow or growth in one must be
 * matched in the other.
 */
#include "screens/theme/flat_style.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QMarginsF FlatStyle::overdraw() const {
  double e = std::max(0.0, expand);
  double s = shadow_size > 0 ? shadow_size : 0;
  // With expand 2, shadow size 8 and offset (0, 4), the margins are 10 left, 6 top, 10 right and
  // 14 bottom.
  return QMarginsF(e + std::max(0.0, s - shadow_offset.x()), e + std::max(0.0, s - shadow_offset.y()),
                   e + s + std::max(0.0, shadow_offset.x()), e + s + std::max(0.0, shadow_offset.y()));
}

void FlatStyle::draw(QPainter& p, const QRectF& rect_in) const {
  QRectF rect = rect_in.adjusted(-expand, -expand, expand, expand);
  if (rect.width() <= 0 || rect.height() <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, anti_aliased);
  // Capped at half the shorter side, so a large corner_radius gives a pill shape.
  double r = std::min<double>(corner_radius, std::min(rect.width(), rect.height()) * 0.5);
  if (shadow_size > 0 && shadow_color.alphaF() > 0) {
    // A soft shadow: rings of falling alpha around the moved shape.
    QRectF sr = rect.translated(shadow_offset);
    // The shapes are filled from the largest inwards and overlap, so alpha builds up towards the
    // face. At size 4 the outermost has k = 0.2 and adds 0.02 of the shadow's alpha, the innermost
    // k = 0.8 and 0.32.
    for (int i = shadow_size; i >= 1; --i) {
      QColor c = shadow_color;
      double k = 1.0 - double(i) / (shadow_size + 1);
      c.setAlphaF(shadow_color.alphaF() * k * k / shadow_size * 2.0);
      QPainterPath path;
      path.addRoundedRect(sr.adjusted(-i, -i, i, i), r + i, r + i);
      p.fillPath(path, c);
    }
  }
  QPainterPath outer;
  outer.addRoundedRect(rect, r, r);
  if (uniform_border()) {
    double b = border_left;
    if (b > 0 && border_color.alpha() > 0) {
      QPainterPath inner;
      // Taking the border width off the radius keeps the border equally thick round the corners;
      // at 0 the inside is square.
      double ir = std::max(0.0, r - b);
      inner.addRoundedRect(rect.adjusted(b, b, -b, -b), ir, ir);
      // The centre stops at the border's inner edge, so a translucent border does not show
      // bg_color through it.
      if (draw_center && bg_color.alpha() > 0) p.fillPath(inner, bg_color);
      p.fillPath(outer.subtracted(inner), border_color);
    } else if (draw_center && bg_color.alpha() > 0) {
      p.fillPath(outer, bg_color);
    }
  } else {
    if (draw_center && bg_color.alpha() > 0) p.fillPath(outer, bg_color);
    // Per-side borders (tabs use a bottom border only).
    p.setClipPath(outer);
    if (border_top > 0) p.fillRect(QRectF(rect.left(), rect.top(), rect.width(), border_top), border_color);
    if (border_bottom > 0)
      p.fillRect(QRectF(rect.left(), rect.bottom() - border_bottom, rect.width(), border_bottom), border_color);
    if (border_left > 0) p.fillRect(QRectF(rect.left(), rect.top(), border_left, rect.height()), border_color);
    if (border_right > 0)
      p.fillRect(QRectF(rect.right() - border_right, rect.top(), border_right, rect.height()), border_color);
  }
  p.restore();
}
