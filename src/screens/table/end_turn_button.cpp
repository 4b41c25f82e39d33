/*
 * Draws a round timer button by hand and decides when it is worth drawing again. metrics() derives
 * the sizes and the centre from the widget's current size, and both the painting and the redraw
 * test take their geometry from it, so the two agree on where the arc ends. set_fraction() and
 * set_urgent() store new state and ask for a paint; paintEvent() then records the fraction it
 * drew, which the next redraw test measures against. Plate styles are built once per look and
 * shared by all buttons through static maps.
 */
#include "screens/table/end_turn_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

#include "screens/table/rail_style.h"
#include "screens/theme/glass_button_style.h"
#include "screens/theme/ui_tokens.h"

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

// Mixes alpha along with the colour channels; t is clamped, so 0 or less gives a and 1 or more
// gives b.
QColor blend(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return rgb(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
             a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QFont caption_font(int px) {
  QFont f = RailStyle::font("body", 800, 1);
  f.setPixelSize(px);
  return f;
}

}  // namespace

// A key other than "hot" or "off" gets the normal look. The style is finished before it enters the
// cache, since callers receive it as const and share it.
std::shared_ptr<const GlassButtonStyle> EndTurnButton::plate_style(const QString& key) {
  static std::map<QString, std::shared_ptr<const GlassButtonStyle>> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<QColor> colors;
  QColor glow(0, 0, 0, 0);
  double glow_size = 0;
  if (key == "hot") {
    colors = {rgb(0.32, 0.23, 0.15), rgb(0.16, 0.11, 0.07), rgb(0.05, 0.04, 0.03)};
    glow = rgb(1.0, 0.7, 0.3, 0.42);
    glow_size = 28;
  } else if (key == "off") {
    colors = {rgb(0.3, 0.29, 0.28, 0.9), rgb(0.2, 0.19, 0.18, 0.9), rgb(0.13, 0.12, 0.12, 0.9)};
  } else {
    colors = {rgb(0.22, 0.15, 0.1), rgb(0.1, 0.07, 0.05), rgb(0.03, 0.025, 0.02)};
    glow = rgb(1.0, 0.7, 0.3, 0.22);
    glow_size = 22;
  }
  // The three stops pair up with the colours, so each branch above has to supply exactly three.
  auto s = GlassButtonStyle::make_gradient({0, 0.5, 1}, colors, rgb(1, 0.92, 0.78, 0.16), 0, 0);
  s->border_width = 1.2;
  s->rim_top = rgb(1, 0.95, 0.85, 0.35);
  s->highlight = QColor(0, 0, 0, 0);
  s->glow = glow;
  s->glow_size = glow_size;
  s->radius = 1000;
  return cache.emplace(key, s).first->second;
}

EndTurnButton::EndTurnButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName("EndTurnButton");
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setMinimumSize(44, 44);
  remeasure();
}

// A step of 1e-4 or less is not stored, so slow drift adds up against the old value until it
// passes. A larger step is stored even when no redraw follows, and its movement counts from
// _asked_fraction.
void EndTurnButton::set_fraction(double value) {
  if (std::abs(value - _fraction) <= 1e-4) return;
  _fraction = value;
  // A running clock moves the arc's end a little each frame: the ring is
  // drawn again once that end has moved a pixel from where it was last asked
  // to be drawn, not every frame, so an idle screen does not repaint the
  // table under the button sixty times a second.
  const double drawn = _asked_fraction < 0 ? 1.0 : std::clamp(_asked_fraction, 0.0, 1.0);
  // Arc length in pixels: at a side of 100 the ring radius is 46 and the circle about 289 px, so a
  // pixel is a change of roughly 0.0035 in share.
  const double moved = std::abs(share() - drawn) * 2.0 * M_PI * std::max(1.0, metrics().ring_radius);
  // Some changes must show however short the movement: switching between a negative fraction and a
  // real one, or crossing 0.003, where arc_steps() drops the arc. Going from 0.0031 to 0.0029
  // moves far less than a pixel but removes the arc and its end dot.
  const bool same_kind = (_asked_fraction < 0) == (value < 0) && (share() > 0.003) == (drawn > 0.003);
  if (same_kind && moved < ARC_REDRAW_PX) return;
  _asked_fraction = value;
  ++_redraws;
  update();
}

void EndTurnButton::set_urgent(bool value) {
  if (value == _urgent) return;
  _urgent = value;
  ++_redraws;
  update();
}

void EndTurnButton::remeasure() {
  double side = std::min(width(), height());
  if (side <= 0) side = minimumWidth();
  // The button's own text is never painted by Qt: the caption is drawn below.
  setFont(caption_font(std::clamp(int(0.105 * side), 8, 12)));
}

void EndTurnButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  remeasure();
}

void EndTurnButton::enterEvent(QEnterEvent* event) {
  _hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void EndTurnButton::leaveEvent(QEvent* event) {
  _hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

bool EndTurnButton::hot() const { return isEnabled() && (_hover || underMouse()); }

EndTurnButton::Metrics EndTurnButton::metrics() const {
  Metrics m;
  m.side = std::min(width(), height());
  // While pressed, the centre drops by one pixel; plate, ring and caption are all placed from it
  // and so move together.
  m.centre = QPointF(width() / 2.0, height() / 2.0 + (isDown() ? 1 : 0));
  m.ring_width = std::clamp(0.04 * m.side, 3.0, 5.5);
  // The pen straddles this radius, so the ring's outer edge stays 2 px inside the widget. That
  // margin takes the pressed shift of 1 px and the end dot, which sticks out past the ring by 0.12
  // of its width (0.66 px at most).
  m.ring_radius = m.side / 2 - m.ring_width / 2 - 2;
  m.plate_radius = m.ring_radius - m.ring_width / 2 - 2;
  return m;
}

double EndTurnButton::share() const { return _fraction < 0 ? 1.0 : std::clamp(_fraction, 0.0, 1.0); }

// Keeps segments at 5 degrees or less: half a ring gives 36 steps. A sliver still gets 8.
int EndTurnButton::arc_steps() const {
  double s = share();
  if (s <= 0.003) return 0;
  return std::max(8, int(std::ceil(RING_POINTS * s)));
}

QPointF EndTurnButton::arc_end() const {
  Metrics m = metrics();
  // Angle 0 points right and y grows downwards, so -90 starts at the top and growing angles run
  // clockwise: a share of 0.25 ends at three o'clock.
  double a = (-90.0 + 360.0 * share()) * M_PI / 180.0;
  return m.centre + QPointF(std::cos(a), std::sin(a)) * m.ring_radius;
}

QString EndTurnButton::plate_key() const { return !isEnabled() ? "off" : hot() ? "hot" : "normal"; }

int EndTurnButton::caption_px() const {
  if (text().isEmpty()) return 0;
  double side = metrics().side;
  QString caption = text().toUpper();
  // Starts from a size proportional to the button (10 px at a side of 100), then shrinks until the
  // capitals fit in 80% of the side.
  int px = std::clamp(int(0.105 * side), CAPTION_MIN_PX, CAPTION_MAX_PX);
  while (px > CAPTION_MIN_PX && QFontMetricsF(caption_font(px)).horizontalAdvance(caption) > 0.8 * side) --px;
  // The loop also stops at the minimum size without fitting, so the width is tested again; a
  // caption that is still too wide is left out rather than cut.
  if (QFontMetricsF(caption_font(px)).horizontalAdvance(caption) > 0.8 * side) return 0;
  return px;
}

QColor EndTurnButton::arc_color(double t) const {
  QColor c;
  if (_urgent) c = blend(RING_URGENT_LIGHT, RING_URGENT_DARK, t);
  else if (t <= 0.5) c = blend(RING_LIGHT, RING_MID, t / 0.5);
  else c = blend(RING_MID, RING_DARK, (t - 0.5) / 0.5);
  // Applied after the urgent or gold choice, so a disabled ring keeps only 35% of that colour,
  // mixed with grey.
  if (!isEnabled()) {
    c = blend(c, rgb(0.45, 0.42, 0.38), 0.65);
    c.setAlphaF(0.55f);
  } else if (hot()) {
    c = blend(c, Qt::white, 0.12);
  }
  return c;
}

void EndTurnButton::paintEvent(QPaintEvent*) {
  // Paints also come from hover, resizing or a press, so the baseline for set_fraction() is set
  // here to what is really on screen.
  _asked_fraction = _fraction;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Metrics m = metrics();
  const bool off = !isEnabled();
  const double pr = m.plate_radius;
  if (pr > 0) {
    // The glow is shrunk to the room around the plate, so the square of the widget never shows.
    static std::map<std::pair<QString, int>, std::shared_ptr<const PanelStyle>> fitted;
    // The plate radius is half the side less the ring width and 4 px, so the room comes to 7 to 9
    // px whatever the button's size, and the map of fitted styles stays small.
    const int room = int(std::max(0.0, std::min(width(), height()) / 2.0 - pr));
    auto key = std::pair{plate_key(), room};
    auto it = fitted.find(key);
    if (it == fitted.end()) it = fitted.emplace(key, plate_style(plate_key())->fitted(room)).first;
    it->second->draw(p, QRectF(m.centre.x() - pr, m.centre.y() - pr, 2 * pr, 2 * pr));
  }

  // Track.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(rgb(1.0, 0.95, 0.85, off ? 0.1 : 0.14), m.ring_width));
  QPainterPath track;
  for (int i = 0; i <= RING_POINTS; ++i) {
    double a = 2 * M_PI * i / RING_POINTS;
    QPointF pt = m.centre + QPointF(std::cos(a), std::sin(a)) * m.ring_radius;
    if (i == 0) track.moveTo(pt);
    else track.lineTo(pt);
  }
  p.drawPath(track);

  // Caption.
  if (int px = caption_px(); px > 0) {
    QFont f = caption_font(px);
    QFontMetricsF fm(f);
    QString caption = text().toUpper();
    QRectF box(m.centre.x() - 0.4 * m.side, m.centre.y() + 0.16 * m.side - fm.height() / 2, 0.8 * m.side, fm.height());
    QPainterPath path;
    path.addText(QPointF(box.center().x() - fm.horizontalAdvance(caption) / 2, box.top() + fm.ascent()), f, caption);
    // The outline goes first and the fill covers its inner half, leaving about 1.5 px visible
    // around the letters.
    p.setPen(QPen(rgb(0, 0, 0, 0.7), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    QColor ink = off ? rgb(UITokens::TEXT_DISABLED.redF(), UITokens::TEXT_DISABLED.greenF(),
                           UITokens::TEXT_DISABLED.blueF(), 0.8)
                     : isDown() ? UITokens::GOLD_HOVER
                     : hot()    ? rgb(1.0, 0.97, 0.88)
                                : UITokens::TEXT_PRIMARY;
    p.fillPath(path, ink);
  }

  // Progress arc, from the top clockwise.
  const int steps = arc_steps();
  // Leaves the whole method, so anything that must show at zero time has to be drawn above this
  // point.
  if (steps == 0) return;
  const double span = 360.0 * share();
  QPointF prev;
  for (int i = 0; i <= steps; ++i) {
    double a = (-90.0 + span * i / steps) * M_PI / 180.0;
    QPointF pt = m.centre + QPointF(std::cos(a), std::sin(a)) * m.ring_radius;
    if (i > 0) {
      double mid_y = (prev.y() + pt.y()) / 2;
      // Colour follows the height of the segment's middle, not its place along the arc, so both
      // sides of the ring match at the same height.
      double t = (mid_y - (m.centre.y() - m.ring_radius)) / (2 * m.ring_radius);
      // Flat caps keep neighbouring segments from overlapping, which would show as denser spots
      // when the disabled arc is translucent.
      p.setPen(QPen(arc_color(t), m.ring_width, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(prev, pt);
    }
    prev = pt;
  }
  if (!off) {
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(1.0, 0.97, 0.88, 0.9));
    // After the loop prev holds the arc's end, where the dot marks the running edge.
    p.drawEllipse(prev, 0.62 * m.ring_width, 0.62 * m.ring_width);
  }
}
