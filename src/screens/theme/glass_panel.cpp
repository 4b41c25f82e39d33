/*
 * Decides which of three looks a panel wears and switches between them when the skin, effect
 * quality, blur or fill alpha changes. refresh_glass_mode() makes that choice for a GlassPanel:
 * the first show, the setters and the settings signals all lead to it. It sets material, style
 * override and surface opacity together, because look() reads the result back from the first two.
 * apply_to() makes a simpler, one-time choice for other panels.
 */
#include "screens/theme/glass_panel.h"

#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "screens/theme/flat_style.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"

GlassPanel::GlassPanel(QWidget* parent) : ThemedPanel(parent) { setObjectName("GlassPanel"); }

std::shared_ptr<GlassMaterial> GlassPanel::make_material() {
  // The packaged recipe stands for the shader: without it there is no glass.
  FileReadResult r = FileIO::read(Paths::content_path(UITokens::PATH_GLASS_SHADER));
  Dict d;
  // An unreadable, unparsable or different recipe gives null, which callers take as "use the flat
  // face".
  if (!r.ok || !parse_dict(r.data, d) || dict_str(d, "recipe") != "frosted_glass") return nullptr;
  auto m = std::make_shared<GlassMaterial>();
  m->tint_color = UITokens::GLASS_TINT;
  m->rim_color = UITokens::GOLD_RIM;
  m->highlight_color = UITokens::HIGHLIGHT_WARM;
  m->blur_lod = 2.2;
  m->rim_width_px = 1.25;
  m->highlight_height = 0.18;
  m->blur_spread = 1.5;
  m->corner_radius_px = PANEL_RADIUS;
  return m;
}

std::shared_ptr<FlatStyle> GlassPanel::invisible_style() {
  auto s = UITokens::make_flat(QColor::fromRgbF(1, 1, 1, 0.01f), QColor(0, 0, 0, 0), PANEL_RADIUS, 0, 0, 16,
                               QColor::fromRgbF(0, 0, 0, 0.5f));
  s->shadow_offset = QPointF(0, 6);
  return s;
}

void GlassPanel::showEvent(QShowEvent* event) {
  // Show events repeat, but the set-up must run once.
  if (!_in_tree) enter_tree();
  ThemedPanel::showEvent(event);
}

void GlassPanel::enter_tree() {
  _in_tree = true;
  set_variation("GlassPanel");
  if (!_glass_material) _glass_material = make_material();
  refresh_glass_mode();
  DisplaySettings* ds = DisplaySettings::of(this);
  if (ds && !_connected) {
    _connected = true;
    // With this as context, the connections end when the panel is destroyed.
    connect(ds, &DisplaySettings::vfx_quality_changed, this, [this] { refresh_glass_mode(); });
    connect(ds, &DisplaySettings::ui_skin_changed, this, [this] { refresh_glass_mode(); });
  }
}

void GlassPanel::set_fill_alpha(double alpha) {
  _fill_alpha = std::clamp(alpha, 0.0, 1.0);
  // Before the first show the value is just stored; enter_tree() applies it.
  if (_in_tree) refresh_glass_mode();
}

void GlassPanel::set_blur_enabled(bool enabled) {
  _blur_enabled = enabled;
  refresh_glass_mode();
}

GlassPanel::Look GlassPanel::look() const {
  if (std::dynamic_pointer_cast<SkinStyleBox>(style_override())) return Look::Skinned;
  return material() ? Look::Glass : Look::Flat;
}

void GlassPanel::refresh_glass_mode() {
  // Tries again if an earlier read found no recipe.
  if (!_glass_material) _glass_material = make_material();
  ThemeManager* tm = ThemeManager::of(this);
  if (auto skinned = tm ? tm->skin_glass_style() : nullptr) {
    set_material(nullptr);
    skinned->center_alpha *= _fill_alpha;  // a fresh style each time: never compounds
    // The fill alpha is already in the centre, so full opacity here keeps it from counting twice:
    // a centre of 0.8 at fill 0.5 becomes 0.4.
    set_surface_opacity(1.0);
    set_style_override(skinned);
    return;
  }
  set_surface_opacity(_fill_alpha);
  bool blur = _blur_enabled && !DisplaySettings::vfx_simplified_for(this);
  if (blur && _glass_material) {
    set_style_override(invisible_style());
    set_material(_glass_material);
  } else {
    set_material(nullptr);
    // Dropping the override as well clears a skin piece or invisible style left by an earlier
    // mode.
    remove_style_override();
  }
}

void GlassPanel::apply_to(ThemedPanel* panel, bool enable_blur) {
  if (!panel) return;
  panel->set_variation("GlassPanel");
  // A GlassPanel chooses for itself and goes on following changes; the rest handles other panels.
  if (auto* glass = qobject_cast<GlassPanel*>(panel)) {
    glass->_blur_enabled = enable_blur;
    glass->refresh_glass_mode();
    return;
  }
  ThemeManager* tm = ThemeManager::of(panel);
  // Without a theme manager the classic skin is assumed.
  std::string skin = tm ? tm->current_skin() : ThemeManager::SKIN_CLASSIC;
  if (!enable_blur || skin != ThemeManager::SKIN_CLASSIC) {
    panel->set_material(nullptr);
    return;
  }
  auto material = make_material();
  if (!material || DisplaySettings::vfx_simplified_for(panel)) {
    panel->set_material(nullptr);
    return;
  }
  panel->set_material(material);
}
