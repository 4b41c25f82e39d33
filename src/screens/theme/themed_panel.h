#pragma once
// A panel container: paints its theme face ("panel" of its kind or
// variation, or its own override), lays its children out inside the face's
// content margins, and can carry the frosted-glass material.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

#include "screens/theme/panel_style.h"

// What the glass shader is given; painted in code over the panel's face.
struct GlassMaterial {
  QColor tint_color;
  QColor rim_color;
  QColor highlight_color;
  double blur_lod = 2.2;
  double rim_width_px = 1.25;
  double highlight_height = 0.18;
  double blur_spread = 1.5;
  double corner_radius_px = 16.0;
};

class ThemedPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ThemedPanel(QWidget* parent = nullptr, const QString& variation = "");

  void set_variation(const QString& variation);
  QString variation() const;
  std::string kind() const;

  void set_style_override(PanelStylePtr style);
  void remove_style_override();
  PanelStylePtr style_override() const;
  // The face in force: the override, else the theme's entry.
  PanelStylePtr current_style() const;

  void set_material(std::shared_ptr<GlassMaterial> material);
  std::shared_ptr<GlassMaterial> material() const { return _material; }
  // Opacity of the panel's own surface (never of its children).
  void set_surface_opacity(double opacity);
  double surface_opacity() const { return _surface_opacity; }
  // What the glass sees behind the panel; none while it carries no material.
  class GlassBackdrop* backdrop() const { return _backdrop; }

  // Margins the layout keeps: the face's content margins plus its reserved overdraw.
  void refresh_layout_margins();
  // How many times the face was drawn anew rather than copied from its picture.
  int face_draws() const { return _face_draws; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void paint_glass(class QPainter& p, const QRectF& r) const;
  void paint_face(class QPainter& p) const;
  // The face as last drawn, and what it was drawn for: copied while nothing
  // it depends on changed (its rounded shadows cost far more than a copy).
  struct FaceKey {
    QSize size;
    double pixel_ratio = 0, ui_scale = 0, opacity = 0;
    const void* style = nullptr;
    const void* material = nullptr;
    bool operator==(const FaceKey&) const = default;
  };
  QImage _face;
  FaceKey _face_key;
  bool _face_stale = true;
  int _face_draws = 0;
  std::shared_ptr<GlassMaterial> _material;
  class GlassBackdrop* _backdrop = nullptr;
  double _surface_opacity = 1.0;
};
