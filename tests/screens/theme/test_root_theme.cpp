#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

#include "screens/theme/root_theme.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "theme_test_env.h"

namespace {
QPushButton* button(QWidget* parent, const QString& text, const QString& variation = "", bool enabled = true) {
  auto* b = new QPushButton(text, parent);
  if (!variation.isEmpty()) b->setProperty(ThemedStyle::VARIATION_PROPERTY, variation);
  b->setEnabled(enabled);
  b->setObjectName(variation.isEmpty() ? "Plain" + text : variation + (enabled ? "" : "Disabled"));
  return b;
}

QLabel* label(QWidget* parent, const QString& text, const QString& variation) {
  auto* l = new QLabel(text, parent);
  if (!variation.isEmpty()) l->setProperty(ThemedStyle::VARIATION_PROPERTY, variation);
  l->setObjectName(variation.isEmpty() ? "Label" : variation);
  return l;
}

// Every named variation and the standard controls on one dark page.
std::unique_ptr<QWidget> gallery() {
  auto root = std::make_unique<QWidget>();
  root->setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, UITokens::BG_DEEP);
  root->setPalette(pal);
  auto* outer = new QVBoxLayout(root.get());
  auto* panel = new ThemedPanel(root.get(), "GlassPanel");
  panel->setObjectName("GlassPanel");
  auto* grid = new QGridLayout(panel);
  outer->addWidget(panel);
  grid->addWidget(label(panel, "HEROES OF QUORVAL", "Eyebrow"), 0, 0, 1, 2);
  grid->addWidget(label(panel, "Таверна", "DisplayTitle"), 1, 0, 1, 2);
  grid->addWidget(label(panel, "Quorval", "HeroTitle"), 2, 0, 1, 2);
  grid->addWidget(label(panel, "1234", "Numeral"), 3, 0);
  grid->addWidget(label(panel, "A caption under the numbers", "Caption"), 3, 1);
  grid->addWidget(label(panel, "Body text: Золото и слава", ""), 4, 0, 1, 2);
  grid->addWidget(button(panel, "Play", "PrimaryButton"), 5, 0);
  grid->addWidget(button(panel, "Play", "PrimaryButton", false), 5, 1);
  grid->addWidget(button(panel, "Ghost", "GhostButton"), 6, 0);
  grid->addWidget(button(panel, "Selected", "SelectedButton"), 6, 1);
  grid->addWidget(button(panel, "Plain"), 7, 0);
  grid->addWidget(button(panel, "Off", "", false), 7, 1);
  auto* check = new QCheckBox("Check", panel);
  check->setChecked(true);
  grid->addWidget(check, 8, 0);
  auto* radio = new QRadioButton("Radio", panel);
  radio->setChecked(true);
  grid->addWidget(radio, 8, 1);
  auto* sw = new QCheckBox("Switch", panel);
  sw->setProperty(ThemedStyle::SWITCH_PROPERTY, true);
  sw->setChecked(true);
  grid->addWidget(sw, 9, 0);
  auto* slider = new QSlider(Qt::Horizontal, panel);
  slider->setValue(60);
  grid->addWidget(slider, 9, 1);
  auto* bar = new QProgressBar(panel);
  bar->setObjectName("Progress");
  bar->setValue(70);
  grid->addWidget(bar, 10, 0);
  auto* edit = new QLineEdit(panel);
  edit->setPlaceholderText("Name");
  grid->addWidget(edit, 10, 1);
  auto* combo = new QComboBox(panel);
  combo->setObjectName("Option");
  combo->addItems({"Русский", "English"});
  grid->addWidget(combo, 11, 0);
  return root;
}

QColor face_of(QWidget* root, const char* name, const QImage& img) {
  auto* w = root->findChild<QWidget*>(name);
  if (!w) return QColor();
  // Left of the label, inside the face.
  QPoint c = w->mapTo(root, QPoint(w->width() / 5, w->height() / 2));
  return img.pixelColor(c);
}
}  // namespace

TEST(RootTheme, VariationsAreDefinedOnTheirBases) {
  ThemeTestEnv env;
  auto t = env.theme->game_theme();
  ASSERT_TRUE(t);
  struct Case {
    const char* variation;
    const char* base;
  };
  std::vector<Case> cases = {{"GlassPanel", "PanelContainer"}, {"PrimaryButton", "Button"}, {"GhostButton", "Button"},
                             {"SelectedButton", "Button"},    {"DisplayTitle", "Label"},   {"Caption", "Label"},
                             {"Eyebrow", "Label"},            {"HeroTitle", "Label"},      {"Numeral", "Label"}};
  for (const auto& c : cases) EXPECT_EQ(t->base_of(c.variation), c.base) << c.variation;
  // A caption keeps the plain label's shadow.
  EXPECT_EQ(*t->color("Caption", "font_shadow_color"), QColor::fromRgbF(0, 0, 0, 0.65f));
  EXPECT_EQ(*t->constant("Caption", "shadow_offset_x"), 1);
  // Option buttons take the plain button's plates and the button font at 15.
  EXPECT_EQ(t->style("OptionButton", "normal"), t->style("Button", "normal"));
  EXPECT_EQ(*t->font_size("OptionButton"), 15);
  EXPECT_EQ(t->font("OptionButton")->weight(), 650);
  // Check boxes draw no face in any state.
  for (const char* s : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"})
    EXPECT_EQ(typeid(*t->style("CheckBox", s)), typeid(PanelStyle)) << s;
  // The disabled primary button's text.
  EXPECT_EQ(*t->color("PrimaryButton", "font_disabled_color"), QColor::fromRgbF(0.82f, 0.76f, 0.64f, 0.7f));
  // Pressed plain button sinks the label 2 pixels.
  auto normal = t->style("Button", "normal"), pressed = t->style("Button", "pressed");
  EXPECT_DOUBLE_EQ(pressed->content_margins.top() - normal->content_margins.top(), 2.0);
  // Ghost takes the plain button's hover-while-pressed colour (the classic skin step).
  EXPECT_EQ(*t->color("GhostButton", "font_hover_pressed_color"), UITokens::GOLD_HOVER);
  EXPECT_EQ(*t->constant("PrimaryButton", "outline_size"), 0);
}

TEST(RootTheme, GalleryRendersEveryVariation) {
  ThemeTestEnv env;
  auto root = gallery();
  env.theme->apply_style_to(root.get());
  root->resize(720, 820);
  root->show();
  QImage img = ThemeTestEnv::shoot(*root, "theme_classic.png");
  ASSERT_EQ(img.size(), QSize(720, 820));
  // The deep backdrop at a corner, the gold pill, the dull disabled pill, dark plates.
  EXPECT_LT(img.pixelColor(2, 2).lightness(), 20);
  QColor gold = face_of(root.get(), "PrimaryButton", img);
  EXPECT_GT(gold.red(), 170);
  EXPECT_GT(gold.red(), gold.blue() + 60);
  QColor dull = face_of(root.get(), "PrimaryButtonDisabled", img);
  EXPECT_LT(dull.lightness(), gold.lightness() - 40);
  QColor plate = face_of(root.get(), "Plain" "Plain", img);
  EXPECT_LT(plate.lightness(), 70);
  // The option button wears the same dark plate.
  QColor option = face_of(root.get(), "Option", img);
  EXPECT_LT(std::abs(option.lightness() - plate.lightness()), 20);
  // The progress fill is the success green at 70 %.
  auto* bar = root->findChild<QWidget*>("Progress");
  QPoint p = bar->mapTo(root.get(), QPoint(bar->width() * 0.3, bar->height() / 2));
  QColor fill = img.pixelColor(p);
  EXPECT_GT(fill.green(), fill.red());
  EXPECT_GT(fill.green(), 150);
}

// A button smaller than its face's margins allow (the match screen's menu
// button is 76 x 40) still shows its caption, centred on the face.
TEST(RootTheme, ASmallButtonKeepsItsCaption) {
  ThemeTestEnv env;
  QWidget root;
  root.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, UITokens::BG_DEEP);
  root.setPalette(pal);
  auto* small = new QPushButton("Menu", &root);
  auto* blank = new QPushButton("", &root);
  env.theme->apply_style_to(&root);
  root.resize(200, 60);
  small->setGeometry(10, 10, 76, 40);
  blank->setGeometry(110, 10, 76, 40);
  root.show();
  QImage img = ThemeTestEnv::shoot(root, "theme_small_button.png");
  // Bright caption pixels on the captioned face, none on the blank one.
  auto bright = [&](QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += img.pixelColor(x, y).lightness() > 150;
    return n;
  };
  EXPECT_GT(bright(small->geometry()), 20);
  EXPECT_LT(bright(blank->geometry()), 5);
}

// Scroll bars are the theme's thin dark track with a pale pill grabber, not
// the platform's white bar with arrows; the grabber's length is the page's
// share of the content, and a press on the track below it pages down.
TEST(RootTheme, ScrollBarsAreAThinTrackWithAGrabberThatPages) {
  ThemeTestEnv env;
  QWidget root;
  root.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, UITokens::BG_DEEP);
  root.setPalette(pal);
  auto* area = new QScrollArea(&root);
  area->setFrameShape(QFrame::NoFrame);
  area->setGeometry(0, 0, 200, 400);
  auto* page = new QWidget;
  page->setFixedSize(180, 1600);
  area->setWidget(page);
  env.theme->apply_style_to(&root);
  root.resize(200, 400);
  root.show();
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->width(), ThemedStyle::SCROLL_BAR_EXTENT_PX);
  QImage img = ThemeTestEnv::shoot(root, "theme_scroll_bar.png");
  const QRect on_root(bar->mapTo(&root, QPoint()), bar->size());
  int brightest = 0;
  for (int y = on_root.top(); y <= on_root.bottom(); ++y)
    for (int x = on_root.left(); x <= on_root.right(); ++x) brightest = std::max(brightest, img.pixelColor(x, y).lightness());
  EXPECT_LT(brightest, 200) << "a white native bar";
  // The grabber at the top, the page's share of the track (about 400 of 1600), lighter than the track below it.
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = Qt::Vertical;
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->value();
  opt.pageStep = bar->pageStep();
  const QRect grabber = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  EXPECT_EQ(grabber.top(), 0);
  const double share = double(bar->pageStep()) / (bar->maximum() - bar->minimum() + bar->pageStep());
  EXPECT_NEAR(grabber.height(), bar->height() * share, 1.0);
  EXPECT_NEAR(share, 0.25, 0.02);
  const QPoint grip = bar->mapTo(&root, grabber.center());
  const QPoint track = bar->mapTo(&root, QPoint(bar->width() / 2, 300));
  EXPECT_GT(img.pixelColor(grip).lightness(), img.pixelColor(track).lightness() + 20);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 300));
  EXPECT_EQ(bar->value(), bar->pageStep());
}

// A spin box wears the line edit's field with two chevrons: the same face
// as a line edit beside it, no platform arrows, and each half of the
// chevron column steps its way.
TEST(RootTheme, ASpinBoxIsALineEditFieldWithChevrons) {
  ThemeTestEnv env;
  QWidget root;
  root.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, UITokens::BG_DEEP);
  root.setPalette(pal);
  auto* spin = new QSpinBox(&root);
  spin->setRange(2, 100);
  spin->setValue(10);
  auto* edit = new QLineEdit(&root);
  env.theme->apply_style_to(&root);
  root.resize(260, 110);
  spin->setGeometry(10, 10, 240, 40);
  edit->setGeometry(10, 60, 240, 40);
  root.show();
  QImage img = ThemeTestEnv::shoot(root, "theme_spin_box.png");
  // The faces match a few pixels inside their left edges, below any text.
  const QColor spin_face = img.pixelColor(14, 46), edit_face = img.pixelColor(14, 96);
  EXPECT_LT(std::abs(spin_face.lightness() - edit_face.lightness()), 8);
  int brightest = 0;
  for (int y = 12; y < 48; ++y)
    for (int x = 220; x < 248; ++x) brightest = std::max(brightest, img.pixelColor(x, y).lightness());
  EXPECT_LT(brightest, 235) << "white platform arrows";
  EXPECT_GT(brightest, spin_face.lightness() + 40) << "no chevrons drawn";
  QStyleOptionSpinBox opt;
  opt.initFrom(spin);
  opt.rect = spin->rect();
  const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
  const QRect down = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, spin);
  QTest::mouseClick(spin, Qt::LeftButton, {}, up.center());
  EXPECT_EQ(spin->value(), 11);
  QTest::mouseClick(spin, Qt::LeftButton, {}, down.center());
  QTest::mouseClick(spin, Qt::LeftButton, {}, down.center());
  EXPECT_EQ(spin->value(), 9);
}

// A drop-down's list opens in a window of its own: its rows lie on a dark
// base with the theme's light text, not on the platform's white.
TEST(RootTheme, ADropDownListIsDarkWithLightText) {
  ThemeTestEnv env;
  QWidget root;
  auto* combo = new QComboBox(&root);
  combo->addItems({"Duel", "Battle royale"});
  combo->setGeometry(10, 10, 240, 40);
  env.theme->apply_style_to(&root);
  root.resize(280, 80);
  root.show();
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(list->isVisible());
  QImage img = list->grab().toImage();
  ASSERT_FALSE(img.isNull());
  // The second row is not the current one: plain base and text.
  const QRect row = list->visualRect(combo->model()->index(1, 0));
  ASSERT_TRUE(row.isValid());
  int darkest = 255, lightest = 0, light_pixels = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) {
      const int l = img.pixelColor(x * img.width() / list->width(), y * img.height() / list->height()).lightness();
      darkest = std::min(darkest, l);
      lightest = std::max(lightest, l);
      if (l > 150) ++light_pixels;
    }
  EXPECT_LT(darkest, 60) << "the row's base is not dark";
  EXPECT_GT(lightest, darkest + 100) << "the text does not stand out";
  EXPECT_LT(light_pixels, row.width() * row.height() / 3) << "a white base";
  combo->hidePopup();
}
