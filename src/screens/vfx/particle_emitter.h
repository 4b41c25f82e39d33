#pragma once
// One emitter of the CPU particle system: it releases its particles once
// (evenly over the first (1 - explosiveness) of their lifetime), moves them
// with gravity and drag, and paints them as tinted images. Released particles
// either move with their effect or stay where they were released (trails).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <random>
#include <vector>

class SizeCurve;

class ParticleEmitter {
 public:
  struct Particle {
    QPointF pos;  // relative to the emitter, or in overlay coordinates when left behind
    QPointF vel;
    double age = 0, life = 1, size = 10, angle = 0, spin = 0, drag = 0;
    bool left_behind = false;
  };

  // Settings (lengths in px, angles in degrees, times in seconds).
  int amount = 8;
  double lifetime = 0.5;
  double lifetime_randomness = 0.3;
  double explosiveness = 0.92;
  bool one_shot = true;
  bool local_coords = true;
  QPointF offset;
  double emission_radius = 6;
  QPointF direction{0, -1};
  double spread_deg = 180;
  double speed_min = 40, speed_max = 120;
  double gravity = 0;
  double drag_min = 0, drag_max = 0;
  double size_min = 10, size_max = 20;
  const SizeCurve* size_curve = nullptr;
  double angle_min = 0, angle_max = 0;
  double spin_min = 0, spin_max = 0;
  bool align_velocity = false;
  QColor color = Qt::white;  // its alpha is the peak opacity
  const QImage* texture = nullptr;  // white image; the soft disc when unset
  QPainter::CompositionMode blend = QPainter::CompositionMode_Plus;

  // Starts one emission from the beginning.
  void start();
  void step(double dt, QPointF node_pos, std::mt19937& rng);
  void paint(QPainter& p, QPointF node_pos) const;

  bool emitting() const { return _emitting; }
  bool alive() const { return _emitting || !_particles.empty(); }
  int released() const { return _released; }
  const std::vector<Particle>& particles() const { return _particles; }
  // The opacity factor of a particle at a fraction of its life: full, 75 % at 60 %, none at the end.
  static double alpha_ramp(double t);

 private:
  void release(QPointF node_pos, std::mt19937& rng);
  bool _emitting = false;
  double _time = 0;
  int _released = 0;
  std::vector<Particle> _particles;
  const QImage* _tinted = nullptr;
  QColor _tinted_for;
};
