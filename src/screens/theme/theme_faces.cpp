/*
 * Builds the faces of buttons, panels and capsules, plus flat styles for fields and focus rings.
 * The glass builders pick colours and stops, fill a FaceOptions and pass both to _face, which
 * alone copies the options onto the style. States are plain strings: "hover", "pressed" and
 * "disabled" are matched, and any other text, misspellings included, gets the resting face. Each
 * call makes a new style object, so a caller can change its result without touching another's.
 */
#include "screens/theme/theme_faces.h"

#include <algorithm>

namespace {
QColor rgba(double r, double g, double b, double a = 1.0) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
}  // namespace

// Moves each channel toward white by a share of the distance left and keeps alpha: an amount of
// 0.09 takes 0.5 to 0.545. No channel can pass 1 while the amount stays within 0 to 1.
std::vector<QColor> ThemeFaces::_lit(const std::vector<QColor>& colors, double amount) {
  std::vector<QColor> out;
  for (const auto& c : colors)
    out.push_back(rgba(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                       c.blueF() + (1 - c.blueF()) * amount, c.alphaF()));
  return out;
}

// Scales each channel toward black and keeps alpha, so an amount of 0.2 takes 0.5 to 0.4.
std::vector<QColor> ThemeFaces::_dark(const std::vector<QColor>& colors, double amount) {
  std::vector<QColor> out;
  for (const auto& c : colors)
    out.push_back(rgba(c.redF() * (1 - amount), c.greenF() * (1 - amount), c.blueF() * (1 - amount), c.alphaF()));
  return out;
}

// Scales the alpha each colour already has instead of setting one value, so differences between
// the stops survive: with k at 0.5, 0.95 becomes 0.475 and 0.96 becomes 0.48.
std::vector<QColor> ThemeFaces::_alpha_of(const std::vector<QColor>& colors, double k) {
  std::vector<QColor> out;
  for (QColor c : colors) {
    c.setAlphaF(float(std::clamp(c.alphaF() * k, 0.0, 1.0)));
    out.push_back(c);
  }
  return out;
}

std::shared_ptr<GlassButtonStyle> ThemeFaces::_face(const std::vector<QColor>& colors,
                                                    const std::vector<double>& offsets, const QColor& line,
                                                    double pad_h, double pad_v, const FaceOptions& o) {
  auto s = GlassButtonStyle::make_gradient(offsets, colors, line, pad_h, pad_v);
  // Moves two pixels of padding from bottom to top, so the content sinks while the total height
  // stays the same. Below a pad_v of 2 the bottom stops at 0 and the total grows: 1 gives 3 and 0.
  if (o.pressed) s->set_margins(pad_h, pad_v + 2, pad_h, std::max(0.0, pad_v - 2));
  s->radius = o.radius;
  s->rim_top = o.rim_top;
  s->highlight = o.highlight;
  s->glow = o.glow;
  s->glow_size = o.glow_size;
  s->glow_offset = o.glow_offset;
  // Grain and shadow are cleared after make_gradient, whatever it set. Depth around these faces
  // comes from the glow options instead.
  s->grain = 0.0;
  s->shadow = QColor(0, 0, 0, 0);
  return s;
}

// ghost thins the fill of the hover and resting faces only; pressed and disabled look the same
// with or without it.
std::shared_ptr<GlassButtonStyle> ThemeFaces::_plate(const std::string& state, double pad_h, double pad_v,
                                                     bool ghost) {
  FaceOptions o;
  if (state == "hover") {
    std::vector<QColor> c = {rgba(0.27, 0.215, 0.17, 0.97), rgba(0.135, 0.108, 0.096, 0.97),
                             rgba(0.078, 0.062, 0.06, 0.97)};
    // Only the fill becomes more transparent. Rim, highlight, glow and border line keep their full
    // strength, so a hovered ghost still stands out.
    if (ghost) c = _alpha_of(c, 0.8);
    o.rim_top = rgba(0.99, 0.88, 0.62, 0.98);
    o.highlight = rgba(1.0, 0.94, 0.8, 0.28);
    o.glow = rgba(1.0, 0.7, 0.28, 0.3);
    o.glow_size = 14;
    o.glow_offset = 0;
    return _face(c, OBSIDIAN_STOPS, rgba(0.93, 0.76, 0.46, 0.85), pad_h, pad_v, o);
  }
  if (state == "pressed") {
    o.pressed = true;
    // Two colours bring their own pair of stops, since OBSIDIAN_STOPS goes with the faces of three
    // colours.
    return _face({rgba(0.04, 0.034, 0.04, 0.97), rgba(0.075, 0.062, 0.06, 0.97)}, {0.0, 1.0},
                 rgba(0.78, 0.58, 0.28, 0.75), pad_h, pad_v, o);
  }
  if (state == "disabled") {
    o.highlight = rgba(1, 1, 1, 0.03);
    return _face({rgba(0.15, 0.13, 0.125, 0.5), rgba(0.07, 0.06, 0.065, 0.5)}, {0.0, 1.0},
                 rgba(1.0, 0.9, 0.75, 0.07), pad_h, pad_v, o);
  }
  std::vector<QColor> c = {rgba(0.2, 0.175, 0.16, 0.95), rgba(0.105, 0.09, 0.09, 0.95),
                           rgba(0.06, 0.05, 0.055, 0.96)};
  o.rim_top = rgba(1.0, 0.94, 0.82, 0.3);
  o.highlight = rgba(1.0, 0.94, 0.82, 0.18);
  // Returns before the dark glow is set, so a resting ghost keeps the glow defaults of
  // FaceOptions.
  if (ghost) return _face(_alpha_of(c, 0.5), OBSIDIAN_STOPS, rgba(1.0, 0.9, 0.75, 0.2), pad_h, pad_v, o);
  o.glow = rgba(0, 0, 0, 0.5);
  o.glow_size = 9;
  o.glow_offset = 3;
  return _face(c, OBSIDIAN_STOPS, rgba(1.0, 0.9, 0.75, 0.16), pad_h, pad_v, o);
}

// Repeats the three fill colours of the hover plate but sets no glow. A new hover fill has to be
// copied here if the two are to go on matching.
std::shared_ptr<GlassButtonStyle> ThemeFaces::_selected_plate(double pad_h, double pad_v) {
  FaceOptions o;
  o.rim_top = rgba(0.99, 0.88, 0.62, 0.98);
  o.highlight = rgba(1.0, 0.94, 0.8, 0.24);
  return _face({rgba(0.27, 0.215, 0.17, 0.97), rgba(0.135, 0.108, 0.096, 0.97), rgba(0.078, 0.062, 0.06, 0.97)},
               OBSIDIAN_STOPS, rgba(0.93, 0.76, 0.46, 0.9), pad_h, pad_v, o);
}

// The hover, pressed and resting fills all derive from MOLTEN_FACE, so changing it recolours the
// three together; disabled has colours of its own. The glow size goes from 24 at rest to 32 on
// hover and 12 when pressed.
std::shared_ptr<GlassButtonStyle> ThemeFaces::_gold_pill(const std::string& state, double pad_h, double pad_v) {
  FaceOptions o;
  o.radius = PILL;
  if (state == "hover") {
    o.rim_top = rgba(1.0, 1.0, 0.92, 1.0);
    o.highlight = rgba(1, 1, 0.94, 0.5);
    o.glow = rgba(1.0, 0.68, 0.26, 0.6);
    o.glow_size = 32;
    o.glow_offset = 6;
    return _face(_lit(MOLTEN_FACE, 0.09), MOLTEN_STOPS, rgba(1.0, 0.97, 0.86, 0.9), pad_h, pad_v, o);
  }
  if (state == "pressed") {
    o.pressed = true;
    o.glow = rgba(1.0, 0.62, 0.22, 0.2);
    o.glow_size = 12;
    o.glow_offset = 0;
    return _face(_dark(MOLTEN_FACE, 0.2), MOLTEN_STOPS, rgba(0.95, 0.8, 0.5, 0.7), pad_h, pad_v, o);
  }
  if (state == "disabled") {
    o.highlight = rgba(1, 1, 1, 0.04);
    return _face({rgba(0.4, 0.34, 0.26, 0.58), rgba(0.3, 0.25, 0.19, 0.58), rgba(0.2, 0.165, 0.125, 0.58)},
                 OBSIDIAN_STOPS, rgba(1.0, 0.9, 0.7, 0.14), pad_h, pad_v, o);
  }
  o.rim_top = rgba(1.0, 0.98, 0.88, 0.95);
  o.highlight = rgba(1, 1, 0.94, 0.4);
  o.glow = rgba(1.0, 0.64, 0.24, 0.42);
  o.glow_size = 24;
  o.glow_offset = 6;
  return _face(MOLTEN_FACE, MOLTEN_STOPS, rgba(1.0, 0.957, 0.82, 0.78), pad_h, pad_v, o);
}

// alpha applies to the two fill colours only, so a nearly clear panel still shows its rim and
// line.
std::shared_ptr<GlassButtonStyle> ThemeFaces::_obsidian_panel(double alpha, double pad_h, double pad_v,
                                                              double radius, double depth) {
  FaceOptions o;
  o.radius = radius;
  o.rim_top = rgba(1.0, 0.94, 0.82, 0.3);
  o.highlight = rgba(1.0, 0.94, 0.82, 0.08);
  // depth sets both the size and the drop of the dark glow: 20 gives a glow of 20 moved by 8. At
  // zero or below, the FaceOptions defaults stay.
  if (depth > 0) {
    o.glow = rgba(0, 0, 0, 0.5);
    o.glow_size = depth;
    o.glow_offset = depth * 0.4;
  }
  return _face({rgba(0.09, 0.077, 0.084, alpha), rgba(0.045, 0.038, 0.045, alpha)}, {0.0, 1.0},
               rgba(1.0, 0.9, 0.75, 0.13), pad_h, pad_v, o);
}

std::shared_ptr<GlassButtonStyle> ThemeFaces::make_capsule(double pad_h, double pad_v, double alpha) {
  FaceOptions o;
  o.radius = PILL;
  o.rim_top = rgba(1.0, 0.94, 0.82, 0.4);
  o.highlight = rgba(1.0, 0.94, 0.82, 0.12);
  o.glow = rgba(0, 0, 0, 0.5);
  o.glow_size = 14;
  o.glow_offset = 5;
  return _face({rgba(0.1, 0.086, 0.09, alpha), rgba(0.04, 0.034, 0.04, alpha)}, {0.0, 1.0},
               rgba(1.0, 0.9, 0.75, 0.2), pad_h, pad_v, o);
}

std::shared_ptr<FlatStyle> ThemeFaces::_field(const QColor& fill, const QColor& rim, int radius, int margin) {
  auto s = UITokens::make_flat(fill, rim, radius, 1, margin);
  s->anti_aliased = true;
  return s;
}

std::shared_ptr<FlatStyle> ThemeFaces::_focus_ring() {
  auto s = std::make_shared<FlatStyle>();
  // The centre stays undrawn so that the ring does not cover the face of the control it marks.
  s->draw_center = false;
  s->bg_color = QColor(0, 0, 0, 0);
  s->border_color = UITokens::FOCUS_RING;
  s->set_border_width_all(2);
  s->corner_radius = GLASS_RADIUS;
  s->expand = 1;
  s->anti_aliased = true;
  return s;
}

std::shared_ptr<FlatStyle> ThemeFaces::_focus_ring_pill() {
  // _focus_ring returns a fresh object, so the changes below leave the ordinary ring as it is.
  auto s = _focus_ring();
  s->corner_radius = 40;
  s->expand = 3;
  return s;
}
