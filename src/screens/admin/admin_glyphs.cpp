/*
 * Paints five small gold pictures with QPainter and puts them on buttons. Control runs from
 * dress() to icon(), which makes a transparent pixmap and has paint() draw the chosen kind into
 * it; paint() takes its star outlines from star(). Coordinates are fractions of the side length,
 * so a picture keeps its proportions at any size.
 */
#include "screens/admin/admin_glyphs.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "screens/theme/ui_tokens.h"

namespace {

// A star of n points between the radii, centred in the square.
QPainterPath star(double side, int points, double outer, double inner) {
  // Corners alternate between the two radii, so n points need 2n corners. With 4 points the step
  // is 45 degrees; corner 0 lies at -90 degrees, which is straight up because y grows downwards.
  QPainterPath path;
  const double c = side / 2;
  for (int i = 0; i < 2 * points; ++i) {
    const double r = (i % 2 == 0 ? outer : inner) * side;
    const double a = M_PI * i / points - M_PI / 2;
    const QPointF p(c + r * std::cos(a), c + r * std::sin(a));
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

void paint(QPainter& p, AdminGlyphs::Kind kind, double s) {
  const QColor gold = UITokens::GOLD;
  // The width follows the size but never drops below 1.2: a side of 36 gives 3, and the floor
  // applies below 14.4.
  p.setPen(QPen(gold, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case AdminGlyphs::Kind::Sparkle: {
      p.setPen(Qt::NoPen);
      p.setBrush(gold);
      p.drawPath(star(s, 4, 0.46, 0.12));
      // These three steps place a second star at 0.4 of the size in the upper right: the centre
      // (0.5s, 0.5s) lands at (0.78s, 0.22s). The order matters, because the last shift is itself
      // scaled by 0.4.
      p.translate(s * 0.28, -s * 0.28);
      p.scale(0.4, 0.4);
      p.translate(s * 0.75, s * 0.75);
      p.drawPath(star(s, 4, 0.46, 0.12));
      break;
    }
    case AdminGlyphs::Kind::Microphone:
      p.drawRoundedRect(QRectF(s * 0.36, s * 0.1, s * 0.28, s * 0.48), s * 0.14, s * 0.14);
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; 180 from
      // 180 is the lower half, whose bottom at 0.72s meets the stem.
      p.drawArc(QRectF(s * 0.24, s * 0.3, s * 0.52, s * 0.42), 180 * 16, 180 * 16);
      p.drawLine(QPointF(s * 0.5, s * 0.72), QPointF(s * 0.5, s * 0.88));
      p.drawLine(QPointF(s * 0.36, s * 0.88), QPointF(s * 0.64, s * 0.88));
      break;
    case AdminGlyphs::Kind::Burst:
      p.setBrush(gold);
      p.setPen(Qt::NoPen);
      p.drawPath(star(s, 8, 0.47, 0.24));
      break;
    case AdminGlyphs::Kind::Folder: {
      QPainterPath path;
      path.moveTo(s * 0.1, s * 0.26);
      path.lineTo(s * 0.4, s * 0.26);
      path.lineTo(s * 0.48, s * 0.36);
      path.lineTo(s * 0.9, s * 0.36);
      path.lineTo(s * 0.9, s * 0.82);
      path.lineTo(s * 0.1, s * 0.82);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case AdminGlyphs::Kind::Speaker: {
      QPainterPath cone;
      cone.moveTo(s * 0.12, s * 0.38);
      cone.lineTo(s * 0.3, s * 0.38);
      cone.lineTo(s * 0.52, s * 0.18);
      cone.lineTo(s * 0.52, s * 0.82);
      cone.lineTo(s * 0.3, s * 0.62);
      cone.lineTo(s * 0.12, s * 0.62);
      cone.closeSubpath();
      p.drawPath(cone);
      p.drawArc(QRectF(s * 0.42, s * 0.3, s * 0.3, s * 0.4), -50 * 16, 100 * 16);
      p.drawArc(QRectF(s * 0.42, s * 0.16, s * 0.46, s * 0.68), -50 * 16, 100 * 16);
      break;
    }
  }
}

}  // namespace

QIcon AdminGlyphs::icon(Kind kind, int side) {
  // Drawn at twice the size, so it stays crisp on a scaled screen.
  QPixmap pm(2 * side, 2 * side);
  pm.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is changed further and copied into the
    // icon.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, kind, 2.0 * side);
  }
  // Set after painting, so paint() works in plain pixels: side 18 is drawn on 36 pixels and shown
  // as 18.
  pm.setDevicePixelRatio(2.0);
  return QIcon(pm);
}

void AdminGlyphs::dress(QAbstractButton* button, Kind kind, const QString& text) {
  button->setText(text);
  button->setIcon(icon(kind));
  button->setIconSize(QSize(18, 18));
  button->setProperty("themed_icon", true);  // the theme's buttons draw it then
}
