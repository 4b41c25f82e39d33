/*
 * Checks which of three looks a glass panel takes from the effects quality, its own blur switch
 * and the active skin, and how its fill alpha reaches the screen. A ThemeTestEnv supplies the
 * settings and theme, the panel is attached to one of them, and its look is read after it is
 * shown. GlassPanel follows later quality changes by itself, whereas a plain ThemedPanel passed to
 * apply_to holds what it got from that call. The last test renders each look inside a real layout.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "screens/theme/glass_panel.h"
#include "screens/theme/themed_style.h"
#include "theme_test_env.h"

namespace {
const std::string PACKAGED = std::string(QUORVAL_CONTENT) + "/data/ui_skins.json";
const std::string STONE = "[display]\nui_skin=\"stone\"\nui_skin_version=4\n";
}  // namespace

TEST(GlassPanel, FillAlphaClampsAndTheThreeLooks) {
  // With no settings text given, the panel starts out as Glass, which the quality changes below
  // rely on.
  ThemeTestEnv env(PACKAGED);
  GlassPanel panel;
  env.settings->attach_to(&panel);
  panel.set_fill_alpha(1.5);
  EXPECT_DOUBLE_EQ(panel.fill_alpha(), 1.0);
  panel.set_fill_alpha(-1);
  EXPECT_DOUBLE_EQ(panel.fill_alpha(), 0.0);
  panel.set_fill_alpha(0.94);
  panel.show();
  EXPECT_EQ(panel.look(), GlassPanel::Look::Glass);
  EXPECT_DOUBLE_EQ(panel.surface_opacity(), 0.94);
  EXPECT_EQ(panel.variation(), "GlassPanel");
  env.settings->set_vfx_quality("simplified");  // every live panel turns flat at once
  EXPECT_EQ(panel.look(), GlassPanel::Look::Flat);
  EXPECT_EQ(panel.style_override(), nullptr);
  env.settings->set_vfx_quality("full");
  EXPECT_EQ(panel.look(), GlassPanel::Look::Glass);
  GlassPanel::apply_to(&panel, false);  // blur off keeps it flat across changes
  env.settings->set_vfx_quality("full");
  EXPECT_EQ(panel.look(), GlassPanel::Look::Flat);
}

TEST(GlassPanel, SkinnedLookScalesTheCentreWithoutCompounding) {
  ThemeTestEnv env(PACKAGED, STONE);
  GlassPanel panel;
  env.theme->attach_to(&panel);
  panel.set_fill_alpha(0.94);
  panel.show();
  EXPECT_EQ(panel.look(), GlassPanel::Look::Skinned);
  // The skinned look puts the fill alpha into the skin's centre alone, so the surface itself stays
  // fully opaque.
  EXPECT_DOUBLE_EQ(panel.surface_opacity(), 1.0);
  auto s = std::dynamic_pointer_cast<SkinStyleBox>(panel.style_override());
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->center_alpha, 0.9 * 0.94, 1e-9);
  EXPECT_EQ(s->content_margins, QMarginsF());
  // Each refresh must start again from the skin's own 0.9. Scaling the previous result instead
  // would take 0.846 to about 0.795 and then 0.748.
  panel.refresh_glass_mode();
  panel.refresh_glass_mode();
  EXPECT_NEAR(std::dynamic_pointer_cast<SkinStyleBox>(panel.style_override())->center_alpha, 0.9 * 0.94, 1e-9);

  // apply_to on a plain panel under a texture skin gives no material.
  ThemedPanel plain;
  env.theme->attach_to(&plain);
  GlassPanel::apply_to(&plain);
  EXPECT_EQ(plain.material(), nullptr);
  EXPECT_EQ(plain.variation(), "GlassPanel");
}

TEST(GlassPanel, ApplyToKeepsItsLookUntilCalledAgain) {
  ThemeTestEnv env(PACKAGED);
  ThemedPanel plain;
  env.settings->attach_to(&plain);
  GlassPanel::apply_to(&plain);
  ASSERT_TRUE(plain.material());
  EXPECT_EQ(plain.material()->corner_radius_px, 16.0);
  env.settings->set_vfx_quality("simplified");
  // The panel is attached to the settings, yet its material outlives the switch to simplified;
  // only the second apply_to removes it.
  EXPECT_TRUE(plain.material());  // no later change reaches it
  GlassPanel::apply_to(&plain);
  EXPECT_EQ(plain.material(), nullptr);
}

TEST(GlassPanel, ScreenshotsOfTheLooks) {
  struct Case {
    const char* name;
    std::string settings;
    bool blur;
    GlassPanel::Look look;
  };
  // Glass and Flat share the same empty settings and differ only in blur; the stone skin gives
  // Skinned with blur on.
  std::vector<Case> cases = {{"glass", "", true, GlassPanel::Look::Glass},
                             {"flat", "", false, GlassPanel::Look::Flat},
                             {"skinned", STONE, true, GlassPanel::Look::Skinned}};
  for (const auto& c : cases) {
    // A new environment for each case keeps settings from carrying over. It is declared before
    // root, so the widgets are destroyed first.
    ThemeTestEnv env(PACKAGED, c.settings);
    QWidget root;
    root.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(70, 40, 30));  // a warm backdrop to see the glass over
    root.setPalette(pal);
    auto* outer = new QVBoxLayout(&root);
    outer->setContentsMargins(30, 30, 30, 30);
    auto* panel = new GlassPanel(&root);
    panel->set_fill_alpha(0.94);
    panel->set_blur_enabled(c.blur);
    auto* lay = new QVBoxLayout(panel);
    auto* label = new QLabel("Glass panel", panel);
    label->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
    lay->addWidget(label);
    outer->addWidget(panel);
    env.theme->apply_style_to(&root);
    root.resize(360, 220);
    root.show();
    QImage img = ThemeTestEnv::shoot(root, QString("glass_panel_%1.png").arg(c.name));
    EXPECT_EQ(panel->look(), c.look) << c.name;
    // The panel covers the warm backdrop where it lies: the red cast is gone.
    QColor inside = img.pixelColor(180, 170);
    QColor outside = img.pixelColor(8, 8);
    // The backdrop's red exceeds its blue by 70 - 30 = 40. The 30 pixel margins leave (8, 8) on
    // the backdrop, while (180, 170) falls on the panel, which ends at y = 190.
    EXPECT_GT(outside.red() - outside.blue(), 30) << c.name;
    EXPECT_LT(inside.red() - inside.blue(), 15) << c.name;
  }
}
