#pragma once
// One textured sprite of an effect that grows, turns and fades over its
// duration after an optional delay, then counts as finished (its effect drops it).
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <optional>

class VFXSprite {
 public:
  const QImage* texture = nullptr;  // white image
  QColor color = Qt::white;         // its alpha is the peak opacity
  QPointF offset;
  QPainter::CompositionMode blend = QPainter::CompositionMode_Plus;
  double from_px = 40, to_px = 80, duration = 0.3, fade_in = 0.045, delay = 0;
  bool hold = false;
  double start_rotation = 0;  // degrees
  bool turn_along_travel = false;
  double spin = 0, rise = 0, squash = 1;

  // Starts the animation; a travel sprite reads the heading once, here.
  void start(std::optional<QPointF> travel_heading);
  void step(double dt);
  void paint(QPainter& p, QPointF node_pos) const;

  bool started() const { return _started; }
  bool finished() const;
  // The drawn state now (before the delay: start size, invisible).
  double width_px() const;
  double opacity() const;
  double rotation() const;
  QPointF drawn_offset() const;
  double fade_from() const;

 private:
  double local() const { return _elapsed - delay; }
  bool _started = false;
  double _elapsed = 0;
  double _rotation = 0;
  const QImage* _tinted = nullptr;
};
