/*
 * Splits a painter's device offset into a whole pixel and a remainder. The calls go in order:
 * of(), picture(), begin() on a painter for that picture, the drawing itself, then blit() on the
 * first painter.
 */
#include "screens/theme/pixel_placement.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

#include "screens/theme/device_bands.h"

std::optional<PixelPlacement> PixelPlacement::of(const QPainter& p) {
  const QTransform t = p.deviceTransform();
  if (p.worldTransform().type() > QTransform::TxTranslate || t.type() > QTransform::TxScale || t.m11() <= 0 ||
      std::abs(t.m11() - t.m22()) > 1e-9)
    return std::nullopt;
  PixelPlacement at;
  at.scale = t.m11();
  // Floor, not truncation, keeps the fraction from 0 up to 1 for negative offsets too: -0.25 gives
  // pixel -1 and fraction 0.75.
  at.pixel = QPoint(int(std::floor(t.dx())), int(std::floor(t.dy())));
  at.fraction = QPointF(t.dx() - at.pixel.x(), t.dy() - at.pixel.y());
  return at;
}

QSize PixelPlacement::pixels(QSizeF logical) const {
  return QSize(std::max(1, int(std::ceil(logical.width() * scale + fraction.x()))),
               std::max(1, int(std::ceil(logical.height() * scale + fraction.y()))));
}

QImage PixelPlacement::picture(QSizeF logical) const {
  QImage image(pixels(logical), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void PixelPlacement::begin(QPainter& q) const {
  // The move comes before the scale, so the fraction stays in device pixels.
  q.translate(fraction);
  q.scale(scale, scale);
}

void PixelPlacement::blit(QPainter& p, const QImage& picture) const {
  // The world transform that makes the device's transform a move to the pixel.
  const QTransform world = p.worldTransform();
  p.setWorldTransform(QTransform::fromTranslate(pixel.x(), pixel.y()) * DeviceBands::pixel_world(p));
  p.drawImage(QPointF(0, 0), picture);
  p.setWorldTransform(world);
}
