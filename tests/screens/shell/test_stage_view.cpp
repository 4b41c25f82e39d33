// The stage view repaints a part of the window with that part of the stage:
// a live window repaints only what changed, so a part drawn elsewhere leaves
// stale or black areas that a full picture of the window never shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "screens/shell/stage_view.h"

namespace {

// Every pixel of the stage has its own colour, so a part drawn at the wrong
// place shows.
class Pattern : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int y = 0; y < height(); y += 8)
      for (int x = 0; x < width(); x += 8) p.fillRect(x, y, 8, 8, QColor((x / 8 * 7) % 256, (y / 8 * 11) % 256, 90));
  }
};

}  // namespace

TEST(StageViewPaint, APartRepaintedMatchesTheWholePicture) {
  for (const QSize window : {QSize(1280, 720), QSize(720, 1520), QSize(1920, 1080)}) {
    SCOPED_TRACE(window.width());
    Pattern stage;
    StageView view(&stage);
    view.resize(window);
    view.show();
    QApplication::processEvents();
    QWidget* port = view.viewport();
    const QImage whole = port->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect part(port->width() / 2 + 13, port->height() / 3 + 7, 160, 120);
    QImage partial(port->size(), QImage::Format_RGB32);
    partial.fill(Qt::black);
    port->render(&partial, part.topLeft(), QRegion(part));
    int wrong = 0;
    // The inner pixels only: the part's edges may blend with its neighbours.
    for (int y = part.top() + 2; y < part.bottom() - 2; ++y)
      for (int x = part.left() + 2; x < part.right() - 2; ++x) {
        const QRgb a = whole.pixel(x, y), b = partial.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

namespace {

QImage live_picture(StageView& view) {
  // What the window shows: the offscreen screen hands back the window's backing store.
  return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

QPixmap solid(QColor c, QSize size = {120, 80}) {
  QPixmap pm(size);
  pm.fill(c);
  return pm;
}

// Paints its colour; each change repaints it through update() alone.
class Swatch : public QWidget {
 public:
  using QWidget::QWidget;
  void set_colour(QColor c) {
    _colour = c;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

 private:
  QColor _colour = Qt::gray;
};

struct LateChange {
  const char* what;
  // Builds the child on the stage before the window's first paint; returns it.
  std::function<QWidget*(QWidget* stage)> build;
  // What happens to it after the first paint, step by step (one paint each).
  std::function<void(QWidget* child, int step)> change;
  int steps;
  QColor expected;
};

}  // namespace

// Every repaint a child asks for after the window's first paint reaches the
// window: a shadowed label that changes, one shown late, a fade, a widget
// that updates itself. The live window must show what a fresh picture shows.
TEST(StageViewPaint, ChildrenRepaintedAfterTheFirstPaintReachTheWindow) {
  const QColor red(220, 30, 30), green(30, 200, 60), blue(40, 60, 230);
  const std::vector<LateChange> cases = {
      {"a shadowed label whose picture changes",
       [&](QWidget* stage) {
         auto* label = new QLabel(stage);
         label->setPixmap(solid(Qt::darkGray));
         auto* shadow = new QGraphicsDropShadowEffect(label);
         shadow->setBlurRadius(0);
         shadow->setOffset(2, 2);
         label->setGraphicsEffect(shadow);
         return label;
       },
       [&](QWidget* child, int step) { static_cast<QLabel*>(child)->setPixmap(solid(step ? red : Qt::darkGray)); }, 3, red},
      {"a shadowed label shown late",
       [&](QWidget* stage) {
         auto* label = new QLabel(stage);
         label->setPixmap(solid(green));
         auto* shadow = new QGraphicsDropShadowEffect(label);
         shadow->setBlurRadius(0);
         shadow->setOffset(0, 3);
         label->setGraphicsEffect(shadow);
         label->hide();
         return label;
       },
       [&](QWidget* child, int step) { child->setVisible(step > 1); }, 3, green},
      {"a fade of its own",
       [&](QWidget* stage) {
         auto* swatch = new Swatch(stage);
         swatch->set_colour(blue);
         auto* fade = new QGraphicsOpacityEffect(swatch);
         fade->setOpacity(0.0);
         swatch->setGraphicsEffect(fade);
         return swatch;
       },
       [&](QWidget* child, int step) {
         static_cast<QGraphicsOpacityEffect*>(child->graphicsEffect())->setOpacity((step + 1) / 5.0);
       },
       5, blue},
      {"a widget that only calls update()",
       [&](QWidget* stage) { return new Swatch(stage); },
       [&](QWidget* child, int step) { static_cast<Swatch*>(child)->set_colour(step < 2 ? blue : red); }, 3, red},
  };
  for (const LateChange& c : cases) {
    for (const QSize window : {QSize(720, 1520), QSize(1280, 720), QSize(1920, 1080)}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(window.width()) + "x" +
                   std::to_string(window.height()));
      QWidget stage;
      stage.setAutoFillBackground(true);
      stage.setPalette(QPalette(QColor(20, 20, 24)));
      QWidget* child = c.build(&stage);
      child->setGeometry(437, 291, 120, 80);
      StageView view(&stage);
      view.resize(window);
      view.show();
      settle();
      for (int i = 0; i < c.steps; ++i) {
        c.change(child, i);
        settle();
      }
      const QImage live = live_picture(view);
      const QImage fresh = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(live.isNull());
      const QRect area = QRectF(view.to_window(QPointF(child->geometry().topLeft())),
                                view.to_window(QPointF(child->geometry().bottomRight() + QPoint(1, 1))))
                             .toAlignedRect()
                             .adjusted(-4, -4, 4, 4);
      const QPoint centre = area.center();
      const QRgb seen = live.pixel(centre);
      EXPECT_LE(std::abs(qRed(seen) - c.expected.red()) + std::abs(qGreen(seen) - c.expected.green()) +
                    std::abs(qBlue(seen) - c.expected.blue()),
                30)
          << "the window shows " << QColor(seen).name().toStdString() << " where the child is";
      int wrong = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
          const QRgb a = live.pixel(x, y), b = fresh.pixel(x, y);
          if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
            ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "pixels of the window differ from a fresh picture";
    }
  }
}

// A tooltip is a window of its own, off the stage: its text grows and
// shrinks with the stage all the same, and it stays inside the window.
TEST(StageViewTooltips, ATipFollowsTheStretchAndStaysInside) {
  for (const QSize window : {QSize(1920, 1080), QSize(720, 1520), QSize(1152, 648)}) {
    SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
    QWidget stage;
    auto* slot = new QPushButton("slot", &stage);
    slot->setGeometry(1100, 600, 40, 40);  // the design's bottom right corner
    StageView view(&stage);
    view.resize(window);
    view.show();
    settle();
    const QString text = "Deal 2 damage to an enemy unit.\nDrag from the slot onto a target.";
    QToolTip::showText(slot->mapToGlobal(QPoint(20, 0)), text, slot);
    settle();
    QLabel* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = qobject_cast<QLabel*>(w);
    ASSERT_TRUE(tip) << "no tooltip shown";
    const double s = view.transform().m11();
    const QFont base = QToolTip::font();
    const double base_size = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF();
    const double size = tip->font().pixelSize() > 0 ? tip->font().pixelSize() : tip->font().pointSizeF();
    EXPECT_NEAR(size, base_size * s, 0.6) << "the tip's text does not follow the stretch " << s;
    const int unstretched_width = QFontMetrics(base).horizontalAdvance("Drag from the slot onto a target.");
    EXPECT_NEAR(tip->width(), unstretched_width * s, unstretched_width * s * 0.25 + 12);
    const QRect inside(view.viewport()->mapToGlobal(QPoint(0, 0)), view.viewport()->size());
    // The tip's own area; a window frame, where the platform draws one, is the system's.
    EXPECT_TRUE(inside.contains(tip->geometry())) << "the tip leaves the window";
    QToolTip::hideText();
    settle();
  }
}
