/*
 * Draws slash, ring and portal shapes with plain painter calls from a small settings file. load()
 * picks the program and clamps its look settings; paint() then sets up additive blending and hands
 * over to one of three routines. Each routine derives its geometry and fade from "progress" alone,
 * so no state is kept between frames. Slash and portal build point and width lists for
 * stroke_band(), while the ring uses pens of different widths.
 */
#include "screens/vfx/vfx_shader.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "screens/vfx/vfx_textures.h"

namespace {

// The default applies only when the key is absent; a stored 0 is used as 0.
double param(const VFXShader::Params& params, const char* key, double def) {
  auto it = params.find(key);
  return it == params.end() ? def : it->second;
}

// Multiplies into the colour's own alpha, so a translucent colour stays translucent: 0.7 on an
// alpha of 0.5 gives 0.35.
QColor with_alpha(QColor c, double a) {
  c.setAlphaF(float(std::clamp(a, 0.0, 1.0) * c.alphaF()));
  return c;
}

// Mixes the colour with 55 % white and keeps its alpha: pure red becomes (1, 0.55, 0.55).
QColor hot(const QColor& c) {
  return QColor::fromRgbF(float(0.55 + 0.45 * c.redF()), float(0.55 + 0.45 * c.greenF()),
                          float(0.55 + 0.45 * c.blueF()), c.alphaF());
}

// A stroke along points whose width varies: one filled band of quads.
void stroke_band(QPainter& p, const std::vector<QPointF>& pts, const std::vector<double>& widths, const QColor& c) {
  // One point has no direction to widen across. The widths must be at least as many as the points,
  // since both are read by the same index.
  if (pts.size() < 2) return;
  std::vector<QPointF> left, right;
  for (size_t i = 0; i < pts.size(); ++i) {
    // The direction at a point runs from its previous to its next neighbour; at the two ends the
    // point itself stands in for the missing one.
    const QPointF d = pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 ? i - 1 : 0];
    const double len = std::hypot(d.x(), d.y());
    // Unit vector at right angles to the direction: (3, 4) gives (-0.8, 0.6). Coinciding
    // neighbours would divide by zero, hence the fixed fallback.
    const QPointF n = len > 0 ? QPointF(-d.y() / len, d.x() / len) : QPointF(0, 1);
    left.push_back(pts[i] + n * (widths[i] / 2));
    right.push_back(pts[i] - n * (widths[i] / 2));
  }
  QPainterPath path(left.front());
  for (size_t i = 1; i < left.size(); ++i) path.lineTo(left[i]);
  // The right side is walked backwards so the outline runs round the band without crossing over.
  // The test before the decrement lets the unsigned index stop after 0.
  for (size_t i = right.size(); i-- > 0;) path.lineTo(right[i]);
  path.closeSubpath();
  p.fillPath(path, c);
}

}  // namespace

std::unique_ptr<VFXShader> VFXShader::load(const std::string& packaged_path) {
  if (!Paths::is_safe_relative(packaged_path)) return nullptr;
  const FileReadResult file = FileIO::read(Paths::content_path(packaged_path), 64 * 1024);
  if (!file.ok) return nullptr;
  const Dict d = dict_from_text(file.data);
  if (!d.is_object()) return nullptr;
  const std::string name = text::lower(dict_str(d, "program"));
  std::unique_ptr<VFXShader> shader;
  // The constructor is private, so std::make_unique cannot reach it.
  if (name == "slash") shader.reset(new VFXShader(SLASH));
  else if (name == "ring") shader.reset(new VFXShader(RING));
  else if (name == "portal") shader.reset(new VFXShader(PORTAL));
  else return nullptr;
  shader->glow = std::clamp(dict_double(d, "glow", shader->glow), 1.0, 6.0);
  shader->core = std::clamp(dict_double(d, "core", shader->core), 0.0, 1.0);
  // The paint routines divide by segments and arms, so the lower limits also rule out a zero
  // there; the upper ones bound the work per frame.
  shader->segments = std::clamp(dict_int(d, "segments", shader->segments), 8, 160);
  shader->arms = std::clamp(dict_int(d, "arms", shader->arms), 1, 12);
  return shader;
}

const char* VFXShader::colour_parameter() const {
  switch (_program) {
    case SLASH: return "slash_color";
    case RING: return "ring_color";
    default: return "portal_color";
  }
}

void VFXShader::paint(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const {
  // Pen, brush, hint and blend mode are changed below; save and restore keep this from leaking
  // into the caller's drawing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  switch (_program) {
    case SLASH: paint_slash(p, quad, colour, params); break;
    case RING: paint_ring(p, quad, colour, params); break;
    case PORTAL: paint_portal(p, quad, colour, params); break;
  }
  p.restore();
}

// A crescent sweeping across the quad: its head runs ahead over the first
// 60 % of the life, its tail follows and the whole fades over the last 40 %.
void VFXShader::paint_slash(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const {
  const double progress = std::clamp(param(params, "progress", 0), 0.0, 1.0);
  const double thickness = std::clamp(param(params, "thickness", 0.14), 0.0, 1.0);
  const double curvature = param(params, "curvature", 0.5);
  const double sweep = std::clamp(param(params, "sweep", 1.15), 0.1, 2.0);
  // At progress 0.3 the head is at 0.5 and the tail at about 0.07; at 0.6 the head has arrived and
  // the tail is at about 0.47.
  const double head = std::min(1.0, progress / 0.6);
  const double tail = std::clamp((progress - 0.25) / 0.75, 0.0, 1.0);
  const double fade = 1.0 - VFXTextures::smoothstep(0.6, 1.0, progress);
  // Covers both ends of the life: at 0 head and tail coincide, at 1 the fade has also reached
  // zero.
  if (head <= tail || fade <= 0) return;
  const QPointF c = quad.center();
  const double span = quad.width() * 0.48 * std::min(1.0, sweep / 1.35);
  const double bow = quad.height() * 0.42 * curvature;
  std::vector<QPointF> pts;
  std::vector<double> widths;
  for (int i = 0; i <= segments; ++i) {
    const double t = tail + (head - tail) * i / segments;  // along the whole stroke
    const double u = 2 * t - 1;
    // The ends lie half a bow below the centre and the middle half a bow above it, which centres
    // the arc. A negative curvature flips it.
    pts.emplace_back(c.x() + u * span, c.y() + bow * (u * u - 1) + bow * 0.5);
    // The taper belongs to the place on the whole stroke, not to the visible part, so a head
    // halfway along is cut at full width.
    widths.push_back(thickness * quad.height() * std::pow(std::sin(M_PI * t), 0.7));
  }
  // With a glow of 2 the three bands are 2, 1.67 and 1.33 times as wide, and their strengths add
  // up towards the middle.
  auto scaled = [&](double k) {
    std::vector<double> w = widths;
    for (double& v : w) v *= k;
    return w;
  };
  // The glow as widening bands of falling strength, so its edge is soft.
  for (int i = 3; i >= 1; --i)
    stroke_band(p, pts, scaled(1.0 + (glow - 1.0) * i / 3.0), with_alpha(colour, 0.12 * fade));
  stroke_band(p, pts, widths, with_alpha(colour, 0.7 * fade));
  stroke_band(p, pts, scaled(core), with_alpha(hot(colour), fade));
}

// A ring that grows to max_radius of the quad's half side, thinning and fading.
void VFXShader::paint_ring(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const {
  const double progress = std::clamp(param(params, "progress", 0), 0.0, 1.0);
  const double half = std::min(quad.width(), quad.height()) / 2;
  // Starts at 15 % of the final radius: with a half side of 100 and the default 0.9 it grows from
  // 13.5 to 90.
  const double radius = std::clamp(param(params, "max_radius", 0.9), 0.0, 1.0) * half * (0.15 + 0.85 * progress);
  const double width = std::clamp(param(params, "thickness", 0.07), 0.0, 1.0) * 2 * half * (1.0 - 0.5 * progress);
  const double alpha = std::pow(1.0 - progress, 1.2);
  if (alpha <= 0 || radius <= 0) return;
  p.setBrush(Qt::NoBrush);
  for (int i = 3; i >= 1; --i) {
    p.setPen(QPen(with_alpha(colour, 0.1 * alpha), width * (1.0 + (glow - 1.0) * i / 3.0)));
    p.drawEllipse(quad.center(), radius, radius);
  }
  p.setPen(QPen(with_alpha(colour, 0.85 * alpha), width));
  p.drawEllipse(quad.center(), radius, radius);
  // The floor matters because a pen of width 0 is drawn by Qt as a one-pixel line, not as nothing.
  p.setPen(QPen(with_alpha(hot(colour), alpha), std::max(0.5, width * core)));
  p.drawEllipse(quad.center(), radius, radius);
}

// A disc that opens, spins its spiral arms at spin_speed turns of a radian
// per life and closes again at the end.
void VFXShader::paint_portal(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const {
  const double progress = std::clamp(param(params, "progress", 0), 0.0, 1.0);
  const double spin = param(params, "spin_speed", 4.5);
  // Closing shrinks the disc only to 30 %; the fade of alpha is what removes it.
  const double open = VFXTextures::smoothstep(0.0, 0.25, progress) * (1.0 - 0.7 * VFXTextures::smoothstep(0.8, 1.0, progress));
  const double alpha = 1.0 - VFXTextures::smoothstep(0.75, 1.0, progress);
  const double r = std::min(quad.width(), quad.height()) / 2 * 0.9 * open;
  if (r <= 0.5 || alpha <= 0) return;
  const QPointF c = quad.center();
  QRadialGradient g(c, r);
  g.setColorAt(0.0, with_alpha(colour, 0.12 * alpha));
  g.setColorAt(0.7, with_alpha(colour, 0.35 * alpha));
  g.setColorAt(1.0, with_alpha(colour, 0.0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  const double turn = spin * progress;
  for (int a = 0; a < arms; ++a) {
    std::vector<QPointF> pts;
    std::vector<double> widths;
    for (int i = 0; i <= segments; ++i) {
      const double k = double(i) / segments;
      const double rr = r * (0.12 + 0.88 * k);
      // Arms are spaced evenly, 90 degrees apart for four, and each outer end is 2.4 radians ahead
      // of its root, which bends it into a spiral.
      const double theta = turn + a * 2 * M_PI / arms + 2.4 * k;
      pts.emplace_back(c.x() + rr * std::cos(theta), c.y() + rr * std::sin(theta));
      widths.push_back(std::max(0.6, r * 0.16 * (1.0 - k)));
    }
    stroke_band(p, pts, widths, with_alpha(colour, 0.75 * alpha));
  }
  p.setBrush(with_alpha(hot(colour), 0.8 * alpha));
  // Dividing by 0.45, the default core, makes that setting give 0.14 of the radius; 0.9 doubles
  // it.
  p.drawEllipse(c, r * 0.14 * core / 0.45, r * 0.14 * core / 0.45);
}
