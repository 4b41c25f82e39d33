// The backdrop: the slow zoom's cycle, the pointer smoothing and its 14 px
// shift, no parallax where it is not allowed, the ember box and the embers
// following the effect quality, and a frame's repaint of the embers' boxes
// giving the picture the whole backdrop painted again would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/random_source.h"
#include "home_test_env.h"
#include "screens/home/menu_backdrop.h"

namespace {

TEST(MenuBackdrop, PointerSmoothsTowardsTheCornerAndShiftsTheLayer) {
  HomeTestEnv env;
  RandomSource random(7);
  auto* b = new MenuBackdrop(true, random, 1.5, &env.root);
  b->resize(1600, 900);
  env.root.show();
  ASSERT_TRUE(b->parallax_on());
  for (int i = 0; i < 24; ++i) b->step(1.0 / 60, QPointF(0, 0));  // 0.4 s in the top-left corner
  EXPECT_NEAR(b->pointer().x(), -(1 - std::exp(-1.0)), 0.01);
  EXPECT_NEAR(b->pointer().y(), -(1 - std::exp(-1.0)), 0.01);
  for (int i = 0; i < 600; ++i) b->step(1.0 / 60, QPointF(-300, -500));  // outside: the nearest edge
  EXPECT_NEAR(b->drift_offset().x(), 14.0, 1e-3);
  EXPECT_NEAR(b->drift_offset().y(), 14.0, 1e-3);
}

TEST(MenuBackdrop, NoParallaxWhereItIsNotAllowed) {
  HomeTestEnv env;
  RandomSource random;
  auto* b = new MenuBackdrop(false, random, 1.5, &env.root);
  b->resize(1280, 720);
  env.root.show();
  EXPECT_FALSE(b->parallax_on());
  for (int i = 0; i < 60; ++i) b->step(1.0 / 60, QPointF(0, 0));
  EXPECT_EQ(b->pointer(), QPointF(0, 0));
  EXPECT_EQ(b->drift_offset(), QPointF(0, 0));
}

TEST(MenuBackdrop, ZoomCycleStartsAndReturnsAtItsSmallest) {
  HomeTestEnv env;
  RandomSource random;
  auto* b = new MenuBackdrop(false, random, 1.5, &env.root);
  b->resize(800, 600);
  EXPECT_DOUBLE_EQ(b->zoom(), MenuBackdrop::KB_FROM);
  for (int i = 0; i < 38 * 60; ++i) b->step(1.0 / 60, {});
  EXPECT_NEAR(b->zoom(), MenuBackdrop::KB_TO, 1e-6);
  for (int i = 0; i < 38 * 60; ++i) b->step(1.0 / 60, {});
  EXPECT_NEAR(b->zoom(), MenuBackdrop::KB_FROM, 1e-6);
}

TEST(MenuBackdrop, EmbersRiseFromBelowTheWholeWidthAndFollowTheQuality) {
  HomeTestEnv env;
  RandomSource random(11);
  auto* narrow = new MenuBackdrop(false, random, 1.5, &env.root);
  narrow->resize(150, 600);
  EXPECT_EQ(narrow->ember_box_half(), QPointF(100, 6));
  EXPECT_EQ(narrow->ember_box_centre(), QPointF(75, 608));
  auto* b = new MenuBackdrop(false, random, 1.5, &env.root);
  b->resize(1600, 900);
  env.root.show();
  ASSERT_EQ(b->embers().size(), size_t(MenuBackdrop::EMBERS_FULL));
  // Pre-run: embers are already spread up the screen, all still alive.
  int on_screen = 0;
  for (const auto& e : b->embers()) {
    EXPECT_LT(e.age, MenuBackdrop::EMBER_LIFE);
    if (e.pos.y() < 900) ++on_screen;
  }
  EXPECT_GT(on_screen, MenuBackdrop::EMBERS_FULL / 2);
  // ... from below the whole width of the backdrop's own size, not from
  // where a widget without a size yet would have put them: the youngest
  // are still low, and many stand in the right half.
  const auto count = [&](auto pred) { return std::count_if(b->embers().begin(), b->embers().end(), pred); };
  EXPECT_GE(count([](const MenuBackdrop::Ember& e) { return e.pos.y() > 600 && e.pos.y() < 900; }), 2);
  EXPECT_GE(count([](const MenuBackdrop::Ember& e) { return e.pos.x() > 1100; }), MenuBackdrop::EMBERS_FULL / 6);
  // Every new ember starts in the box below the screen, moving up.
  for (int i = 0; i < 12 * 60; ++i) b->step(1.0 / 60, {});
  for (const auto& e : b->embers())
    if (e.age < 0.05) {
      EXPECT_GE(e.pos.y(), 900.0);
      EXPECT_LT(e.vel.y(), 0.0);
    }
  EXPECT_TRUE(b->embers_shown());
  env.simplify(true);
  EXPECT_FALSE(b->embers_shown());
  const auto frozen = b->embers().front().pos;
  b->step(0.5, {});
  EXPECT_EQ(b->embers().front().pos, frozen);
  env.simplify(false);
  EXPECT_TRUE(b->embers_shown());
  b->step(0.5, {});
  EXPECT_NE(b->embers().front().pos, frozen);
}

TEST(MenuBackdrop, VideoFrameCoversTheScreen) {
  RandomSource random;
  MenuBackdrop b(false, random, 1.5);
  for (QSize s : {QSize(1920, 1080), QSize(720, 1520)}) {
    b.resize(s);
    const QRectF f = b.video_frame();
    EXPECT_NEAR(f.width() / f.height(), 1.5, 1e-9);
    EXPECT_TRUE(f.contains(QRectF(0, 0, s.width(), s.height())));
  }
}

// The region of each paint the backdrop gets.
struct PaintRegions : QObject {
  QRegion painted;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return QObject::eventFilter(o, e);
  }
};

TEST(MenuBackdrop, AFramesRepaintOfTheEmbersGivesTheWholePicture) {
  HomeTestEnv env;
  RandomSource random(5);
  auto* b = new MenuBackdrop(false, random, 1.5, &env.root);
  b->resize(1152, 648);
  QImage picture(64, 36, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(40 + 3 * x, 30 + 4 * y, 90));
  b->set_picture(picture);
  env.root.show();
  const auto whole = [b] {
    QImage img(b->size() * 10 / 9, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(10.0 / 9.0);  // the stage's stretch at 1280 x 720
    img.fill(Qt::black);
    b->render(&img);
    return img;
  };
  // A whole cycle of the zoom: the embers rise from the box of this size, and
  // the zoom starts again at its slowest.
  for (int i = 0; i < int(2 * MenuBackdrop::KB_SEC * 4); ++i) b->step(0.25, {});
  PaintRegions regions;
  b->installEventFilter(&regions);
  QApplication::processEvents();
  for (int frame = 0; frame < 5; ++frame) {
    QImage shown = whole();
    regions.painted = QRegion();
    // A long step, so each ember leaves its old box (the zoom, still at the
    // slow start of its cycle, moves less than half a pixel in all).
    b->step(0.25, {});
    QApplication::processEvents();
    const QRegion asked = regions.painted;
    ASSERT_FALSE(asked.isEmpty());
    // Only the embers' boxes: far less than the screen.
    EXPECT_LT(double(std::accumulate(asked.begin(), asked.end(), 0LL,
                                     [](long long n, const QRect& r) { return n + r.width() * r.height(); })),
              0.1 * b->width() * b->height());
    b->render(&shown, asked.boundingRect().topLeft(), asked);  // the region's corner lands on the offset
    EXPECT_EQ(shown, whole()) << "frame " << frame;
  }
  b->removeEventFilter(&regions);
  // Every ember on the screen is drawn: its centre is brighter than the backdrop without embers.
  const QImage with = whole();
  const std::vector<MenuBackdrop::Ember> embers = b->embers();
  env.simplify(true);
  const QImage without = whole();
  int seen = 0;
  for (const MenuBackdrop::Ember& e : embers) {
    const QPoint at = (e.pos * 10.0 / 9.0).toPoint();
    if (e.age < 1.0 || e.age > MenuBackdrop::EMBER_LIFE - 1.0 || !with.rect().contains(at)) continue;  // faint
    ++seen;
    EXPECT_GT(qRed(with.pixel(at)), qRed(without.pixel(at))) << "ember at " << e.pos.x() << "," << e.pos.y();
  }
  EXPECT_GT(seen, 2);
}

}  // namespace
