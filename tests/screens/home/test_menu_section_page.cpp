// The section page: its layout at a full and a compact view, the entry fade
// that plays once, closing at once, and the dimmed area that swallows presses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "home_test_env.h"
#include "screens/home/menu_section_page.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/ui_effects.h"

namespace {

// One row of the layout table: the view and scale k given to layout(), then the geometry and font
// sizes expected from them.
struct PageCase {
  QSize view;
  double k;
  QRect panel;
  QMargins margins;
  QSize back;
  int title_px;
  int back_px;
};

TEST(MenuSectionPage, LayoutAtFullAndCompactViews) {
  HomeTestEnv env;
  // Fractions of scaled positions are dropped: 64 * 0.6667 = 42.7 gives x 42, and the width is
  // 1067 - 2 * 42 = 983. Text has a floor: in the last row 34 * 0.45 would be 15, but the title
  // stays at 22 px. The middle row is the compact one, with a smaller back button and tighter
  // vertical margins.
  const PageCase cases[] = {
      {QSize(1600, 900), 1.0, QRect(64, 30, 1472, 840), QMargins(26, 18, 26, 26), QSize(132, 44), 34, 14},
      {QSize(1067, 600), 0.6667, QRect(42, 6, 983, 588), QMargins(17, 6, 17, 6), QSize(124, 38), 23, 13},
      {QSize(720, 1520), 0.45, QRect(28, 13, 664, 1494), QMargins(11, 10, 11, 11), QSize(132, 44), 22, 13},
  };
  for (const PageCase& c : cases) {
    MenuSectionPage page(HomeTexts{}, &env.root);
    page.layout(c.view, c.k);
    EXPECT_EQ(page.geometry(), QRect(QPoint(0, 0), c.view));
    EXPECT_EQ(page.panel()->geometry(), c.panel) << c.view.width() << "x" << c.view.height();
    auto* column = qobject_cast<QVBoxLayout*>(page.panel()->layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->contentsMargins(), c.margins) << c.view.height();
    EXPECT_EQ(page.back_button()->minimumSize(), c.back);
    EXPECT_EQ(page.title_label()->font().pixelSize(), c.title_px);
    EXPECT_EQ(page.back_button()->font().pixelSize(), c.back_px);
    // Compactness depends on the height of the view, not on k: the 1520 px high view has the
    // smallest scale and still gets the wide spacing.
    EXPECT_EQ(column->spacing(), c.view.height() < 620 ? 4 : 12);
  }
}

TEST(MenuSectionPage, OpensHiddenThenFadesInOnceAndClosesAtOnce) {
  HomeTestEnv env;
  env.root.show();
  auto* page = new MenuSectionPage(HomeTexts{}, &env.root);
  page->layout(QSize(1600, 900), 1.0);
  EXPECT_FALSE(page->is_open());
  page->open("Campaign");
  EXPECT_TRUE(page->is_open());
  EXPECT_EQ(page->title_label()->text(), "Campaign");
  // The texts are built without a catalogue, so the label shows the translation key itself after
  // the arrow.
  EXPECT_EQ(page->back_button()->text(), QString::fromUtf8("‹  ui.home.back"));
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page), 0.0);
  // Five frames are about 0.083 s, enough to be well into the fade but not at its end.
  env.frames.step(5);
  const double midway = UIEffects::opacity_of(page);
  EXPECT_GT(midway, 0.3);
  EXPECT_LT(midway, 1.0);
  // A second open only changes the title.
  page->open("Challenges");
  EXPECT_EQ(page->title_label()->text(), "Challenges");
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page), midway);
  // Closing mid-fade hides at once at full opacity; the next open starts over.
  page->close();
  EXPECT_FALSE(page->is_open());
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page), 1.0);
  // Stepping on after the close proves that the interrupted animation neither finishes later nor
  // brings the page back.
  env.frames.step(20);
  EXPECT_FALSE(page->is_open());
  page->open("Campaign");
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page), 0.0);
  // Fifteen frames are 0.25 s, just over the pop's length, so both opacity and scale must have
  // landed exactly on 1.
  env.frames.step(15);  // the panel's 0.24 s pop
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page), 1.0);
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(page->panel()), 1.0);
}

TEST(MenuSectionPage, SimplifiedEffectsShowThePageAtOnce) {
  HomeTestEnv env;
  // The switch is set before open(), and no frame is stepped afterwards: the final values must
  // hold as soon as open() returns.
  env.simplify(true);
  env.root.show();
  auto* page = new MenuSectionPage(HomeTexts{}, &env.root);
  page->open("Leaderboard");
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page), 1.0);
  EXPECT_DOUBLE_EQ(UIEffects::scale_of(page->panel()), 1.0);
  EXPECT_DOUBLE_EQ(UIEffects::opacity_of(page->panel()), 1.0);
}

TEST(MenuSectionPage, DimmedAreaSwallowsPressesAndBackEmitsOnly) {
  HomeTestEnv env;
  env.simplify(true);
  auto* below = new QPushButton("below", &env.root);
  // The button covers the corner, outside the panel that starts at (64, 30). It is created before
  // the page, so the page, a later sibling, is stacked above it.
  below->setGeometry(0, 0, 40, 40);
  QSignalSpy below_clicked(below, &QPushButton::clicked);
  auto* page = new MenuSectionPage(HomeTexts{}, &env.root);
  page->layout(QSize(1600, 900), 1.0);
  env.root.show();
  page->open("Profile");
  QSignalSpy back(page, &MenuSectionPage::back_pressed);
  // What the pointer reaches at the corner is the page, never the button below.
  QWidget* reached = env.root.childAt(10, 10);
  EXPECT_EQ(reached, page);
  // QTest delivers the click straight to the widget it is given, so the target has to come from
  // childAt(). Clicking the page by name would not show what a real pointer hits.
  QTest::mouseClick(reached, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(below_clicked.count(), 0);
  EXPECT_TRUE(page->is_open());
  QPushButton* b = page->back_button();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  EXPECT_EQ(back.count(), 1);
  EXPECT_TRUE(page->is_open());  // the main menu decides what back means
}

}  // namespace
