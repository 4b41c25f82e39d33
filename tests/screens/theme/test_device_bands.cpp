// Drawing part by part and in bands (below the raster engine's thread-pool
// threshold) gives the pixels of the drawing made whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <numeric>
#include <optional>

#include "screens/theme/device_bands.h"
#include "screens/theme/pixel_placement.h"

namespace {

TEST(DeviceBands, ARegionIsCutIntoBandsThatCoverItExactly) {
  struct Case {
    const char* what;
    std::vector<QRect> rects;
    int rows;
    size_t bands;
  };
  const Case cases[] = {
      {"one short part", {{10, 10, 30, 20}}, 90, 1},
      {"a part of exactly one band", {{0, 0, 50, 90}}, 90, 1},
      {"one row more", {{0, 0, 50, 91}}, 90, 2},
      {"a tall part", {{5, 3, 400, 720}}, 90, 8},
      {"parts far apart", {{0, 0, 16, 16}, {300, 200, 12, 14}, {600, 500, 20, 200}}, 90, 5},
      {"antialiased rows", {{0, 0, 100, 70}}, DeviceBands::EDGED_ROWS, 4},
      {"nothing", {}, 90, 0},
  };
  for (const Case& c : cases) {
    QRegion region;
    for (const QRect& r : c.rects) region += r;
    const std::vector<QRect> bands = DeviceBands::cut(region, c.rows);
    EXPECT_EQ(bands.size(), c.bands) << c.what;
    QRegion covered;
    long long area = 0;
    for (const QRect& b : bands) {
      EXPECT_LE(b.height(), c.rows) << c.what;
      EXPECT_FALSE(covered.intersects(b)) << c.what << ": bands overlap";
      covered += b;
      area += 1LL * b.width() * b.height();
    }
    EXPECT_EQ(covered, region) << c.what;
    const long long want =
        std::accumulate(region.begin(), region.end(), 0LL, [](long long n, const QRect& r) { return n + 1LL * r.width() * r.height(); });
    EXPECT_EQ(area, want) << c.what;
  }
}

// A widget painting what the home screen's layers paint through DeviceBands
// (a filled backdrop, a picture copied pixel for pixel, an antialiased plate
// with a gradient, a stroked ring, a picture scaled smoothly), or straight.
// Not among them: a picture scaled without smoothing or turned, whose
// pixels depend on where a part starts (the backdrop and the fan keep such
// pictures at the device's pixels instead).
class Scene : public QWidget {
 public:
  bool banded = false;
  bool smooth_picture = false;  // exact only in bands of whole rows
  int rows = DeviceBands::ROWS;
  QImage picture;

  Scene() {
    resize(600, 400);
    picture = QImage(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(20 + 6 * x, 200 - 7 * y, (x * y) % 255));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setClipRect(rect());
    const std::optional<PixelPlacement> at = PixelPlacement::of(p);
    const auto draw = [&] {
      p.fillRect(rect(), QColor(12, 10, 16));
      if (at) at->blit(p, picture);
      if (smooth_picture) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(40.5, 30.25, 300, 200), picture);
      }
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath plate;
      plate.addRoundedRect(QRectF(120.5, 90.5, 330, 230), 24, 24);
      QLinearGradient g(0, 90, 0, 320);
      g.setColorAt(0, QColor(255, 200, 90, 140));
      g.setColorAt(1, QColor(20, 10, 60, 220));
      p.fillPath(plate, g);
      p.setPen(QPen(QColor(240, 220, 160, 200), 1.5));
      p.drawEllipse(QRectF(300.3, 60.7, 250, 300));
    };
    if (banded) DeviceBands::paint(p, draw, rows);
    else draw();
  }
};

// The scene rendered as the stage renders it (its stretch at 1280 x 720).
QImage render(Scene& s, const QRegion& region = QRegion(), QImage onto = QImage()) {
  if (onto.isNull()) {
    onto = QImage(s.size() * 10 / 9, QImage::Format_ARGB32_Premultiplied);
    onto.setDevicePixelRatio(10.0 / 9.0);
    onto.fill(Qt::black);
  }
  if (region.isEmpty()) s.render(&onto);
  else s.render(&onto, region.boundingRect().topLeft(), region);  // the region's corner lands on the offset
  return onto;
}

TEST(DeviceBands, APaintPartByPartAndInBandsIsThePaintMadeWhole) {
  Scene s;
  QRegion embers;  // many small parts far apart, as the embers' boxes are
  for (int i = 0; i < 30; ++i) embers += QRect(13 + 19 * i, 360 - 11 * i, 9 + i % 5, 8 + i % 7);
  const QRegion tall = QRegion(100, 0, 300, 400) + QRect(420, 50, 60, 300);
  for (const bool smooth : {false, true}) {
    s.smooth_picture = smooth;
    const QImage whole = render(s);
    for (const int rows : {DeviceBands::ROWS, DeviceBands::EDGED_ROWS})
      for (const QRegion& region : {QRegion(), embers, tall}) {
        if (smooth && !region.isEmpty()) continue;
        s.banded = true;
        s.rows = rows;
        const QImage parts = region.isEmpty() ? render(s) : render(s, region, whole);
        s.banded = false;
        EXPECT_EQ(parts, whole) << "rows " << rows << ", " << region.rectCount() << " parts, smooth " << smooth;
      }
  }
  // Painted in bands, something is drawn at all: the plate's gradient shows.
  s.banded = true;
  const QImage banded = render(s);
  EXPECT_NE(banded.pixel(300, 200), QColor(12, 10, 16).rgb());
}

}  // namespace
