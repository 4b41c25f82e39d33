// The touch thresholds and the tap tooltip, driven by synthesized touch and
// mouse events under the offscreen platform.
#include <QApplication>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../../support/english_texts.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/touch_helpers.h"
#include "screens/theme/touch_tooltip.h"
#include "services/app/display_settings.h"
#include "services/app/services.h"

namespace {

// A widget under the tooltip that counts what reaches it.
class Counter : public QWidget {
 public:
  using QWidget::QWidget;
  // Stays at 0 while the tooltip swallows the presses meant for it; one leaked press makes the
  // difference visible.
  int presses = 0;

 protected:
  // The base handler is not called, so the press stays accepted and stops here instead of
  // travelling on to the window.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Declaration order matters: members are destroyed in reverse, so the window goes first and takes
// its child widgets with it while the texts still exist.
struct TooltipEnv {
  QTemporaryDir tmp;
  std::unique_ptr<I18nManager> i18n;
  QWidget window;
  Counter* under = nullptr;
  TooltipEnv() {
    i18n = packaged_english_texts(tmp);
    window.resize(1280, 720);
    // Owned by the window through its parent. It fills the whole window, so a press that slips
    // past the tooltip lands on it wherever it was made.
    under = new Counter(&window);
    under->setGeometry(window.rect());
    // The touch test needs windowHandle(), which is null until the window has been shown or
    // otherwise created.
    window.show();
  }
  ~TooltipEnv() { Paths::set_content(""); }
};

}  // namespace

TEST(TouchHelpers, TapThresholdAndMinimumSizes) {
  // The limit applies to the straight-line distance, and 12 px already counts as a drag. Moving by
  // (9, 9) stays under 12 on both axes, yet sqrt(162) is over it, so it fails.
  EXPECT_TRUE(TouchHelpers::is_tap({100, 100}, {111, 100}));
  EXPECT_FALSE(TouchHelpers::is_tap({100, 100}, {112, 100}));
  EXPECT_TRUE(TouchHelpers::is_tap({100, 100}, {108, 108}));   // 11.3 px on the diagonal
  EXPECT_FALSE(TouchHelpers::is_tap({100, 100}, {109, 109}));  // 12.7 px

  QWidget root;
  auto* small = new QPushButton(&root);
  small->setMinimumSize(120, 30);
  auto* big = new QPushButton(&root);
  big->setMinimumSize(50, 60);
  auto* label = new QLabel(&root);
  TouchHelpers::ensure_tree_min_size(&root);
  // Width and height are raised separately: 120 is kept and 30 becomes 40.
  EXPECT_EQ(small->minimumSize(), QSize(120, 40));
  EXPECT_EQ(big->minimumSize(), QSize(50, 60));
  EXPECT_EQ(label->minimumSize(), QSize(0, 0));  // walked through, left alone
  // The root passed in is treated too, not just its descendants.
  EXPECT_EQ(root.minimumSize(), QSize(40, 40));
  TouchHelpers::ensure_min_size(nullptr);
}

TEST(TouchHelpers, TouchLayoutAndTapActionsFollowTheDisplaySettings) {
  QTemporaryDir tmp;
  DisplaySettings display;
  display.settings_path = tmp.filePath("settings.cfg").toStdString();
  display.platform.headless = true;
  display.start();
  EXPECT_FALSE(TouchHelpers::is_touch_ui(&display));
  EXPECT_FALSE(TouchHelpers::is_touch_ui(nullptr));
  display.handheld_override = true;
  EXPECT_TRUE(TouchHelpers::is_touch_ui(&display));
  EXPECT_FALSE(TouchHelpers::prefer_tap_actions(&display));
  display.set_touch_controls("tap");
  EXPECT_TRUE(TouchHelpers::prefer_tap_actions(&display));
  // The "tap" setting is still stored here, so this shows that tap actions need both the setting
  // and the touch layout.
  display.handheld_override = false;
  EXPECT_FALSE(TouchHelpers::prefer_tap_actions(&display));
}

TEST(TouchTooltip, ShowsCentredReplacesItsTextAndHidesOnEmpty) {
  TooltipEnv env;
  TouchTooltip* tip = TouchTooltip::show_text(env.under, "  Poison: loses 1 health each turn.  ", env.i18n.get());
  ASSERT_TRUE(tip && tip->isVisible());
  EXPECT_EQ(tip->body()->text(), "Poison: loses 1 health each turn.");
  EXPECT_EQ(tip->close_button()->text(), "Close");
  EXPECT_GE(tip->close_button()->width(), 80);
  EXPECT_GE(tip->close_button()->height(), 40);
  EXPECT_EQ(tip->body()->width(), TouchTooltip::MAX_WIDTH);  // a short text still gets the full width
  EXPECT_NEAR(tip->panel()->geometry().center().x(), env.window.rect().center().x(), 1);
  EXPECT_NEAR(tip->panel()->geometry().center().y(), env.window.rect().center().y(), 1);
  const int short_height = tip->panel()->height();

  // 440 characters in the same window. The existing tooltip is reused, which is why the pointer
  // taken earlier may be read again below.
  TouchTooltip* again = TouchTooltip::show_text(env.under, QString("long words ").repeated(40), env.i18n.get());
  EXPECT_EQ(again, tip);
  EXPECT_EQ(env.window.findChildren<TouchTooltip*>().size(), 1);
  EXPECT_GT(tip->panel()->height(), short_height);  // wraps at 320 px and grows

  // Trimming leaves nothing of this text, so the tooltip hides. The object itself lives on and can
  // be asked whether it is visible.
  TouchTooltip::show_text(env.under, " \n ", env.i18n.get());
  EXPECT_FALSE(tip->isVisible());
}

TEST(TouchTooltip, ATapClosesItAndNeverReachesTheWidgetUnderneath) {
  TooltipEnv env;
  QPointingDevice* finger = QTest::createTouchDevice();
  // The first pass taps far from the panel, the second 6 px inside its corner.
  for (bool on_panel : {false, true}) {
    TouchTooltip* tip = TouchTooltip::show_text(env.under, "Taunt", env.i18n.get());
    ASSERT_TRUE(tip->isVisible());
    const QPoint at = on_panel ? tip->panel()->geometry().topLeft() + QPoint(6, 6) : QPoint(20, 20);
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // press and release arrive as two separate events.
    QTest::touchEvent(env.window.windowHandle(), finger).press(0, at, env.window.windowHandle());
    QTest::touchEvent(env.window.windowHandle(), finger).release(0, at, env.window.windowHandle());
    // Qt can turn an unhandled touch into mouse events, so pending events are run before the
    // presses are counted.
    QApplication::processEvents();
    EXPECT_FALSE(tip->isVisible()) << on_panel;
    EXPECT_EQ(env.under->presses, 0) << on_panel;
  }
  // A mouse press does the same; the close button too.
  TouchTooltip* tip = TouchTooltip::show_text(env.under, "Taunt", env.i18n.get());
  // The right button shows that closing is not tied to the left one.
  QTest::mouseClick(tip, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_FALSE(tip->isVisible());
  TouchTooltip::show_text(env.under, "Taunt", env.i18n.get());
  QTest::mouseClick(tip->close_button(), Qt::LeftButton);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(env.under->presses, 0);
  // Once hidden, presses reach the screen again.
  QTest::mouseClick(env.under, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(env.under->presses, 1);
}

TEST(TouchTooltip, TheCloseButtonFollowsTheLanguage) {
  TooltipEnv env;
  TouchTooltip::show_text(env.under, "Taunt", env.i18n.get());
  // The tooltip already exists with an English label, so a label written just at construction
  // would still read "Close" after this.
  env.i18n->switch_language("ru", false);
  TouchTooltip* tip = TouchTooltip::show_text(env.under, "Провокация", env.i18n.get());
  EXPECT_NE(tip->close_button()->text(), "Close");
  EXPECT_FALSE(tip->close_button()->text().isEmpty());
}
