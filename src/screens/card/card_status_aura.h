#pragma once
// The aura of a poisoned or drowned unit over its card art: a glow along the
// card's edges that pulses, a band of water in the lower part of a drowned
// card, and small rising motes or bubbles. The card face paints it between
// its art and its finish; the aura keeps its own state and animation.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <random>
#include <vector>

class FrameClock;
class QPainter;
class QWidget;

class CardStatusAura : public QObject {
  Q_OBJECT
 public:
  static inline const QColor POISON_COLOR = QColor::fromRgbF(0.42f, 0.95f, 0.25f);
  static inline const QColor WATER_COLOR = QColor::fromRgbF(0.2f, 0.55f, 1.0f);
  static inline const QColor BUBBLE_COLOR = QColor::fromRgbF(0.8f, 0.93f, 1.0f);
  static constexpr int MOTES = 7;
  static constexpr int BUBBLES = 6;
  static constexpr double MOTE_LIFE = 1.6;
  static constexpr double BUBBLE_LIFE = 1.4;
  static constexpr double PULSE_HALF_SEC = 0.9;
  static constexpr double STEADY_GLOW = 0.8;

  // owner is repainted on every animation step; clock defaults to the one the owner is under.
  explicit CardStatusAura(QWidget* owner, FrameClock* clock = nullptr);

  void set_state(bool poisoned, bool drowned, bool simplified = false);
  // Paints into the card's rectangle (clipped to it by the caller).
  void paint(QPainter& p, const QRectF& card) const;

  bool visible() const { return _poisoned || _drowned; }
  bool poisoned() const { return _poisoned; }
  bool drowned() const { return _drowned; }
  bool pulsing() const { return _pulse_on; }
  double glow_opacity() const { return _glow; }
  QColor glow_color() const { return (_drowned && !_poisoned) ? WATER_COLOR : POISON_COLOR; }
  int particle_count() const { return int(_motes.size() + _bubbles.size()); }
  int pulse_starts() const { return _pulse_starts; }

  // Shared textures, made once.
  static const QImage& edge_texture();
  static const QImage& water_texture();

 private:
  struct Particle {
    double x = 0, y = 0, vy = 0, vx = 0, age = 0, life = 1, size = 4;
  };
  void tick(double delta);
  void spawn(std::vector<Particle>& list, int count, double life, double max_speed, bool prewarm);
  void step_list(std::vector<Particle>& list, double life, double max_speed, double delta);

  QPointer<QWidget> _owner;
  QPointer<FrameClock> _clock;
  QMetaObject::Connection _tick;
  bool _poisoned = false, _drowned = false;
  bool _particles = true;
  bool _pulse_on = false;
  int _pulse_starts = 0;
  double _pulse_t = 0.0;
  double _glow = STEADY_GLOW;
  std::vector<Particle> _motes, _bubbles;
  std::minstd_rand _rng{12345};
};
