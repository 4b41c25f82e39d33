#include <gtest/gtest.h>

#include <QPainter>

#include "screens/theme/skin_style_box.h"

namespace {
std::shared_ptr<const QImage> gradient_texture(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90));
  return std::make_shared<const QImage>(img);
}
}  // namespace

TEST(SkinStyleBox, MakeClampsCentreAlphaAndSetsMargins) {
  auto s = SkinStyleBox::make(gradient_texture(40, 40), {12, 10, 12, 10}, {8, 6, 8, 6}, 0.5, 1.4);
  EXPECT_DOUBLE_EQ(s->center_alpha, 1.0);
  EXPECT_EQ(s->content_margins, QMarginsF(8, 6, 8, 6));
  EXPECT_FALSE(s->fit_height);
}

TEST(SkinStyleBox, EdgeRepeatsMirrorEverySecondAndEndPartial) {
  // 100 x 20 texture, left/right slices 20: the middle source column is 60 wide,
  // a repeat uses 18 source pixels = 18 destination pixels at scale 1.
  auto s = SkinStyleBox::make(gradient_texture(100, 40), {20, 20, 20, 20}, {0, 0, 0, 0}, 1.0);
  s->center_alpha = 0;
  auto top_edge = [](const std::vector<SkinStyleBox::Draw>& draws, double right) {
    std::vector<SkinStyleBox::Draw> out;
    for (const auto& d : draws)
      if (d.dst.top() == 0 && d.dst.left() >= 20 - 1e-9 && d.dst.right() <= right + 1e-9) out.push_back(d);
    return out;
  };
  // The top edge of 2.5 repeats: 45 pixels between the borders.
  auto middle = top_edge(s->plan(QRectF(0, 0, 20 + 45 + 20, 40)), 65);
  ASSERT_EQ(middle.size(), 3u);
  EXPECT_FALSE(middle[0].mirror_h);
  EXPECT_TRUE(middle[1].mirror_h);
  EXPECT_FALSE(middle[2].mirror_h);
  EXPECT_NEAR(middle[2].dst.width(), 9, 1e-9);
  EXPECT_NEAR(middle[2].src.width(), 9, 1e-9);
  EXPECT_NEAR(middle[2].src.left(), 20, 1e-9);  // unmirrored partial shows the start

  auto mid2 = top_edge(s->plan(QRectF(0, 0, 20 + 27 + 20, 40)), 47);  // 1.5 repeats
  ASSERT_EQ(mid2.size(), 2u);
  EXPECT_TRUE(mid2[1].mirror_h);
  EXPECT_NEAR(mid2[1].src.left(), 20 + 9, 1e-9);  // the far half of the 18-pixel source
}

TEST(SkinStyleBox, NarrowRectShrinksBordersAndDropsTheMiddle) {
  auto s = SkinStyleBox::make(gradient_texture(60, 60), {20, 20, 20, 20}, {0, 0, 0, 0}, 1.0);
  auto draws = s->plan(QRectF(0, 0, 20, 100));
  for (const auto& d : draws) {
    EXPECT_LE(d.dst.right(), 20 + 1e-9);
    EXPECT_NEAR(d.dst.width(), 10, 1e-9);  // both borders at half their width
  }
  // The vertical repeats keep the vertical scale: each is at most 6 px (share of 20) high.
  int repeats = 0;
  for (const auto& d : draws)
    if (d.dst.top() >= 20 && d.dst.bottom() <= 80) {
      ++repeats;
      EXPECT_LE(d.dst.height(), 6 + 1e-9);
    }
  EXPECT_GE(repeats, 10);
}

TEST(SkinStyleBox, CentreFillReplacesTheCentreCell) {
  auto s = SkinStyleBox::make(gradient_texture(60, 60), {20, 20, 20, 20}, {0, 0, 0, 0}, 1.0);
  s->fill = QColor(200, 40, 40, 255);
  s->fill_inset = {100, 100, 100, 100};  // larger than the rect: the fill area is empty
  QRectF fill_rect;
  QColor fill_color;
  auto draws = s->plan(QRectF(0, 0, 80, 80), &fill_rect, &fill_color);
  for (const auto& d : draws) EXPECT_FALSE(d.dst.left() >= 20 && d.dst.right() <= 60 && d.dst.top() >= 20 && d.dst.bottom() <= 60);
  EXPECT_FALSE(fill_rect.isValid() && fill_rect.width() > 0 && fill_rect.height() > 0);

  s->fill = QColor(0, 0, 0, 0);
  s->center_alpha = 0;  // empty centre, frame drawn
  auto frame = s->plan(QRectF(0, 0, 80, 80));
  EXPECT_FALSE(frame.empty());
  for (const auto& d : frame) EXPECT_FALSE(QRectF(20, 20, 40, 40).contains(d.dst.center()));
}

TEST(SkinStyleBox, FittedModeScalesCapsWithHeight) {
  auto s = SkinStyleBox::make(gradient_texture(40, 20), {10, 0, 10, 0}, {0, 0, 0, 0});
  s->fit_height = true;
  auto draws = s->plan(QRectF(0, 0, 200, 40));
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_NEAR(draws[0].dst.width(), 20, 1e-9);  // a cap of 10 source pixels at scale 2
  EXPECT_NEAR(draws[1].src.left(), 11, 1e-9);
  EXPECT_NEAR(draws[1].src.width(), 18, 1e-9);
  auto thin = SkinStyleBox::make(gradient_texture(22, 20), {10, 0, 10, 0}, {0, 0, 0, 0});
  thin->fit_height = true;
  auto d2 = thin->plan(QRectF(0, 0, 100, 20));
  EXPECT_NEAR(d2[1].src.width(), 1, 1e-9);  // 2 middle pixels read as 1
}

TEST(SkinStyleBox, DrawsTheTextureMirroredOnScreen) {
  auto s = SkinStyleBox::make(gradient_texture(100, 40), {20, 20, 20, 20}, {0, 0, 0, 0}, 1.0);
  QImage img(85, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  s->draw(p, QRectF(0, 0, 85, 40));
  p.end();
  // Left of the second (mirrored) repeat matches the right end of the first one.
  EXPECT_NEAR(img.pixelColor(20 + 17, 5).red(), img.pixelColor(20 + 18, 5).red(), 8);
}

TEST(SkinFillBox, ShadesInBandsWithHighlightAndGlints) {
  auto f = SkinFillBox::make(QColor(200, 40, 40), {2, 1, 2, 1});
  EXPECT_EQ(f->content_margins, QMarginsF(2, 0, 2, 0));
  auto bands = f->plan(QRectF(0, 0, 100, 4));  // area 2 px high: still 3 bands
  EXPECT_EQ(bands.size(), 3u + 1u + 4u);
  auto tall = f->plan(QRectF(0, 0, 100, 20));
  EXPECT_EQ(tall.size(), 18u + 5u);
  EXPECT_NEAR(tall.back().rect.width(), 0.25 * std::max(2.0, 18 * 0.35), 1e-9);
  EXPECT_NEAR(tall.back().rect.right(), 98, 1e-9);
  EXPECT_TRUE(f->plan(QRectF(0, 0, 3, 2)).empty());
}
