/*
 * Draws button faces off screen and compares hand-picked pixels, next to direct checks of the
 * outline points, gradient stops and shared textures. Each drawing test sets up a style, passes it
 * to render and samples spots worked out from the face's rectangle. The canvas starts transparent,
 * so alpha 0 means nothing visible was drawn there.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "screens/theme/glass_button_style.h"

namespace {
// The canvas size and the face's rect are separate so that a test can leave room around the face
// for glow or shadow. The painter ends before img is returned, as the image must not be handed on
// while a painter is active on it.
QImage render(const PanelStyle& s, QSize size, QRectF rect) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  s.draw(p, rect);
  p.end();
  return img;
}
}  // namespace

TEST(GlassButtonStyle, RoundedOutlinePointCountsAndCapsuleRadius) {
  struct Case {
    QRectF rect;
    double radius;
    int points;
  };
  // The radius is capped at half the shorter side, so 999 on 40 x 20 becomes 10. The counts are
  // four corners of 7, 21 and 41 points: a larger radius gets more points, but not in proportion.
  std::vector<Case> cases = {{{0, 0, 40, 20}, 999, 28}, {{0, 0, 200, 200}, 40, 4 * 21}, {{0, 0, 400, 400}, 200, 164}};
  for (const auto& c : cases) EXPECT_EQ(GlassButtonStyle::rounded(c.rect, c.radius).size(), c.points);
  // A 40 x 20 capsule: radius 10, so the top point of the top-right corner is (30, 0).
  QPolygonF cap = GlassButtonStyle::rounded({0, 0, 40, 20}, 999);
  EXPECT_NEAR(cap[0].x(), 30, 1e-9);
  EXPECT_NEAR(cap[0].y(), 0, 1e-9);
  // Radius 0 is the plain rectangle.
  QPolygonF box = GlassButtonStyle::rounded({0, 0, 10, 10}, 0);
  for (const auto& pt : box) EXPECT_TRUE(pt.x() == 0 || pt.x() == 10);
}

TEST(GlassButtonStyle, GradientNeedsMatchingStops) {
  QColor a(255, 0, 0), b(0, 255, 0), c(0, 0, 255);
  auto three = GlassButtonStyle::make_gradient({0.0, 0.5, 1.0}, {a, b, c}, Qt::white, 0, 0);
  EXPECT_EQ(three->fill_top, a);
  EXPECT_EQ(three->fill_bottom, c);
  EXPECT_TRUE(three->has_gradient());
  QImage img = render(*three, {20, 100}, {0, 0, 20, 100});
  EXPECT_GT(img.pixelColor(10, 50).green(), 200);  // the middle stop shows

  // Two stops for three colours drop the gradient, and drawing falls back to fill_top and
  // fill_bottom. Halfway from red to blue is about (127, 0, 127), hence the bounds below.
  auto mismatched = GlassButtonStyle::make_gradient({0.0, 1.0}, {a, b, c}, Qt::white, 0, 0);
  EXPECT_FALSE(mismatched->has_gradient());
  QImage two = render(*mismatched, {20, 100}, {0, 0, 20, 100});
  QColor mid = two.pixelColor(10, 50);
  EXPECT_LT(mid.green(), 40);  // the two-colour lerp from red to blue
  EXPECT_GT(mid.red(), 80);
  EXPECT_GT(mid.blue(), 80);
}

TEST(GlassButtonStyle, GlowTexturesAreSharedAndSpreadTruncates) {
  auto g1 = GlassButtonStyle::glow_texture(14, 6);
  auto g2 = GlassButtonStyle::glow_texture(14, 6);
  EXPECT_EQ(g1.get(), g2.get());
  EXPECT_EQ(g1->width(), 2 * (14 + 6));
  // Centre opaque, corner transparent.
  EXPECT_EQ(g1->pixelColor(20, 20).alpha(), 255);
  EXPECT_EQ(g1->pixelColor(0, 0).alpha(), 0);

  auto s = GlassButtonStyle::make(Qt::black, Qt::black, Qt::black);
  s->glow = QColor(255, 255, 255, 255);
  s->glow_size = 0.5;  // below 1: no glow
  QImage none = render(*s, {100, 60}, {30, 20, 40, 20});
  EXPECT_EQ(none.pixelColor(26, 30).alpha(), 0);
  s->glow_size = 14.9;  // spread 14
  QImage glow = render(*s, {100, 60}, {30, 20, 40, 20});
  EXPECT_GT(glow.pixelColor(26, 30).alpha(), 0);
  // A spread of 14 from the face's left edge at 30 ends at x = 16, so the pixel at 15 must stay
  // empty.
  EXPECT_EQ(glow.pixelColor(30 - 15, 30).alpha(), 0);
}

TEST(GlassButtonStyle, BrushIsTheSameEveryRun) {
  auto b = GlassButtonStyle::brush_texture();
  EXPECT_EQ(b->size(), QSize(128, 48));
  EXPECT_EQ(b.get(), GlassButtonStyle::brush_texture().get());
  // Streaks: rows differ in strength.
  int lo = 255, hi = 0;
  for (int y = 0; y < 48; ++y) {
    lo = std::min(lo, b->pixelColor(0, y).alpha());
    hi = std::max(hi, b->pixelColor(0, y).alpha());
  }
  EXPECT_GT(hi - lo, 50);
}

TEST(GlassButtonStyle, HighlightOnlyOnWideFaces) {
  auto s = GlassButtonStyle::make(Qt::black, Qt::black, QColor(0, 0, 0, 0));
  s->border_width = 0;
  s->highlight = QColor(255, 255, 255, 255);
  s->radius = 999;
  QImage narrow = render(*s, {40, 20}, {0, 0, 30, 20});  // capsule 30 wide: not wider than 3r = 30
  // The face is black and the border is off, so red near the top edge can come only from the white
  // highlight.
  EXPECT_LT(narrow.pixelColor(15, 1).red(), 30);
  QImage wide = render(*s, {100, 20}, {0, 0, 100, 20});
  EXPECT_GT(wide.pixelColor(50, 1).red(), 60);
}

TEST(GlassButtonStyle, ShadowShowsBelowAndAtTheSides) {
  auto s = GlassButtonStyle::make(Qt::black, Qt::black, Qt::black);
  s->radius = 0;
  s->shadow = QColor(255, 0, 0, 255);
  // The face covers 10 to 50 both ways; the samples lie 2 pixels below it, 1 to its left and 2
  // above.
  QImage img = render(*s, {60, 60}, {10, 10, 40, 40});
  EXPECT_GT(img.pixelColor(30, 52).red(), 200);  // below
  EXPECT_GT(img.pixelColor(9, 30).red(), 200);   // side
  EXPECT_EQ(img.pixelColor(30, 8).alpha(), 0);   // none above
}
