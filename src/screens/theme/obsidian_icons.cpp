/*
 * Turns a pixel centre's distance from a shape into a soft coverage between 0 and 1, and blends
 * colours by that coverage. Layers go on from the fill upwards, so changing their order changes
 * the picture. Finished images sit in one map, keyed by the icon kind and its arguments, and a
 * repeated request returns the image already there.
 */
#include "screens/theme/obsidian_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {
using RGBA = std::array<double, 4>;

RGBA rgba(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }
RGBA lerp(const RGBA& a, const RGBA& b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}
RGBA gold(double t) { return lerp(rgba(ObsidianIcons::GOLD_TOP), rgba(ObsidianIcons::GOLD_BOTTOM), t); }
void put(QImage& img, int x, int y, const RGBA& c) {
  auto cl = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
  img.setPixelColor(x, y, QColor::fromRgbF(cl(c[0]), cl(c[1]), cl(c[2]), cl(c[3])));
}
double len(QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }

std::map<std::string, ObsidianIcons::Texture>& cache() {
  static std::map<std::string, ObsidianIcons::Texture> c;
  return c;
}
const RGBA CHECKED_RIM = {1.0, 0.95, 0.8, 0.7};
}  // namespace

// A ramp one pixel wide around the edge: -0.5 gives 0, 0 gives 0.5 and 0.5 gives 1. Positive means
// covered, so callers pass radius minus distance, or a negated signed distance.
double ObsidianIcons::_cover(double s) { return std::clamp(s + 0.5, 0.0, 1.0); }

// Negative inside, 0 on the outline, positive outside. With hx, hy and r all 9.8 the box is a
// circle, and its centre gives -9.8.
double ObsidianIcons::_round_box(QPointF q, double hx, double hy, double r) {
  double ux = std::abs(q.x()) - hx + r, uy = std::abs(q.y()) - hy + r;
  double outside = std::sqrt(std::max(ux, 0.0) * std::max(ux, 0.0) + std::max(uy, 0.0) * std::max(uy, 0.0));
  return outside + std::min(std::max(ux, uy), 0.0) - r;
}

double ObsidianIcons::_segment_distance(QPointF p, QPointF a, QPointF b) {
  QPointF ab = b - a;
  double l2 = ab.x() * ab.x() + ab.y() * ab.y();
  // A segment whose ends coincide has no direction to divide by, so t stays 0 and the distance is
  // taken to a.
  double t = l2 > 0 ? std::clamp(((p - a).x() * ab.x() + (p - a).y() * ab.y()) / l2, 0.0, 1.0) : 0.0;
  return len(p - (a + ab * t));
}

int ObsidianIcons::cache_size() { return int(cache().size()); }

ObsidianIcons::Texture ObsidianIcons::check(bool checked, bool radio, const std::string& state) {
  std::string key = std::string("check:") + (checked ? "1" : "0") + (radio ? "r" : "c") + ":" + state;
  auto it = cache().find(key);
  if (it != cache().end()) return it->second;
  QImage img(22, 22, QImage::Format_ARGB32);
  const QPointF c(11, 11);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 22; ++x) {
      QPointF p(x + 0.5, y + 0.5);
      double d = _round_box(p - c, 9.8, 9.8, radio ? 9.8 : 6.0);
      // The alpha factor below, _cover(0.4 - d), is already 0 from d = 0.9, so nothing visible is
      // lost. The clear pixel must still be written, because a new QImage starts with undefined
      // content.
      if (d >= 1) {
        put(img, x, y, {0, 0, 0, 0});
        continue;
      }
      double t = std::clamp(p.y() / 22.0, 0.0, 1.0);
      RGBA col = (checked && !radio) ? gold(t) : rgba(FIELD);
      if (checked && !radio) {
        // The two strokes of the tick share the point (9.6, 15.2), and the nearer one counts. Ink
        // is full up to 0.75 px from a stroke's middle and gone at 1.75 px.
        double m = std::min(_segment_distance(p, {6.0, 11.6}, {9.6, 15.2}),
                            _segment_distance(p, {9.6, 15.2}, {16.4, 7.4}));
        col = lerp(col, rgba(INK), _cover(1.25 - m));
      }
      if (checked && radio) col = lerp(col, gold(t), _cover(4.6 - len(p - c)));
      RGBA rim = (checked && !radio) ? CHECKED_RIM : ((state == "hover" || checked) ? rgba(RIM_HOVER) : rgba(RIM));
      // The product leaves a band between d = -1.3 and d = 0: full at -0.65, half at both ends.
      double edge = _cover(-d) * _cover(d + 1.3);
      col = lerp(col, rim, std::clamp(edge, 0.0, 1.0) * rim[3]);
      col[3] *= _cover(0.4 - d);
      if (state == "disabled") col[3] *= 0.45;
      put(img, x, y, col);
    }
  auto tex = std::make_shared<const QImage>(img);
  cache()[key] = tex;
  return tex;
}

ObsidianIcons::Texture ObsidianIcons::toggle(bool on, bool mirrored, const std::string& state) {
  std::string key = std::string("toggle:") + (on ? "1" : "0") + (mirrored ? "m" : "p") + ":" + state;
  auto it = cache().find(key);
  if (it != cache().end()) return it->second;
  QImage img(42, 22, QImage::Format_ARGB32);
  const QPointF c(21, 11);
  double kx = on ? 28 : 14;
  // Reflects the knob about the middle of the 42 px width: 28 becomes 14 and 14 becomes 28.
  if (mirrored) kx = 42 - kx;
  const QPointF knob_c(kx, 11);
  const RGBA knob_col = on ? RGBA{1, 0.95, 0.8, 1} : RGBA{0.72, 0.68, 0.62, 1};
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 42; ++x) {
      QPointF p(x + 0.5, y + 0.5);
      double d = _round_box(p - c, 19.8, 9.8, 9.8);
      if (d >= 1) {
        put(img, x, y, {0, 0, 0, 0});
        continue;
      }
      double t = std::clamp(p.y() / 22.0, 0.0, 1.0);
      RGBA col = on ? gold(t) : rgba(FIELD);
      RGBA rim = on ? CHECKED_RIM : (state == "hover" ? rgba(RIM_HOVER) : rgba(RIM));
      double edge = _cover(-d) * _cover(d + 1.3);
      col = lerp(col, rim, std::clamp(edge, 0.0, 1.0) * rim[3]);
      col[3] *= _cover(0.4 - d);
      double knob = _cover(6 - len(p - knob_c));
      // The blend below mixes alpha too, so the track's alpha is kept here and the larger of it
      // and the knob's coverage wins.
      double a = col[3];
      col = lerp(col, knob_col, knob);
      col[3] = std::max(a, knob);
      if (state == "disabled") col[3] *= 0.45;
      put(img, x, y, col);
    }
  auto tex = std::make_shared<const QImage>(img);
  cache()[key] = tex;
  return tex;
}

ObsidianIcons::Texture ObsidianIcons::grabber(const std::string& state) {
  std::string key = "grabber:" + state;
  auto it = cache().find(key);
  if (it != cache().end()) return it->second;
  QImage img(24, 24, QImage::Format_ARGB32);
  const QPointF c(12, 12);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      QPointF p(x + 0.5, y + 0.5);
      double r = len(p - c);
      RGBA col;
      if (state == "disabled") {
        col = {0.34, 0.3, 0.26, 1};
      } else {
        col = gold(std::clamp((p.y() - 4) / 16.0, 0.0, 1.0));
        if (state == "hover")
          for (int i = 0; i < 3; ++i) col[i] += (1 - col[i]) * 0.12;
      }
      // The target carries col's own alpha, so the bright ring at radius 8.6 changes the colour
      // only.
      col = lerp(col, {1, 0.96, 0.82, col[3]}, _cover(1.3 - std::abs(r - 8.6)) * 0.7);
      double body = _cover(9.2 - r);
      double halo = std::clamp(1 - std::max(0.0, r - 9) / 3, 0.0, 1.0) * 0.3;
      // Colour fades to black outside the body, which leaves a dark halo: alpha 0.3 up to r = 9,
      // 0.15 at 10.5 and 0 at 12.
      put(img, x, y, {col[0] * body, col[1] * body, col[2] * body, std::max(body, halo)});
    }
  auto tex = std::make_shared<const QImage>(img);
  cache()[key] = tex;
  return tex;
}
