/*
 * Builds small SVG documents from fixed path data, renders them to images and hands those out as
 * shared pointers. A request picks its body by kind, rounds the display size to a raster size and
 * looks in a map that lives as long as the program. Only a miss reaches the SVG renderer, and only
 * a finished image enters the map, where it stays.
 */
#include "screens/card/card_glyphs.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <map>

namespace {

// Bodies of 24 x 24 SVG documents; the fill is the requested colour.
const char* glyph_body(const QString& kind) {
  if (kind == "atk") {
    return R"(<path d="M20.5 2.5 L21.5 3.5 L10 15 L8.5 15.5 L9 14 Z" stroke="#000" stroke-opacity="0.85" stroke-width="1.2"/>
<path d="M7 13 L11 17 L9.6 18.4 L8.2 17 L5 20.2 L5.6 21.4 L4.4 22 L2 19.6 L2.6 18.4 L3.8 19 L7 15.8 L5.6 14.4 Z" stroke="#000" stroke-opacity="0.85" stroke-width="1.2"/>
<path d="M19.6 3.6 L10.4 12.8" stroke="#fff" stroke-opacity="0.38" stroke-width="0.9" fill="none"/>
<path d="M20.4 4.4 L11.2 13.6" stroke="#000" stroke-opacity="0.45" stroke-width="0.6" fill="none"/>)";
  }
  if (kind == "hp") {
    return R"(<path d="M12 21.2 C5 16 2 12.4 2 8.4 C2 5.3 4.4 3 7.2 3 C9.2 3 10.9 4.1 12 5.9 C13.1 4.1 14.8 3 16.8 3 C19.6 3 22 5.3 22 8.4 C22 12.4 19 16 12 21.2 Z" stroke="#000" stroke-opacity="0.7" stroke-width="1.2"/>)";
  }
  if (kind == "drop") {
    return R"(<path d="M12 2 C12 2 5 10.5 5 15 C5 19 8.1 22 12 22 C15.9 22 19 19 19 15 C19 10.5 12 2 12 2 Z" stroke="#000" stroke-opacity="0.6" stroke-width="1.2"/>)";
  }
  if (kind == "plus") {
    return R"(<path d="M9 3 H15 V9 H21 V15 H15 V21 H9 V15 H3 V9 H9 Z" stroke="#000" stroke-opacity="0.7" stroke-width="1.5"/>)";
  }
  // The circle sets no fill and so inherits the requested colour from the svg element; the star on
  // it sets its own translucent black.
  if (kind == "coin") {
    return R"(<circle cx="12" cy="12" r="10" stroke="#000" stroke-opacity="0.4" stroke-width="1"/>
<path d="M12 5.5 L13.4 10.6 L18.5 12 L13.4 13.4 L12 18.5 L10.6 13.4 L5.5 12 L10.6 10.6 Z" fill="#000" fill-opacity="0.35"/>)";
  }
  return nullptr;
}

std::map<QString, CardGlyphs::Glyph>& cache() {
  static std::map<QString, CardGlyphs::Glyph> c;
  return c;
}

}  // namespace

// Roughly twice the display size, in steps of 4, so that nearby sizes share one image: 15 and 16
// both give 4 x 8 = 32, and 3 gives 4 x 2 = 8.
int CardGlyphs::raster_size(double px) { return std::max(8, 4 * int(std::ceil(px / 2.0))); }

CardGlyphs::Glyph CardGlyphs::glyph_texture(const QString& kind, const QColor& colour, double px) {
  const char* body = glyph_body(kind);
  if (!body) return nullptr;
  int size = raster_size(px);
  // The colour enters as six hex digits without its alpha, so colours that differ only in alpha
  // share an entry, such as "atk:ffffff:32". Translucency has to be applied when the image is
  // drawn.
  QString key = QString("%1:%2:%3").arg(kind, colour.name(QColor::HexRgb).mid(1)).arg(size);
  auto it = cache().find(key);
  if (it != cache().end()) return it->second;
  QString svg = QString(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1" viewBox="0 0 24 24" fill="%2">%3</svg>)")
                    .arg(size)
                    .arg(colour.name(QColor::HexRgb), QString::fromUtf8(body));
  QSvgRenderer renderer(svg.toUtf8());
  if (!renderer.isValid()) return nullptr;
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  renderer.render(&p);
  // Painting must end before the image is copied into the shared glyph, since copying a QImage
  // that is still being painted on forces a deep copy.
  p.end();
  if (img.isNull()) return nullptr;
  auto glyph = std::make_shared<const QImage>(img);
  cache()[key] = glyph;
  return glyph;
}

size_t CardGlyphs::cache_size() { return cache().size(); }
