/*
 * Paints ornamental rings around round portraits and keeps them fitted to the widget they
 * decorate. A style id leads to two colours and a level in one fixed table, and the level decides
 * how many layers of ornament are painted. Sizes derive from the shorter side of the target, so
 * one drawing routine serves small and large portraits alike. Attaching puts a child widget over
 * the host, which follows the host's size and repaints from its stored style id. Ids outside the
 * table draw nothing, and attaching one removes the frame that was there.
 */
#include "screens/cosmetics/avatar_frame.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "model/data/i18n_manager.h"

namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Scales each channel towards black by the share a and keeps the alpha: 0.8 darkened by 0.68 gives
// 0.8 * 0.32 = 0.256.
QColor darkened(const QColor& c, double a) {
  return QColor::fromRgbF(float(c.redF() * (1 - a)), float(c.greenF() * (1 - a)), float(c.blueF() * (1 - a)),
                          c.alphaF());
}

// Linear mix including the alpha: t = 0 gives c and t = 1 gives d.
QColor blended(const QColor& c, const QColor& d, double t) {
  auto mix = [t](double x, double y) { return float(x + (y - x) * t); };
  return QColor::fromRgbF(mix(c.redF(), d.redF()), mix(c.greenF(), d.greenF()), mix(c.blueF(), d.blueF()),
                          mix(c.alphaF(), d.alphaF()));
}

// Replaces the alpha rather than multiplying it, so a colour's earlier opacity is lost.
QColor at_opacity(QColor c, double o) {
  c.setAlphaF(float(o));
  return c;
}

// Widget y grows downwards, so angles run clockwise on screen: 0 is right, pi/2 is the bottom and
// -pi/2 the top.
QPointF on_circle(QPointF c, double r, double a) { return {c.x() + std::cos(a) * r, c.y() + std::sin(a) * r}; }

// An open polyline along a circle from angle a0 to a1 (radians) with n segments.
void arc(QPainter& p, QPointF c, double r, double a0, double a1, int n, const QColor& colour, double width) {
  QPainterPath path;
  // n segments need n + 1 points, hence the <=; the last point falls on a1.
  for (int i = 0; i <= n; ++i) {
    QPointF pt = on_circle(c, r, a0 + (a1 - a0) * i / n);
    if (i == 0) path.moveTo(pt);
    else path.lineTo(pt);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.drawPath(path);
}

// A full ring is stroked as a circle: the same shape as a 72-point polygon,
// at a fraction of the cost of stroking the polygon's joins.
void ring(QPainter& p, QPointF c, double r, const QColor& colour, double width) {
  // The brush is cleared because disc() and gem() leave theirs set, which would fill the ring. The
  // stroke is centred on r, with half its width on either side.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, width));
  p.drawEllipse(c, r, r);
}

void disc(QPainter& p, QPointF c, double r, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(c, r, r);
}

// The outline goes over the fill and is centred on the edge, so half its width reaches beyond the
// shape.
void polygon(QPainter& p, const QPolygonF& poly, const QColor& fill, const QColor& line, double width) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPolygon(poly);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolygon(poly);
}

void line(QPainter& p, QPointF a, QPointF b, const QColor& colour, double width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(a, b);
}

// A diamond r high and 0.78 r wide on each side of its centre. The enamel is the same shape shrunk
// to 0.72 about that centre, which leaves a dark metal rim; a short white stroke at the upper
// right gives the glint.
void gem(QPainter& p, QPointF at, double r, const QColor& metal, const QColor& enamel) {
  QPolygonF outer{at + QPointF(0, -r), at + QPointF(0.78 * r, 0), at + QPointF(0, r), at + QPointF(-0.78 * r, 0)};
  QPolygonF inner;
  for (const QPointF& pt : outer) inner << at + (pt - at) * 0.72;
  p.setPen(Qt::NoPen);
  p.setBrush(darkened(metal, 0.45));
  p.drawPolygon(outer);
  p.setBrush(enamel);
  p.drawPolygon(inner);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(blended(metal, Qt::white, 0.45), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolygon(outer);
  line(p, at + QPointF(0, -0.55 * r), at + QPointF(0.28 * r, 0), at_opacity(Qt::white, 0.72), 1);
}

// b is the middle of the crown's foot and s its scale. With s = 10 the half width is 16.5 and the
// height 13: the foot lies 5.5 below b, the outer points rise 7.15 above it, the middle one 13,
// and the dips between them 1.3. Each of the three points carries a gem.
void crown(QPainter& p, QPointF b, double s, const QColor& metal, const QColor& enamel, const QColor& light) {
  double w = s * 1.65, h = s * 1.3;
  QPolygonF outline{b + QPointF(-w, 0.55 * s), b + QPointF(-w, -0.55 * h), b + QPointF(-0.48 * w, -0.1 * h),
                    b + QPointF(0, -h),        b + QPointF(0.48 * w, -0.1 * h), b + QPointF(w, -0.55 * h),
                    b + QPointF(w, 0.55 * s)};
  polygon(p, outline, darkened(metal, 0.35), light, 1.4);
  line(p, b + QPointF(-w, 0.2 * s), b + QPointF(w, 0.2 * s), enamel, 2);
  for (QPointF tip : {QPointF(-w, -0.55 * h), QPointF(0, -h), QPointF(w, -0.55 * h)})
    gem(p, b + tip, s * 0.25, light, enamel);
}

}  // namespace

// Built on first use and kept for the rest of the run, so references and iterators into it stay
// valid. Its keys are also the test for known ids, so a new style needs just a row here and a text
// for tooltip_for().
const std::map<std::string, FrameStyle>& AvatarFrame::styles() {
  static const std::map<std::string, FrameStyle> table = {
      {"league_bronze", {rgb(0.8, 0.52, 0.3), rgb(0.45, 0.27, 0.12), 0}},
      {"league_silver", {rgb(0.82, 0.84, 0.9), rgb(0.42, 0.45, 0.52), 1}},
      {"league_gold", {rgb(1.0, 0.84, 0.0), rgb(0.55, 0.4, 0.05), 2}},
      {"league_diamond", {rgb(0.45, 0.82, 1.0), rgb(0.12, 0.38, 0.62), 3}},
      {"league_master", {rgb(0.85, 0.45, 1.0), rgb(0.4, 0.12, 0.55), 4}},
      {"podium", {rgb(0.86, 0.88, 0.92), rgb(0.45, 0.48, 0.55), 3}},
      {"champion", {rgb(1.0, 0.8, 0.3), rgb(0.62, 0.4, 0.08), 4}},
      {"account_5", {rgb(0.62, 0.66, 0.72), rgb(0.3, 0.33, 0.38), 1}},
      {"account_10", {rgb(1.0, 0.84, 0.0), rgb(0.16, 0.15, 0.17), 3}},
      {"account_25", {rgb(0.3, 0.25, 0.34), rgb(1.0, 0.8, 0.34), 4}},
  };
  return table;
}

bool AvatarFrame::is_known(const std::string& style_id) { return styles().count(style_id) > 0; }

// Can be called again at any time: the frame is found by type and name among the direct children,
// so a host has one frame and a nested portrait's frame is not mistaken for it. Raising it on each
// call puts it over siblings added since.
void AvatarFrame::attach(QWidget* target, const std::string& frame_style, const I18nManager& i18n) {
  if (!target) return;
  auto* frame = target->findChild<AvatarFrameWidget*>(NODE_NAME, Qt::FindDirectChildrenOnly);
  if (!is_known(frame_style)) {
    delete frame;
    return;
  }
  if (!frame) frame = new AvatarFrameWidget(target);
  frame->raise();
  frame->set_style(frame_style);
  frame->setToolTip(tooltip_for(frame_style, i18n));
}

// League styles share one sentence and insert the league's translated name: "league_gold" looks up
// "ui.league.gold" and passes the result to "ui.frame.league". Other ids have a text of their own,
// such as "ui.frame.podium".
QString AvatarFrame::tooltip_for(const std::string& frame_style, const I18nManager& i18n) {
  const std::string prefix = "league_";
  if (frame_style.rfind(prefix, 0) == 0) {
    std::string league = i18n.t("ui.league." + frame_style.substr(prefix.size()));
    return QString::fromStdString(i18n.t("ui.frame.league", Dict{{"league", league}}));
  }
  return QString::fromStdString(i18n.t("ui.frame." + frame_style));
}

// The margin outside the radius holds the ornaments. At 82 x 82 the margin is 6.97, the radius
// 34.03 and the band 2.87; the top of a level 4 crown then reaches about 40 from the centre,
// inside the half side of 41. At 40 x 40 the lower limits apply: margin 4, radius 16, band 2.
AvatarFrame::Metrics AvatarFrame::metrics_for(QSizeF size) {
  Metrics m;
  if (size.width() < MIN_SIDE || size.height() < MIN_SIDE) return m;
  double side = std::min(size.width(), size.height());
  m.drawn = true;
  m.centre = QPointF(size.width() / 2, size.height() / 2);
  m.radius = side * 0.5 - std::max(4.0, side * 0.085);
  m.band = std::max(2.0, side * 0.035);
  return m;
}

void AvatarFrame::draw(QPainter& p, QSizeF size, const std::string& style_id) {
  auto found = styles().find(style_id);
  if (found != styles().end()) draw_style(p, size, found->second);
}

// Paints from back to front, so the order of the blocks decides what covers what. Ornaments add
// up: a level has everything the lower levels have. The painter's state is restored for the
// caller.
void AvatarFrame::draw_style(QPainter& p, QSizeF size, const FrameStyle& s) {
  Metrics m = metrics_for(size);
  if (!m.drawn) return;
  const QPointF c = m.centre;
  const double radius = m.radius, band = m.band;
  const QColor dark = darkened(s.outer, 0.68);
  const QColor light = blended(s.outer, rgb(1.0, 0.94, 0.78), 0.46);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);

  if (s.level >= 3) {  // glow
    // A filled disc, so the faint tint also lies over the portrait inside the ring.
    disc(p, c, radius + band * 1.6, at_opacity(s.outer, 0.08));
    ring(p, c, radius + band * 0.9, at_opacity(s.outer, 0.22), band * 1.5);
  }
  ring(p, c, radius + band * 0.35, QColor::fromRgbF(0.025f, 0.022f, 0.03f, 0.88f), band * 1.2);  // shadow
  // Two pixels wider than the metal above it, which leaves a dark rim of one pixel on each side.
  ring(p, c, radius, dark, band + 2);  // metal
  ring(p, c, radius, s.outer, band);
  // The light arc runs over the top from the left to the upper right, and the shade from the right
  // to just past the bottom, as if lit from above.
  arc(p, c, radius, -0.92 * M_PI, -0.18 * M_PI, 32, light, std::max(1.0, band * 0.34));  // highlight
  arc(p, c, radius, 0.08 * M_PI, 0.58 * M_PI, 24, darkened(s.outer, 0.4), std::max(1.0, band * 0.42));  // shade
  // The metal's dark base ends at radius - band / 2 - 1, so from a band of about 2 the enamel line
  // sits at its inner edge instead of under it.
  const double inner_radius = radius - band * 1.25;
  ring(p, c, inner_radius, s.inner, std::max(1.0, band * 0.36));  // enamel

  if (s.level >= 1) {  // fine work: an inner line and ticks toward the centre
    ring(p, c, inner_radius - band * 0.62, at_opacity(light, 0.72), 1);
    for (int i = 0; i < 32; ++i) {
      double a = 2 * M_PI * i / 32;
      // Each fourth of the 32 ticks is longer and stronger, which makes eight main ticks 45
      // degrees apart.
      bool major = i % 4 == 0;
      double from = inner_radius - band * 0.85;
      double length = band * (major ? 0.75 : 0.38);
      line(p, on_circle(c, from, a), on_circle(c, from - length, a), at_opacity(light, major ? 0.48 : 0.24), 1);
    }
  }

  const int rivets = rivet_count(s.level);
  const double r = std::max(1.3, band * 0.32);
  for (int i = 0; i < rivets; ++i) {
    // Counted from the top, so each level has a rivet there. Level 0 has 4 rivets and level 4 has
    // 12.
    QPointF at = on_circle(c, radius, -M_PI / 2 + 2 * M_PI * i / rivets);
    disc(p, at, r + 0.8, dark);
    disc(p, at, r, light);
    disc(p, at + QPointF(-r * 0.25, -r * 0.3), r * 0.34, QColor::fromRgbF(1.0f, 0.98f, 0.88f, 0.8f));
  }

  // Gems sit at the top, right, bottom and left, and are painted after the rivets to cover those
  // in the same places.
  if (s.level >= 2)
    for (int i = 0; i < 4; ++i) gem(p, on_circle(c, radius, -M_PI / 2 + i * M_PI / 2), band * 1.15, s.outer, s.inner);

  if (s.level >= 3)
    for (int i = 0; i < 4; ++i) {
      // Spikes stand on the diagonals, between the gems. d points outwards and t along the ring,
      // so each spike reaches 1.55 bands out from its root and 0.35 inwards.
      double a = -M_PI / 4 + i * M_PI / 2;
      QPointF d(std::cos(a), std::sin(a));
      QPointF t(-d.y(), d.x());
      QPointF root = c + d * (radius - band * 0.2);
      QPolygonF spike{root - t * band * 0.52, root + d * band * 1.55, root + t * band * 0.52, root - d * band * 0.35};
      polygon(p, spike, s.outer, light, 0.9);
    }

  // Painted last, over the top gem.
  if (s.level >= 4) crown(p, c - QPointF(0, radius), band * 1.35, s.outer, s.inner, light);
  p.restore();
}

// Needs a host, which becomes the parent and owner. It may already be on screen, so the frame is
// shown explicitly.
AvatarFrameWidget::AvatarFrameWidget(QWidget* host) : QWidget(host) {
  setObjectName(AvatarFrame::NODE_NAME);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(host->rect());
  host->installEventFilter(this);
  show();
}

void AvatarFrameWidget::set_style(const std::string& style_id) {
  _style = style_id;
  update();
}

// The host already has its new size when its resize event is sent. The event is watched and not
// consumed, so the host handles it as usual.
bool AvatarFrameWidget::eventFilter(QObject* watched, QEvent* event) {
  // Anchored to fill the host at every size.
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void AvatarFrameWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  AvatarFrame::draw(p, size(), _style);
}
