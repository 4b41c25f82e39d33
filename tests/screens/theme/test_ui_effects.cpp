#include <gtest/gtest.h>

#include <QObject>
#include <QPushButton>

#include "screens/theme/tween.h"
#include "screens/theme/ui_effects.h"
#include "services/app/frame_clock.h"
#include "theme_test_env.h"

namespace {
struct MotionEnv {
  FrameClock clock;  // attached to each test's widgets
  ThemeTestEnv env;
};
}  // namespace

TEST(UIEffects, SimplifiedEffectsGoStraightToRest) {
  MotionEnv m;
  m.env.settings->set_vfx_quality("simplified");
  QWidget w;
  m.clock.attach_to(&w);
  m.env.settings->attach_to(&w);
  w.move(10, 50);
  UIEffects::popup_in(&w);
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(&w), 1.0);
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(&w), 1.0);
  UIEffects::slide_up_in(&w);
  EXPECT_EQ(w.y(), 50);
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(&w), 1.0);
  EXPECT_EQ(UIEffects::running(&w), nullptr);
}

TEST(UIEffects, PopupInUsesTheMinimumSizeBeforeLayoutAndSlideUpReturns) {
  MotionEnv m;
  QWidget w;
  m.clock.attach_to(&w);
  w.setMinimumSize(200, 100);
  w.resize(0, 0);
  UIEffects::popup_in(&w);
  // resize to 0 is clamped by the minimum in Qt; the pivot is half of whichever applies
  EXPECT_EQ(UIEffects::pivot_of(&w), QPointF(100, 50));
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(&w), 0.94);
  m.clock.advance(0.3);
  EXPECT_NEAR(UIEffects::scale_of(&w), 1.0, 1e-9);
  EXPECT_NEAR(UIEffects::opacity_of(&w), 1.0, 1e-9);

  QWidget page;
  m.clock.attach_to(&page);
  page.move(0, 100);
  UIEffects::slide_up_in(&page);
  EXPECT_EQ(page.y(), 124);
  m.clock.advance(0.3);
  EXPECT_EQ(page.y(), 100);
}

TEST(UIEffects, StaggerCountsOnlyWidgets) {
  MotionEnv m;
  QWidget parent;
  m.clock.attach_to(&parent);
  auto* a = new QWidget(&parent);
  new QObject(&parent);  // not a widget: skipped, not counted
  auto* b = new QWidget(&parent);
  UIEffects::stagger_in(&parent);
  m.clock.step(2);  // 0.033 s: the first has started, the second waits for 0.045 s
  EXPECT_GT(UIEffects::opacity_of(a), 0.0);
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(b), 0.0);
  m.clock.step(2);  // 0.067 s
  EXPECT_GT(UIEffects::opacity_of(b), 0.0);
  m.clock.advance(0.4);
  EXPECT_NEAR(UIEffects::scale_of(b), 1.0, 1e-9);
}

TEST(UIEffects, PulseOvershootsAndHoverPopReverses) {
  MotionEnv m;
  QWidget w;
  m.clock.attach_to(&w);
  w.resize(100, 40);
  UIEffects::pulse(&w);
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(&w), 1.06);
  double lowest = 2.0;
  for (int i = 0; i < 15; ++i) {
    m.clock.step();
    lowest = std::min(lowest, UIEffects::scale_of(&w));
  }
  EXPECT_LT(lowest, 1.0);
  EXPECT_NEAR(UIEffects::scale_of(&w), 1.0, 1e-9);
  EXPECT_EQ(UIEffects::pivot_of(&w), QPointF(50, 20));

  UIEffects::hover_pop(&w, true);
  m.clock.step(4);
  double reached = UIEffects::scale_of(&w);
  EXPECT_GT(reached, 1.0);
  EXPECT_LT(reached, 1.08);
  UIEffects::hover_pop(&w, false);  // stops and returns from the reached scale
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(&w), reached);
  m.clock.advance(0.17);
  EXPECT_NEAR(UIEffects::scale_of(&w), 1.0, 1e-9);
  EXPECT_EQ(UIEffects::tint_of(&w), QColor(Qt::white));
}

TEST(UIEffects, ANewCallStopsARunningPopupWhereItIs) {
  MotionEnv m;
  QWidget w;
  m.clock.attach_to(&w);
  w.resize(100, 100);
  UIEffects::popup_in(&w);
  m.clock.step(3);
  double mid = UIEffects::scale_of(&w);
  EXPECT_LT(mid, 1.0);
  UIEffects::_kill(&w);
  m.clock.advance(0.5);
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(&w), mid);
}

// A fade that ends (even a hair short of 1) leaves no effect behind: an opaque
// effect over a child with its own effect makes Qt's painters clash.
TEST(UIEffects, AFadeThatEndsDropsItsGraphicsEffect) {
  MotionEnv m;
  QWidget w;
  m.clock.attach_to(&w);
  w.resize(100, 100);
  UIEffects::set_opacity(&w, 0.4);
  ASSERT_TRUE(w.graphicsEffect());
  UIEffects::set_opacity(&w, 1.0 - 1e-14);
  EXPECT_FALSE(w.graphicsEffect());
  EXPECT_NEAR(UIEffects::opacity_of(&w), 1.0, 1e-9);
  UIEffects::popup_in(&w);
  m.clock.step();
  EXPECT_TRUE(w.graphicsEffect()) << "fading again makes a new one";
  m.clock.advance(0.3);
  EXPECT_FALSE(w.graphicsEffect());
}
