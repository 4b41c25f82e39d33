/*
 * Simulates and paints one emission of particles on the CPU. start() rewinds the release clock,
 * and each step() first ages and moves the particles in flight, drops the expired ones, then
 * releases those now due. paint() reads the same particle list and derives size and opacity from
 * the fraction of life used. The random generator belongs to the caller, which passes it to every
 * step.
 */
#include "screens/vfx/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "screens/vfx/size_curve.h"
#include "screens/vfx/vfx_textures.h"

namespace {
double uniform(std::mt19937& rng, double lo, double hi) {
  // The distribution needs lo <= hi, so an equal or reversed range yields its first value.
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
constexpr double DEG = M_PI / 180.0;
}  // namespace

double ParticleEmitter::alpha_ramp(double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (t < 0.6) return 1.0 - 0.25 * (t / 0.6);
  return 0.75 * (1.0 - (t - 0.6) / 0.4);
}

// Particles of an earlier emission stay in flight; only the clock and the release count restart.
void ParticleEmitter::start() {
  _emitting = true;
  _time = 0;
  _released = 0;
}

void ParticleEmitter::release(QPointF node_pos, std::mt19937& rng) {
  Particle p;
  // The square root spreads starts evenly over the disc's area: a draw of 0.25 lands at half the
  // radius, inside which lies a quarter of the area.
  const double r = emission_radius * std::sqrt(uniform(rng, 0, 1));
  const double a = uniform(rng, 0, 2 * M_PI);
  const QPointF start(r * std::cos(a), r * std::sin(a));
  const double base = std::atan2(direction.y(), direction.x());
  const double turn = uniform(rng, -spread_deg, spread_deg) * DEG;
  const double speed = uniform(rng, speed_min, speed_max);
  p.vel = QPointF(std::cos(base + turn), std::sin(base + turn)) * speed;
  // Randomness only shortens life: 0.5 s with 0.3 gives 0.35 to 0.5 s. The floor keeps paint()
  // from dividing by zero.
  p.life = std::max(0.01, lifetime * (1.0 - uniform(rng, 0, lifetime_randomness)));
  p.size = uniform(rng, size_min, size_max);
  p.angle = uniform(rng, angle_min, angle_max);
  p.spin = uniform(rng, spin_min, spin_max);
  p.drag = std::max(0.0, uniform(rng, drag_min, drag_max));
  p.left_behind = !local_coords;
  p.pos = p.left_behind ? node_pos + offset + start : start;
  _particles.push_back(p);
  ++_released;
}

void ParticleEmitter::step(double dt, QPointF node_pos, std::mt19937& rng) {
  for (Particle& p : _particles) {
    p.age += dt;
    p.vel += QPointF(0, gravity * dt);
    if (p.drag > 0) {
      const double speed = std::hypot(p.vel.x(), p.vel.y());
      // Drag takes off a fixed speed per second and stops at rest, never reversing: 100 px/s with
      // drag 200 over 0.1 s leaves 80.
      if (speed > 0) p.vel *= std::max(0.0, speed - p.drag * dt) / speed;
    }
    p.pos += p.vel * dt;
    p.angle += p.spin * dt;
  }
  _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   _particles.end());
  if (!_emitting) return;
  const int count = std::max(1, amount);
  // With the defaults the window is 0.08 * 0.5 = 0.04 s, so eight particles leave 0.005 s apart.
  const double window = std::max(0.0, 1.0 - explosiveness) * lifetime;
  _time += dt;
  // Particle i leaves at window * i / count; all of them at once when the window is empty.
  while (_released < count && (window <= 0 || _time >= window * _released / count - 1e-9)) release(node_pos, rng);
  if (_released >= count && one_shot) _emitting = false;
}

void ParticleEmitter::paint(QPainter& p, QPointF node_pos) const {
  if (_particles.empty()) return;
  const QImage& white = texture ? *texture : VFXTextures::texture(VFXTextures::SOFT_DISC);
  QColor opaque = color;
  // Opacity is applied per particle below, so one opaque tint serves every alpha of the colour.
  opaque.setAlphaF(1.0f);
  if (!_tinted || _tinted_for != opaque) {
    auto* self = const_cast<ParticleEmitter*>(this);
    self->_tinted = &VFXTextures::tinted(white, opaque);
    self->_tinted_for = opaque;
  }
  const double aspect = white.width() > 0 ? double(white.height()) / white.width() : 1.0;
  p.save();
  p.setCompositionMode(blend);
  for (const Particle& part : _particles) {
    const double t = part.age / part.life;
    const double scale = size_curve ? size_curve->sample(t) : 1.0;
    const double w = part.size * scale;
    if (w <= 0.2) continue;
    const double alpha = color.alphaF() * alpha_ramp(t);
    if (alpha <= 0.003) continue;
    const QPointF at = part.left_behind ? part.pos : node_pos + offset + part.pos;
    double angle = part.angle;
    if (align_velocity && (part.vel.x() != 0 || part.vel.y() != 0))
      angle = std::atan2(part.vel.y(), part.vel.x()) / DEG + 90.0;
    p.save();
    p.translate(at);
    p.rotate(angle);
    p.setOpacity(alpha);
    p.drawImage(QRectF(-w / 2, -w * aspect / 2, w, w * aspect), *_tinted);
    p.restore();
  }
  p.restore();
}
