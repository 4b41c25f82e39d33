#pragma once
// A round hero portrait inside a hit-point ring, with a grey dead shade and
// a red hit flash. Its animations run on the frame clock.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "screens/table/rail_style.h"

class Tween;

class PortraitRing : public QWidget {
  Q_OBJECT
 public:
  static constexpr int DISC_POINTS = 56;
  static constexpr int ARC_POINTS = 64;
  static constexpr int MIN_SIDE = 24;

  explicit PortraitRing(QWidget* parent = nullptr);

  void set_texture(const QImage& value);
  const QImage& texture() const { return _texture; }
  void set_hp(double hp, double maximum);
  void tween_hp(double from_hp, double to_hp, double maximum, double seconds);
  void flash_hit(double peak, double rise, double fall);

  double hp_value() const { return _hp_value; }
  double max_hp() const { return _max_hp; }
  void set_hp_value(double v);
  void set_max_hp(double v);
  QColor ring_color() const { return _ring_color; }
  void set_ring_color(const QColor& c);
  double ring_width = 2.5;  // read at the next drawing
  bool dead() const { return _dead; }
  void set_dead(bool v);
  double flash() const { return _flash; }
  void set_flash(double v);
  // The hit kick: the drawing turned about the centre by this many degrees.
  double kick_deg() const { return _kick; }
  void set_kick_deg(double v);
  bool hp_tween_running() const;

  // The geometry of the drawing for a widget of this size (tests read it).
  struct Geometry {
    QPointF centre;
    double outer = 0, width = 0, ring_radius = 0, picture_radius = 0;
  };
  Geometry geometry_for(QSizeF size) const;
  // The part of an image the disc shows (square crops of tall or wide images).
  static QRectF source_region(const QSize& image);
  // Arc span in degrees clockwise from the top for the current values; 0 when none is drawn.
  double arc_degrees() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage _texture;
  double _hp_value = 1.0;
  double _max_hp = 1.0;
  QColor _ring_color = RailStyle::RING_FOE;
  bool _dead = false;
  double _flash = 0.0;
  double _kick = 0.0;
  QPointer<Tween> _hp_tween;
};
