#pragma once
// The menu screens' own look over the design tokens: a champagne-and-ivory
// palette, a design scale from a 1600 x 900 reference, font sizes from that
// scale, cached font variations, and factories for labels, bare buttons,
// rim styles and gradient washes.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "screens/theme/game_font.h"

class FlatStyle;
class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

class MenuStyle {
 public:
  static inline const QColor CHAMPAGNE = QColor::fromRgbF(0.914f, 0.812f, 0.588f, 1.0f);
  static inline const QColor CHAMPAGNE_SOFT = QColor::fromRgbF(0.925f, 0.827f, 0.612f, 1.0f);
  static inline const QColor TITLE = QColor::fromRgbF(0.969f, 0.933f, 0.875f, 1.0f);
  static inline const QColor SCRIM = QColor::fromRgbF(0.024f, 0.02f, 0.031f, 1.0f);
  static constexpr uint32_t TAG_WGHT = 2003265652;
  static constexpr uint32_t TAG_LNUM = 1819178349;
  static constexpr uint32_t TAG_TNUM = 1953396077;
  static constexpr double REFERENCE_W = 1600.0, REFERENCE_H = 900.0;

  // min(w / 1600, h / 900), clamped to 0.5 .. 1.6.
  static double scale_for(QSizeF view);
  // max(min_px, design x k), rounded half away from zero.
  static int fs(double design, double k, double min_px = 10.0);
  // max(floor, design x k): every length of a menu layout.
  static double px(double design, double k, double floor) { return design * k > floor ? design * k : floor; }
  // The colour between a and b at t (0 .. 1), alpha included.
  static QColor mix(const QColor& a, const QColor& b, double t);

  // Cached: the same arguments give the same font object for the whole run.
  using Font = std::shared_ptr<const GameFont>;
  static Font display(int weight, int spacing = 0);
  static Font italic(int weight, int spacing = 0);
  static Font body(int weight, int spacing = 0, bool tabular = false);
  // The Qt font of a variation at px_size pixels, for widgets that paint
  // their own text.
  static QFont qfont(const Font& font, int px_size);
  static QFont display_font(int weight, int px_size, int spacing = 0) { return qfont(display(weight, spacing), px_size); }
  static QFont italic_font(int weight, int px_size, int spacing = 0) { return qfont(italic(weight, spacing), px_size); }
  static QFont body_font(int weight, int px_size, int spacing = 0) { return qfont(body(weight, spacing), px_size); }

  static void style_text(QWidget* node, const Font& font, int size, const QColor& color);
  static QLabel* make_label(const QString& text, const Font& font, int size, const QColor& color,
                            QWidget* parent = nullptr);
  // Only the button's text (or content) shows, in every state.
  static void strip_button(QAbstractButton* button);
  // A stripped button that paints itself whole: no focus, a pointing hand
  // and none of the theme's press scaling.
  static void bare_button(QAbstractButton* button);
  // A border of border_w px rounded to radius; the centre only when bg shows.
  static std::shared_ptr<FlatStyle> rim_box(int radius, const QColor& border, const QColor& bg = QColor(0, 0, 0, 0),
                                            int border_w = 1);
  // A square gradient; from and to in unit coordinates; a radial one has its
  // centre at from and reaches the last colour at to.
  static QImage gradient_tex(QPointF from, QPointF to, const std::vector<std::pair<double, QColor>>& stops,
                             bool radial = false, int size_px = 128);
  // A picture stretched over the whole parent, transparent to the pointer.
  static QWidget* gradient_rect(const QImage& tex, QWidget* parent);

 private:
  static Font variation(const QString& face, int weight, int spacing, uint32_t feature);
};
