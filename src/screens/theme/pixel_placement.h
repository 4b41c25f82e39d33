#pragma once
// Where a painter puts its origin on the device, for pictures kept between
// paints and blitted pixel for pixel: the device's scale and the device
// pixel the origin lies in, and how far into it (a stretched stage puts a
// widget between pixels). A picture made at that placement and blitted at
// the whole pixel looks as the drawing it keeps would.
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <optional>

class QPainter;

struct PixelPlacement {
  double scale = 1;
  QPoint pixel;
  QPointF fraction;

  // None while the painter's own transform scales, turns or shears (such a
  // drawing is made anew each time).
  static std::optional<PixelPlacement> of(const QPainter& p);
  // The device pixels a drawing of that logical size covers here.
  QSize pixels(QSizeF logical) const;
  // A clear picture that holds a drawing of that logical size here.
  QImage picture(QSizeF logical) const;
  // Sets a painter on such a picture to draw in the logical coordinates.
  void begin(QPainter& on_picture) const;
  // Draws the picture at its pixel on p's device.
  void blit(QPainter& p, const QImage& picture) const;

  // A picture made here fits there too: the whole pixel does not matter.
  bool same_grid(const PixelPlacement& o) const { return scale == o.scale && fraction == o.fraction; }
};
