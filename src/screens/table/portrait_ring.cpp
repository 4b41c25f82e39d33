/*
 * Paints a round portrait inside a ring whose coloured arc shows the remaining health. Setters
 * store a value and ask for a repaint, and the animations run through those same setters, so
 * paintEvent only has to read the current state. Sizes are derived from the widget on each paint,
 * which lets the ring follow a resize without stored geometry.
 */
#include "screens/table/portrait_ring.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "screens/theme/tween.h"

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
  // The clamp keeps every channel between its two ends. A red of 0.2 mixed towards 1.0 with t =
  // 0.25 gives 0.4.
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A stroke along the circle from start_deg (clockwise on screen) over span degrees.
QPainterPath arc_path(QPointF c, double r, double start_deg, double span_deg, int points) {
  QPainterPath path;
  // Runs to points inclusive, so the last vertex lies exactly on the end angle. Start -90, span
  // 180 and 2 points give -90, 0 and 90: top, right and bottom, since y grows downwards.
  for (int i = 0; i <= points; ++i) {
    double a = (start_deg + span_deg * i / points) * M_PI / 180.0;
    QPointF pt(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r);
    if (i == 0) path.moveTo(pt);
    else path.lineTo(pt);
  }
  return path;
}

}  // namespace

PortraitRing::PortraitRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setMinimumSize(MIN_SIDE, MIN_SIDE);
}

void PortraitRing::set_texture(const QImage& value) {
  // Equal cache keys mean the same image data, so setting the same picture again costs no repaint.
  if (value.cacheKey() == _texture.cacheKey() && value.isNull() == _texture.isNull()) return;
  _texture = value;
  update();
}

void PortraitRing::set_hp_value(double v) {
  _hp_value = v;
  update();
}

void PortraitRing::set_max_hp(double v) {
  // Keeps the maximum at 1 or more, because arc_degrees divides by it.
  _max_hp = std::max(1.0, v);
  update();
}

void PortraitRing::set_ring_color(const QColor& c) {
  _ring_color = c;
  update();
}

void PortraitRing::set_dead(bool v) {
  _dead = v;
  update();
}

void PortraitRing::set_flash(double v) {
  _flash = v;
  update();
}

void PortraitRing::set_kick_deg(double v) {
  _kick = v;
  update();
}

void PortraitRing::set_hp(double hp, double maximum) {
  set_max_hp(maximum);
  set_hp_value(hp);
}

bool PortraitRing::hp_tween_running() const { return _hp_tween && _hp_tween->running(); }

void PortraitRing::tween_hp(double from_hp, double to_hp, double maximum, double seconds) {
  set_max_hp(maximum);
  // A newer change always wins: the old animation must not write after it.
  if (_hp_tween) {
    _hp_tween->kill();
    _hp_tween->deleteLater();
    _hp_tween = nullptr;
  }
  // Written before the tween is made, so the getter below already yields from_hp. A hidden widget,
  // or a duration of zero or less, jumps straight to the end value.
  set_hp_value(from_hp);
  if (!isVisible() || seconds <= 0) {
    set_hp_value(to_hp);
    return;
  }
  auto* t = new Tween(this);
  t->track([this] { return _hp_value; }, [this](double v) { set_hp_value(v); }, to_hp, seconds, Tween::Ease::CubicOut);
  connect(t, &Tween::finished, t, &QObject::deleteLater);
  _hp_tween = t;
  t->start();
}

void PortraitRing::flash_hit(double peak, double rise, double fall) {
  if (!isVisible()) return;
  peak = std::clamp(peak, 0.0, 1.0);
  auto* t = new Tween(this);
  t->track([this] { return _flash; }, [this](double v) { set_flash(v); }, peak, rise);
  // The second track waits for the rise to end. With rise 0.1 and fall 0.3 the flash peaks at 0.1
  // seconds and is back at zero at 0.4.
  t->track([this] { return _flash; }, [this](double v) { set_flash(v); }, 0.0, fall, Tween::Ease::Linear, rise);
  connect(t, &Tween::finished, t, &QObject::deleteLater);
  t->start();
}

PortraitRing::Geometry PortraitRing::geometry_for(QSizeF size) const {
  Geometry g;
  g.centre = QPointF(size.width() / 2, size.height() / 2);
  g.outer = std::min(size.width(), size.height()) / 2 - 0.5;
  // The cap stops a thick ring from swallowing a small portrait. For a 100 by 80 widget and a
  // ring_width of 8, outer is 39.5, the width stays 8, the stroke runs along radius 35.5 and the
  // picture gets radius 30.
  g.width = std::min(ring_width, g.outer * 0.35);
  g.ring_radius = g.outer - g.width / 2;
  g.picture_radius = g.outer - g.width - 1.5;
  return g;
}

QRectF PortraitRing::source_region(const QSize& image) {
  QRectF r(0, 0, image.width(), image.height());
  // Tall pictures give a square from near the top: 200 by 300 yields the square starting at y =
  // 18. Wide ones are cut in the middle: 300 by 200 starts at x = 50. Nearly square images are
  // used whole.
  if (r.height() > 1.05 * r.width()) return QRectF(0, r.height() * 0.06, r.width(), r.width());
  if (r.width() > 1.05 * r.height()) return QRectF((r.width() - r.height()) / 2, 0, r.height(), r.height());
  return r;
}

double PortraitRing::arc_degrees() const {
  // 15 of 20 health gives 270 degrees. Health above the maximum still draws one full circle, and a
  // dead hero gets no arc whatever the value.
  double ratio = std::clamp(_hp_value / _max_hp, 0.0, 1.0);
  if (_dead || ratio <= 0) return 0.0;
  return ratio * 360.0;
}

void PortraitRing::paintEvent(QPaintEvent*) {
  Geometry g = geometry_for(size());
  if (g.outer <= 2) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Turns about the centre rather than the widget's corner, and everything drawn afterwards tilts
  // with it.
  if (_kick != 0.0) {
    p.translate(g.centre);
    p.rotate(_kick);
    p.translate(-g.centre);
  }
  const QPointF c = g.centre;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0.02f, 0.018f, 0.022f, 0.78f));
  p.drawEllipse(c, g.outer, g.outer);

  const double pr = g.picture_radius;
  if (pr > 1) {
    QPainterPath disc;
    for (int i = 0; i < DISC_POINTS; ++i) {
      double a = 2 * M_PI * i / DISC_POINTS;
      QPointF pt(c.x() + std::cos(a) * pr, c.y() + std::sin(a) * pr);
      if (i == 0) disc.moveTo(pt);
      else disc.lineTo(pt);
    }
    disc.closeSubpath();
    if (_texture.isNull() || _texture.width() == 0 || _texture.height() == 0) {
      p.fillPath(disc, QColor::fromRgbF(0.07f, 0.06f, 0.07f, 1.0f));
    } else {
      // The clip must not reach the ring painted later, so it is undone by the restore; the kick
      // was set before the save and stays.
      p.save();
      p.setClipPath(disc);
      QImage shown = _dead ? _texture.convertToFormat(QImage::Format_Grayscale8) : _texture;
      p.drawImage(QRectF(c.x() - pr, c.y() - pr, 2 * pr, 2 * pr), shown, source_region(_texture.size()));
      if (_dead) p.fillPath(disc, QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.55f));
      p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.35f), 2));
    p.drawPath(arc_path(c, pr - 1, 0, 360, ARC_POINTS));
    if (_flash > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgbF(1.0f, 0.24f, 0.2f, float(std::clamp(0.55 * _flash, 0.0, 1.0))));
      p.drawEllipse(c, pr, pr);
    }
  }

  p.setBrush(Qt::NoBrush);
  // Flat caps end the stroke at its exact angle; round ones would make the health arc look longer
  // than it is.
  p.setPen(QPen(_dead ? RailStyle::RING_DEAD : RailStyle::RING_TRACK, g.width, Qt::SolidLine, Qt::FlatCap));
  p.drawPath(arc_path(c, g.ring_radius, 0, 360, ARC_POINTS));
  double span = arc_degrees();
  if (span <= 0) return;
  double ratio = span / 360.0;
  // The vertex count shrinks with the arc, so the segments keep about the same length; the minimum
  // of 4 keeps a very short arc curved.
  int points = std::max(4, int(std::ceil(ARC_POINTS * ratio)));
  p.setPen(QPen(mix(_ring_color, Qt::white, _flash * 0.6), g.width, Qt::SolidLine, Qt::FlatCap));
  // Starts at the top and grows clockwise over the track drawn before it.
  p.drawPath(arc_path(c, g.ring_radius, -90, span, points));
}
