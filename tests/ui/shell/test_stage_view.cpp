// The stage view repaints a part of the window with that part of the stage:
// a live window repaints only what changed, so a part drawn elsewhere leaves
// stale or black areas that a full picture of the window never shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/shell/stage_view.h"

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
