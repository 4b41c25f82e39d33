/*
 * Changes the interface scale through DisplaySettings and measures what follows in the widgets:
 * font sizes, button size hints, panel margins and drawn pixels. Screen builds a small styled
 * widget tree on a ThemeTestEnv; one test goes from 1.0 to 1.2 and back, the other starts with 1.1
 * already saved. The environment owns the theme and the settings, so it is declared before the
 * Screen and outlives it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "screens/theme/glass_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "theme_test_env.h"

namespace {
// Given to ThemeTestEnv in place of its empty default path, so these tests run on the packaged
// skins.
const std::string PACKAGED = std::string(QUORVAL_CONTENT) + "/data/ui_skins.json";

// A small screen: a glass panel holding a caption, a title and a primary button.
struct Screen {
  explicit Screen(ThemeTestEnv& env) {
    root.resize(420, 300);
    auto* outer = new QVBoxLayout(&root);
    panel = new GlassPanel(&root);
    auto* lay = new QVBoxLayout(panel);
    caption = new QLabel("CAPTION", panel);
    // The variation is set before apply_style_to runs below, so the first styling pass already
    // finds it.
    caption->setProperty(ThemedStyle::VARIATION_PROPERTY, "Caption");
    title = new QLabel("Title", panel);
    title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
    own_font = new QLabel("fixed", panel);
    button = new QPushButton("PLAY", panel);
    button->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
    lay->addWidget(caption);
    lay->addWidget(title);
    lay->addWidget(own_font);
    lay->addWidget(button);
    outer->addWidget(panel);
    env.theme->apply_style_to(&root);
    // Done after styling, so the pass above cannot overwrite it. Scaled by 1.2 this font would
    // become 16 px; the test expects it to stay at 13.
    QFont f = own_font->font();
    f.setPixelSize(13);  // a screen's own font is the screen's business
    own_font->setFont(f);
    root.show();
  }
  // Lets the pending relayout run first, as the event loop would.
  QImage shoot(const QString& name) {
    QCoreApplication::processEvents();
    return ThemeTestEnv::shoot(root, name);
  }
  QWidget root;
  GlassPanel* panel;
  QLabel *caption, *title, *own_font;
  QPushButton* button;
};
}  // namespace

TEST(UIScale, ScaleChangeEnlargesFontsFacesAndPanelMargins) {
  ThemeTestEnv env(PACKAGED);
  Screen s(env);
  ASSERT_DOUBLE_EQ(env.theme->ui_scale(), 1.0);
  // Measured at scale 1.0 as the base for the later comparisons, so the test holds no fixed pixel
  // sizes for these widgets.
  const int caption_px = s.caption->font().pixelSize();
  const int title_px = s.title->font().pixelSize();
  const QSize button_hint = s.button->sizeHint();
  const QMargins panel_margins = s.panel->layout()->contentsMargins();
  ASSERT_GT(caption_px, 0);
  ASSERT_GT(title_px, caption_px);
  s.shoot("ui_scale_100.png");

  QSignalSpy spy(env.settings.get(), &DisplaySettings::ui_scale_changed);
  env.settings->set_ui_scale("1.2");
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(env.theme->ui_scale(), 1.2);
  // The product is rounded to whole pixels: a 12 px font would give 14.4 and so 14.
  EXPECT_EQ(s.caption->font().pixelSize(), std::lround(caption_px * 1.2));
  EXPECT_EQ(s.title->font().pixelSize(), std::lround(title_px * 1.2));
  EXPECT_EQ(s.own_font->font().pixelSize(), 13);
  QSize big = s.button->sizeHint();
  // Some slack is needed because the parts that make up the hint are rounded to whole pixels.
  EXPECT_NEAR(big.width(), button_hint.width() * 1.2, 4);
  EXPECT_NEAR(big.height(), button_hint.height() * 1.2, 3);
  QMargins m = s.panel->layout()->contentsMargins();
  EXPECT_NEAR(m.left(), panel_margins.left() * 1.2, 1);
  EXPECT_NEAR(m.top(), panel_margins.top() * 1.2, 1);
  QImage img = s.shoot("ui_scale_120.png");
  // The button really is drawn larger: its gold face spans more rows.
  auto gold_rows = [](const QImage& shot, int x) {
    // Counts the rows in one pixel column whose colour has strong red, fair green and little blue.
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
      QColor c = shot.pixelColor(x, y);
      if (c.red() > 180 && c.green() > 120 && c.blue() < 120) ++n;
    }
    return n;
  };
  // mapTo gives the position in the root, which is also the position in the grabbed image.
  int x = s.button->mapTo(&s.root, s.button->rect().center()).x() - 40;
  EXPECT_GT(gold_rows(img, x), 0);

  env.settings->set_ui_scale("1.0");
  EXPECT_DOUBLE_EQ(env.theme->ui_scale(), 1.0);
  // No tolerance here: a round trip must leave no rounding behind.
  EXPECT_EQ(s.caption->font().pixelSize(), caption_px);
  EXPECT_EQ(s.button->sizeHint(), button_hint);
  EXPECT_EQ(s.panel->layout()->contentsMargins(), panel_margins);
  QImage back = s.shoot("ui_scale_back_100.png");
  // Worked out again because the relayout may have moved the button.
  int x_back = s.button->mapTo(&s.root, s.button->rect().center()).x() - 40;
  EXPECT_GT(gold_rows(img, x), gold_rows(back, x_back) + 4);
}

TEST(UIScale, SavedScaleIsInForceFromTheStart) {
  ThemeTestEnv env(PACKAGED, "[display]\nui_scale=\"1.1\"\n");
  EXPECT_DOUBLE_EQ(env.settings->effective_ui_scale(), 1.1);
  EXPECT_DOUBLE_EQ(env.theme->ui_scale(), 1.1);
  // Settings, theme manager and style must agree before a widget exists.
  EXPECT_DOUBLE_EQ(env.theme->style()->ui_scale(), 1.1);
  Screen s(env);
  EXPECT_DOUBLE_EQ(ThemeManager::ui_scale_for(&s.root), 1.1);
  // A widget made after the change gets the scaled font at once.
  EXPECT_EQ(s.caption->font().pixelSize(), std::lround(UITokens::FONT_CAPTION * 1.1));
}
