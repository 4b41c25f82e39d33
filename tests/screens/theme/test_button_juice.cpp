/*
 * Sends hover, press, focus and toggle events to real widgets and reads back the scale that
 * ButtonJuice gives them. Time moves only through a FrameClock attached to each widget before it
 * is shown, so the animations finish without waiting. One clock step after show() runs the
 * deferred set-up, and events sent before it would find a button not yet prepared. The last test
 * checks which widgets belong to the sheen group and which really carry a sheen.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "screens/theme/button_juice.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_effects.h"
#include "services/app/frame_clock.h"
#include "theme_test_env.h"

namespace {
// Member order matters: juice is built from env's theme, so env is declared before it. The theme
// holds a bare pointer to juice, which the destructor body clears while both are still alive.
struct JuiceEnv {
  JuiceEnv() : env(std::string(QUORVAL_CONTENT) + "/data/ui_skins.json"), juice(env.theme.get()) {
    juice.install();
    env.theme->set_juice(&juice);
  }
  ~JuiceEnv() {
    env.theme->set_juice(nullptr);
  }
  FrameClock clock;
  ThemeTestEnv env;
  ButtonJuice juice;
};

double scale(QWidget* w) { return UIEffects::scale_of(w); }
void enter(QWidget* w) {
  QEvent e(QEvent::Enter);
  QCoreApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}
}  // namespace

TEST(ButtonJuice, ScaleLimitByWidth) {
  struct Case {
    double width, press, hover;
  };
  // The expected values fit a change of at most 16 pixels of width: a 7% press would take 28 from
  // a 400 wide button, so it stops at 16 / 400 = 4%, giving 0.96. Width 0 gets the full effect and
  // no division by zero.
  std::vector<Case> cases = {{100, 0.93, 1.035}, {400, 0.96, 1.035}, {800, 0.98, 1.02}, {0, 0.93, 1.035}};
  for (const auto& c : cases) {
    EXPECT_NEAR(ButtonJuice::juice_scale(ButtonJuice::PRESS_SCALE, c.width), c.press, 1e-9) << c.width;
    EXPECT_NEAR(ButtonJuice::juice_scale(ButtonJuice::HOVER_SCALE, c.width), c.hover, 1e-9) << c.width;
  }
}

TEST(ButtonJuice, HoverPressReleaseAndLeave) {
  JuiceEnv j;
  QPushButton b("Go");
  j.clock.attach_to(&b);
  // At this width the limit does not bite, so the full 1.035 and 0.93 are expected below.
  b.setFixedWidth(100);
  b.show();
  j.clock.step();  // the deferred set-up
  enter(&b);
  j.clock.advance(0.2);
  EXPECT_NEAR(scale(&b), 1.035, 1e-6);
  QTest::mousePress(&b, Qt::LeftButton);
  j.clock.advance(0.1);
  EXPECT_NEAR(scale(&b), 0.93, 1e-6);
  // Set by hand so that the result does not hang on where the real pointer is.
  b.setAttribute(Qt::WA_UnderMouse, true);
  QTest::mouseRelease(&b, Qt::LeftButton);
  j.clock.advance(0.3);
  EXPECT_NEAR(scale(&b), 1.035, 1e-6);  // sprung back to hover
  leave(&b);
  j.clock.advance(0.2);
  EXPECT_NEAR(scale(&b), 1.0, 1e-6);
  QTest::mousePress(&b, Qt::LeftButton);
  b.setAttribute(Qt::WA_UnderMouse, false);
  QTest::mouseRelease(&b, Qt::LeftButton);
  j.clock.advance(0.3);
  EXPECT_NEAR(scale(&b), 1.0, 1e-6);  // released elsewhere
}

TEST(ButtonJuice, SimplifiedDisabledAndOptedOutButtonsStayStill) {
  JuiceEnv j;
  QPushButton simplified("A"), disabled("B"), opted("C");
  j.clock.attach_to(&simplified);
  j.clock.attach_to(&disabled);
  j.clock.attach_to(&opted);
  opted.setProperty(ButtonJuice::NO_JUICE, true);
  disabled.setEnabled(false);
  j.env.settings->attach_to(&simplified);  // the one button whose window has the settings
  for (auto* b : {&simplified, &disabled, &opted}) b->show();
  j.clock.step();
  j.env.settings->set_vfx_quality("simplified");
  enter(&simplified);
  j.clock.advance(0.2);
  EXPECT_DOUBLE_EQ(scale(&simplified), 1.0);
  // Back to full, so the stillness of the next two buttons cannot be put down to the quality
  // setting.
  j.env.settings->set_vfx_quality("full");
  enter(&disabled);
  j.clock.advance(0.2);
  EXPECT_DOUBLE_EQ(scale(&disabled), 1.0);
  enter(&opted);
  opted.setFocus();
  // setFocus() brings a focus event only in an active window, so one is also sent directly.
  QFocusEvent focus(QEvent::FocusIn);
  QCoreApplication::sendEvent(&opted, &focus);
  j.clock.advance(0.2);
  EXPECT_DOUBLE_EQ(scale(&opted), 1.0);
}

TEST(ButtonJuice, CheckBoxGetsSelectionJuiceOnly) {
  JuiceEnv j;
  QCheckBox box("Sound");
  j.clock.attach_to(&box);
  box.show();
  j.clock.step();
  enter(&box);
  j.clock.advance(0.2);
  EXPECT_DOUBLE_EQ(scale(&box), 1.0);  // no press juice
  box.setChecked(true);
  j.clock.advance(0.3);
  EXPECT_NEAR(scale(&box), 1.035, 1e-6);
  box.setChecked(false);
  j.clock.advance(0.3);
  EXPECT_NEAR(scale(&box), 1.0, 1e-6);
  QFocusEvent in(QEvent::FocusIn);
  QCoreApplication::sendEvent(&box, &in);
  j.clock.advance(0.2);
  EXPECT_NEAR(scale(&box), 1.035, 1e-6);
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(&box, &out);
  j.clock.advance(0.2);
  EXPECT_NEAR(scale(&box), 1.0, 1e-6);
}

TEST(ButtonJuice, SheenOnPrimaryButtonsAndSkinnedBars) {
  JuiceEnv j;
  QPushButton primary("Play");
  j.clock.attach_to(&primary);
  primary.setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  QPushButton blurred("Blur");
  j.clock.attach_to(&blurred);
  blurred.setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  // Same variation as the primary button: the blur material alone keeps this one out of the group.
  blurred.setProperty("ui_material", "blur");
  QProgressBar bar;
  j.clock.attach_to(&bar);
  for (QWidget* w : std::initializer_list<QWidget*>{&primary, &blurred, &bar}) w->show();
  j.clock.step();
  EXPECT_TRUE(ButtonJuice::has_sheen(&primary));
  EXPECT_FALSE(ButtonJuice::in_sheen_group(&blurred));
  EXPECT_TRUE(ButtonJuice::in_sheen_group(&bar));
  EXPECT_FALSE(ButtonJuice::has_sheen(&bar));  // the flat skin: bars have none
}
