#pragma once
// The card face's built-in vector glyphs (sword, heart, drop, plus, coin),
// rasterised once per kind, colour and raster size and shared by all cards.
#include <QColor>
#include <QImage>
#include <QString>
#include <memory>

class CardGlyphs {
 public:
  using Glyph = std::shared_ptr<const QImage>;
  // The glyph for a display size in px; nullptr for an unknown kind or when
  // rasterising fails (nothing is cached then).
  static Glyph glyph_texture(const QString& kind, const QColor& colour, double px);
  // 4 x ceil(px / 2), at least 8.
  static int raster_size(double px);
  static size_t cache_size();
};
