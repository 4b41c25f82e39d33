/*
 * Paints one status badge and offers its tooltip on a long press. setup() stores the state and
 * loads the art, and paintEvent() layers disc, ring, art or glyph, slash and counter in that
 * order, so the later ones stay on top. Art is fetched by the badge key's asset key, cut round
 * once per source image and shared between icons through a cache. When no art is available,
 * draw_glyph() draws a shape from the key, and a signal from the asset manager makes the icon look
 * for art again.
 */
#include "screens/card/status_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <map>

#include "model/data/status_catalog.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_ui.h"
#include "screens/card/long_press.h"
#include "services/app/ui_asset_manager.h"

namespace {


// Keyed by the source image's address, which may be reused once that image is freed. The weak
// pointer beside each result tells whether the address still belongs to the image it was made
// from.
std::map<const QImage*, std::pair<std::weak_ptr<const QImage>, std::shared_ptr<const QImage>>>& round_cache() {
  static std::map<const QImage*, std::pair<std::weak_ptr<const QImage>, std::shared_ptr<const QImage>>> c;
  return c;
}

// Maps glyph coordinates, where 1 is the radius `r`, to painter coordinates around `c`; y grows
// downwards, so -1 is the top.
QPointF pt(QPointF c, double r, double x, double y) { return c + QPointF(x * r, y * r); }

}  // namespace

StatusIcon::StatusIcon(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  _long_press = new LongPress(this, [this] {
    CardMatchHooks::of(this).show_tap_tooltip(_tooltip, mapToGlobal(rect().center()));
  });
}

void StatusIcon::setup(const std::string& key, bool granted, bool active, const QString& count,
                       const QString& tooltip) {
  _key = key;
  _granted = granted;
  _active = active;
  _count = count;
  _tooltip = tooltip;
  setObjectName(QString::fromStdString("Status_" + key));
  // On a touch layout the widget's own tooltip is cleared, and the long press shows the stored
  // text instead.
  setToolTip(CardMatchHooks::of(this).touch_ui() ? QString() : tooltip);
  load_art();
  UIAssetManager* assets = UIAssetManager::of(this);
  // setup() may run again on the same icon, so the flag prevents a second connection. With `this`
  // as context, Qt drops the connection when the icon is destroyed.
  if (!_subscribed && assets) {
    _subscribed = true;
    connect(assets, &UIAssetManager::assets_updated, this, [this] {
      load_art();
      update();
    });
  }
  update();
}

void StatusIcon::load_art() {
  // Cleared first, so an early return leaves no art from an earlier key and painting falls back to
  // the glyph.
  _art.reset();
  UIAssetManager* assets = UIAssetManager::of(this);
  if (_key.empty() || !assets || !assets->has_asset(StatusCatalog::asset_key(_key))) return;
  _art = round_art(assets->get_fitted_texture(StatusCatalog::asset_key(_key), 64));
}

// Fades the alpha to zero over the last 1.5 px of the inscribed circle. In a 64 by 64 image the
// radius is 32: a pixel 30.5 or less from the centre keeps its alpha, one at 31.25 keeps half, and
// one at 32 or more becomes clear. A null source is handed back as it came.
std::shared_ptr<const QImage> StatusIcon::round_art(const std::shared_ptr<const QImage>& source) {
  if (!source || source->isNull()) return source;
  auto& cache = round_cache();
  auto it = cache.find(source.get());
  if (it != cache.end() && !it->second.first.expired()) return it->second.second;
  // This format stores alpha as the fourth byte of each pixel, which the loop relies on.
  // scanLine() detaches the copy, so the source's pixels stay unchanged.
  QImage img = source->convertToFormat(QImage::Format_RGBA8888);
  double radius = std::min(img.width(), img.height()) / 2.0;
  QPointF centre(img.width() / 2.0, img.height() / 2.0);
  for (int y = 0; y < img.height(); ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      // Adding 0.5 measures from the middle of the pixel, which keeps the circle symmetrical.
      double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
      double k = std::clamp((radius - d) / 1.5, 0.0, 1.0);
      row[x * 4 + 3] = uchar(std::lround(row[x * 4 + 3] * k));
    }
  }
  auto round = std::make_shared<const QImage>(img);
  cache[source.get()] = {source, round};
  return round;
}

void StatusIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  double s = std::min(width(), height());
  double r = s / 2.0;
  QPointF c(width() / 2.0, height() / 2.0);
  QColor disc("#0d0d12");
  disc.setAlphaF(0.88f);
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(c, r, r);
  QColor ring = _granted ? QColor("#ffeb73") : QColor("#ffecc8");
  if (!_granted) ring.setAlphaF(0.24f);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ring, _granted ? 1.5 : 1.0));
  // Drawing the ring 0.75 px in, half of the wider pen, keeps it within the disc.
  p.drawEllipse(c, r - 0.75, r - 0.75);
  QColor base(QString::fromStdString(StatusCatalog::color_of(_key)));
  if (_art) {
    // The round art fills a circle of 0.85 r, leaving the ring visible around it.
    double side = 1.7 * r;
    QRectF target(c.x() - side / 2, c.y() - side / 2, side, side);
    if (_active) {
      p.drawImage(target, *_art);
    } else {
      // Multiplying by an opaque grey darkens the colours but also makes the clear corners opaque.
      // The DestinationIn pass then restores the art's own alpha, or a grey square would show.
      QImage dim = _art->convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QPainter dp(&dim);
      dp.setCompositionMode(QPainter::CompositionMode_Multiply);
      dp.fillRect(dim.rect(), QColor::fromRgbF(0.45f, 0.45f, 0.45f));
      dp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      dp.drawImage(0, 0, *_art);
      // The painter must finish with `dim` before the image is drawn elsewhere.
      dp.end();
      p.drawImage(target, dim);
    }
  } else {
    QColor glyph = base;
    if (!_active) glyph = QColor::fromRgbF(base.redF() * 0.45f, base.greenF() * 0.45f, base.blueF() * 0.45f);
    draw_glyph(p, c, 0.62 * r, glyph);
  }
  if (!_active) {
    p.setPen(QPen(QColor("#e63333"), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pt(c, r, -0.6, 0.6), pt(c, r, 0.6, -0.6));
  }
  if (!_count.isEmpty()) {
    QFont f = font();
    f.setPixelSize(std::max(7, int(std::floor(0.5 * s))));
    f.setBold(true);
    QFontMetricsF fm(f);
    QPainterPath path;
    // Right-aligned by the text's width, so longer counts grow to the left.
    double x = width() - 1 - fm.horizontalAdvance(_count);
    path.addText(QPointF(x, height() + 1 - fm.descent()), f, _count);
    // The black stroke comes first and the white fill covers its inner half, leaving a 1.5 px
    // outline outside the digits.
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
  }
}

// Shapes are laid out in units of `rho`, so they scale with the badge. Branches change the pen,
// brush and font freely because save() and restore() bracket them all.
void StatusIcon::draw_glyph(QPainter& p, QPointF c, double rho, const QColor& colour) const {
  const std::string& k = _key;
  QPen stroke(colour, std::max(1.2, rho * 0.28), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto P = [&](double x, double y) { return pt(c, rho, x, y); };
  p.save();
  if (k == "defender") {
    QPolygonF shield({P(-0.8, -0.8), P(0.8, -0.8), P(0.8, 0.1), P(0, 0.95), P(-0.8, 0.1)});
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(shield);
  } else if (k == "carapace") {
    QPainterPath shell;
    shell.moveTo(P(-0.95, 0.3));
    // Qt measures angles anticlockwise from three o'clock, so this arc runs from the left over the
    // top to the right. The inner arc comes back the other way, which closes the path as a curved
    // band.
    shell.arcTo(QRectF(P(-0.95, -0.75), P(0.95, 1.15)), 180, -180);
    shell.lineTo(P(0.5, 0.3));
    shell.arcTo(QRectF(P(-0.5, -0.25), P(0.5, 0.75)), 0, 180);
    shell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(shell);
    p.setPen(QPen(QColor(0, 0, 0, 170), std::max(1.0, rho * 0.12)));
    for (double a : {150.0, 90.0, 30.0}) {
      double rad = qDegreesToRadians(a);
      // The sine is subtracted because y points down; the three ribs fan out across the upper
      // half.
      p.drawLine(P(0.5 * std::cos(rad), 0.25 - 0.5 * std::sin(rad)), P(0.95 * std::cos(rad), 0.2 - 0.95 * std::sin(rad)));
    }
  } else if (k == "ranged" || k == "pierce") {
    p.setPen(stroke);
    p.drawLine(P(-0.8, 0.8), P(0.75, -0.75));
    p.drawLine(P(0.75, -0.75), P(0.1, -0.75));
    p.drawLine(P(0.75, -0.75), P(0.75, -0.1));
    if (k == "pierce") p.drawLine(P(-0.6, -0.3), P(0.3, 0.6));
  } else if (k == "legacy") {
    p.setPen(stroke);
    p.drawLine(P(0, 0.5), P(0, -0.85));
    p.drawLine(P(-0.5, -0.35), P(0, -0.85));
    p.drawLine(P(0.5, -0.35), P(0, -0.85));
    p.drawLine(P(-0.8, 0.85), P(0.8, 0.85));
  } else if (k == "swift") {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({P(0.2, -1), P(-0.6, 0.15), P(-0.05, 0.15), P(-0.25, 1), P(0.6, -0.2), P(0.05, -0.2)}));
  } else if (k == "inspiration") {
    p.setPen(stroke);
    p.drawPolyline(QPolygonF({P(-0.7, -0.05), P(0, -0.75), P(0.7, -0.05)}));
    p.drawPolyline(QPolygonF({P(-0.7, 0.65), P(0, -0.05), P(0.7, 0.65)}));
  } else if (k == "madness") {
    QPainterPath spiral;
    for (int i = 0; i <= 48; ++i) {
      double t = i / 48.0;
      // The angle and the radius grow together, giving 1.6 turns from the centre out to 0.9.
      double a = t * 1.6 * 2 * M_PI;
      QPointF q = P(0.9 * t * std::cos(a), 0.9 * t * std::sin(a));
      if (i == 0) spiral.moveTo(q); else spiral.lineTo(q);
    }
    p.setPen(stroke);
    p.drawPath(spiral);
  } else if (k == "cleave") {
    p.setPen(QPen(colour, rho * 0.4, Qt::SolidLine, Qt::FlatCap));
    // drawArc() takes sixteenths of a degree: this one starts at 20 degrees and spans 140, over
    // the top.
    p.drawArc(QRectF(P(-0.75, -0.85), P(0.75, 0.35)), 20 * 16, 140 * 16);
    p.setPen(stroke);
    p.drawLine(P(0, -0.3), P(0, 0.95));
  } else if (k == "vampirism") {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({P(-0.75, -0.6), P(-0.1, -0.6), P(-0.42, 0.85)}));
    p.drawPolygon(QPolygonF({P(0.1, -0.6), P(0.75, -0.6), P(0.42, 0.85)}));
  } else if (k == "poison" || k == "poisoned" || k == "blood_cost") {
    double sc = k == "blood_cost" ? 0.8 : 1.0;
    QPainterPath drop;
    drop.moveTo(P(0, -0.95 * sc));
    drop.cubicTo(P(0.2 * sc, -0.55 * sc), P(0.75 * sc, 0.0), P(0.7 * sc, 0.35 * sc));
    // A negative sweep from the right goes round the bottom, joining the two curved sides of the
    // drop.
    drop.arcTo(QRectF(P(-0.7 * sc, -0.25 * sc), P(0.7 * sc, 0.95 * sc)), 0, -180);
    drop.cubicTo(P(-0.75 * sc, 0.0), P(-0.2 * sc, -0.55 * sc), P(0, -0.95 * sc));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(drop);
    if (k == "poison") {
      p.setBrush(QColor(0, 0, 0, 200));
      p.drawEllipse(P(0, 0.35), 0.25 * rho, 0.25 * rho);
    }
  } else if (k == "regeneration") {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(P(-0.25, -0.85), P(0.25, 0.85)));
    p.drawRect(QRectF(P(-0.85, -0.25), P(0.85, 0.25)));
  } else if (k == "healer") {
    QPainterPath heart;
    heart.moveTo(P(0, 0.85));
    heart.cubicTo(P(-1.1, 0.0), P(-0.7, -1.0), P(0, -0.4));
    heart.cubicTo(P(0.7, -1.0), P(1.1, 0.0), P(0, 0.85));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(heart);
  } else if (k == "invisible") {
    p.setPen(stroke);
    // The upper lid is the top of an oval set low and the lower lid the bottom of one set high, so
    // together they form an eye.
    p.drawArc(QRectF(P(-0.95, -0.55), P(0.95, 1.2)), 30 * 16, 120 * 16);
    p.drawArc(QRectF(P(-0.95, -1.2), P(0.95, 0.55)), 210 * 16, 120 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 0.28 * rho, 0.28 * rho);
  } else if (k == "cannot_attack") {
    p.setPen(stroke);
    p.drawEllipse(c, 0.8 * rho, 0.8 * rho);
    p.drawLine(P(-0.56, 0.56), P(0.56, -0.56));
  } else if (k == "machine") {
    p.setPen(stroke);
    for (int i = 0; i < 8; ++i) {
      double a = i * M_PI / 4;
      p.drawLine(P(0.55 * std::cos(a), 0.55 * std::sin(a)), P(0.95 * std::cos(a), 0.95 * std::sin(a)));
    }
    p.drawEllipse(c, 0.55 * rho, 0.55 * rho);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 0.2 * rho, 0.2 * rho);
  } else if (k == "aura") {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      // Ten points 36 degrees apart, starting at the top and alternating between radius 0.95 and
      // 0.4, make a five-pointed star.
      double a = -M_PI / 2 + i * M_PI / 5;
      double rr = i % 2 ? 0.4 : 0.95;
      star << P(rr * std::cos(a), rr * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(star);
  } else if (k == "risen" || k == "legion") {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(P(0, -0.2), 0.75 * rho, 0.65 * rho);
    p.drawRect(QRectF(P(-0.4, 0.2), P(0.4, 0.85)));
    p.setBrush(QColor(0, 0, 0, 210));
    p.drawEllipse(P(-0.3, -0.2), 0.2 * rho, 0.2 * rho);
    p.drawEllipse(P(0.3, -0.2), 0.2 * rho, 0.2 * rho);
  } else if (k == "fusion_shared") {
    p.setPen(stroke);
    p.drawEllipse(P(-0.3, 0), 0.55 * rho, 0.55 * rho);
    p.drawEllipse(P(0.3, 0), 0.55 * rho, 0.55 * rho);
  } else if (k == "fusion_distinct") {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({P(0, -0.8), P(0.6, 0), P(0, 0.8), P(-0.6, 0)}));
    p.drawEllipse(P(0.7, -0.7), 0.15 * rho, 0.15 * rho);
  } else if (k == "fusion_keywords") {
    p.setPen(stroke);
    // The half circles turn their open sides to each other, and the bar joins them like chain
    // links.
    p.drawArc(QRectF(P(-0.95, -0.45), P(-0.05, 0.45)), 90 * 16, 180 * 16);
    p.drawArc(QRectF(P(0.05, -0.45), P(0.95, 0.45)), 270 * 16, 180 * 16);
    p.drawLine(P(-0.5, 0), P(0.5, 0));
  } else {
    // A key without a shape of its own shows its first letter in capitals, and an empty key shows
    // "?".
    QString letter = k.empty() ? QString("?") : QString::fromStdString(k.substr(0, 1)).toUpper();
    QFont f = font();
    f.setPixelSize(std::max(7, int(std::floor(1.6 * rho))));
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    QFontMetricsF fm(f);
    p.drawText(QPointF(c.x() - fm.horizontalAdvance(letter) / 2, c.y() + 0.55 * rho), letter);
  }
  p.restore();
}

void StatusIcon::mousePressEvent(QMouseEvent* event) {
  if (_tooltip.isEmpty()) {
    // Without text to show, the press is ignored so that Qt passes it on to the parent widget.
    event->ignore();
    return;
  }
  _long_press->press(event);
}

void StatusIcon::mouseMoveEvent(QMouseEvent* event) { _long_press->move(event); }

void StatusIcon::mouseReleaseEvent(QMouseEvent* event) { _long_press->release(event); }
