#pragma once
// The obsidian-glass face of buttons and plates: a rounded face with a
// vertical gradient (two colours or several stops), optional outer glow,
// drop shadow, brushed grain, a highlight line along the top and an outline
// whose colour can run from a brighter top rim into the border colour.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPolygonF>
#include <optional>
#include <vector>

#include "screens/theme/panel_style.h"

class GlassButtonStyle : public PanelStyle {
 public:
  QColor fill_top = QColor::fromRgbF(0.16f, 0.14f, 0.12f, 0.88f);
  QColor fill_bottom = QColor::fromRgbF(0.06f, 0.055f, 0.05f, 0.92f);
  QColor border = QColor::fromRgbF(0.85f, 0.68f, 0.36f, 0.55f);
  QColor highlight = QColor::fromRgbF(1.0f, 0.92f, 0.75f, 0.16f);
  double radius = 9.0;
  double border_width = 1.2;
  std::vector<QColor> stops;
  std::vector<double> stop_offsets;
  double grain = 0.0;
  QColor shadow = QColor(0, 0, 0, 0);
  QColor rim_top = QColor(0, 0, 0, 0);
  QColor glow = QColor(0, 0, 0, 0);
  double glow_size = 0.0;
  double glow_offset = 0.0;

  static std::shared_ptr<GlassButtonStyle> make(const QColor& top, const QColor& bottom, const QColor& line,
                                                double pad_h = 12.0, double pad_v = 6.0);
  static std::shared_ptr<GlassButtonStyle> make_gradient(const std::vector<double>& offsets,
                                                         const std::vector<QColor>& colors, const QColor& line,
                                                         double pad_h, double pad_v);

  void draw(QPainter& painter, const QRectF& rect) const override;
  QMarginsF overdraw() const override;
  std::shared_ptr<PanelStyle> clone() const override { return std::make_shared<GlassButtonStyle>(*this); }
  std::shared_ptr<const PanelStyle> fitted(double room) const override;

  // Exposed for tests: the rounded outline, the gradient in use, the shared textures.
  static QPolygonF rounded(const QRectF& rect, double rho);
  bool has_gradient() const;  // makes it on first call, like the first drawing
  static std::shared_ptr<const QImage> glow_texture(int spread, int corner);
  static std::shared_ptr<const QImage> brush_texture();
  static double smoothstep(double a, double b, double t);

 private:
  mutable std::optional<QLinearGradient> _gradient;  // unit gradient, top 0 to bottom 1
  mutable bool _gradient_checked = false;
};
