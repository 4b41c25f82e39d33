/*
 * Paints a round icon button entirely with QPainter: halo, disc, soft highlight, rim, then the
 * icon. Hovering runs a tween that moves one glow value between 0 and 1, and each change of it
 * asks for a repaint in which halo, rim and ink colour all follow it. The icon is chosen anew at
 * each paint from the button's kind and, for sound, the current mute state. The icon helpers share
 * one convention: c is the centre, s the unit length and stroke the line width, so the icons scale
 * with the disc.
 */
#include "screens/home/menu_round_button.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"

namespace {
const QColor HALO = QColor::fromRgbF(1.0f, 0.72f, 0.34f, 1.0f);
const QColor DISC = QColor::fromRgbF(0.043f, 0.037f, 0.047f, 0.66f);
const QColor RIM_REST = QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.18f);
const QColor RIM_HOT = QColor::fromRgbF(0.96f, 0.82f, 0.5f, 0.85f);

QColor with_alpha(QColor c, double a) {
  c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
  return c;
}

// Degrees as Qt's arcs count them (counter-clockwise from the right, in 1/16).
int qt_angle(double deg) { return int(std::lround(deg * 16.0)); }

void draw_gear(QPainter& p, QPointF c, double s, double stroke, const QColor& ink) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, stroke));
  p.drawEllipse(c, 0.78 * s, 0.78 * s);
  p.drawEllipse(c, 0.34 * s, 0.34 * s);
  p.setPen(QPen(ink, stroke * 1.7, Qt::SolidLine, Qt::FlatCap));
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4.0;
    // The sine is negated because y grows downwards on the screen.
    const QPointF dir(std::cos(a), -std::sin(a));
    p.drawLine(c + dir * (0.78 * s), c + dir * (1.12 * s));
  }
}

void draw_feedback(QPainter& p, QPointF c, double s, double stroke, const QColor& ink) {
  const QRectF box(c.x() - 1.05 * s, c.y() - 0.82 * s, 2.1 * s, 1.34 * s);
  QPainterPath bubble;
  bubble.addRoundedRect(box, 0.42 * s, 0.42 * s);
  QPainterPath tail;
  const double foot = box.bottom();
  // The tail starts one stroke above the box's lower edge so that the two shapes overlap. The
  // union then gives a single outline, with no line across the root of the tail.
  tail.moveTo(c.x() - 0.5 * s, foot - stroke);
  tail.lineTo(c.x() - 0.72 * s, foot + 0.5 * s);
  tail.lineTo(c.x() - 0.18 * s, foot - stroke);
  tail.closeSubpath();
  p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(bubble.united(tail));
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(c.x() + i * 0.42 * s, c.y() - 0.15 * s), 0.8 * stroke, 0.8 * stroke);
}

void draw_exit(QPainter& p, QPointF c, double s, double stroke, const QColor& ink) {
  const QPointF centre(c.x(), c.y() + 0.1 * s);
  const double r = 0.86 * s;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap));
  // Open at the top over 84 degrees: start at 90 + 42 and run 360 - 84.
  p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), qt_angle(90 + 42), qt_angle(360 - 84));
  p.setPen(QPen(ink, stroke * 1.1, Qt::SolidLine, Qt::RoundCap));
  // The bar runs from 1.0 s to 0.1 s above the middle, so it passes through the gap in the ring,
  // whose top would lie at 0.76 s.
  p.drawLine(QPointF(c.x(), c.y() - 1.0 * s), QPointF(c.x(), c.y() - 0.1 * s));
}

void draw_speaker(QPainter& p, QPointF c, double s, double stroke, const QColor& ink, bool muted) {
  QPainterPath body;
  body.moveTo(c.x() - 1.0 * s, c.y() - 0.36 * s);
  body.lineTo(c.x() - 0.5 * s, c.y() - 0.36 * s);
  body.lineTo(c.x() + 0.05 * s, c.y() - 0.9 * s);
  body.lineTo(c.x() + 0.05 * s, c.y() + 0.9 * s);
  body.lineTo(c.x() - 0.5 * s, c.y() + 0.36 * s);
  body.lineTo(c.x() - 1.0 * s, c.y() + 0.36 * s);
  body.closeSubpath();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(body);
  // A muted speaker gets a cross where the waves would be, and returns before they are drawn.
  if (muted) {
    const QPointF x(c.x() + 0.62 * s, c.y());
    const double h = 0.32 * s;
    p.drawLine(x + QPointF(-h, -h), x + QPointF(h, h));
    p.drawLine(x + QPointF(-h, h), x + QPointF(h, -h));
    return;
  }
  const QPointF o(c.x() + 0.12 * s, c.y());
  const double r1 = 0.5 * s, r2 = 0.95 * s;
  // Each wave starts as far below the horizontal as it ends above it: from -48 degrees a run of 96
  // ends at +48. Both waves share the centre o, just right of the cone.
  p.drawArc(QRectF(o.x() - r1, o.y() - r1, 2 * r1, 2 * r1), qt_angle(-48), qt_angle(96));
  p.drawArc(QRectF(o.x() - r2, o.y() - r2, 2 * r2, 2 * r2), qt_angle(-50), qt_angle(100));
}
}  // namespace

MenuRoundButton::MenuRoundButton(const QString& icon_kind, QWidget* parent)
    : QAbstractButton(parent), _icon_kind(icon_kind) {
  MenuStyle::bare_button(this);
  set_diameter(MIN_DIAMETER);
}

void MenuRoundButton::set_diameter(double px) {
  // Anything below MIN_DIAMETER is raised to it, then rounded to whole pixels, so the button stays
  // square and at least 40 wide.
  const int side = int(std::lround(std::max(MIN_DIAMETER, px)));
  setMinimumSize(side, side);
  resize(side, side);
  update();
}

void MenuRoundButton::set_glow(double glow) {
  glow = std::clamp(glow, 0.0, 1.0);
  // An unchanged value returns early and costs no repaint.
  if (glow == _glow) return;
  _glow = glow;
  update();
}

bool MenuRoundButton::sound_muted() const {
  const DisplaySettings* display = DisplaySettings::of(this);
  // With no display settings to be found, the sound counts as on.
  return display && display->is_sound_muted();
}

QString MenuRoundButton::drawn_icon() const {
  if (_icon_kind == "sound") return sound_muted() ? "sound_muted" : "sound_waves";
  if (_icon_kind == "gear" || _icon_kind == "feedback" || _icon_kind == "exit") return _icon_kind;
  // An unknown kind gives an empty name, which matches no branch in paintEvent, so only the disc
  // and rim appear.
  return "";
}

void MenuRoundButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  animate_glow(1.0);
}

void MenuRoundButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  animate_glow(0.0);
}

void MenuRoundButton::animate_glow(double to) {
  // The running tween is stopped first, since two of them would pull the glow in opposite
  // directions. The new one starts from the present glow, so leaving halfway through the fade-in
  // turns back without a jump.
  if (_glow_tween) _glow_tween->kill();
  auto* tween = new Tween(this);
  tween->track([this] { return _glow; }, [this](double v) { set_glow(v); }, to, GLOW_SECONDS);
  connect(tween, &Tween::finished, tween, &QObject::deleteLater);
  _glow_tween = tween;
  tween->start();
}

void MenuRoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() / 2.0, height() / 2.0);
  // The 1.5 pixel inset keeps the rim, a 1.2 wide line centred on r, inside the widget.
  const double r = std::min(width(), height()) / 2.0 - 1.5;
  p.setPen(Qt::NoPen);
  if (_glow > 0.01) {
    // The three discs overlap, so the halo is strongest next to the button and fades outwards in
    // steps.
    for (double extra : {2.0, 5.0, 8.0}) {
      p.setBrush(with_alpha(HALO, 0.07 * _glow));
      p.drawEllipse(c, r + extra, r + extra);
    }
  }
  // Holding the button down thins the disc, from an alpha of 0.66 to about 0.54.
  p.setBrush(with_alpha(DISC, DISC.alphaF() * (isDown() ? 0.82 : 1.0)));
  p.drawEllipse(c, r, r);
  p.setBrush(with_alpha(UITokens::TEXT_PRIMARY, 0.045));
  p.drawEllipse(QPointF(c.x(), c.y() - 0.36 * r), 0.62 * r, 0.62 * r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(MenuStyle::mix(RIM_REST, RIM_HOT, _glow), 1.2));
  p.drawEllipse(c, r, r);

  const QColor ink = MenuStyle::mix(UITokens::TEXT_SECONDARY, UITokens::GOLD_HOVER, _glow);
  // A 40 pixel button has r 18.5, so s is 9.25 and the stroke about 1.57.
  const double s = r / 2.0;
  const double stroke = std::max(1.4, 0.085 * r);
  const QString icon = drawn_icon();
  if (icon == "gear") draw_gear(p, c, s, stroke, ink);
  else if (icon == "feedback") draw_feedback(p, c, s, stroke, ink);
  else if (icon == "exit") draw_exit(p, c, s, stroke, ink);
  else if (icon.startsWith("sound")) draw_speaker(p, c, s, stroke, ink, icon == "sound_muted");
}
