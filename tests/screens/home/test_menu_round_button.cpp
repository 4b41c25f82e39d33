// The round icon button: its size floor, the glow that follows the pointer on
// the frame clock, and the icon that follows its kind and the mute switch.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "home_test_env.h"
#include "screens/home/menu_round_button.h"

namespace {

// Counts every pixel whose HSL lightness, on Qt's scale of 0 to 255, reaches the threshold. The
// result is an absolute count, so compare only images of the same size.
int lit_pixels(const QImage& img, int min_lightness) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y).lightness() >= min_lightness) ++n;
  return n;
}

TEST(MenuRoundButton, DiameterHasAFloorOfForty) {
  struct Case {
    double asked;
    int side;
  };
  // Requests of 30 and 0 both end at 40, while 44 passes through unchanged. 44 * 1.6 is 70.4 and
  // must give the whole side 70.
  for (const Case& c : {Case{30, 40}, Case{44, 44}, Case{44 * 1.6, 70}, Case{0, 40}}) {
    MenuRoundButton b("gear");
    b.set_diameter(c.asked);
    EXPECT_EQ(b.size(), QSize(c.side, c.side)) << c.asked;
    // The minimum size is checked as well as the current one, because a layout could otherwise
    // squeeze the button below its diameter.
    EXPECT_EQ(b.minimumSize(), QSize(c.side, c.side)) << c.asked;
  }
}

TEST(MenuRoundButton, IsAFlatUnfocusableButtonWithoutPressJuice) {
  MenuRoundButton b("exit");
  EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(b.property("no_press_juice").toBool());
  EXPECT_TRUE(b.text().isEmpty());
}

TEST(MenuRoundButton, GlowRisesOnEnterAndReturnsFromWhereItStoodOnLeave) {
  HomeTestEnv env;
  auto* b = new MenuRoundButton("gear", &env.root);
  b->set_diameter(44);
  QEvent enter(QEvent::Enter);
  QEnterEvent enter_event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(b, &enter_event);
  // A step is one sixtieth of a second, so six steps reach 0.1 / 0.16 = 0.625 of the way up. The
  // tolerance leaves room for about a quarter of a frame.
  env.frames.step(6);  // 0.1 s of the 0.16 s rise
  const double reached = b->glow();
  EXPECT_NEAR(reached, 0.1 / 0.16, 0.03);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(b, &leave);
  // One frame after the leave event the glow must be lower but not gone, which shows that it falls
  // gradually and does not jump to zero.
  env.frames.step(1);
  EXPECT_LT(b->glow(), reached);
  EXPECT_GT(b->glow(), 0.0);
  // The fall takes the full 0.16 s from where the rise stopped.
  env.frames.step(8);
  // Nine frames (0.15 s) have passed since the leave. A fall at the speed of the rise would have
  // covered the 0.625 in 0.1 s, so a glow above zero here proves the full duration is used.
  EXPECT_GT(b->glow(), 0.0);
  // Eleven frames make about 0.183 s, past the 0.16 s, so the value must be exactly zero and not
  // merely close.
  env.frames.step(2);
  EXPECT_DOUBLE_EQ(b->glow(), 0.0);
  QApplication::sendEvent(b, &enter_event);
  env.frames.step(10);
  EXPECT_DOUBLE_EQ(b->glow(), 1.0);
}

TEST(MenuRoundButton, GlowBrightensTheRimAndIcon) {
  HomeTestEnv env;
  auto* b = new MenuRoundButton("gear", &env.root);
  b->set_diameter(60);
  const QImage rest = b->grab().toImage();
  // Setting the glow directly skips the frame clock, so the two images differ only in the glow
  // value.
  b->set_glow(1.0);
  const QImage hot = b->grab().toImage();
  EXPECT_GT(lit_pixels(hot, 150), lit_pixels(rest, 150));
}

TEST(MenuRoundButton, IconFollowsKindAndMuteSwitch) {
  HomeTestEnv env;
  struct Case {
    const char* kind;
    bool muted;
    const char* icon;
  };
  // The muted "exit" row shows that the switch changes the speaker alone. "lantern" stands for a
  // kind the button does not know, which must give an empty icon name.
  for (const Case& c : {Case{"gear", false, "gear"}, Case{"feedback", false, "feedback"}, Case{"exit", true, "exit"},
                        Case{"sound", false, "sound_waves"}, Case{"sound", true, "sound_muted"},
                        Case{"lantern", false, ""}}) {
    env.env.settings->set_sound_muted(c.muted);
    MenuRoundButton b(c.kind, &env.root);
    EXPECT_EQ(b.drawn_icon(), c.icon) << c.kind << " muted " << c.muted;
  }
}

TEST(MenuRoundButton, UnknownKindDrawsOnlyDiscAndRimAndSpeakerRedrawsOnMute) {
  HomeTestEnv env;
  env.env.settings->set_sound_muted(false);
  auto* plain = new MenuRoundButton("lantern", &env.root);
  auto* gear = new MenuRoundButton("gear", &env.root);
  auto* sound = new MenuRoundButton("sound", &env.root);
  for (auto* b : {plain, gear, sound}) b->set_diameter(80);
  // The button without an icon gives the brightness of disc and rim alone. The gear must beat it
  // by more than 30 pixels, so small rendering differences cannot pass for an icon.
  const int plain_ink = lit_pixels(plain->grab().toImage(), 120);
  EXPECT_GT(lit_pixels(gear->grab().toImage(), 120), plain_ink + 30);
  const QImage waves = sound->grab().toImage();
  env.env.settings->set_sound_muted(true);
  sound->update();
  const QImage cross = sound->grab().toImage();
  EXPECT_NE(waves, cross);
  // The waves reach further right than the cross does (inside the rim).
  auto rightmost_ink = [](const QImage& img) {
    int right = 0;
    // For an image 80 px wide the centre is 40 and the inner radius 34, which keeps the bright rim
    // out of the search. The button is square, so one centre value serves both axes.
    const double c = img.width() / 2.0, inner = img.width() / 2.0 - 6;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (std::hypot(x - c, y - c) < inner && img.pixelColor(x, y).lightness() >= 120) right = std::max(right, x);
    return right;
  };
  EXPECT_GT(rightmost_ink(waves), rightmost_ink(cross));
  HomeTestEnv::save_shot(waves, "round_sound_waves.png");
  HomeTestEnv::save_shot(cross, "round_sound_muted.png");
}

TEST(MenuRoundButton, PressEmitsClicked) {
  HomeTestEnv env;
  auto* b = new MenuRoundButton("feedback", &env.root);
  b->set_diameter(44);
  env.root.show();
  QSignalSpy clicked(b, &QAbstractButton::clicked);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(22, 22));
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
