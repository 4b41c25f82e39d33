#pragma once
// The standard flat face: a filled rounded rectangle with a border, optional
// drop shadow and an optional grow beyond the control (focus rings).
#include <QColor>

#include "screens/theme/panel_style.h"

class FlatStyle : public PanelStyle {
 public:
  void draw(QPainter& painter, const QRectF& rect) const override;
  QMarginsF overdraw() const override;
  std::shared_ptr<PanelStyle> clone() const override { return std::make_shared<FlatStyle>(*this); }

  QColor bg_color = QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
  bool draw_center = true;
  QColor border_color = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f);
  // left, top, right, bottom
  int border_left = 0, border_top = 0, border_right = 0, border_bottom = 0;
  int corner_radius = 0;  // all four corners
  QColor shadow_color = QColor::fromRgbF(0, 0, 0, 0.6f);
  int shadow_size = 0;
  QPointF shadow_offset = {0, 0};
  double expand = 0.0;  // drawn grown by this much on every side
  bool anti_aliased = true;

  void set_border_width_all(int w) { border_left = border_top = border_right = border_bottom = w; }
  bool uniform_border() const {
    return border_left == border_top && border_top == border_right && border_right == border_bottom;
  }
};
