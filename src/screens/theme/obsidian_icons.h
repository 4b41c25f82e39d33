#pragma once
// The small icons of the standard controls (check box, radio button, switch,
// slider grabber), painted pixel by pixel from signed distances so every edge
// is anti-aliased, and cached for the whole run.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <memory>
#include <string>

class ObsidianIcons {
 public:
  ObsidianIcons() = delete;

  static inline const QColor GOLD_TOP = QColor::fromRgbF(0.953f, 0.816f, 0.541f);
  static inline const QColor GOLD_BOTTOM = QColor::fromRgbF(0.753f, 0.525f, 0.184f);
  static inline const QColor INK = QColor::fromRgbF(0.114f, 0.071f, 0.024f);
  static inline const QColor FIELD = QColor::fromRgbF(0.035f, 0.03f, 0.036f, 0.92f);
  static inline const QColor RIM = QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.34f);
  static inline const QColor RIM_HOVER = QColor::fromRgbF(0.965f, 0.82f, 0.5f, 0.9f);

  using Texture = std::shared_ptr<const QImage>;
  static Texture check(bool checked, bool radio, const std::string& state = "normal");
  static Texture toggle(bool on, bool mirrored = false, const std::string& state = "normal");
  static Texture grabber(const std::string& state = "normal");
  static int cache_size();

  static double _cover(double s);
  static double _round_box(QPointF q, double hx, double hy, double r);
  static double _segment_distance(QPointF p, QPointF a, QPointF b);
};
