// The poster row: its sizes in the room given, the rim tint, the caption and
// title fitting, the badge, hover, the drift that runs only on screen, and
// the row's posters moving their art on in the same frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <map>
#include <set>

#include "home_test_env.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_posters.h"

namespace {

TEST(MenuPosters, RowSizesInTheRoomGiven) {
  struct Case {
    double max_w, max_h;
    QSize poster;
    double scale;
    int row_w;
  };
  const Case cases[] = {
      {2000, 900, QSize(210, 196), 1.0, 666},
      {450, 400, QSize(138, 128), 138.0 / 210.0, 450},
      {1000, 150, QSize(160, 150), 150.0 / 196.0, 3 * 160 + 36},
      {200, 400, QSize(84, 78), 0.55, 288},
  };
  for (const Case& c : cases) {
    MenuPosters row;
    row.layout(1.0, c.max_w, c.max_h);
    SCOPED_TRACE(std::to_string(c.max_w) + " x " + std::to_string(c.max_h));
    for (const QString& id : MenuPosters::IDS) EXPECT_EQ(row.tiles[id]->size(), c.poster);
    EXPECT_NEAR(row.tile_scale(), c.scale, 1e-3);
    EXPECT_EQ(row.size(), QSize(c.row_w, c.poster.height()));
    EXPECT_EQ(row.tiles["challenges"]->pos(), QPoint(c.poster.width() + 18, 0));
  }
}

TEST(MenuPosters, TransparentFactionGivesTheDefaultTint) {
  MenuPosters row;
  row.set_faction_tint(QColor(0, 0, 0, 0));
  for (const QString& id : MenuPosters::IDS) EXPECT_EQ(row.tiles[id]->rim_colour(), MenuPosterTile::DEFAULT_TINT);
  row.set_faction_tint(QColor::fromRgbF(0.24f, 0.44f, 0.84f, 1.0f));
  const QColor tint = row.tiles["campaign"]->rim_colour();
  EXPECT_NEAR(tint.alphaF(), 0.5 + (0.22 - 0.5) * 0.35, 0.01);
  EXPECT_NEAR(tint.blueF(), 0.84 + (0.78 - 0.84) * 0.35, 0.01);
}

TEST(MenuPosters, CaptionAndTitleFitTheTile) {
  MenuPosterTile tile("campaign", 0);
  tile.layout(QSize(210, 196), 1.0);
  tile.set_texts("Campaign", "Chapters of the war");
  EXPECT_TRUE(tile.caption_shown());
  EXPECT_EQ(tile.caption(), "CHAPTERS OF THE WAR");
  EXPECT_EQ(tile.title_px(), 28);
  const QRect with_caption = tile.title_rect();
  EXPECT_LT(with_caption.bottom(), tile.caption_rect().bottom());
  tile.set_texts("Campaign", "");
  EXPECT_FALSE(tile.caption_shown());
  EXPECT_GT(tile.title_rect().top(), with_caption.top()) << "the title moves down to the foot";
  tile.set_texts("The Long and Winding Campaign of the Seven Kingdoms", "");
  EXPECT_EQ(tile.title_px(), 10);
  EXPECT_TRUE(tile.shown_title().endsWith(QChar(0x2026)));
  EXPECT_TRUE(tile.toolTip().isEmpty());
}

TEST(MenuPosters, BadgeShowsOnlyWithText) {
  MenuPosterTile tile("tournaments", 0.74);
  tile.set_badge("!");
  EXPECT_TRUE(tile.badge_shown());
  tile.set_badge("");
  EXPECT_FALSE(tile.badge_shown());
}

TEST(MenuPosters, DriftRunsOnlyOnScreenAndStartsOverFromItsStart) {
  HomeTestEnv env;
  auto* row = new MenuPosters(&env.root);
  row->layout(1.0, 2000, 900);
  env.root.show();
  std::vector<QPointF> starts;
  for (const QString& id : MenuPosters::IDS) {
    MenuPosterTile* t = row->tiles[id];
    EXPECT_TRUE(t->drifting()) << id.toStdString();
    starts.push_back(t->drift_from());
    EXPECT_EQ(t->drift_offset(), t->drift_from());
  }
  // Three phases, three different diagonals.
  EXPECT_NE(starts[0], starts[1]);
  EXPECT_NE(starts[1], starts[2]);
  MenuPosterTile* t = row->tiles["campaign"];
  env.frames.advance(7.0);
  const QPointF midway = t->drift_offset();
  EXPECT_NE(midway, t->drift_from());
  // Halfway through a leg the layer passes the centre (-7 % of the tile on each axis).
  EXPECT_NEAR(midway.x(), -0.07 * 210, 0.5);
  EXPECT_NEAR(midway.y(), -0.07 * 196, 0.5);
  row->hide();
  EXPECT_FALSE(t->drifting());
  env.frames.advance(3.0);
  EXPECT_EQ(t->drift_offset(), midway);
  row->show();
  EXPECT_TRUE(t->drifting());
  EXPECT_EQ(t->drift_offset(), t->drift_from());
}

TEST(MenuPosters, HoverLiftsTheFaceButNotTheButtonAndPressReportsTheId) {
  HomeTestEnv env;
  auto* row = new MenuPosters(&env.root);
  row->layout(1.0, 2000, 900);
  env.root.show();
  MenuPosterTile* t = row->tiles["challenges"];
  const QRect before = t->geometry();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(t, &enter);
  EXPECT_EQ(t->rim_colour(), MenuPosterTile::HOT_RIM);
  env.frames.advance(0.6);
  EXPECT_NEAR(t->lift(), -6.0, 1e-6);
  EXPECT_NEAR(t->zoom(), 1.06, 1e-6);
  EXPECT_EQ(t->geometry(), before);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(t, &leave);
  env.frames.advance(0.6);
  EXPECT_NEAR(t->lift(), 0.0, 1e-6);
  EXPECT_EQ(t->rim_colour(), MenuPosterTile::DEFAULT_TINT);
  QSignalSpy pressed(row, &MenuPosters::tile_pressed);
  QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_EQ(pressed.count(), 1);
  EXPECT_EQ(pressed.at(0).at(0).toString(), "challenges");
}

// Which posters were painted.
struct PaintedTiles : QObject {
  std::set<QObject*> painted;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted.insert(o);
    return QObject::eventFilter(o, e);
  }
};

TEST(MenuPosters, TheRowsPostersMoveTheirArtOnInTheSameFrames) {
  HomeTestEnv env;
  auto* row = new MenuPosters(&env.root);
  QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) art.setPixelColor(x, y, QColor(4 * x, 4 * y, 120));
  row->set_art({{"campaign", art}, {"challenges", art}, {"tournaments", art}});
  row->layout(1.0, 2000, 900);
  row->move(200, 500);  // away from the pointer: no poster is hovered
  QCursor::setPos(env.root.mapToGlobal(QPoint(5, 5)));
  env.root.show();
  QApplication::processEvents();
  for (auto& [id, tile] : row->tiles) ASSERT_FALSE(tile->hot()) << id.toStdString();
  PaintedTiles tally;
  for (auto& [id, tile] : row->tiles) tile->installEventFilter(&tally);
  int frames_painted = 0;
  std::map<QString, QPointF> last;
  for (auto& [id, tile] : row->tiles) last[id] = tile->drift_offset();
  for (int frame = 0; frame < 240; ++frame) {
    tally.painted.clear();
    env.frames.advance(1.0 / 60);
    QApplication::processEvents();
    // One poster's art due to move repaints all three; none of them lags half a pixel.
    EXPECT_TRUE(tally.painted.empty() || tally.painted.size() == 3u) << "frame " << frame;
    for (auto& [id, tile] : row->tiles) {
      const QPointF moved = tile->drift_offset() - last[id];
      if (tally.painted.count(tile)) last[id] = tile->drift_offset();
      else EXPECT_LT(std::abs(moved.x()) + std::abs(moved.y()), 0.5) << id.toStdString() << " frame " << frame;
    }
    if (!tally.painted.empty()) ++frames_painted;
  }
  EXPECT_GT(frames_painted, 4);
  EXPECT_LT(frames_painted, 120);  // the art moves on a few times a second, not every frame
}

TEST(MenuPosters, TheTilesKeptPictureInBandsIsTheTilePaintedStraightOntoTheStage) {
  HomeTestEnv env;
  auto* row = new MenuPosters(&env.root);
  QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) art.setPixelColor(x, y, QColor(4 * x, 255 - 4 * y, 90));
  row->set_art({{"campaign", art}});
  row->layout(1.0, 2000, 900);
  MenuPosterTile* tile = row->tiles["campaign"];
  tile->set_texts("Campaign", "The story of the war");
  tile->set_badge("NEW");
  env.root.show();
  env.frames.advance(3.0);  // the art some way along its drift
  // On the stretched stage (10/9), over a clear backdrop (the picture copied
  // onto it is the picture itself); the picture is taller than a band, so it
  // is painted in several. At a place on whole device pixels and at one
  // between them, as the stage puts a tile.
  const double stretch = 10.0 / 9.0;
  ASSERT_GT(tile->height() * stretch, 2 * MenuPosterTile::BAND_ROWS);
  const QSize size(int(std::ceil((tile->width() + 18) * stretch)), int(std::ceil((tile->height() + 27) * stretch)));
  QImage kept;
  for (const QPoint offset : {QPoint(9, 18), QPoint(7, 5)}) {
    SCOPED_TRACE(offset.x());
    QImage whole;
    for (QImage* img : {&kept, &whole}) {
      *img = QImage(size, QImage::Format_ARGB32_Premultiplied);
      img->setDevicePixelRatio(stretch);
      img->fill(Qt::transparent);
      QPainter p(img);
      if (img == &kept) {
        tile->render(&p, offset, QRegion(tile->rect()), QWidget::RenderFlags());
      } else {
        // The tile painted straight onto the stretched stage: the kept picture
        // must land on the same device pixels, none dropped nor doubled.
        p.translate(offset);
        tile->paint_tile(p);
      }
      p.end();
      img->setDevicePixelRatio(1.0);
    }
    // The picture was kept, on the device's pixel grid: the tile's pixels and
    // the part of a pixel its corner lies in.
    const QRectF box(QPointF(offset) * stretch, QSizeF(tile->size()) * stretch);
    const QSize kept_size = tile->kept_picture_size();
    EXPECT_GE(kept_size.width(), int(std::ceil(box.width())));
    EXPECT_GE(kept_size.height(), int(std::ceil(box.height())));
    EXPECT_LE(kept_size.width(), int(std::ceil(box.width())) + 1);
    EXPECT_LE(kept_size.height(), int(std::ceil(box.height())) + 1);
    // Compared inside the tile's rim (drawn straight, the shadows also spill
    // out of the tile, and the rim's antialiased corners at its fractional
    // right edge round a few levels apart).
    const QRect inside = QRect(QPoint(int(std::ceil(box.left())), int(std::ceil(box.top()))),
                               QPoint(int(std::floor(box.right())) - 1, int(std::floor(box.bottom())) - 1))
                             .adjusted(2, 2, -2, -2);
    int most = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QRgb a = kept.pixel(x, y), b = whole.pixel(x, y);
        most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    // A gradient's steps may round one level apart where a band starts it afresh.
    EXPECT_LE(most, 1);
  }
  HomeTestEnv::save_shot(kept, "poster_kept.png");
}

}  // namespace
