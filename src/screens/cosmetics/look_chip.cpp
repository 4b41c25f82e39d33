/*
 * Paints a round portrait chip and keeps the look it shows. Setting a look fetches the picture
 * once and attaches the frame widget; painting then uses only the stored values. The static
 * helpers hold no state, so other painters can call them directly: one computes the sizes, one
 * draws the whole chip, and one cuts an image to a disc.
 */
#include "screens/cosmetics/look_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/cosmetics/look_pictures.h"

LookChip::LookChip(const LookPictures* pictures, const I18nManager& i18n, QWidget* parent)
    : QWidget(parent), _pictures(pictures), _i18n(i18n) {
  setMinimumSize(MIN_SIDE, MIN_SIDE);
  // Clicks pass through to the widget beneath the chip.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void LookChip::set_look(const PlayerLook& look, const QString& player_name) {
  _look = look;
  _name = player_name;
  _picture = _pictures && !look.avatar.isEmpty() ? _pictures->portrait_texture(look.avatar) : QImage();
  AvatarFrame::attach(this, look.frame.toStdString(), _i18n);
  setToolTip(look.frame.isEmpty() ? QString() : Appearance::frame_label(look.frame, _i18n));
  setVisible(!look.empty());
  update();
}

// A 200x300 portrait gives the 200x200 square starting 18 down, and a 300x200 one the square
// starting 50 across.
QRectF LookChip::disc_region(const QRectF& r) {
  if (r.height() > 1.05 * r.width()) return QRectF(r.x(), r.y() + r.height() * 0.06, r.width(), r.width());
  if (r.width() > 1.05 * r.height())
    return QRectF(r.x() + (r.width() - r.height()) / 2, r.y(), r.height(), r.height());
  return r;
}

void LookChip::draw_disc(QPainter& p, QPointF centre, double radius, const QImage& image, const QRectF& region) {
  // Checked before the painter is touched, so an early return leaves its state unchanged.
  if (image.isNull() || radius <= 1.0 || image.width() == 0 || image.height() == 0) return;
  const QRectF source = disc_region(region.isEmpty() ? QRectF(image.rect()) : region);
  // A 56-point circle; each point samples the square at the same angle.
  QPolygonF disc;
  for (int i = 0; i < DISC_POINTS; ++i) {
    double a = 2 * M_PI * i / DISC_POINTS;
    disc << centre + QPointF(std::cos(a), std::sin(a)) * radius;
  }
  QPainterPath clip;
  clip.addPolygon(disc);
  clip.closeSubpath();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Intersecting keeps a clip the caller has already set, where replacing it would let the disc
  // spill outside.
  p.setClipPath(clip, Qt::IntersectClip);
  p.drawImage(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), image, source);
  p.restore();
}

LookChip::ChipMetrics LookChip::chip_metrics(QSizeF size, const QString& frame_id) {
  ChipMetrics m;
  m.centre = QPointF(size.width() / 2, size.height() / 2);
  m.radius = std::min(size.width(), size.height()) / 2 - 1;
  m.drawn = m.radius > 2;
  m.framed = AvatarFrame::is_known(frame_id.toStdString());
  m.ring = m.framed ? 4.0 : std::max(2.0, m.radius * 0.18);
  m.disc = m.radius - m.ring;
  return m;
}

void LookChip::draw_chip(QPainter& p, QSizeF size, const PlayerLook& look, const QString& player_name,
                         const QImage& picture) {
  const ChipMetrics m = chip_metrics(size, look.frame);
  if (!m.drawn) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0.03f, 0.026f, 0.032f, 0.9f));
  p.drawEllipse(m.centre, m.radius, m.radius);
  if (!look.avatar.isEmpty() && !picture.isNull()) {
    draw_disc(p, m.centre, m.disc, picture);
  } else {
    // Without a picture, a plain disc takes its place, with the name's first letter on top if
    // there is a name.
    p.setBrush(QColor::fromRgbF(0.12f, 0.1f, 0.14f));
    p.drawEllipse(m.centre, m.disc, m.disc);
    if (!player_name.isEmpty()) {
      QFont font = p.font();
      // A disc radius of 11.48 gives a 12 px letter; the floor of 6 keeps the pixel size positive
      // on tiny chips.
      font.setPixelSize(std::max(6, int(m.disc * 1.1)));
      p.setFont(font);
      const QString letter = player_name.left(1).toUpper();
      QFontMetricsF fm(font);
      // The baseline's left end sits half the letter's width and height off the centre.
      const QRectF box = fm.tightBoundingRect(letter);
      p.setPen(QColor::fromRgbF(0.86f, 0.81f, 0.73f));
      p.drawText(m.centre - QPointF(box.width() / 2, -box.height() / 2), letter);
    }
  }
  if (!m.framed) {
    QPainterPath ring;
    // Half the 1.5 px pen width, so the stroke's outer edge meets the backing circle's edge.
    const double r = m.radius - 0.75;
    // Step 48 returns to the starting angle and closes the ring.
    for (int i = 0; i <= 48; ++i) {
      double a = 2 * M_PI * i / 48;
      QPointF pt = m.centre + QPointF(std::cos(a), std::sin(a)) * r;
      if (i == 0) ring.moveTo(pt);
      else ring.lineTo(pt);
    }
    // With a brush still set, drawPath would fill the ring and cover the portrait.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0.6f, 0.57f, 0.62f, 0.55f), 1.5));
    p.drawPath(ring);
  }
  p.restore();
}

void LookChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  draw_chip(p, size(), _look, _name, _picture);
}
