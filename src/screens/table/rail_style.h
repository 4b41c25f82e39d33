#pragma once
// The look shared by the left rail and the hero portraits: ring colours,
// cached fonts, ready-made labels, roman numerals, the hit-point ratio and
// the shortening and escaping of names. Static functions and constants only.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

class RailStyle {
 public:
  RailStyle() = delete;

  static inline const QColor RING_FOE = QColor::fromRgbF(0.89f, 0.35f, 0.29f, 1.0f);
  static inline const QColor RING_SELF = QColor::fromRgbF(0.93f, 0.74f, 0.38f, 1.0f);
  static inline const QColor RING_TRACK = QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.10f);
  static inline const QColor RING_DEAD = QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.07f);
  static inline const QColor GHOST = QColor::fromRgbF(0.6f, 0.74f, 0.95f, 1.0f);

  // "numeral" and "display" are those faces at the weight; anything else is
  // the body face with tabular figures, the weight and the letter spacing.
  // Made once per (kind, weight, spacing) for the whole run.
  static QFont font(const QString& kind, int weight = 600, int spacing = 0);
  // How many distinct fonts the cache holds (tests check the sharing).
  static int cached_font_count();
  static QLabel* label(const QString& node_name, int px, const QColor& color, const QString& kind = "body",
                       int weight = 600, int spacing = 0);
  static QString roman(int value);
  static double hp_ratio(double hp, double max_hp);
  static QString bb_safe(const QString& text);
  static QString short_name(const QString& display, int limit = 10);
};
