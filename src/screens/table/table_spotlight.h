#pragma once
// The table's lighting over its background: an even shade, a dark vignette
// at the edges, a warm pool of light in the middle (added, so it brightens)
// and a darker band at the bottom. Warmer and deeper in the buy phase.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

class TableSpotlight : public QWidget {
  Q_OBJECT
 public:
  static constexpr double SHADE_BUY = 0.44;
  static constexpr double SHADE_COMBAT = 0.3;
  static constexpr double EDGE_DARK = 0.9;
  static inline const QPointF POOL_CENTER = QPointF(0.5, 0.44);
  static inline const QColor POOL_COLOR = QColor::fromRgbF(1.0f, 0.64f, 0.3f, 0.15f);
  static inline const QColor POOL_COLOR_COMBAT = QColor::fromRgbF(1.0f, 0.42f, 0.22f, 0.12f);
  static inline const QColor SHADE_TINT = QColor::fromRgbF(0.02f, 0.014f, 0.012f);
  static constexpr int RADIAL_W = 384;
  static constexpr int RADIAL_H = 216;

  explicit TableSpotlight(QWidget* parent = nullptr);
  void set_combat(bool combat);
  bool combat() const { return _combat; }
  double shade_alpha() const { return _combat ? SHADE_COMBAT : SHADE_BUY; }
  QColor pool_color() const { return _combat ? POOL_COLOR_COMBAT : POOL_COLOR; }
  // The layer images, stretched over the widget when drawn.
  const QImage& vignette() const { return _vignette; }
  const QImage& pool() const { return _pool; }
  const QImage& bottom_shade() const { return _bottom; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void build_pool();
  bool _combat = false;
  QImage _vignette;
  QImage _pool;
  QImage _bottom;
  // The layers stretched to the widget's size, made once per size and phase
  // (the shade with the vignette over it as one).
  QImage _shaded_fit, _pool_fit, _bottom_fit;
  QRect _pool_part, _bottom_part;  // where the fitted pool and bottom band hold anything
  double _shaded_alpha = -1;
};
