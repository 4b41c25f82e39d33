// The stage view renders only the window's damage: a child that repaints is
// rendered alone, not the whole stage, and parts handed to the window one
// by one (small things far apart) are rendered without what lies between.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "screens/shell/stage_view.h"

namespace {

class Swatch : public QWidget {
 public:
  using QWidget::QWidget;
  QColor colour = Qt::gray;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), colour);
  }
};

void settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

long area_of(const QRegion& r) {
  long a = 0;
  for (const QRect& part : r) a += long(part.width()) * part.height();
  return a;
}

QRgb live_at(StageView& view, QPointF stage_point) {
  const QImage live = view.screen()->grabWindow(view.winId()).toImage();
  return live.pixel(view.to_window(stage_point).toPoint());
}

struct Stage {
  QWidget stage;
  Swatch* left;
  Swatch* right;
  Swatch* between;
  std::unique_ptr<StageView> shown;
  StageView& view;
  Stage() : view(make_view()) {}
  // The children first: a widget made after its parent shows stays hidden.
  StageView& make_view() {
    stage.setAutoFillBackground(true);
    stage.setPalette(QPalette(QColor(20, 20, 24)));
    left = new Swatch(&stage);
    left->setGeometry(40, 60, 30, 20);
    right = new Swatch(&stage);
    right->setGeometry(1040, 560, 30, 20);
    between = new Swatch(&stage);
    between->setGeometry(540, 300, 60, 40);
    shown = std::make_unique<StageView>(&stage);
    shown->resize(1280, 720);
    shown->show();
    settle();
    // The stage's first repaint after it shows is the whole of it; what follows is damage.
    between->update();
    settle();
    return *shown;
  }
};

}  // namespace

TEST(StageViewDamage, AChildsRepaintIsRenderedAloneNotTheWholeStage) {
  Stage s;
  const int others = s.between->paints + s.right->paints;
  s.left->colour = Qt::red;
  s.left->update();
  settle();
  const QRegion painted = s.view.last_painted();
  ASSERT_FALSE(painted.isEmpty());
  EXPECT_TRUE(painted.boundingRect().contains(s.left->geometry()));
  EXPECT_LE(area_of(painted), long(s.left->width() + 6) * (s.left->height() + 6))
      << "the child's box and the stretch's rounding, no more";
  EXPECT_EQ(s.between->paints + s.right->paints, others) << "nothing else was painted";
  EXPECT_EQ(QColor(live_at(s.view, QRectF(s.left->geometry()).center())), QColor(Qt::red));
}

TEST(StageViewDamage, PartsHandedToTheWindowAreRenderedWithoutWhatLiesBetween) {
  Stage s;
  const int between = s.between->paints;
  s.left->colour = Qt::red;
  s.right->colour = Qt::blue;
  // Two small things at opposite corners change in one frame.
  StageView::update_parts(&s.stage, {s.left->geometry(), s.right->geometry()});
  settle();
  const QRegion painted = s.view.last_painted();
  EXPECT_TRUE(painted.contains(s.left->geometry().center()));
  EXPECT_TRUE(painted.contains(s.right->geometry().center()));
  EXPECT_FALSE(painted.intersects(s.between->geometry()));
  EXPECT_LT(area_of(painted), 4000L) << "two small boxes, not the box round both";
  EXPECT_EQ(s.between->paints, between);
  EXPECT_EQ(QColor(live_at(s.view, QRectF(s.left->geometry()).center())), QColor(Qt::red));
  EXPECT_EQ(QColor(live_at(s.view, QRectF(s.right->geometry()).center())), QColor(Qt::blue));
}

TEST(StageViewDamage, PartsOffAStageAreAPlainUpdate) {
  QWidget window;
  window.resize(300, 200);
  auto* swatch = new Swatch(&window);
  swatch->setGeometry(10, 10, 50, 50);
  window.show();
  settle();
  const int paints = swatch->paints;
  StageView::update_parts(swatch, {QRect(0, 0, 10, 10)});
  settle();
  EXPECT_GT(swatch->paints, paints);
}

// Parts handed to the window and a child's own update in the same frame reach
// the window by two roads (the child's goes through the stage's update and
// the scene first): the window repaints once for both, not twice.
TEST(StageViewDamage, PartsAndAChildsUpdateInOneFrameRepaintTheWindowOnce) {
  Stage s;
  struct Count : QObject {
    int requests = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::UpdateRequest) ++requests;
      return false;
    }
  } count;
  s.view.installEventFilter(&count);
  const int lefts = s.left->paints, rights = s.right->paints;
  s.left->colour = Qt::red;
  s.right->colour = Qt::blue;
  StageView::update_parts(&s.stage, {s.left->geometry()});
  s.right->update();
  settle();
  EXPECT_EQ(count.requests, 1) << "one repaint of the window for the frame";
  EXPECT_GT(s.left->paints, lefts);
  EXPECT_GT(s.right->paints, rights);
  EXPECT_EQ(QColor(live_at(s.view, QRectF(s.left->geometry()).center())), QColor(Qt::red));
  EXPECT_EQ(QColor(live_at(s.view, QRectF(s.right->geometry()).center())), QColor(Qt::blue));
}
