/*
 * Supplies the constants that widgets paint and lay themselves out with, next to factories that
 * turn the font paths into ready descriptions. Sizes, paths and font tags are compile-time
 * constants, while the colours are QColor objects built at program start and cannot be used in
 * constant expressions. The factories return an optional font, so a caller has to handle the case
 * where no file of a face's chain could be loaded.
 */
#pragma once
// The game's visual vocabulary: palette, radii, spacing, font sizes, the
// packaged font files, and the factories of the five font faces and of the
// standard flat panel face. Constants and static functions only.
#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "screens/theme/flat_style.h"
#include "screens/theme/game_font.h"

// An OpenType tag as one integer, its first letter in the most significant byte.
constexpr uint32_t opentype_tag(const char (&t)[5]) {
  // Each letter passes through uint8_t first, so a negative char cannot spread its sign bits over
  // the other bytes. The parameter is an array of five chars, which admits a four-letter literal
  // with its terminator: "wght" gives 0x77676874.
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}

// Used through its static members alone; the deleted constructor keeps anyone from making an
// instance.
class UITokens {
 public:
  UITokens() = delete;

  // Components run from 0 to 1 with alpha last. A surface with an alpha below 1 lets what lies
  // behind it show through, so its final shade depends on the background.
  static inline const QColor BG_DEEP = QColor::fromRgbF(0.035f, 0.031f, 0.039f, 1.0f);
  static inline const QColor SURFACE = QColor::fromRgbF(0.055f, 0.047f, 0.055f, 0.8f);
  static inline const QColor SURFACE_SOLID = QColor::fromRgbF(0.063f, 0.055f, 0.063f, 0.95f);
  static inline const QColor SURFACE_HOVER = QColor::fromRgbF(0.12f, 0.1f, 0.094f, 0.9f);
  static inline const QColor GLASS_TINT = QColor::fromRgbF(0.047f, 0.039f, 0.047f, 0.86f);
  static inline const QColor GLASS_TINT_STRONG = QColor::fromRgbF(0.039f, 0.035f, 0.043f, 0.9f);
  // Where a text colour goes into a style sheet through name(), the result is "#rrggbb" and the
  // alpha is lost. That changes nothing for opaque tones such as this one, but TEXT_DISABLED would
  // lose its 0.75.
  static inline const QColor TEXT_PRIMARY = QColor::fromRgbF(0.953f, 0.918f, 0.851f, 1.0f);
  static inline const QColor TEXT_SECONDARY = QColor::fromRgbF(0.79f, 0.75f, 0.69f, 1.0f);
  static inline const QColor TEXT_MUTED = QColor::fromRgbF(0.6f, 0.57f, 0.52f, 1.0f);
  static inline const QColor TEXT_DISABLED = QColor::fromRgbF(0.42f, 0.4f, 0.36f, 0.75f);
  // In bytes this is 231, 182, 92, the same numbers that THIN_SCROLL_BAR and the tournament list's
  // selection write out as rgba text. A change here does not reach those strings, so they must be
  // changed along with it.
  static inline const QColor GOLD = QColor::fromRgbF(0.906f, 0.714f, 0.361f, 1.0f);
  static inline const QColor GOLD_HOVER = QColor::fromRgbF(0.965f, 0.863f, 0.612f, 1.0f);
  static inline const QColor GOLD_PRESSED = QColor::fromRgbF(0.655f, 0.435f, 0.122f, 1.0f);
  static inline const QColor GOLD_DIM = QColor::fromRgbF(0.85f, 0.7f, 0.42f, 0.85f);
  static inline const QColor GOLD_RIM = QColor::fromRgbF(1.0f, 0.9f, 0.72f, 0.3f);
  static inline const QColor GOLD_INK = QColor::fromRgbF(0.114f, 0.071f, 0.024f, 1.0f);
  static inline const QColor EMBER = QColor::fromRgbF(1.0f, 0.54f, 0.24f, 1.0f);
  static inline const QColor DANGER = QColor::fromRgbF(0.88f, 0.38f, 0.3f, 1.0f);
  static inline const QColor SUCCESS = QColor::fromRgbF(0.56f, 0.86f, 0.5f, 1.0f);
  static inline const QColor FOCUS_RING = QColor::fromRgbF(0.965f, 0.863f, 0.612f, 0.95f);
  static inline const QColor HIGHLIGHT_WARM = QColor::fromRgbF(1.0f, 0.94f, 0.82f, 0.16f);
  static inline const QColor BORDER_SUBTLE = QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.14f);
  static inline const QColor BORDER_STRONG = QColor::fromRgbF(0.94f, 0.78f, 0.48f, 0.55f);
  static inline const QColor SHADOW = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.55f);

  // Radii and spacings are whole pixels. SPACE_SM is also the default gap of WrapFlowLayout and
  // the smallest gap between bracket boxes, so changing it moves those layouts as well.
  static constexpr int RADIUS_SM = 6;
  static constexpr int RADIUS_MD = 12;
  static constexpr int RADIUS_LG = 18;
  static constexpr int RADIUS_PILL = 24;
  static constexpr int SHADOW_SIZE = 5;
  static constexpr int SHADOW_SIZE_HOVER = 7;
  static constexpr int SPACE_XS = 4;
  static constexpr int SPACE_SM = 8;
  static constexpr int SPACE_MD = 12;
  static constexpr int SPACE_LG = 18;
  static constexpr int SPACE_XL = 28;

  // A thin gold vertical bar on dark glass, for scroll areas that show the panel through them.
  static constexpr const char* THIN_SCROLL_BAR =
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(231,182,92,150); border-radius: 4px; min-height: 32px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: rgba(255,255,255,12); }";

  // Pixel sizes, not points: they are handed to setPixelSize and to "font-size:…px" in style
  // sheets.
  static constexpr int FONT_DISPLAY = 28;
  static constexpr int FONT_TITLE = 20;
  static constexpr int FONT_BODY = 15;
  static constexpr int FONT_CAPTION = 12;
  static constexpr int FONT_BUTTON = FONT_BODY;

  // These paths are relative to the content root or to the folder given to set_font_root. The
  // first dash in a file name marks where "-Cyrillic" is inserted to find the companion file, so a
  // renamed font and its companion must keep that pattern.
  static constexpr const char* PATH_CORMORANT = "assets/fonts/CormorantGaramond-Variable.ttf";
  static constexpr const char* PATH_CORMORANT_ITALIC = "assets/fonts/CormorantGaramond-Italic-Variable.ttf";
  static constexpr const char* PATH_FORUM = "assets/fonts/Forum-Regular.ttf";
  static constexpr const char* PATH_MANROPE = "assets/fonts/Manrope-Variable.ttf";
  static constexpr const char* PATH_INTER = "assets/fonts/Inter-Variable.ttf";
  static constexpr const char* PATH_ALEGREYA = "assets/fonts/Alegreya-Variable.ttf";
  static constexpr const char* PATH_GLASS_SHADER = "assets/shaders/ui_glass";

  // _WGHT names a variation axis and goes into GameFont::variations; _LNUM and _TNUM switch on
  // lining and equal-width digits and go into GameFont::features.
  static constexpr uint32_t _WGHT = opentype_tag("wght");
  static constexpr uint32_t _LNUM = opentype_tag("lnum");
  static constexpr uint32_t _TNUM = opentype_tag("tnum");

  static std::optional<GameFont> make_display_font(int weight = 600);
  static std::optional<GameFont> make_display_italic_font(int weight = 500);
  static std::optional<GameFont> make_numeral_font(int weight = 600);
  static std::optional<GameFont> make_body_font(bool tabular = false, int weight = 500, int letter_spacing = 0);
  static std::optional<GameFont> make_rules_font(int weight = 450);

  // Each call returns a new style, so a caller may adjust its own without touching another
  // panel's. No shadow is drawn in by default, as shadow_size is 0; a caller that wants one passes
  // a size such as SHADOW_SIZE.
  static std::shared_ptr<FlatStyle> make_flat(const QColor& bg, const QColor& border = BORDER_SUBTLE,
                                              int radius = RADIUS_MD, int border_w = 1, int margin = SPACE_MD,
                                              int shadow_size = 0, const QColor& shadow_color = SHADOW);

  // Loads a packaged font file once per run; the family, or none when the
  // file is missing or unreadable.
  static std::optional<QString> load_font_family(const QString& packaged_path);
  // Tests point font loading at another folder (a missing font, a fallback).
  static void set_font_root(const QString& dir);  // "" = the content root

 private:
  static std::optional<GameFont> _with_fallback(const char* main_path, const char* fallback_path);
  static GameFont _variation(const GameFont& base, int weight);
  static QStringList _cjk_families();
};
