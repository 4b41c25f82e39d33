// Drag scrolling, driven by synthesized mouse and touch events on the window:
// the 12 px slop, the cancelled press, the controls that keep their drags,
// and the fling with its cap, its decay and its stops.
#include <QApplication>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "screens/theme/touch_drag_scroll.h"
#include "services/app/clock.h"

namespace {

// The screens' drags as a test sets them.
struct FakeDrags : OtherDrags {
  bool card = false, arrow = false;
  bool card_drag_running() const override { return card; }
  bool targeting() const override { return arrow; }
};

struct ScrollEnv {
  QWidget window;
  QScrollArea* area = nullptr;
  QPushButton* button = nullptr;
  QSlider* slider = nullptr;
  QLineEdit* field = nullptr;
  int clicks = 0;
  ManualClock clock;
  FakeDrags drags;
  std::unique_ptr<TouchDragScroll> scroller;

  explicit ScrollEnv(bool horizontal_only = false) {
    window.resize(400, 300);
    area = new QScrollArea(&window);
    area->setGeometry(0, 0, 400, 300);
    auto* page = new QWidget;
    if (horizontal_only) {
      page->setFixedSize(2000, 200);
      area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
      page->setFixedSize(380, 2000);
      area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    button = new QPushButton("Buy", page);
    button->setGeometry(20, 20, 200, 80);
    slider = new QSlider(Qt::Horizontal, page);
    slider->setGeometry(20, 120, 200, 40);
    field = new QLineEdit(page);
    field->setGeometry(20, 170, 200, 40);
    area->setWidget(page);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    window.show();
    scroller = std::make_unique<TouchDragScroll>(&window, nullptr);
    scroller->set_clock(&clock);
    scroller->set_other_drags(&drags);
  }
  QWindow* win() { return window.windowHandle(); }
  int value(int axis = 1) const {
    return axis == 0 ? area->horizontalScrollBar()->value() : area->verticalScrollBar()->value();
  }
  // A left-button drag from a along the steps, dt seconds apart.
  void mouse_drag(QPoint a, const std::vector<QPoint>& steps, double dt = 0.016, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(win(), b, {}, a);
    QPoint last = a;
    for (QPoint s : steps) {
      clock.advance(dt);
      last = s;
      QMouseEvent move(QEvent::MouseMove, QPointF(s), QPointF(window.mapToGlobal(s)), Qt::NoButton, b, Qt::NoModifier);
      QApplication::sendEvent(win(), &move);
    }
    QTest::mouseRelease(win(), b, {}, last);
    QApplication::processEvents();
  }
};

}  // namespace

TEST(TouchDragScroll, ElevenPixelsStillClickTwelveScrollAndCancelThePress) {
  ScrollEnv env;
  ASSERT_FALSE(env.scroller->is_enabled());
  ASSERT_TRUE(env.scroller->is_mouse_enabled());
  env.mouse_drag({100, 60}, {{100, 55}, {100, 49}});  // 11 px
  EXPECT_EQ(env.clicks, 1);
  EXPECT_EQ(env.value(), 0);

  env.mouse_drag({100, 60}, {{100, 54}, {100, 48}, {100, 20}});  // 12 px, then 28 more
  EXPECT_EQ(env.clicks, 1) << "the press that began a scroll is no click";
  EXPECT_EQ(env.value(), 28);  // the 12 px of slop are not scrolled
  EXPECT_FALSE(env.scroller->is_dragging());
}

TEST(TouchDragScroll, SlidersFieldsAndOtherButtonsKeepTheirDrags) {
  ScrollEnv env;
  env.mouse_drag({120, 140}, {{120, 120}, {120, 80}});  // on the slider
  EXPECT_EQ(env.value(), 0);
  env.mouse_drag({120, 190}, {{120, 170}, {120, 120}});  // on the text field
  EXPECT_EQ(env.value(), 0);
  env.mouse_drag({100, 60}, {{100, 40}, {100, 10}}, 0.016, Qt::RightButton);
  EXPECT_EQ(env.value(), 0);
  env.drags.arrow = true;
  env.mouse_drag({100, 60}, {{100, 40}, {100, 10}});
  EXPECT_EQ(env.value(), 0);
  env.drags.arrow = false;
  env.drags.card = true;
  env.mouse_drag({100, 60}, {{100, 40}, {100, 10}});
  EXPECT_EQ(env.value(), 0);
}

TEST(TouchDragScroll, ADragAcrossTheOnlyAxisIsIgnoredForTheWholePress) {
  ScrollEnv env(true);
  env.mouse_drag({300, 60}, {{300, 40}, {300, 20}, {260, 20}, {200, 20}});  // vertical first, then turns
  EXPECT_EQ(env.value(0), 0);
  env.mouse_drag({300, 60}, {{280, 60}, {200, 60}});
  EXPECT_GT(env.value(0), 0);
}

TEST(TouchDragScroll, FlingIsCappedDecaysAndStops) {
  ScrollEnv env;
  // Slow: 2 px per 0.1 s after the slop is 20 px/s, which stops dead.
  env.mouse_drag({100, 200}, {{100, 188}, {100, 186}, {100, 184}}, 0.1);
  EXPECT_FALSE(env.scroller->is_flinging());

  // Fast: 100 px in 0.001 s would be far beyond the cap.
  env.mouse_drag({100, 250}, {{100, 238}, {100, 138}}, 0.001);
  ASSERT_TRUE(env.scroller->is_flinging());
  EXPECT_DOUBLE_EQ(env.scroller->fling_velocity(), TouchDragScroll::MAX_FLING_SPEED);
  const int at = env.value();
  env.scroller->step_fling(0.016);
  EXPECT_GT(env.value(), at);
  EXPECT_LT(env.scroller->fling_velocity(), TouchDragScroll::MAX_FLING_SPEED);
  int steps = 0;
  while (env.scroller->is_flinging() && steps < 1000) {
    env.scroller->step_fling(0.016);
    ++steps;
  }
  EXPECT_LT(steps, 1000);
  EXPECT_FALSE(env.scroller->is_flinging());

  // A fling into the end stops as soon as a step leaves the value unchanged.
  env.area->verticalScrollBar()->setValue(env.area->verticalScrollBar()->maximum() - 5);
  env.mouse_drag({100, 250}, {{100, 238}, {100, 200}}, 0.005);
  ASSERT_TRUE(env.scroller->is_flinging());
  env.scroller->step_fling(0.016);
  env.scroller->step_fling(0.016);
  EXPECT_FALSE(env.scroller->is_flinging());
  EXPECT_EQ(env.value(), env.area->verticalScrollBar()->maximum());

  // A new press stops a running fling.
  env.area->verticalScrollBar()->setValue(0);
  env.mouse_drag({100, 250}, {{100, 238}, {100, 180}}, 0.002);
  ASSERT_TRUE(env.scroller->is_flinging());
  QTest::mousePress(env.win(), Qt::LeftButton, {}, QPoint(300, 250));
  EXPECT_FALSE(env.scroller->is_flinging());
  QTest::mouseRelease(env.win(), Qt::LeftButton, {}, QPoint(300, 250));
}

TEST(TouchDragScroll, UnderTheTouchLayoutFingersScrollAndTheMouseDoesNot) {
  ScrollEnv env;
  env.scroller->enabled_override = true;
  EXPECT_FALSE(env.scroller->is_mouse_enabled());
  env.mouse_drag({100, 250}, {{100, 230}, {100, 200}});
  EXPECT_EQ(env.value(), 0);

  QPointingDevice* finger = QTest::createTouchDevice();
  QTest::touchEvent(env.win(), finger).press(1, QPoint(300, 250), env.win());
  for (int y : {240, 230, 200}) {
    env.clock.advance(0.016);
    QTest::touchEvent(env.win(), finger).move(1, QPoint(300, y), env.win());
  }
  EXPECT_TRUE(env.scroller->is_dragging());
  // A second finger changes nothing.
  QTest::touchEvent(env.win(), finger).move(1, QPoint(300, 200), env.win()).press(2, QPoint(50, 50), env.win());
  QTest::touchEvent(env.win(), finger).release(1, QPoint(300, 200), env.win()).release(2, QPoint(50, 50), env.win());
  QApplication::processEvents();
  EXPECT_EQ(env.value(), 38);  // 50 px of finger less the 12 px slop
  EXPECT_FALSE(env.scroller->is_dragging());
}
