/*
 * Paints a panel from its style box and an optional glass material, and keeps the layout margins
 * in step with that style. The style is the panel's own override if it has one, else the one the
 * nearest ThemeManager holds for its kind. A panel at rest is painted from a cached image, redrawn
 * when the face key differs, the stale flag is set or the backdrop reports itself dirty. Setters
 * that change the style or material must therefore set the flag before asking for an update.
 */
#include "screens/theme/themed_panel.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include "screens/theme/glass_backdrop.h"
#include "screens/theme/style_overrides.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_effects.h"

ThemedPanel::ThemedPanel(QWidget* parent, const QString& variation) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground, false);
  if (!variation.isEmpty()) set_variation(variation);
}

void ThemedPanel::set_variation(const QString& variation) {
  setProperty(ThemedStyle::VARIATION_PROPERTY, variation);
  refresh_layout_margins();
  _face_stale = true;
  update();
}

QString ThemedPanel::variation() const { return property(ThemedStyle::VARIATION_PROPERTY).toString(); }

std::string ThemedPanel::kind() const { return ThemedStyle::kind_of(this); }

void ThemedPanel::set_style_override(PanelStylePtr style) {
  StyleOverrides::set(this, "panel", std::move(style));
  refresh_layout_margins();
  _face_stale = true;
  update();
}

void ThemedPanel::remove_style_override() {
  StyleOverrides::clear(this, "panel");
  refresh_layout_margins();
  _face_stale = true;
  update();
}

PanelStylePtr ThemedPanel::style_override() const { return StyleOverrides::get(this, "panel"); }

PanelStylePtr ThemedPanel::current_style() const {
  // The override wins over the theme. Outside a themed tree, or before the theme is built, the
  // result is null and no face is drawn.
  if (auto s = style_override()) return s;
  ThemeManager* tm = ThemeManager::of(this);
  if (!tm || !tm->game_theme()) return nullptr;
  return tm->game_theme()->style(kind(), "panel");
}

void ThemedPanel::set_material(std::shared_ptr<GlassMaterial> material) {
  _material = std::move(material);
  // Made with the first material and kept if the material is later cleared, so setting another one
  // reuses it.
  if (_material && !_backdrop) _backdrop = new GlassBackdrop(this);
  if (_backdrop) _backdrop->invalidate();
  _face_stale = true;
  update();
}

void ThemedPanel::set_surface_opacity(double opacity) {
  // No stale flag is needed: the opacity is part of the face key, so a new value forces a redraw
  // by itself.
  _surface_opacity = std::clamp(opacity, 0.0, 1.0);
  update();
}

void ThemedPanel::refresh_layout_margins() {
  if (!layout()) return;
  auto s = current_style();
  // A content margin of 10 plus 4 reserved at scale 1.5 gives 21; adding 0.5 before the cast
  // rounds to the nearest pixel. Without a style the margins become zero.
  QMarginsF m = s ? (s->content_margins + ThemedStyle::reserved(*s)) * ThemeManager::ui_scale_for(this) : QMarginsF();
  layout()->setContentsMargins(int(m.left() + 0.5), int(m.top() + 0.5), int(m.right() + 0.5), int(m.bottom() + 0.5));
}

void ThemedPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::StyleChange) refresh_layout_margins();
  // A new style or palette can alter the look while everything in the face key stays the same.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) _face_stale = true;
  QWidget::changeEvent(event);
}

void ThemedPanel::paint_glass(QPainter& p, const QRectF& r) const {
  const GlassMaterial& m = *_material;
  QPainterPath shape;
  // Limits the radius to half the shorter side, so a panel 200 by 20 gets at most 10.
  double rad = std::min(m.corner_radius_px, std::min(r.width(), r.height()) / 2);
  shape.addRoundedRect(r, rad, rad);
  // The frosted view: the blurred backdrop, seen through the tint.
  if (_backdrop) {
    QImage behind = _backdrop->blurred(m.blur_lod, m.blur_spread);
    if (!behind.isNull()) {
      p.save();
      p.setClipPath(shape, Qt::IntersectClip);
      // Drawn across the whole widget rather than r, so the blurred view keeps its position; the
      // clip cuts it to the panel's shape.
      p.drawImage(QRectF(QPointF(0, 0), QSizeF(size()) / ThemeManager::ui_scale_for(this)), behind);
      p.restore();
    }
  }
  p.fillPath(shape, m.tint_color);
  // The warm highlight fades down over the top share of the panel.
  QLinearGradient hl(0, r.top(), 0, r.top() + r.height() * m.highlight_height);
  hl.setColorAt(0, m.highlight_color);
  QColor clear = m.highlight_color;
  clear.setAlpha(0);
  hl.setColorAt(1, clear);
  p.fillPath(shape, hl);
  // The pen straddles its path, so moving the path in by half the width keeps the rim inside r.
  double hw = m.rim_width_px / 2;
  QPainterPath rim;
  rim.addRoundedRect(r.adjusted(hw, hw, -hw, -hw), rad, rad);
  p.setPen(QPen(m.rim_color, m.rim_width_px));
  p.setBrush(Qt::NoBrush);
  p.drawPath(rim);
}

void ThemedPanel::paint_face(QPainter& p) const {
  // At an interface scale other than 1 the face and the glass are drawn in
  // unscaled units, so radii, rims and shadows grow with the text.
  const double ui = ThemeManager::ui_scale_for(this);
  if (std::abs(ui - 1.0) > 1e-6) p.scale(ui, ui);
  auto s = current_style();
  QRectF r(QPointF(0, 0), QSizeF(size()) / ui);
  if (s) {
    // Takes off the same reserved space that refresh_layout_margins adds, so face and contents
    // line up.
    r = r.marginsRemoved(ThemedStyle::reserved(*s));
    s->fitted(ThemedStyle::MAX_RESERVED_OVERDRAW)->draw(p, r);
  }
  if (_material) paint_glass(p, r);
}

void ThemedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_surface_opacity);
  double k = UIEffects::scale_of(this);
  if (std::abs(k - 1.0) > 1e-6) {
    // A pop or press in progress: drawn as it goes.
    QPointF pv = UIEffects::pivot_of(this);
    // Scales about the pivot: with a pivot at 50 and k of 0.9, 50 stays put and 0 moves to 5. This
    // branch leaves the cached face untouched for when the scale returns to 1.
    p.translate(pv);
    p.scale(k, k);
    p.translate(-pv);
    ++_face_draws;
    paint_face(p);
    return;
  }
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Style and material are compared by address, so a change inside the same object does not show
  // in the key and needs _face_stale.
  const FaceKey key{size(), ratio, ThemeManager::ui_scale_for(this), _surface_opacity, current_style().get(),
                    _material.get()};
  const bool glass_moved = _backdrop && _backdrop->dirty();
  if (_face_stale || glass_moved || !(key == _face_key) || _face.isNull()) {
    // Sized in device pixels: 100 by 40 at ratio 2 makes 200 by 80. The 1 by 1 minimum avoids a
    // null image, which could not be painted on, for an empty panel.
    _face = QImage((QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    _face.setDevicePixelRatio(ratio);
    _face.fill(Qt::transparent);
    QPainter f(&_face);
    f.setRenderHint(QPainter::Antialiasing);
    f.setOpacity(_surface_opacity);
    paint_face(f);
    _face_key = key;
    _face_stale = false;
    ++_face_draws;
  }
  // The opacity is already in the cached image; applied again, 0.5 would show as 0.25.
  p.setOpacity(1.0);
  p.drawImage(QPointF(0, 0), _face);
}
