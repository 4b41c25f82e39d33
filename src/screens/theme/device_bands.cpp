/*
 * Runs one draw callback several times, each time clipped to a band of device rows. paint takes
 * the region from device_region, has cut slice it, and hands two or more bands to paint_parts;
 * with fewer it draws once, unclipped. The callback must draw the same thing on each run, or the
 * bands will not join up.
 */
#include "screens/theme/device_bands.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace DeviceBands {

std::vector<QRect> cut(const QRegion& region, int rows) {
  rows = std::max(1, rows);
  std::vector<QRect> out;
  // With rows at 90, a part 200 rows high gives bands of 90, 90 and 20.
  for (const QRect& r : region)
    for (int top = r.top(); top <= r.bottom(); top += rows)
      out.emplace_back(r.left(), top, r.width(), std::min(rows, r.bottom() + 1 - top));
  return out;
}

QRegion device_region(const QPainter& p) {
  QPaintEngine* engine = p.paintEngine();
  QRegion region = engine ? engine->systemClip() : QRegion();
  if (region.isEmpty() && p.device()) {
    const QPaintDevice* d = p.device();
    region = QRect(0, 0, d->width() * d->devicePixelRatio(), d->height() * d->devicePixelRatio());
  }
  return region;
}

void paint(QPainter& p, const std::function<void()>& draw, int rows) {
  const std::vector<QRect> parts = cut(device_region(p), rows);
  if (parts.size() <= 1) {
    draw();
    return;
  }
  paint_parts(p, parts, draw);
}

// Qt applies the left factor first, so the product in brackets is what follows the world
// transform; its inverse, set as the world, cancels that.
QTransform pixel_world(const QPainter& p) { return (p.worldTransform().inverted() * p.deviceTransform()).inverted(); }

void paint_parts(QPainter& p, const std::vector<QRect>& parts, const std::function<void()>& draw) {
  const QTransform world = p.worldTransform();
  // A clip set there is in device pixels.
  const QTransform to_pixels = pixel_world(p);
  const bool clipped = p.hasClipping();
  for (const QRect& part : parts) {
    p.save();
    p.setWorldTransform(to_pixels);
    p.setClipRect(part, clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setWorldTransform(world);
    draw();
    p.restore();
  }
}

}  // namespace DeviceBands
