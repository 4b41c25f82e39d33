/*
 * Checks the style data that the ThemeFaces factories return for different states and sizes,
 * reading fields such as colour stops, margins and glow without painting anything.
 */
#include <gtest/gtest.h>

#include "screens/theme/theme_faces.h"

TEST(ThemeFaces, PlateStatesAndMargins) {
  auto focus = ThemeFaces::_plate("focus", 10, 12);
  auto normal = ThemeFaces::_plate("normal", 10, 12);
  EXPECT_EQ(focus->stops, normal->stops);
  EXPECT_EQ(focus->border, normal->border);
  EXPECT_EQ(normal->glow_size, 9);
  EXPECT_EQ(normal->glow_offset, 3);

  auto pressed = ThemeFaces::_plate("pressed", 10, 1);
  // Pressing moves the content down: from a vertical margin of 1, the top grows to 3 while the
  // bottom ends at 0 and does not go negative.
  EXPECT_EQ(pressed->content_margins, QMarginsF(10, 3, 10, 0));
  EXPECT_EQ(pressed->rim_top.alpha(), 0);

  auto ghost = ThemeFaces::_plate("normal", 12, 12, true);
  // A ghost plate keeps the plate's colours but scales their alpha by state: 0.95 * 0.5 = 0.475 at
  // rest and 0.97 * 0.8 = 0.776 under hover.
  EXPECT_NEAR(ghost->stops[0].alphaF(), 0.95 * 0.5, 0.005);
  EXPECT_EQ(ghost->glow.alpha(), 0);
  auto ghost_hover = ThemeFaces::_plate("hover", 12, 12, true);
  EXPECT_NEAR(ghost_hover->stops[0].alphaF(), 0.97 * 0.8, 0.005);
}

TEST(ThemeFaces, GoldPillAndPanels) {
  auto pill = ThemeFaces::_gold_pill("normal", 18, 12);
  EXPECT_EQ(pill->radius, 999.0);
  EXPECT_EQ(pill->stop_offsets, ThemeFaces::MOLTEN_STOPS);
  auto hover = ThemeFaces::_gold_pill("hover", 18, 12);
  EXPECT_GT(hover->stops[4].redF(), pill->stops[4].redF());
  auto pressed = ThemeFaces::_gold_pill("pressed", 18, 12);
  // Pressed darkens the pill to 80 percent, so the first stop's red is 0.992 * 0.8 = 0.794.
  EXPECT_NEAR(pressed->stops[0].redF(), 0.992 * 0.8, 0.005);

  // A last argument of 0 switches the glow off by making it fully transparent.
  auto flat_panel = ThemeFaces::_obsidian_panel(0.7, 12, 12, 12, 0);
  EXPECT_EQ(flat_panel->glow.alpha(), 0);
  auto deep = ThemeFaces::_obsidian_panel(0.9, 12, 12, 16, 30);
  EXPECT_EQ(deep->glow_size, 30);
  EXPECT_DOUBLE_EQ(deep->glow_offset, 12);

  auto capsule = ThemeFaces::make_capsule();
  EXPECT_EQ(capsule->content_margins, QMarginsF(22, 10, 22, 10));
  EXPECT_NEAR(capsule->stops[0].alphaF(), 0.9, 0.005);
}

TEST(ThemeFaces, FieldsAndFocusRings) {
  auto field = ThemeFaces::_field();
  EXPECT_EQ(field->corner_radius, 10);
  EXPECT_EQ(field->content_margins, QMarginsF(8, 8, 8, 8));
  EXPECT_EQ(field->border_left, 1);
  auto ring = ThemeFaces::_focus_ring();
  EXPECT_FALSE(ring->draw_center);
  EXPECT_EQ(ring->border_top, 2);
  EXPECT_EQ(ring->expand, 1);
  auto pill_ring = ThemeFaces::_focus_ring_pill();
  EXPECT_EQ(pill_ring->corner_radius, 40);
  EXPECT_EQ(pill_ring->expand, 3);
}
