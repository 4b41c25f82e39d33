/*
 * Paints small images pixel by pixel from distance and angle formulas and keeps them in static
 * caches. Most shapes are an alpha function run by paint_alpha() over white; the coin also varies
 * its grey. texture() and stand_in() draw on a cache miss, and tinted() adds coloured copies keyed
 * by the source image. polish_particles() stores bare pointers to a cached image and a size curve
 * in an emitter, so cache entries must not be erased or replaced while emitters use them.
 */
#include "screens/vfx/vfx_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "screens/vfx/particle_emitter.h"
#include "screens/vfx/vfx_shader.h"

namespace {

using AlphaFn = std::function<double(double x, double y)>;  // pixel centre -> alpha

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Paints a white image whose alpha comes from fn; alpha at or below the floor stays transparent.
QImage paint_alpha(int w, int h, const AlphaFn& fn, double floor = 0.0) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampling at pixel centres keeps shapes symmetric about the middle. The clamp lets a
      // shape's parts add up to more than 1.
      const double a = clamp01(fn(x + 0.5, y + 0.5));
      if (a > floor) img.setPixelColor(x, y, QColor::fromRgbF(1, 1, 1, float(a)));
    }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage draw_soft_disc() {
  return paint_alpha(64, 64, [](double x, double y) {
    const double d = std::hypot(x - 32, y - 32) / 31.5;
    const double k = clamp01(1 - d);
    return k * k * (0.55 + 0.45 * k);
  }, 0.01);
}

QImage draw_streak() {
  // Needs no transparent fill, since the loops write every pixel, even at alpha 0.
  QImage img(16, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 16; ++x) {
      const double u = std::abs(x / 15.0 - 0.5) * 2;
      const double across = (1 - u) * (1 - u);
      const double v = y / 63.0;
      const double along = std::pow(v, 0.45) * (1 - 0.12 * std::pow(1 - v, 2.2));
      img.setPixelColor(x, y, QColor::fromRgbF(1, 1, 1, float(clamp01(across * along))));
    }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage draw_shard() {
  const double c = 24;
  const QPointF pts[3] = {{0.25 * c, 1.55 * c}, {1.7 * c, 0.55 * c}, {0.55 * c, 0.15 * c}};
  return paint_alpha(48, 48, [&](double x, double y) {
    double e[3];
    for (int i = 0; i < 3; ++i) {
      const QPointF& a = pts[i];
      const QPointF& b = pts[(i + 1) % 3];
      // Cross product of the edge and the vector to the pixel: its sign tells the side, its size
      // is the distance times the edge length.
      e[i] = (x - a.x()) * (b.y() - a.y()) - (y - a.y()) * (b.x() - a.x());
    }
    // Mixed signs mean the pixel lies outside. Testing both signs makes the winding order of the
    // points irrelevant.
    const bool neg = e[0] < 0 || e[1] < 0 || e[2] < 0;
    const bool pos = e[0] > 0 || e[1] > 0 || e[2] > 0;
    if (neg && pos) return 0.0;
    return std::min(1.0, std::min({std::abs(e[0]), std::abs(e[1]), std::abs(e[2])}) / 1.8);
  });
}

QImage draw_droplet() {
  QImage img(24, 40, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 40; ++y) {
    const double t = y / 39.0;
    // The radius grows from 3.6 pixels in the top row to 11.52 at t = 0.55, while the centre
    // slides from 14 to 28. Row and centre meet near row 21, the brightest.
    const double r = (0.15 + 0.33 * VFXTextures::smoothstep(0, 0.55, t)) * 24;
    const double cy = 40 * (0.35 + 0.35 * t);
    for (int x = 0; x < 24; ++x) {
      const double dx = x + 0.5 - 12, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + 0.55 * dy * dy) / std::max(r, 0.001);
      const double a = clamp01(1 - d) * clamp01(1 - d);
      if (a > 0.01) img.setPixelColor(x, y, QColor::fromRgbF(1, 1, 1, float(a)));
    }
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage draw_chevron() {
  const double h = 16;
  return paint_alpha(32, 32, [&](double x, double y) {
    const double px = (x - h) / h, py = (y - h) / h;
    // Vertical distance to two lines that meet at py = -0.05 and drop outwards, so the chevron
    // points up. At px = -0.5 and 0.5 they are at py = 0.4.
    const double arm = px < 0 ? std::abs(py - (-0.05 - 0.9 * px)) : std::abs(py - (-0.05 + 0.9 * px));
    const double band = 1 - VFXTextures::smoothstep(0, 0.32, arm);
    const double tip = 1 - VFXTextures::smoothstep(0.62, 1.05, std::abs(px));
    const double height = 1 - VFXTextures::smoothstep(0.5, 0.95, std::abs(py + 0.05));
    return std::pow(clamp01(band * tip * height), 0.85);
  }, 0.04);
}

QImage draw_coin() {
  const double c = 16;
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double dx = (x + 0.5 - c) / c, dy = (y + 0.5 - c) / (0.72 * c);
      const double k = clamp01(1 - std::sqrt(dx * dx + dy * dy));
      const double a = k * k;
      // Brightness is 1 at a point up and left of the centre and 0.75 at distance 0.45 from it.
      // tinted() multiplies channels, so this shading survives colouring.
      const double hl = 1 - std::sqrt((dx + 0.22) * (dx + 0.22) + (dy + 0.2) * (dy + 0.2)) / 0.45;
      const double b = clamp01(0.75 + 0.25 * hl);
      if (a > 0.02) img.setPixelColor(x, y, QColor::fromRgbF(float(b), float(b), float(b), float(a)));
    }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage draw_ash() {
  const double c = 24;
  return paint_alpha(48, 48, [&](double x, double y) {
    const double dx = (x - c) / c, dy = (y - c) / c;
    double d = std::sqrt(0.85 * dx * dx + 1.15 * dy * dy);
    const double n = 0.5 + 0.5 * std::sin(7 * dx + 5 * dy) * std::sin(3 * dx - 4 * dy);
    d *= 0.85 + 0.3 * n;
    return std::pow(clamp01(1 - d), 1.6);
  }, 0.02);
}

// --- Stand-ins for the named effect images, all 64 x 64 ---------------------

struct Polar {
  double d, theta;  // distance from the centre / 31.5, angle
};
// With y growing downwards, theta runs clockwise from the right and jumps from pi to -pi on the
// left. A shape must give equal values at both, or a seam shows.
Polar polar(double x, double y) { return {std::hypot(x - 32, y - 32) / 31.5, std::atan2(y - 32, x - 32)}; }

QImage glow(double power, double hollow) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const Polar p = polar(x, y);
    const double body = std::pow(clamp01(1 - p.d), power);
    return hollow > 0 ? body * VFXTextures::smoothstep(0, hollow, p.d) * 1.6 : body;
  }, 0.01);
}

QImage ring(double radius, double width, double fill) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const Polar p = polar(x, y);
    // width reaches to each side: radius 0.8 with width 0.12 covers 0.68 to 0.92.
    const double band = clamp01(1 - std::abs(p.d - radius) / width);
    const double inner = fill * clamp01(1 - p.d / radius) * 0.6;
    return band * band * (3 - 2 * band) + inner;
  }, 0.01);
}

QImage star(int points, double sharpness, double core, double reach) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const Polar p = polar(x, y);
    // The cosine peaks once per point around the circle, and sharpness narrows the rays: with 4
    // points and sharpness 24, 10 degrees off a ray leaves about 0.22.
    const double ray = std::pow(std::abs(std::cos(points * p.theta / 2)), sharpness) * std::pow(clamp01(1 - p.d / reach), 1.4);
    const double glow_part = std::pow(clamp01(1 - p.d / core), 2.0);
    return ray + glow_part;
  }, 0.01);
}

// A crescent stroke bowed upward, tapering to points at both ends.
QImage slash(double thickness, double sweep_deg, double radius, bool doubled) {
  return paint_alpha(64, 64, [=](double x, double y) {
    auto stroke = [&](double r0, double w0) {
      // The arc's centre lies 0.55 of its radius below the image centre: radius 30 puts it at y =
      // 48.5 and the arc's top at 18.5.
      const double dx = x - 32, dy = y - (32 + r0 * 0.55);
      const double r = std::hypot(dx, dy);
      const double phi = std::abs(std::atan2(dx, -dy)) * 180 / M_PI;  // 0 = straight up
      if (phi > sweep_deg) return 0.0;
      // The width shrinks to 0 at sweep_deg on either side: 5.5 with 62 degrees is 4.125 at 31
      // degrees. The test below keeps a zero width out of the division.
      const double taper = 1 - std::pow(phi / sweep_deg, 2);
      const double w = w0 * taper;
      return w <= 0 ? 0.0 : std::pow(clamp01(1 - std::abs(r - r0) / w), 1.5);
    };
    double a = stroke(radius, thickness);
    if (doubled) a = std::max(a, 0.7 * stroke(radius * 0.72, thickness * 0.6));
    return a;
  }, 0.01);
}

QImage smoke(double fx, double fy, double softness) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const double dx = (x - 32) / 32, dy = (y - 32) / 32;
    double d = std::sqrt(dx * dx + dy * dy);
    // n stays within 0 to 1, which scales the distance by 0.8 to 1.2. Without the phase offsets
    // the puff would look the same turned by 180 degrees.
    const double n = 0.5 + 0.25 * std::sin(fx * dx + 1.3) * std::sin(fy * dy - 0.7) +
                     0.25 * std::sin(2.3 * fx * dy) * std::sin(1.7 * fy * dx + 0.4);
    d *= 0.8 + 0.4 * n;
    return 0.8 * std::pow(clamp01(1 - d), softness);
  }, 0.01);
}

QImage spark() {
  return paint_alpha(64, 64, [](double x, double y) {
    const double dx = std::abs(x - 32) / 32, dy = std::abs(y - 32) / 32;
    const double h = clamp01(1 - dy / 0.06) * std::pow(clamp01(1 - dx), 1.5);
    const double v = clamp01(1 - dx / 0.06) * std::pow(clamp01(1 - dy), 1.5);
    return std::max(h, v) + 0.5 * std::pow(clamp01(1 - std::hypot(dx, dy) / 0.2), 2);
  }, 0.01);
}

// A vertical streak in a square, brightest near its lower end.
QImage trace(double half_width) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const double u = clamp01(std::abs(x - 32) / half_width);
    const double v = y / 64.0;
    const double along = std::pow(v, 0.8) * (1 - VFXTextures::smoothstep(0.88, 1.0, v));
    return (1 - u) * (1 - u) * along;
  }, 0.01);
}

QImage twirl(int arms, double turns) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const Polar p = polar(x, y);
    const double phase = p.theta + turns * 2 * M_PI * p.d;
    // Negative cosines must be cut off first: the even power would turn them positive and draw
    // twice the arms.
    const double arm = std::pow(std::max(0.0, std::cos(arms * phase)), 4);
    return arm * clamp01(1 - p.d) * VFXTextures::smoothstep(0.05, 0.3, p.d) * 1.4;
  }, 0.01);
}

QImage magic(int ticks, double inner) {
  return paint_alpha(64, 64, [=](double x, double y) {
    const Polar p = polar(x, y);
    const double outer_ring = clamp01(1 - std::abs(p.d - 0.85) / 0.06);
    const double inner_ring = clamp01(1 - std::abs(p.d - inner) / 0.05);
    const double in_band = p.d > inner && p.d < 0.85 ? 1.0 : 0.0;
    // The high power leaves thin spokes between the rings. glyph adds fainter marks, which the
    // last line confines to 0.1 either side of the band's middle: 0.6 to 0.8 for inner = 0.55.
    const double tick = in_band * std::pow(std::abs(std::cos(ticks * p.theta / 2)), 30);
    const double glyph = in_band * 0.35 * (0.5 + 0.5 * std::sin(ticks * 3 * p.theta));
    return std::max({outer_ring, inner_ring, tick, glyph * clamp01(1 - std::abs(p.d - (inner + 0.85) / 2) / 0.1)});
  }, 0.01);
}

QImage flame() {
  return paint_alpha(64, 64, [](double x, double y) {
    const double t = y / 64.0;  // 0 at the tip
    // The half width is 4 pixels at the tip, 24 at t = 0.75 and 4 again at the bottom. The sine
    // below shifts the axis by up to 3 pixels.
    const double half = 4 + 20 * std::sqrt(VFXTextures::smoothstep(0.0, 0.75, t)) * (1 - VFXTextures::smoothstep(0.8, 1.0, t));
    const double u = std::abs(x - 32 + 3 * std::sin(t * 6)) / std::max(half, 0.5);
    const double body = clamp01(1 - u) * VFXTextures::smoothstep(0.0, 0.35, t) * (1 - VFXTextures::smoothstep(0.82, 1.0, t));
    return std::pow(body, 0.9);
  }, 0.01);
}

QImage scorch() {
  return paint_alpha(64, 64, [](double x, double y) {
    const Polar p = polar(x, y);
    // The factor 2.5 flips the cosine's sign over a full turn; abs() hides that, so no seam shows
    // at theta = pi.
    const double reach = 0.55 + 0.35 * std::abs(std::sin(6 * p.theta)) * std::abs(std::cos(2.5 * p.theta + 0.6));
    return std::pow(clamp01(1 - p.d / reach), 1.3) * 0.9;
  }, 0.01);
}

// Reads the digits after the last underscore: star_04 gives 4. No underscore, no digits or a
// non-digit on the way gives 0. Stopping once n reaches 1000 prevents overflow: x_12345 gives
// 1234.
int number_of(const std::string& name) {
  const auto cut = name.rfind('_');
  if (cut == std::string::npos) return 0;
  int n = 0;
  for (size_t i = cut + 1; i < name.size() && n < 1000; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

QImage draw_stand_in(const std::string& name) {
  // Without an underscore the whole name is the family, so a plain "flame" is drawn too, with
  // number 0.
  const std::string family = name.substr(0, name.rfind('_'));
  const int n = number_of(name);
  if (family == "light") return n == 3 ? glow(1.6, 0.55) : n == 2 ? glow(1.4, 0.0) : glow(2.2, 0.0);
  if (family == "circle") return n == 5 ? ring(0.55, 0.5, 1.0) : ring(0.8, 0.12, 0.0);
  if (family == "star") {
    switch (n) {
      case 4: return star(4, 24, 0.3, 0.9);
      case 6: return star(6, 30, 0.28, 1.0);
      case 7: return star(4, 60, 0.4, 1.0);
      case 8: return star(8, 20, 0.3, 0.95);
      default: return star(12, 10, 0.45, 1.0);
    }
  }
  if (family == "slash") {
    switch (n) {
      case 1: return slash(5.5, 62, 30, false);
      case 2: return slash(3.5, 70, 34, false);
      case 3: return slash(4.5, 58, 30, true);
      default: return slash(6.5, 80, 28, false);
    }
  }
  if (family == "smoke") return n == 7 ? smoke(5, 4, 1.2) : n == 1 ? smoke(3, 6, 1.6) : smoke(4, 5, 1.4);
  if (family == "spark") return spark();
  if (family == "trace") return trace(n == 7 ? 7 : 11);
  if (family == "twirl") return n == 1 ? twirl(2, 0.6) : n == 2 ? twirl(3, 0.8) : twirl(2, 1.1);
  if (family == "magic") return magic(n == 5 ? 6 : 8 + 2 * (n % 3), n == 5 ? 0.35 : 0.55);
  if (family == "flame") return flame();
  if (family == "scorch") return scorch();
  // Returning the cached 48 x 48 ash image shares its pixels and cacheKey(), so tinted() reuses
  // one copy for both.
  if (family == "dirt") return VFXTextures::texture(VFXTextures::ASH);
  return QImage();
}

}  // namespace

// The minimum width avoids a division by zero: equal or inverted edges give a near hard step at
// edge0.
double VFXTextures::smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / std::max(edge1 - edge0, 0.0001), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

QImage VFXTextures::draw(int kind) {
  switch (kind) {
    case SOFT_DISC: return draw_soft_disc();
    case STREAK: return draw_streak();
    case SHARD: return draw_shard();
    case DROPLET: return draw_droplet();
    case CHEVRON: return draw_chevron();
    case COIN: return draw_coin();
    case ASH: return draw_ash();
    default: return draw_soft_disc();
  }
}

const QImage& VFXTextures::texture(int kind) {
  // Map nodes do not move when others are added, so references handed out earlier stay valid.
  static std::map<int, QImage> cache;
  if (auto it = cache.find(kind); it != cache.end()) return it->second;
  return cache.emplace(kind, draw(kind)).first->second;
}

const QImage* VFXTextures::stand_in(const std::string& name) {
  static std::map<std::string, QImage> cache;
  auto it = cache.find(name);
  // An unknown name is cached as a null image, so repeated requests skip the family lookup.
  if (it == cache.end()) it = cache.emplace(name, draw_stand_in(name)).first;
  return it->second.isNull() ? nullptr : &it->second;
}

const QImage& VFXTextures::tinted(const QImage& image, const QColor& color) {
  static std::map<std::pair<qint64, QRgb>, QImage> cache;
  // rgb() drops alpha, so colours that differ only in alpha share an entry. cacheKey() changes
  // when an image is altered, so an edited image is tinted anew.
  const QRgb rgb = color.rgb();
  const auto key = std::make_pair(image.cacheKey(), rgb);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb px = line[x];
      // Premultiplied channels can only shrink here, so none exceeds alpha: red 128 at alpha 128
      // with r = 100 becomes 50.
      line[x] = qRgba(qRed(px) * r / 255, qGreen(px) * g / 255, qBlue(px) * b / 255, qAlpha(px));
    }
  }
  return cache.emplace(key, out).first->second;
}

// Static, because polish_particles() stores its address as the default curve.
const SizeCurve& VFXTextures::scale_grow_fade() {
  static const SizeCurve curve({{0.0, 0.25}, {0.18, 1.0}, {0.55, 0.7}, {1.0, 0.0}});
  return curve;
}

const SizeCurve& VFXTextures::scale_fade() {
  static const SizeCurve curve({{0.0, 1.0}, {0.4, 0.75}, {1.0, 0.0}});
  return curve;
}

namespace {

// The slot is the caller's static and keeps ownership, so users of the returned pointer must not
// delete it.
const VFXShader* shader_from(std::unique_ptr<VFXShader>& slot, const char* path) {
  if (!slot) slot = VFXShader::load(path);
  return slot.get();
}

}  // namespace

const VFXShader* VFXTextures::slash_shader() {
  static std::unique_ptr<VFXShader> program;
  return shader_from(program, "assets/vfx/library/vfx_slash");
}

const VFXShader* VFXTextures::ring_shader() {
  static std::unique_ptr<VFXShader> program;
  return shader_from(program, "assets/vfx/library/vfx_ring");
}

const VFXShader* VFXTextures::portal_shader() {
  static std::unique_ptr<VFXShader> program;
  return shader_from(program, "assets/vfx/library/vfx_portal");
}

void VFXTextures::polish_particles(ParticleEmitter* particles, int kind, bool additive, const SizeCurve* scale_curve,
                                   bool align_velocity) {
  if (!particles) return;
  particles->texture = &texture(kind);
  particles->blend = additive ? material_add() : material_premult();
  // The emitter gets only a pointer, so a curve passed in must outlive its use there.
  particles->size_curve = scale_curve ? scale_curve : &scale_grow_fade();
  particles->align_velocity = align_velocity;
  if (particles->angle_max <= particles->angle_min) {
    particles->angle_min = -25;
    particles->angle_max = 25;
  }
  // Unlike the angle range, spin is overwritten on every call, so set an emitter's own spin
  // afterwards.
  particles->spin_min = -90;
  particles->spin_max = 90;
}
