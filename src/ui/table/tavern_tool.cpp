/*
 * Sizes and paints a round button whose look follows from its kind, its diameter, three short
 * texts and two flags. The diameter and the caption's visibility feed the size hint, so their
 * setters go through _resize_to_hint, while the other setters only ask for a repaint. Painting
 * puts a gradient plate at plate_rect, strokes the symbol chosen by the kind, then lays the badge,
 * key hint and caption over it when they have text.
 */
#include "ui/table/tavern_tool.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "ui/theme/ui_tokens.h"

TavernTool::TavernTool(const QString& kind, QWidget* parent) : QAbstractButton(parent), _kind(kind) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  _resize_to_hint();
}

// A request below MIN_DIAMETER is raised to it, so 20 ends as 40.
void TavernTool::set_diameter(int px) {
  _diameter = std::max(MIN_DIAMETER, px);
  _resize_to_hint();
}

void TavernTool::set_caption_visible(bool visible) {
  _caption_visible = visible;
  _resize_to_hint();
}

void TavernTool::set_caption(const QString& text) {
  _caption = text;
  update();
}

void TavernTool::set_badge(const QString& text) {
  _badge = text;
  update();
}

void TavernTool::set_key_hint(const QString& text) {
  _key_hint = text;
  update();
}

void TavernTool::set_lit(bool lit) {
  _lit = lit;
  update();
}

void TavernTool::set_frozen(bool frozen) {
  _frozen = frozen;
  update();
}

// With the default diameter of 58 and the caption shown this gives 100 by 79: the larger of 100
// and 62, and 58 + 4 + 11 + 6. Hiding the caption lowers the height to 62.
QSize TavernTool::minimumSizeHint() const {
  return {std::max(MIN_WIDTH, _diameter + 4), _diameter + 4 + (_caption_visible ? CAPTION_PX + 6 : 0)};
}

void TavernTool::_resize_to_hint() {
  setMinimumSize(minimumSizeHint());
  // The width only grows here, so a wider button keeps its width; the height is set to the hint
  // exactly and shrinks when the caption goes.
  resize(std::max(width(), minimumSizeHint().width()), minimumSizeHint().height());
  updateGeometry();
  update();
}

QRect TavernTool::plate_rect() const { return QRect((width() - _diameter) / 2, 2, _diameter, _diameter); }

void TavernTool::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF plate = plate_rect();
  bool on = isEnabled();
  // The gradient starts a fifth of the plate's height above its middle, so the plate looks lit
  // from above.
  QRadialGradient fill(plate.center() - QPointF(0, plate.height() * 0.2), plate.width() * 0.7);
  // Frozen wins over lit for the fill; a tool that is both still gets the gold rim below.
  QColor top = _frozen ? QColor::fromRgbF(0.55f, 0.8f, 0.98f) : (_lit ? UITokens::GOLD : QColor::fromRgbF(0.3f, 0.24f, 0.18f));
  QColor bottom = _frozen ? QColor::fromRgbF(0.12f, 0.3f, 0.5f) : QColor::fromRgbF(0.08f, 0.06f, 0.05f);
  if (!on) {
    top = top.darker(170);
    bottom = bottom.darker(150);
  }
  // Swapping the ends after the darkening makes a held button look pressed in, with its own
  // colours.
  if (isDown()) std::swap(top, bottom);
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setBrush(fill);
  p.setPen(QPen(_lit && on ? UITokens::GOLD_HOVER : UITokens::BORDER_STRONG, 2));
  // The inset of 1 keeps the 2 px rim inside the plate.
  p.drawEllipse(plate.adjusted(1, 1, -1, -1));
  _paint_symbol(p, plate);

  QFont f = font();
  if (!_badge.isEmpty()) {
    f.setPixelSize(std::max(10, _diameter / 4));
    f.setBold(true);
    p.setFont(f);
    double bw = std::max(plate.width() * 0.42, QFontMetricsF(f).horizontalAdvance(_badge) + 8);
    // Seven tenths of the badge lie left of the plate's right edge and the rest hangs over it.
    QRectF badge(plate.right() - bw * 0.7, plate.bottom() - _diameter * 0.32, bw, _diameter * 0.32);
    p.setBrush(UITokens::GOLD_INK);
    p.setPen(QPen(UITokens::GOLD, 1.5));
    p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    p.setPen(UITokens::GOLD_HOVER);
    p.drawText(badge, Qt::AlignCenter, _badge);
  }
  if (!_key_hint.isEmpty()) {
    f.setPixelSize(std::max(9, _diameter / 5));
    f.setBold(true);
    p.setFont(f);
    QRectF key(plate.left() - 2, plate.top(), _diameter * 0.3, _diameter * 0.3);
    p.setBrush(QColor(0, 0, 0, 150));
    p.setPen(QPen(UITokens::BORDER_SUBTLE, 1));
    p.drawRoundedRect(key, 3, 3);
    p.setPen(UITokens::TEXT_SECONDARY);
    p.drawText(key, Qt::AlignCenter, _key_hint);
  }
  if (_caption_visible && !_caption.isEmpty()) {
    f.setPixelSize(CAPTION_PX);
    f.setBold(true);
    p.setFont(f);
    p.setPen(on ? UITokens::TEXT_PRIMARY : UITokens::TEXT_DISABLED);
    // At diameter 58 the caption runs from 2 + 58 + 4 = 64 to 79, which is just the height the
    // hint reserves.
    QRectF cap(0, plate.bottom() + CAPTION_GAP, width(), CAPTION_PX + 4);
    p.drawText(cap, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(f).elidedText(_caption, Qt::ElideRight, width()));
  }
}

void TavernTool::_paint_symbol(QPainter& p, const QRectF& plate) const {
  QPointF c = plate.center();
  double r = plate.width() * 0.22;
  QColor ink = isEnabled() ? UITokens::TEXT_PRIMARY : UITokens::TEXT_DISABLED;
  p.setPen(QPen(ink, std::max(2.0, r * 0.28), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // A kind other than these two gets the snowflake.
  if (_kind == "reroll") {
    // Two arcs chasing each other.
    QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt counts arc angles in sixteenths of a degree: the arcs span 30 to 170 and 210 to 350
    // degrees.
    p.drawArc(ring, 30 * 16, 140 * 16);
    p.drawArc(ring, 210 * 16, 140 * 16);
    double a = std::max(3.0, r * 0.45);
    // 0.87 and 0.5 are the cosine and sine of 30 degrees, so each tick starts where an arc begins.
    p.drawLine(QPointF(c.x() + r * 0.87, c.y() - r * 0.5), QPointF(c.x() + r * 0.87 + a * 0.2, c.y() - r * 0.5 - a));
    p.drawLine(QPointF(c.x() - r * 0.87, c.y() + r * 0.5), QPointF(c.x() - r * 0.87 - a * 0.2, c.y() + r * 0.5 + a));
  } else if (_kind == "upgrade") {
    QPainterPath arrow;
    arrow.moveTo(c.x() - r, c.y() + r * 0.2);
    arrow.lineTo(c.x(), c.y() - r);
    arrow.lineTo(c.x() + r, c.y() + r * 0.2);
    p.drawPath(arrow);
    p.drawLine(QPointF(c.x(), c.y() - r * 0.8), QPointF(c.x(), c.y() + r));
  } else {
    // A six-armed snowflake.
    for (int i = 0; i < 3; ++i) {
      double ang = M_PI / 3 * i + M_PI / 2;
      QPointF d(std::cos(ang) * r, std::sin(ang) * r);
      p.drawLine(c - d, c + d);
    }
  }
}
