/*
 * Paints a round button for the map and prepares the square pictures it shows. The setters change
 * the plate, glow, tint and fade and ask for a repaint, and paintEvent layers them from back to
 * front: glow, face, tint, hover light, plate. sizeHint, face_centre and paintEvent share one
 * geometry, so a change to the halo or plate measures has to be made in all three.
 */
#include "screens/campaign/map_marker.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/paths.h"
#include "core/text.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"

namespace {

constexpr int PLATE_H = 24;

// The square a medallion is cut from: a tall picture (card art) from a little
// below its top, any other centred.
QImage square_of(const QImage& src) {
  if (src.isNull()) return src;
  const int side = std::min(src.width(), src.height());
  // A 200x300 picture is cut from y = 18. Just past the 1.05 ratio the offset can exceed the spare
  // height, which the clamp below catches: 1000x1051 gives 63, held to 51.
  const int y = src.height() > src.width() * 1.05 ? int(src.height() * 0.06) : (src.height() - side) / 2;
  return src.copy((src.width() - side) / 2, std::clamp(y, 0, src.height() - side), side, side);
}

}  // namespace

MapMarker::MapMarker(const QImage& face, int size, QWidget* parent, int halo)
    : QAbstractButton(parent), _face(face), _size(size), _halo(halo) {
  setObjectName("MapMarker");
  setProperty("no_press_juice", true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  resize(sizeHint());
}

// The top left corner stays put while the width may change, and the face is centred in that width.
// Whoever places the marker by its face must therefore ask face_centre again afterwards.
void MapMarker::set_plate(const QString& text, bool open) {
  _plate = text;
  _plate_open = open;
  resize(sizeHint());
  update();
}

void MapMarker::set_glow(double opacity) {
  // The comparison is with the last kept value, so steps below 0.001 are skipped but still add up
  // until one gets through.
  if (std::abs(opacity - _glow) < 1e-3) return;
  _glow = opacity;
  update();
}

void MapMarker::set_fade(double opacity) {
  if (std::abs(opacity - _fade) < 1e-3) return;
  _fade = opacity;
  // At zero the marker is hidden as well as transparent, so it takes no clicks. Any accepted value
  // above zero shows it again.
  setVisible(opacity > 0.0);
  update();
}

QSize MapMarker::sizeHint() const {
  const int halo = _halo;
  if (_plate.isEmpty()) return {_size + 2 * halo, _size + 2 * halo};
  QFont f = font();
  f.setPixelSize(UITokens::FONT_CAPTION + 2);
  // The 20 pixels are 4 more than the plate drawn in paintEvent, which leaves room for its rim.
  const int plate_w = QFontMetrics(f).horizontalAdvance(_plate) + 20;
  return {std::max(_size + 2 * halo, plate_w), _size + 2 * halo + PLATE_H};
}

QPoint MapMarker::face_centre() const { return {width() / 2, _halo + _size / 2}; }

void MapMarker::enterEvent(QEnterEvent* event) {
  _hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void MapMarker::leaveEvent(QEvent* event) {
  _hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void MapMarker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(_fade);
  const QPoint c = face_centre();
  const QRectF face(c.x() - _size / 2.0, c.y() - _size / 2.0, _size, _size);
  if (_glow > 0.0) {
    // The gold starts to fade at 55 percent of the radius. With _size 64 and _halo 18 that is 27.5
    // of 50, still under the face's radius of 32.
    QRadialGradient halo(c, _size / 2.0 + _halo);
    QColor gold = UITokens::GOLD_HOVER;
    gold.setAlphaF(0.8f * float(_glow));
    halo.setColorAt(0.55, gold);
    gold.setAlphaF(0.0f);
    halo.setColorAt(1.0, gold);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(c), _size / 2.0 + _halo, _size / 2.0 + _halo);
  }
  p.drawImage(face, _face);
  if (_tint.isValid()) {
    QPainterPath disc;
    disc.addEllipse(face);
    // Only the tint's brightness counts, not its hue: value 1 lays black at alpha 76 over the
    // face, value 0 covers it fully.
    QColor shade(0, 0, 0, int(255 * (1.0 - _tint.valueF() * 0.7)));
    p.fillPath(disc, shade);
  }
  if (_hover) {
    QPainterPath disc;
    disc.addEllipse(face);
    p.fillPath(disc, QColor(255, 245, 220, 38));  // brightens under the pointer
  }
  if (!_plate.isEmpty()) {
    QFont f = font();
    f.setPixelSize(UITokens::FONT_CAPTION + 2);
    p.setFont(f);
    const int w = QFontMetrics(f).horizontalAdvance(_plate) + 16;
    const QRectF plate((width() - w) / 2.0, face.bottom() + 2, w, PLATE_H - 4);
    p.setPen(QPen(QColor::fromRgbF(0.906f, 0.714f, 0.361f, _plate_open ? 0.55f : 0.2f), 1));
    p.setBrush(QColor(10, 9, 12, 200));
    p.drawRoundedRect(plate, 8, 8);
    p.setPen(_plate_open ? UITokens::GOLD : QColor::fromRgbF(0.75f, 0.75f, 0.78f));
    p.drawText(plate, Qt::AlignCenter, _plate);
  }
}

// ---------------------------------------------------------------- faces

QImage MapMarker::default_face() {
  QImage img(48, 48, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const double d = std::hypot(x - 24.0, y - 24.0);
      if (d <= 16) img.setPixelColor(x, y, UITokens::GOLD);
      else if (d <= 20) img.setPixelColor(x, y, UITokens::GOLD_PRESSED);
    }
  // The pin's tail narrows from 15 pixels at y = 28 to a single one at y = 43.
  for (int y = 28; y <= 43; ++y) {
    const int w = int((44 - y) * 0.45);
    for (int x = 24 - w; x <= 24 + w; ++x) img.setPixelColor(x, y, UITokens::GOLD);
  }
  return img;
}

QImage MapMarker::picture_face(const std::string& path) {
  const std::string trimmed = text::trim(path);
  if (trimmed.empty()) return default_face();
  QImage img;
  if (Paths::is_safe_relative(trimmed)) img = UIAssetManager::load_image_from_path(trimmed);
  return img.isNull() ? default_face() : RoundIcon::of(square_of(img), QString::fromStdString(trimmed));
}

QImage MapMarker::card_face(const QImage& art, const std::string& card_id) {
  return art.isNull() ? default_face() : RoundIcon::of(square_of(art), QString::fromStdString("card:" + card_id));
}
