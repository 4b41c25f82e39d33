/*
 * Paints a rounded button face in software from back to front: glow, shadow, gradient fill, grain,
 * highlight line and outline. The glow and grain come from shared white textures, built on first
 * use, which are coloured again for each drawing. overdraw() reports how far the glow and shadow
 * reach outside the rectangle, and fitted() returns a copy whose glow is shrunk to the room at
 * hand. The gradient stops are examined once and the answer is kept, so they must be set before
 * the first drawing or has_gradient() call.
 */
#include "screens/theme/glass_button_style.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {
QColor with_alpha(QColor c, double a) {
  c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
  return c;
}

// An image whose white pixels take the colour, keeping their alpha times the colour's.
QImage tinted(const QImage& white, const QColor& c) {
  // Work happens on a converted copy, so the shared texture stays white for the next colour.
  QImage out = white.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // The fill is opaque, so c's own alpha plays no part here; draw() brings the glow's alpha in as
  // painter opacity.
  p.fillRect(out.rect(), QColor(c.red(), c.green(), c.blue()));
  p.end();
  return out;
}

// Nine-patch with equal margins, every part stretched.
void draw_nine_patch(QPainter& p, const QImage& img, const QRectF& dst, double m) {
  double w = img.width(), h = img.height();
  // Corners keep their size m while the middle parts stretch. A glow of spread 10 and corner 9 is
  // 38 pixels wide with m = 18, so the source is cut at 0, 18, 20, 38; on a 120 pixel target the
  // cuts fall at 0, 18, 102, 120.
  double sx[4] = {0, m, w - m, w};
  double sy[4] = {0, m, h - m, h};
  double dx[4] = {dst.left(), dst.left() + m, dst.right() - m, dst.right()};
  double dy[4] = {dst.top(), dst.top() + m, dst.bottom() - m, dst.bottom()};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      QRectF s(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
      QRectF d(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
      // A target no wider or taller than two margins leaves no middle strip, or a negative one,
      // which is skipped.
      if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0) continue;
      p.drawImage(d, img, s);
    }
}
}  // namespace

std::shared_ptr<GlassButtonStyle> GlassButtonStyle::make(const QColor& top, const QColor& bottom, const QColor& line,
                                                         double pad_h, double pad_v) {
  auto s = std::make_shared<GlassButtonStyle>();
  s->fill_top = top;
  s->fill_bottom = bottom;
  s->border = line;
  s->set_margins(pad_h, pad_v, pad_h, pad_v);
  return s;
}

std::shared_ptr<GlassButtonStyle> GlassButtonStyle::make_gradient(const std::vector<double>& offsets,
                                                                  const std::vector<QColor>& colors,
                                                                  const QColor& line, double pad_h, double pad_v) {
  // The end colours also become the two-colour fill, which draw() falls back on when the stops are
  // fewer than two or don't match the offsets in number. An empty list gives a transparent fill.
  QColor first = colors.empty() ? QColor(0, 0, 0, 0) : colors.front();
  QColor last = colors.empty() ? QColor(0, 0, 0, 0) : colors.back();
  auto s = make(first, last, line, pad_h, pad_v);
  s->stop_offsets = offsets;
  s->stops = colors;
  return s;
}

double GlassButtonStyle::smoothstep(double a, double b, double t) {
  // a and b must differ, since their distance is the divisor. Halfway between them u is 0.5 and
  // the result 0.25 * 2 = 0.5.
  double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

bool GlassButtonStyle::has_gradient() const {
  if (!_gradient_checked) {
    // Set before the test, so a "no" is remembered as well. Copies of the style carry the flag and
    // the gradient with them.
    _gradient_checked = true;
    if (stops.size() >= 2 && stops.size() == stop_offsets.size()) {
      QLinearGradient g(0, 0, 0, 1);
      for (size_t i = 0; i < stops.size(); ++i) g.setColorAt(std::clamp(stop_offsets[i], 0.0, 1.0), stops[i]);
      _gradient = g;
    }
  }
  return _gradient.has_value();
}

QPolygonF GlassButtonStyle::rounded(const QRectF& r, double rho) {
  // The radius can't pass half the short side, or neighbouring corners would overlap.
  double rp = std::min(rho, std::min(r.width(), r.height()) * 0.5);
  rp = std::max(0.0, rp);
  // Segments per corner grow with the radius: 9 gives 4, raised to 6, while 30 gives 15.
  int n = std::clamp(int(rp * 0.5), 6, 40);
  struct Corner {
    double cx, cy, start;
  };
  // Corners run clockwise from the top right, because y points down; the start angle -pi/2 points
  // straight up. The first point is not repeated at the end.
  const Corner corners[4] = {{r.x() + r.width() - rp, r.y() + rp, -M_PI / 2},
                             {r.x() + r.width() - rp, r.y() + r.height() - rp, 0},
                             {r.x() + rp, r.y() + r.height() - rp, M_PI / 2},
                             {r.x() + rp, r.y() + rp, M_PI}};
  QPolygonF pts;
  pts.reserve(4 * (n + 1));
  for (const auto& c : corners)
    for (int k = 0; k <= n; ++k) {
      double a = c.start + (M_PI / 2) * k / n;
      pts << QPointF(c.cx + rp * std::cos(a), c.cy + rp * std::sin(a));
    }
  return pts;
}

std::shared_ptr<const QImage> GlassButtonStyle::glow_texture(int spread, int corner) {
  static std::map<int, std::shared_ptr<const QImage>> glows;
  // Both sizes are packed into one number, 10 and 9 giving 10009; pairs stay distinct while corner
  // is below 1000.
  int key = spread * 1000 + corner;
  auto it = glows.find(key);
  if (it != glows.end()) return it->second;
  int s = 2 * (spread + corner);
  QImage img(s, s, QImage::Format_ARGB32);
  for (int py = 0; py < s; ++py)
    for (int px = 0; px < s; ++px) {
      double vx = px + 0.5 - s / 2.0, vy = py + 0.5 - s / 2.0;
      // Distance outside a solid disc of radius corner, measured from pixel centres.
      double d = std::sqrt(vx * vx + vy * vy) - corner;
      double a = 1.0;
      if (d > 0) {
        double q = d / (0.5 * spread);
        // The Gaussian alone would still be at about 0.018 at d = spread and end in a visible
        // edge; the smoothstep takes it to 0 over the last fifth. With spread 10, d = 5 gives 0.37
        // and d = 9 about 0.02.
        a = std::exp(-q * q) * (1.0 - smoothstep(0.8 * spread, spread, d));
      }
      img.setPixelColor(px, py, QColor::fromRgbF(1, 1, 1, float(std::clamp(a, 0.0, 1.0))));
    }
  auto ptr = std::make_shared<const QImage>(img);
  glows[key] = ptr;
  return ptr;
}

std::shared_ptr<const QImage> GlassButtonStyle::brush_texture() {
  static std::shared_ptr<const QImage> brush = [] {
    QImage img(128, 48, QImage::Format_ARGB32);
    // The fixed seed gives the same grain on each run of a build.
    std::mt19937 rng(1015);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> step(-0.08, 0.08);
    for (int y = 0; y < 48; ++y) {
      double row = unit(rng);
      double drift = unit(rng);
      for (int x = 0; x < 128; ++x) {
        // One base value per row plus a walk of at most 0.08 per pixel makes horizontal streaks
        // rather than loose noise.
        drift = std::clamp(drift + step(rng), 0.0, 1.0);
        // Squaring darkens the middle: row and drift of 0.5 give 0.45, then an alpha of about 0.2.
        double v = std::clamp(0.75 * row + 0.35 * drift - 0.1, 0.0, 1.0);
        img.setPixelColor(x, y, QColor::fromRgbF(1, 1, 1, float(v * v)));
      }
    }
    return std::make_shared<const QImage>(img);
  }();
  return brush;
}

std::shared_ptr<const PanelStyle> GlassButtonStyle::fitted(double room) const {
  double reach = glow_size + std::abs(glow_offset);
  // Two pixels beyond the room are tolerated. With size 20, offset 4 and room 10, reach is 24 and
  // k is 12 / 24, so the copy gets size 10 and offset 2.
  if (glow.alpha() == 0 || glow_size < 1 || reach <= room + 2) return clone();
  auto s = std::make_shared<GlassButtonStyle>(*this);
  double k = std::max(0.0, (room + 2) / reach);
  s->glow_size = std::max(0.0, glow_size * k);
  s->glow_offset = glow_offset * k;
  return s;
}

QMarginsF GlassButtonStyle::overdraw() const {
  // Rounded down as draw() does, so the margins match what is painted. Size 10.6 with offset 3 and
  // a shadow gives 10 at the sides, 7 above and 13 below.
  double g = (glow.alpha() > 0 && glow_size >= 1) ? std::floor(glow_size) : 0.0;
  double s = shadow.alpha() > 0 ? 2.0 : 0.0;
  double below = std::max(g + std::max(0.0, glow_offset), shadow.alpha() > 0 ? 4.0 : 0.0);
  return QMarginsF(std::max(g, s), std::max(0.0, g - glow_offset), std::max(g, s), below);
}

void GlassButtonStyle::draw(QPainter& p, const QRectF& R) const {
  const double x = R.x(), y = R.y(), W = R.width(), H = R.height();
  if (W <= 0 || H <= 0) return;
  const double r = std::min(radius, std::min(W, H) * 0.5);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);

  // A size under 1 would become spread 0, which the glow's falloff divides by.
  if (glow.alpha() > 0 && glow_size >= 1) {
    int spread = int(glow_size);
    auto tex = glow_texture(spread, std::max(2, int(r)));
    double e = tex->width() * 0.5 - 1;
    p.save();
    p.setOpacity(glow.alphaF());
    draw_nine_patch(p, tinted(*tex, glow),
                    QRectF(x - spread, y - spread + glow_offset, W + 2 * spread, H + 2 * spread), e);
    p.restore();
  }
  if (shadow.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    // Two pixels wider on both sides and four lower. It also lies under the face, so a translucent
    // fill lets it show through.
    p.drawPolygon(rounded(QRectF(x - 2, y, W + 4, H + 4), r + 2));
  }
  QPolygonF face = rounded(R, r);
  p.setPen(Qt::NoPen);
  if (has_gradient()) {
    // The kept gradient only supplies stops; the real one spans this face, at least 1 pixel so
    // that its ends stay apart.
    QLinearGradient g(0, y, 0, y + std::max(1.0, H));
    g.setStops(_gradient->stops());
    p.setBrush(g);
  } else {
    QLinearGradient g(0, y, 0, y + std::max(1.0, H));
    g.setColorAt(0, fill_top);
    g.setColorAt(1, fill_bottom);
    p.setBrush(g);
  }
  p.drawPolygon(face);
  if (grain > 0) {
    QPainterPath clip;
    clip.addPolygon(face);
    p.save();
    // The texture is stretched over the whole rectangle and would otherwise spill past the rounded
    // corners.
    p.setClipPath(clip);
    p.setOpacity(std::clamp(grain, 0.0, 1.0));
    p.drawImage(R, tinted(*brush_texture(), QColor::fromRgbF(1, 0.97f, 0.9f)));
    p.restore();
  }
  if (highlight.alpha() > 0 && W > 3 * r) {
    // The line stays clear of the corner curves: at W = 100 and r = 9 it runs from 6.3 to 93.7 and
    // fades over about 16 pixels at both ends.
    double inset = 0.7 * r;
    double x0 = x + inset, x1 = x + W - inset;
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, with_alpha(highlight, 0));
    g.setColorAt(0.18, highlight);
    g.setColorAt(0.82, highlight);
    g.setColorAt(1, with_alpha(highlight, 0));
    p.setPen(QPen(QBrush(g), 1.0));
    p.drawLine(QPointF(x0, y + 1.5), QPointF(x1, y + 1.5));
  }
  // A pen is centred on its path, so pulling the outline in by half its width keeps it inside R.
  double hw = border_width * 0.5;
  QRectF line_rect = R.adjusted(hw, hw, -hw, -hw);
  if (border_width > 0 && line_rect.width() > 0 && line_rect.height() > 0) {
    QPolygonF outline = rounded(line_rect, r);
    // A polyline stays open unless the first point is repeated.
    outline << outline.first();
    p.setBrush(Qt::NoBrush);
    if (rim_top.alpha() > 0) {
      // The bright rim fades within 70% of the height, at most 60 pixels: 28 for a 40 pixel
      // button. Below that the plain border colour continues.
      double span = std::max(1.0, std::min(0.7 * H, 60.0));
      QLinearGradient g(0, y, 0, y + span);
      g.setColorAt(0, rim_top);
      g.setColorAt(1, border);
      p.setPen(QPen(QBrush(g), border_width));
    } else {
      p.setPen(QPen(border, border_width));
    }
    p.drawPolyline(outline);
  }
  p.restore();
}
