#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "core/dict.h"
#include "ui/menu/start_window.h"

TEST(StartWindow, ShowsTitleAndStatusAndRendersHeadless) {
  StartWindow w;
  w.set_status("64 cards, 12 heroes");
  w.resize(800, 450);
  QImage img = w.grab().toImage();
  ASSERT_EQ(img.size(), QSize(800, 450));
  // The dark backdrop fills the corners.
  QColor corner = img.pixelColor(2, 2);
  EXPECT_LT(corner.lightness(), 40);
  auto* status = w.findChild<QLabel*>("Status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "64 cards, 12 heroes");
  // Some light title text is drawn in the middle band.
  int light = 0;
  for (int x = 0; x < img.width(); ++x)
    for (int y = img.height() / 4; y < img.height() / 2 + 20; ++y)
      if (img.pixelColor(x, y).lightness() > 150) ++light;
  EXPECT_GT(light, 100);
}
