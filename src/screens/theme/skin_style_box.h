#pragma once
// One piece of a texture skin drawn as a nine-slice frame: corners keep their
// shape, edges and centre repeat a small share of the texture with every
// second repeat mirrored, so painted grain shows no seams at any size. The
// fitted mode draws caps and a stretched middle scaled to the height.
#include <QColor>
#include <QImage>
#include <array>
#include <vector>

#include "screens/theme/panel_style.h"

class SkinStyleBox : public PanelStyle {
 public:
  static constexpr double TILE_SHARE = 0.3;

  std::shared_ptr<const QImage> texture;
  std::array<double, 4> slices = {0, 0, 0, 0};  // left, top, right, bottom (source pixels)
  double draw_scale = 0.5;
  QColor tint = Qt::white;
  double center_alpha = 1.0;
  QColor fill = QColor(0, 0, 0, 0);
  std::array<double, 4> fill_inset = {0, 0, 0, 0};
  bool fit_height = false;

  static std::shared_ptr<SkinStyleBox> make(std::shared_ptr<const QImage> tex, const std::array<double, 4>& slice_px,
                                            const std::array<double, 4>& content, double scale = 0.5,
                                            double middle_alpha = 1.0);

  void draw(QPainter& painter, const QRectF& rect) const override;
  std::shared_ptr<PanelStyle> clone() const override { return std::make_shared<SkinStyleBox>(*this); }

  // One textured draw: source region into destination, for tests that count them.
  struct Draw {
    QRectF src;
    QRectF dst;
    bool mirror_h = false;
    bool mirror_v = false;
    double alpha = 1.0;
  };
  // The draws (and the flat centre fill) the style would issue for a rectangle.
  std::vector<Draw> plan(const QRectF& rect, QRectF* fill_rect = nullptr, QColor* fill_color = nullptr) const;

 private:
  void plan_cell(const QRectF& src, const QRectF& dst, bool rep_h, bool rep_v, double sx, double sy,
                 std::vector<Draw>& out) const;
};

// The coloured fill of a skinned gauge: a shaded bar with a highlight band and
// glints at its leading edge.
class SkinFillBox : public PanelStyle {
 public:
  QColor color = QColor::fromRgbF(0.75f, 0.16f, 0.16f, 1.0f);
  std::array<double, 4> inset = {0, 0, 0, 0};

  static std::shared_ptr<SkinFillBox> make(const QColor& fill_color, const std::array<double, 4>& slot);
  void draw(QPainter& painter, const QRectF& rect) const override;
  std::shared_ptr<PanelStyle> clone() const override { return std::make_shared<SkinFillBox>(*this); }

  struct Band {
    QRectF rect;
    QColor color;
  };
  std::vector<Band> plan(const QRectF& rect) const;
};
