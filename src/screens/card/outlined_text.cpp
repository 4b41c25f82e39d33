/*
 * Draws text with an outline and an optional shadow, and keeps each result as a picture so that
 * repeated texts need no new path. draw builds a key from the drawing's settings, renders through
 * draw_direct into an image when the key is new, and puts the image on whole device pixels. The
 * cache and its counter are plain statics without a lock, so calls must stay on one thread.
 */
#include "screens/card/outlined_text.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

struct Picture {
  QImage image;   // at device pixels
  QPoint corner;  // the image's corner against the baseline's whole device pixel
};

// Pictures of texts as they were drawn; few distinct texts show at once, and
// the whole set is dropped when it grows past its bound.
QHash<QString, Picture>& pictures() {
  static QHash<QString, Picture> cache;
  return cache;
}
int g_made = 0;
constexpr int MAX_PICTURES = 600;
constexpr int SUBPIXEL_STEPS = 4;  // a baseline lands on quarter pixels

}  // namespace

namespace OutlinedText {

// The order matters: the fill comes last and covers the inner half of the stroke, so an opaque
// fill leaves an outline of 4 showing 2 outside the letters.
void draw_direct(QPainter& p, const QPointF& baseline, const QFont& f, const QString& text, const QColor& fill,
                 double outline, double outline_alpha, bool shadow) {
  QPainterPath path;
  path.addText(baseline, f, text);
  p.setBrush(Qt::NoBrush);
  if (shadow) {
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(0, 0, 0, 0.6));
    p.drawPath(path.translated(0, 2));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(rgba(0, 0, 0, outline_alpha), outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
}

void draw(QPainter& p, const QPointF& baseline, const QFont& f, const QString& text, const QColor& fill,
          double outline, double outline_alpha, bool shadow) {
  if (text.isEmpty()) return;
  const QTransform world = p.worldTransform();
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Only a plain scale and move is kept: a turning or shearing painter draws directly.
  if (world.type() > QTransform::TxScale || p.opacity() < 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver) {
    draw_direct(p, baseline, f, text, fill, outline, outline_alpha, shadow);
    return;
  }
  const double sx = world.m11() * ratio, sy = world.m22() * ratio;
  const QPointF at = world.map(baseline) * ratio;  // device pixels
  const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
  // The rest is cut down to quarters: 10.6 gives whole 10 and step 2, drawn at 10.5. Floor keeps
  // the rest positive left of zero as well: -0.3 gives whole -1 and step 2.
  const int fx = int(std::floor((at.x() - whole.x()) * SUBPIXEL_STEPS)), fy = int(std::floor((at.y() - whole.y()) * SUBPIXEL_STEPS));
  // Whatever changes the pixels has to be in the key; a new drawing setting left out would bring
  // up pictures made with another value.
  const QString key = QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
                          .arg(text, f.toString())
                          .arg(fill.rgba())
                          .arg(outline)
                          .arg(outline_alpha)
                          .arg(int(shadow))
                          .arg(sx)
                          .arg(sy)
                          .arg(fx)
                          .arg(fy)
                          .arg(int(p.testRenderHint(QPainter::Antialiasing)));
  auto& cache = pictures();
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() >= MAX_PICTURES) cache.clear();
    QPainterPath path;
    path.addText(QPointF(0, 0), f, text);
    // The stroke reaches only half its width beyond the path, so this leaves room to spare for
    // soft edges; the shadow needs 2 more below.
    const double pad = outline + 3;
    QRectF bounds = path.boundingRect().adjusted(-pad, -pad, pad, pad + (shadow ? 2 : 0));
    const QRectF device = QRectF(bounds.left() * sx, bounds.top() * sy, bounds.width() * sx, bounds.height() * sy);
    const QRect box = device.translated(double(fx) / SUBPIXEL_STEPS, double(fy) / SUBPIXEL_STEPS).toAlignedRect();
    Picture pic;
    pic.corner = box.topLeft();
    // At least 1 x 1, because a text of spaces may have no outline, and a painter can't open an
    // empty image.
    pic.image = QImage(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    pic.image.fill(Qt::transparent);
    {
      QPainter q(&pic.image);
      q.setRenderHints(p.renderHints());
      // Moved before scaling, so the quarter steps count in device pixels whatever the scale.
      q.translate(-box.left() + double(fx) / SUBPIXEL_STEPS, -box.top() + double(fy) / SUBPIXEL_STEPS);
      q.scale(sx, sy);
      draw_direct(q, QPointF(0, 0), f, text, fill, outline, outline_alpha, shadow);
    }
    ++g_made;
    it = cache.insert(key, pic);
  }
  p.save();
  p.resetTransform();
  QImage image = it->image;
  image.setDevicePixelRatio(ratio);
  // Dividing by the ratio undoes the painter's own device scaling: device pixel 21 at ratio 2 is
  // drawn at 10.5 and lands on 21 again, without resampling.
  p.drawImage(QPointF(whole + it->corner) / ratio, image);
  p.restore();
}

// Counts pictures rendered, not draws; emptying a full cache doesn't reset it, only forget does.
int made() { return g_made; }

void forget() {
  pictures().clear();
  g_made = 0;
}

}  // namespace OutlinedText
