/*
 * Draws a glow, a water band and rising dots over a card's picture and animates them from the
 * frame clock. set_state is the way in: it rebuilds the particles, chooses a steady or pulsing
 * glow and connects tick, which then moves that state on and asks the owner to repaint. paint
 * changes none of it. Particle positions are fractions of the card's size, so the same lists fit
 * whatever rectangle paint is given.
 */
#include "screens/card/card_status_aura.h"

#include "screens/theme/frame_pacer.h"

#include <QPainter>
#include <QRadialGradient>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "services/app/frame_clock.h"

namespace {

constexpr double PI = 3.14159265358979323846;

QImage tinted(const QImage& mask, const QColor& colour) {
  QImage out = mask.copy();
  QPainter p(&out);
  // SourceIn keeps the mask's alpha and replaces its colour. The work is done on a copy because
  // the mask is a shared texture.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), colour);
  return out;
}

// Colour over a particle's life: clear, 0.9 at a quarter, 0.6 at three quarters, clear.
double life_alpha(double t) {
  if (t < 0.25) return 0.9 * t / 0.25;
  // Neighbouring branches meet at 0.9 and 0.6, so the opacity does not jump. Halfway through life
  // this one gives 0.9 - 0.3 * 0.5 = 0.75.
  if (t < 0.75) return 0.9 + (0.6 - 0.9) * (t - 0.25) / 0.5;
  return 0.6 * (1.0 - t) / 0.25;
}

}  // namespace

const QImage& CardStatusAura::edge_texture() {
  static const QImage tex = [] {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // From the centre to the corner (offset 1): clear to 0.55, then white at 0.55 opacity.
    QRadialGradient g(QPointF(32, 32), std::hypot(32.0, 32.0));
    g.setColorAt(0.0, QColor(255, 255, 255, 0));
    g.setColorAt(0.55, QColor(255, 255, 255, 0));
    // The middle of a side lies at 32 / 45.25 = 0.71 of the radius and gets about 0.19 opacity, so
    // the glow gathers in the corners.
    g.setColorAt(1.0, QColor::fromRgbF(1, 1, 1, 0.55f));
    p.fillRect(img.rect(), g);
    return img;
  }();
  return tex;
}

const QImage& CardStatusAura::water_texture() {
  static const QImage tex = [] {
    QImage img(8, 128, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 128);
    g.setColorAt(0.0, QColor::fromRgbF(0.2f, 0.55f, 1.0f, 0.0f));
    g.setColorAt(0.62, QColor::fromRgbF(0.2f, 0.55f, 1.0f, 0.0f));
    // The brighter stop makes a thin surface line; above 0.62 of the height the band is clear,
    // below the line it deepens towards the bottom.
    g.setColorAt(0.66, QColor::fromRgbF(0.6f, 0.85f, 1.0f, 0.45f));
    g.setColorAt(0.70, QColor::fromRgbF(0.2f, 0.55f, 1.0f, 0.32f));
    g.setColorAt(1.0, QColor::fromRgbF(0.12f, 0.385f, 1.0f, 0.6f));
    p.fillRect(img.rect(), g);
    return img;
  }();
  return tex;
}

CardStatusAura::CardStatusAura(QWidget* owner, FrameClock* clock)
    : QObject(owner), _owner(owner), _clock(clock ? clock : FrameClock::of(owner)) {
  setObjectName("StatusAura");
}

void CardStatusAura::set_state(bool poisoned, bool drowned, bool simplified) {
  // Repeating the same state must not restart the pulse or scatter the particles anew. It also
  // means simplified is read only when one of the two flags changes.
  if (poisoned == _poisoned && drowned == _drowned) return;
  _poisoned = poisoned;
  _drowned = drowned;
  // Without this a change from one visible state to another would leave two connections, and the
  // animation would run at double speed.
  if (_tick) disconnect(_tick);
  _tick = {};
  _pulse_on = false;
  if (!visible()) {
    _motes.clear();
    _bubbles.clear();
    if (_owner) _owner->update();
    return;
  }
  _particles = !simplified;
  // An owner that is not laid out yet has no useful height; 174 stands in for it, giving motes a
  // top speed of 0.35 * 174 = 60.9 pixels a second.
  const double h = _owner && _owner->height() > 1 ? _owner->height() : 174.0;
  _motes.clear();
  _bubbles.clear();
  // Pre-warmed by one lifetime: the particles are there at once.
  if (_particles && _poisoned) spawn(_motes, MOTES, MOTE_LIFE, 0.35 * h, true);
  if (_particles && _drowned) spawn(_bubbles, BUBBLES, BUBBLE_LIFE, 0.25 * h, true);
  // With effects simplified the glow holds still and nothing moves.
  _glow = STEADY_GLOW;
  if (!simplified && _clock) {
    _pulse_on = true;
    ++_pulse_starts;
    _pulse_t = 0.0;
    _tick = connect(_clock, &FrameClock::ticked, this, &CardStatusAura::tick);
  }
  if (_owner) _owner->update();
}

void CardStatusAura::spawn(std::vector<Particle>& list, int count, double life, double max_speed, bool prewarm) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double h = _owner && _owner->height() > 1 ? _owner->height() : 174.0;
  for (int i = 0; i < count; ++i) {
    Particle q;
    q.x = 0.5 + (unit(_rng) * 2 - 1) * 0.42;
    q.y = 0.92 + (unit(_rng) * 2 - 1) * 0.06;
    // Speeds are drawn in pixels a second and stored as card heights a second: 37.45 on a card 174
    // high becomes about 0.215. vx is rescaled by height over width, so the path stays within 12
    // degrees of upright on screen.
    const double speed = (14.0 + unit(_rng) * std::max(0.0, max_speed - 14.0)) / h;
    const double angle = (unit(_rng) * 2 - 1) * 12.0 * PI / 180.0;
    q.vx = std::sin(angle) * speed * h / std::max(1.0, double(_owner ? _owner->width() : 120));
    q.vy = -std::cos(angle) * speed;
    q.size = 4.0 + unit(_rng) * 5.0;
    q.life = life;
    // A random age, with the position moved on to match, spreads a pre-warmed group along its
    // path; reborn particles start at age 0.
    q.age = prewarm ? unit(_rng) * life : 0.0;
    q.x += q.vx * q.age;
    q.y += q.vy * q.age;
    list.push_back(q);
  }
}

void CardStatusAura::step_list(std::vector<Particle>& list, double life, double max_speed, double delta) {
  int reborn = 0;
  for (auto it = list.begin(); it != list.end();) {
    it->age += delta;
    it->x += it->vx * delta;
    it->y += it->vy * delta;
    if (it->age >= it->life) {
      it = list.erase(it);
      ++reborn;
    } else {
      ++it;
    }
  }
  // Replacements are added after the loop, because push_back inside it could invalidate the
  // iterator. The count stays constant.
  if (reborn > 0) spawn(list, reborn, life, max_speed, false);
}

void CardStatusAura::tick(double delta) {
  if (!visible()) return;
  _pulse_t += delta;
  // 0.55 -> 1.0 over 0.9 s and back, on a sine curve.
  const double phase = std::fmod(_pulse_t, 2 * PULSE_HALF_SEC) / PULSE_HALF_SEC;
  // Folds the second half back: 1.35 s into the pulse the phase is 1.5, u is 0.5 and the glow
  // 0.775.
  const double u = phase < 1.0 ? phase : 2.0 - phase;
  _glow = 0.55 + 0.45 * (0.5 - 0.5 * std::cos(u * PI));
  const double h = _owner && _owner->height() > 1 ? _owner->height() : 174.0;
  if (_particles) {
    step_list(_motes, MOTE_LIFE, 0.35 * h, delta);
    step_list(_bubbles, BUBBLE_LIFE, 0.25 * h, delta);
  }
  if (_owner && FramePacer::seen(_owner)) _owner->update();
}

void CardStatusAura::paint(QPainter& p, const QRectF& card) const {
  if (!visible() || card.width() <= 1) return;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  static const QImage poison_edge = tinted(edge_texture(), POISON_COLOR);
  static const QImage water_edge = tinted(edge_texture(), WATER_COLOR);
  p.setOpacity(_glow);
  // Poison wins the edge colour when both states hold; the water band below is still drawn for a
  // drowned card.
  p.drawImage(card, (_drowned && !_poisoned) ? water_edge : poison_edge);
  p.setOpacity(1.0);
  if (_drowned) p.drawImage(card, water_texture());
  // Motes and bubbles add light (additive blending).
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setPen(Qt::NoPen);
  auto dots = [&](const std::vector<Particle>& list, const QColor& colour) {
    for (const Particle& q : list) {
      QColor c = colour;
      c.setAlphaF(float(std::clamp(life_alpha(q.age / q.life), 0.0, 1.0)));
      QRadialGradient g(QPointF(card.left() + q.x * card.width(), card.top() + q.y * card.height()), q.size / 2);
      g.setColorAt(0, c);
      QColor edge = c;
      edge.setAlphaF(0);
      g.setColorAt(1, edge);
      p.setBrush(g);
      p.drawEllipse(g.center(), q.size / 2, q.size / 2);
    }
  };
  dots(_motes, POISON_COLOR);
  dots(_bubbles, BUBBLE_COLOR);
  p.restore();
}
