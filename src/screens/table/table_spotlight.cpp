#include "screens/table/table_spotlight.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <optional>

#include "screens/table/game_board.h"
#include "screens/theme/pixel_placement.h"

namespace {

QColor tint(double a) {
  QColor c = TableSpotlight::SHADE_TINT;
  c.setAlphaF(float(a));
  return c;
}

// A radial gradient image; positions are fractions of the image, which is
// stretched with the widget, so circles become ellipses of its proportions.
QImage radial(QPointF centre_frac, double reach_frac_w, const std::vector<std::pair<double, QColor>>& stops) {
  QImage img(TableSpotlight::RADIAL_W, TableSpotlight::RADIAL_H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  QPointF c(centre_frac.x() * img.width(), centre_frac.y() * img.height());
  double rx = reach_frac_w * img.width();
  // Gradient in a square space scaled to the image's proportion vertically.
  QRadialGradient g(QPointF(0, 0), rx);
  for (auto& [at, col] : stops) g.setColorAt(at, col);
  g.setSpread(QGradient::PadSpread);
  p.translate(c);
  // Fractions of width and height: the circle of reach rx becomes an ellipse of the image's proportions.
  p.scale(1.0, double(img.height()) / img.width());
  p.fillRect(QRectF(-img.width() * 2, -img.height() * 4, img.width() * 4, img.height() * 8), g);
  return img;
}

// The part of a premultiplied picture that holds anything: drawn elsewhere it
// adds nothing (Plus) and covers nothing (SourceOver).
QRect drawn_part(const QImage& image) {
  int top = image.height(), bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (row[x] == 0) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

BoardBackground::BoardBackground(QWidget* parent) : QWidget(parent), _fill(GameBoard::TAVERN_FILL) {
  setObjectName("background_rect");
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BoardBackground::set_picture(const QImage& picture, const QColor& fill) {
  _picture = picture;
  _fill = fill;
  _scaled = QPixmap();
  ++_version;
  update();
  Q_EMIT changed();
}

void BoardBackground::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint_table(p);
}

void BoardBackground::paint_table(QPainter& p) {
  if (_picture.isNull()) {
    p.fillRect(rect(), _fill);
    return;
  }
  // Scaled once per size: the table is repainted under every small change
  // above it (the clock's ring), which must not rescale the whole picture.
  QSize s = QSizeF(_picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding).toSize();
  if (_scaled.size() != s) _scaled = QPixmap::fromImage(_picture.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  const QRect at(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
  // An opaque picture that covers the table needs no fill under it.
  if (_scaled.hasAlphaChannel() || !at.contains(rect())) p.fillRect(rect(), _fill);
  p.drawPixmap(at.topLeft(), _scaled);
}

TableSpotlight::TableSpotlight(QWidget* parent) : QWidget(parent) {
  setObjectName("TableSpotlight");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _vignette = radial(QPointF(0.5, 0.46), 0.54,
                     {{0, tint(0)}, {0.42, tint(0)}, {0.78, tint(0.62 * EDGE_DARK)}, {1.0, tint(EDGE_DARK)}});
  _bottom = QImage(8, 256, QImage::Format_ARGB32_Premultiplied);
  _bottom.fill(Qt::transparent);
  {
    QPainter p(&_bottom);
    QLinearGradient g(0, 0, 0, _bottom.height());
    g.setColorAt(0, tint(0));
    g.setColorAt(0.66, tint(0));
    g.setColorAt(1, tint(0.74));
    p.fillRect(_bottom.rect(), g);
  }
  set_combat(false);
}

void TableSpotlight::build_pool() {
  QColor c = pool_color();
  QColor mid = c, clear = c;
  mid.setAlphaF(c.alphaF() * 0.4f);
  clear.setAlphaF(0);
  _pool = radial(POOL_CENTER, 0.52, {{0, c}, {0.5, mid}, {1.0, clear}});
  _pool_fit = QImage();
  _pool_part = QRect();
}

void TableSpotlight::set_combat(bool combat) {
  _combat = combat;
  build_pool();
  update();
}

void TableSpotlight::fit_layers() {
  // Stretched once per size and phase: every small change above the table
  // repaints it, which must not rescale the layers each time.
  auto fit = [this](QImage& fitted, QRect& part, const QImage& layer) {
    if (fitted.size() == size()) return;
    fitted = layer.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    part = drawn_part(fitted);
  };
  // The shade and the vignette over it are one picture: both are laid
  // over what lies under the table's lighting, so drawn together first
  // they darken it as drawn one after the other.
  if (_shaded_fit.size() != size() || _shaded_alpha != shade_alpha()) {
    QImage vignette = _vignette.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    _shaded_fit = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    _shaded_fit.fill(tint(shade_alpha()));
    QPainter q(&_shaded_fit);
    q.drawImage(0, 0, vignette);
    _shaded_alpha = shade_alpha();
  }
  fit(_pool_fit, _pool_part, _pool);
  fit(_bottom_fit, _bottom_part, _bottom);
}

void TableSpotlight::paint_light(QPainter& p, const QRect& dirty) const {
  // A small repaint (a card's living art) far from the pool of light or
  // the bottom band leaves those layers out: there they draw nothing.
  p.drawImage(0, 0, _shaded_fit);
  if (_pool_part.intersects(dirty)) {
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawImage(0, 0, _pool_fit);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (_bottom_part.intersects(dirty)) p.drawImage(0, 0, _bottom_fit);
}

void TableSpotlight::paintEvent(QPaintEvent* event) {
  fit_layers();
  QPainter p(this);
  if (!paints_table() || !covers_table()) {
    paint_light(p, event->rect());
    // The table changed in a way no event told (hidden before it was ever shown).
    if (paints_table()) follow_table();
    return;
  }
  // The table's picture is left out under this opaque layer: it is drawn here.
  const QPoint table_at = _table->geometry().topLeft() - geometry().topLeft();
  auto paint_lit = [&](QPainter& q) {
    q.save();
    q.translate(table_at);
    _table->paint_table(q);
    q.restore();
    paint_light(q, rect());
  };
  const std::optional<PixelPlacement> at = PixelPlacement::of(p);
  if (!at) {  // a turned or sheared painter: drawn as it is
    paint_lit(p);
    return;
  }
  const LitKey key{at->scale, at->fraction, size(), table_at, _table->version(), _combat};
  if (_lit.isNull() || !(key == _lit_key)) {
    _lit = at->picture(size());
    QPainter q(&_lit);
    q.setRenderHints(p.renderHints());
    at->begin(q);
    paint_lit(q);
    _lit_key = key;
    ++_lit_builds;
  }
  at->blit(p, _lit);
}

void TableSpotlight::set_table(BoardBackground* table) {
  if (_table == table) return;
  if (_table) {
    _table->removeEventFilter(this);
    disconnect(_table, nullptr, this, nullptr);
  }
  _table = table;
  if (table) {
    table->installEventFilter(this);
    connect(table, &BoardBackground::changed, this, [this] { follow_table(); });
    connect(table, &QObject::destroyed, this, [this] { follow_table(); });
  }
  follow_table();
}

bool TableSpotlight::covers_table() const {
  // Drawn right under the lighting, shown, opaque and in its place: the
  // lighting covers it whole, so it paints the table and the picture's own
  // widget is left out. Anywhere else the picture paints itself.
  const BoardBackground* table = _table.data();
  return table && table->parentWidget() == parentWidget() && !table->isHidden() && table->opaque() &&
         table->geometry() == geometry();
}

void TableSpotlight::follow_table() {
  const bool covers = covers_table();
  if (covers != paints_table()) {
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
    update();
  }
  if (!covers) _lit = QImage();
}

void TableSpotlight::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  follow_table();
}

void TableSpotlight::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  follow_table();
}

bool TableSpotlight::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _table.data()) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ParentChange:
        follow_table();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
