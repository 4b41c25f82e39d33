/*
 * Plans and paints the textured frames and gauge fills of a skin. In both classes plan does the
 * geometry and returns plain rectangles, and draw only issues them, so a change of layout belongs
 * in plan. SkinStyleBox splits texture and target into a three by three grid and hands the cells
 * to plan_cell, while its fit_height mode returns early with up to three pieces. SkinFillBox needs
 * no texture and builds its shading from stacked colour strips.
 */
#include "screens/theme/skin_style_box.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Multiplying by an opaque colour also paints the transparent pixels, so DestinationIn with the
// untouched source cuts the original alpha back out. The tint's own alpha is left out here; draw
// applies it as opacity.
QImage tinted(const QImage& src, const QColor& tint) {
  QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (tint.red() != 255 || tint.green() != 255 || tint.blue() != 255) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(img.rect(), QColor(tint.red(), tint.green(), tint.blue()));
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, src);
    p.end();
  }
  return img;
}
}  // namespace

// Only the middle's alpha is clamped. Tint, fill and fit_height keep their defaults until the
// caller sets them on the returned style.
std::shared_ptr<SkinStyleBox> SkinStyleBox::make(std::shared_ptr<const QImage> tex,
                                                 const std::array<double, 4>& slice_px,
                                                 const std::array<double, 4>& content, double scale,
                                                 double middle_alpha) {
  auto s = std::make_shared<SkinStyleBox>();
  s->texture = std::move(tex);
  s->center_alpha = std::clamp(middle_alpha, 0.0, 1.0);
  s->slices = slice_px;
  s->draw_scale = scale;
  s->set_margins(content[0], content[1], content[2], content[3]);
  return s;
}

void SkinStyleBox::plan_cell(const QRectF& S, const QRectF& D, bool rep_h, bool rep_v, double sx, double sy,
                             std::vector<Draw>& out) const {
  if (rep_h && rep_v) {
    // The centre is not tiled: the middle 30 percent of the cell is stretched once over the whole
    // target. The tint's alpha is only tested here, because draw multiplies it in later.
    double a = tint.alphaF() * center_alpha;
    if (a <= 0) return;
    double pw = S.width() * TILE_SHARE, ph = S.height() * TILE_SHARE;
    QRectF patch(S.x() + (S.width() - pw) / 2, S.y() + (S.height() - ph) / 2, pw, ph);
    out.push_back({patch, D, false, false, center_alpha});
    return;
  }
  // An edge repeats 30 percent of its cell, at least 4 source pixels but never more than the cell
  // has. A 200 pixel edge at scale 0.5 gives a 60 pixel source and 30 pixel repeats, so a 100
  // pixel target gets 30, 30, 30 and 10.
  double src_w = rep_h ? std::max(4.0, TILE_SHARE * S.width()) : S.width();
  double src_h = rep_v ? std::max(4.0, TILE_SHARE * S.height()) : S.height();
  src_w = std::min(src_w, S.width());
  src_h = std::min(src_h, S.height());
  double rep_w = rep_h ? src_w * sx : D.width();
  double rep_h_px = rep_v ? src_h * sy : D.height();
  // A zero step would keep the loops below from ending, and a tiny one would flood the list with
  // draws.
  if (rep_w <= 0.5 || rep_h_px <= 0.5) return;
  int row = 0;
  for (double y = 0; y < D.height() - 0.01; y += rep_h_px, ++row) {
    double h = std::min(rep_h_px, D.height() - y);
    double share_v = h / rep_h_px;
    int col = 0;
    for (double x = 0; x < D.width() - 0.01; x += rep_w, ++col) {
      double w = std::min(rep_w, D.width() - x);
      double share_h = w / rep_w;
      Draw d;
      d.mirror_h = rep_h && (col % 2 == 1);
      d.mirror_v = rep_v && (row % 2 == 1);
      // A mirrored partial repeat shows the far end of its source.
      double sw = src_w * share_h, sh = src_h * share_v;
      // In that example the last repeat is mirrored and shows a third of its source, 20 pixels, so
      // it starts at 60 - 20 = 40. Flipped, it then meets its neighbour at the same source pixel.
      double src_x = d.mirror_h ? S.x() + src_w - sw : S.x();
      double src_y = d.mirror_v ? S.y() + src_h - sh : S.y();
      d.src = QRectF(src_x, src_y, sw, sh);
      d.dst = QRectF(D.x() + x, D.y() + y, w, h);
      out.push_back(d);
    }
  }
}

// Source rectangles are in texture pixels, targets in the coordinates of R. The two fill outputs
// are written only in grid mode with a visible fill; otherwise they keep what the caller put in
// them.
std::vector<SkinStyleBox::Draw> SkinStyleBox::plan(const QRectF& R, QRectF* fill_rect, QColor* fill_color) const {
  std::vector<Draw> out;
  if (!texture || texture->isNull() || R.width() <= 0 || R.height() <= 0) return out;
  const double TW = texture->width(), TH = texture->height();
  const double W = R.width(), H = R.height(), x = R.x(), y = R.y();
  if (fit_height) {
    double scale = H / TH;
    double left = slices[0] * scale, right = slices[2] * scale;
    // When both caps need more than the width they shrink by one factor, keep the full height, and
    // leave no room for a middle.
    if (left + right > W) {
      double k = W / (left + right);
      left *= k;
      right *= k;
    }
    out.push_back({QRectF(0, 0, slices[0], TH), QRectF(x, y, left, H)});
    if (W - left - right > 0)
      out.push_back({QRectF(slices[0] + 1, 0, std::max(1.0, TW - slices[0] - slices[2] - 2), TH),
                     QRectF(x + left, y, W - left - right, H)});
    out.push_back({QRectF(TW - slices[2], 0, slices[2], TH), QRectF(x + W - right, y, right, H)});
    return out;
  }
  double left = slices[0] * draw_scale, top = slices[1] * draw_scale;
  double right = slices[2] * draw_scale, bottom = slices[3] * draw_scale;
  if (left + right > W) {
    double k = W / (left + right);
    left *= k;
    right *= k;
  }
  if (top + bottom > H) {
    double k = H / (top + bottom);
    top *= k;
    bottom *= k;
  }
  const double scol[4] = {0, slices[0], TW - slices[2], TW};
  const double srow[4] = {0, slices[1], TH - slices[3], TH};
  const double dcol[4] = {x, x + left, x + W - right, x + W};
  const double drow[4] = {y, y + top, y + H - bottom, y + H};
  // The scales are taken after any squeeze, so the fill insets shrink with the corners: slices of
  // 40 and 40 at 0.5 need 40 pixels, and a width of 20 brings sx down to 0.25.
  double sx = (slices[0] + slices[2]) > 0 ? (left + right) / (slices[0] + slices[2]) : draw_scale;
  double sy = (slices[1] + slices[3]) > 0 ? (top + bottom) / (slices[1] + slices[3]) : draw_scale;
  bool use_fill = fill.alphaF() > 0;
  if (use_fill && fill_rect && fill_color) {
    QColor c = QColor::fromRgbF(fill.redF() * tint.redF(), fill.greenF() * tint.greenF(), fill.blueF() * tint.blueF(),
                                float(fill.alphaF() * tint.alphaF() * center_alpha));
    *fill_color = c;
    *fill_rect = QRectF(QPointF(x + fill_inset[0] * sx, y + fill_inset[1] * sy),
                        QPointF(x + W - fill_inset[2] * sx, y + H - fill_inset[3] * sy));
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The flat fill takes the place of the centre cell, which is skipped even if the caller
      // passed no fill outputs.
      if (use_fill && i == 1 && j == 1) continue;
      QRectF S(QPointF(scol[i], srow[j]), QPointF(scol[i + 1], srow[j + 1]));
      QRectF D(QPointF(dcol[i], drow[j]), QPointF(dcol[i + 1], drow[j + 1]));
      if (S.width() <= 0 || S.height() <= 0 || D.width() <= 0 || D.height() <= 0) continue;
      plan_cell(S, D, i == 1, j == 1, sx, sy, out);
    }
  return out;
}

void SkinStyleBox::draw(QPainter& p, const QRectF& rect) const {
  QRectF fill_rect;
  QColor fill_color(0, 0, 0, 0);
  std::vector<Draw> draws = plan(rect, &fill_rect, &fill_color);
  // With no texture, plan returns before it touches the fill, so this return also guards the
  // texture access below.
  if (draws.empty() && fill_color.alpha() == 0) return;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (fill_color.alphaF() > 0 && fill_rect.width() > 0 && fill_rect.height() > 0) p.fillRect(fill_rect, fill_color);
  const QImage base = tinted(*texture, tint);
  for (const auto& d : draws) {
    // toAlignedRect grows a fractional source to whole pixels; the intersection stops that growth
    // at the image border, beyond which copy would add transparent pixels.
    QImage part = base.copy(d.src.toAlignedRect().intersected(base.rect()));
    if (part.isNull()) continue;
    if (d.mirror_h || d.mirror_v) part = part.mirrored(d.mirror_h, d.mirror_v);
    p.setOpacity(tint.alphaF() * d.alpha);
    p.drawImage(d.dst, part);
  }
  p.restore();
}

std::shared_ptr<SkinFillBox> SkinFillBox::make(const QColor& fill_color, const std::array<double, 4>& slot) {
  auto s = std::make_shared<SkinFillBox>();
  s->color = fill_color;
  s->inset = slot;
  s->set_margins(slot[0], 0, slot[2], 0);
  return s;
}

std::vector<SkinFillBox::Band> SkinFillBox::plan(const QRectF& R) const {
  std::vector<Band> out;
  QRectF A(QPointF(R.left() + inset[0], R.top() + inset[1]), QPointF(R.right() - inset[2], R.bottom() - inset[3]));
  if (A.width() <= 0 || A.height() <= 0) return out;
  // One strip for each whole pixel of height, but at least three, so that a very thin bar is still
  // shaded.
  int n = std::max(3, int(A.height()));
  for (int i = 0; i < n; ++i) {
    double t = (i + 0.5) / n;
    // Brightness peaks at 1 when t is 0.36 and falls off on both sides. Near the bottom it is
    // almost 0, which darkens the colour by about 0.62.
    double light = 1 - std::abs(t - 0.36) * 1.55;
    double dark = std::clamp(0.62 - light * 0.62, 0.0, 0.7);
    double r = color.redF() * (1 - dark), g = color.greenF() * (1 - dark), b = color.blueF() * (1 - dark);
    // Close to the peak the colour also moves toward white: at light 1 the share is 0.14 * 2.4 =
    // 0.336, so a channel of 0.75 becomes 0.834.
    if (light > 0.86) {
      double l = (light - 0.86) * 2.4;
      r += (1 - r) * l;
      g += (1 - g) * l;
      b += (1 - b) * l;
    }
    // The extra half pixel makes neighbouring strips overlap and hides gaps from rounding.
    out.push_back({QRectF(A.left(), A.top() + A.height() * i / n, A.width(), A.height() / n + 0.5),
                   QColor::fromRgbF(float(r), float(g), float(b), color.alphaF())});
  }
  out.push_back({QRectF(A.left(), A.top() + A.height() * 0.16, A.width(), std::max(1.0, A.height() * 0.1)),
                 QColor::fromRgbF(1, 1, 1, 0.22f)});
  double edge = std::min(A.width(), std::max(2.0, A.height() * 0.35));
  // All four strips end at the right edge, so their faint alphas add up there and the glint fades
  // in steps to the left.
  for (double k : {1.0, 0.75, 0.5, 0.25})
    out.push_back({QRectF(A.right() - edge * k, A.top(), edge * k, A.height()), QColor::fromRgbF(1, 0.95f, 0.85f, 0.09f)});
  return out;
}

void SkinFillBox::draw(QPainter& p, const QRectF& rect) const {
  for (const auto& b : plan(rect)) p.fillRect(b.rect, b.color);
}
