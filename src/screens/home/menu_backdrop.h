#pragma once
// The home screen's lowest layer: a still picture that slowly zooms in and
// out, shifted away from the pointer on desktop machines, darkened by three
// scrims so the menu stays legible, and crossed by rising embers at full
// effect quality. It takes no pointer input.
#include <QImage>
#include <QMetaObject>
#include <QPointF>
#include <QWidget>
#include <random>
#include <vector>

#include "screens/theme/pixel_placement.h"

class QPainter;

class RandomSource;
class MenuBackdrop : public QWidget {
  Q_OBJECT
 public:
  static constexpr double KB_FROM = 1.04;
  static constexpr double KB_TO = 1.13;
  static constexpr double KB_SEC = 38.0;
  static constexpr double PARALLAX_PX = 14.0;
  static constexpr int EMBERS_FULL = 34;
  static constexpr double EMBER_LIFE = 11.0;
  // How far the picture moves before the whole backdrop is painted again.
  static constexpr double REPAINT_PX = 0.5;
  // How often the frame clock's steps ask where the pointer is.
  static constexpr double POINTER_ASK_SEC = 0.05;

  struct Ember {
    QPointF pos, vel;
    double age = 0, size = 10;
  };

  // parallax_allowed: a desktop build on a real display without a touchscreen.
  // random: the program's cosmetic generator, which seeds the backdrop's drift.
  MenuBackdrop(bool parallax_allowed, RandomSource& random, double video_ratio = 1.5, QWidget* parent = nullptr);

  void set_picture(const QImage& picture);
  const QImage& picture() const { return _picture; }
  double video_ratio() const { return _video_ratio; }
  // The rectangle a looping video of the given ratio covers the screen with.
  QRectF video_frame() const;
  // The video's current frame, drawn over the picture in the video frame at
  // the video's opacity (0 at creation: only the still picture shows).
  void set_video_image(const QImage& frame);
  const QImage& video_image() const { return _video_image; }
  void set_video_opacity(double opacity);
  double video_opacity() const { return _video_opacity; }

  QPointF pointer() const { return _pointer; }
  bool parallax_on() const { return _parallax_on; }
  double zoom() const { return _zoom; }
  QPointF drift_offset() const { return -_pointer * PARALLAX_PX; }
  bool embers_shown() const { return _embers_on; }
  const std::vector<Ember>& embers() const { return _embers; }
  // The half-extents of the box the embers rise from, and its centre.
  QPointF ember_box_half() const;
  QPointF ember_box_centre() const;

  void apply_vfx_quality();
  // One frame: zoom, embers, and the parallax towards the pointer (local coordinates).
  void step(double dt, QPointF pointer_local);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void prerun_embers();
  void step_embers(double dt);
  bool base_stale() const;
  void refresh();
  std::vector<QRect> ember_boxes() const;
  void paint_picture(QPainter& p);
  Ember spawn(double age);
  static const QImage& glow();
  const QImage& scrims();

  bool _parallax_allowed = false;
  bool _parallax_on = false;
  double _video_ratio = 1.5;
  QImage _picture;
  QImage _video_image;
  double _video_opacity = 0.0;
  QImage _scrims;
  QImage _base;  // the picture at _base_zoom and _base_drift, with the scrims
  QImage _base_pixels;  // _base stretched onto the device's pixels at _base_at
  PixelPlacement _base_at;
  double _base_pixels_zoom = -1;
  QPointF _base_pixels_drift;
  double _base_zoom = -1;
  QPointF _base_drift;
  bool _base_dirty = true;
  bool _full_pending = true;
  std::vector<QRect> _ember_boxes;  // where the embers were last drawn
  QPointF _pointer;
  QPointF _pointer_local;  // the pointer as last asked, in local coordinates
  double _pointer_age = 0;
  bool _pointer_known = false;
  double _zoom = KB_FROM;
  double _zoom_time = 0;
  bool _embers_on = true;
  std::vector<Ember> _embers;
  bool _embers_sized = false;  // placed for the backdrop's own size
  std::mt19937 _rng;
  QMetaObject::Connection _tick, _quality;
};
