/*
 * Samples pixels of the generated check, radio, switch and slider-grabber textures to pin down
 * their sizes, shapes, state colours and caching. The positions assume the fixed sizes tested
 * first, so a change of size or geometry means working out the sample points again.
 */
#include <gtest/gtest.h>

#include "screens/theme/obsidian_icons.h"

TEST(ObsidianIcons, SizesAndCaching) {
  struct Case {
    ObsidianIcons::Texture tex;
    QSize size;
  };
  std::vector<Case> cases = {{ObsidianIcons::check(false, false), {22, 22}},
                             {ObsidianIcons::check(true, true), {22, 22}},
                             {ObsidianIcons::toggle(true), {42, 22}},
                             {ObsidianIcons::grabber(), {24, 24}}};
  for (const auto& c : cases) EXPECT_EQ(c.tex->size(), c.size);
  // Comparing pointers shows that equal arguments return the same cached texture, not just an
  // equal picture.
  EXPECT_EQ(ObsidianIcons::check(true, false, "hover").get(), ObsidianIcons::check(true, false, "hover").get());
  EXPECT_NE(ObsidianIcons::check(true, false).get(), ObsidianIcons::check(true, true).get());
}

TEST(ObsidianIcons, CheckBoxAndRadioShapes) {
  auto box = ObsidianIcons::check(false, false);
  auto radio = ObsidianIcons::check(false, true);
  // Near the corner: the box (radius 6) still covers (2, 2), the circle does not.
  EXPECT_GT(box->pixelColor(4, 4).alpha(), 150);
  EXPECT_GT(box->pixelColor(2, 2).alpha(), 0);
  // The centre of pixel (2, 2) is 8.5 from the middle on both axes, about 12.0 away in all, so it
  // lies outside a circle of radius 11.
  EXPECT_EQ(radio->pixelColor(2, 2).alpha(), 0);
  // Dark field at the centre of both.
  EXPECT_LT(box->pixelColor(11, 11).lightness(), 30);
  EXPECT_LT(radio->pixelColor(11, 11).lightness(), 30);

  auto checked_box = ObsidianIcons::check(true, false);
  EXPECT_GT(checked_box->pixelColor(14, 5).red(), 180);  // gold throughout
  QColor tick = checked_box->pixelColor(9, 14);          // on the tick's corner
  EXPECT_LT(tick.lightness(), 60);
  auto checked_radio = ObsidianIcons::check(true, true);
  EXPECT_GT(checked_radio->pixelColor(11, 11).red(), 180);  // gold dot
  EXPECT_LT(checked_radio->pixelColor(11, 17).lightness(), 40);  // field around it
}

TEST(ObsidianIcons, HoverChangesOnlyTheRimAndDisabledFades) {
  auto normal = ObsidianIcons::check(false, false);
  auto hover = ObsidianIcons::check(false, false, "hover");
  EXPECT_EQ(normal->pixelColor(11, 11), hover->pixelColor(11, 11));
  EXPECT_NE(normal->pixelColor(11, 1), hover->pixelColor(11, 1));

  auto on = ObsidianIcons::check(true, false);
  auto off = ObsidianIcons::check(true, false, "disabled");
  // Fading scales the alpha by 0.45. The 0.01 tolerance leaves room for 8-bit rounding, where one
  // step is about 0.004.
  EXPECT_NEAR(off->pixelColor(14, 5).alphaF(), on->pixelColor(14, 5).alphaF() * 0.45, 0.01);
  auto grey = ObsidianIcons::grabber("disabled");
  // Unlike the check, the disabled grabber stays opaque and turns grey instead.
  EXPECT_EQ(grey->pixelColor(12, 12).alpha(), 255);
  EXPECT_NEAR(grey->pixelColor(12, 12).redF(), 0.34, 0.02);
}

TEST(ObsidianIcons, SwitchKnobPlaces) {
  auto knob_x = [](const ObsidianIcons::Texture& t) {
    // the middle of the brightest run on the middle row (the flat knob disc)
    int best = 0;
    for (int x = 0; x < 42; ++x) best = std::max(best, t->pixelColor(x, 11).lightness());
    int sum = 0, n = 0;
    for (int x = 0; x < 42; ++x)
      if (t->pixelColor(x, 11).lightness() >= best - 3) sum += x, ++n;
    // The average of the pixel indices plus 0.5 gives the run's centre: pixels 23 to 32 average
    // 27.5, so the knob is at 28.
    return n ? double(sum) / n + 0.5 : 0.0;
  };
  EXPECT_NEAR(knob_x(ObsidianIcons::toggle(true)), 28, 3);
  EXPECT_NEAR(knob_x(ObsidianIcons::toggle(false)), 14, 3);
  // With the second flag set, the on knob sits at the mirrored place, 42 - 28 = 14, the same as
  // off without it.
  EXPECT_NEAR(knob_x(ObsidianIcons::toggle(true, true)), 14, 3);
}
