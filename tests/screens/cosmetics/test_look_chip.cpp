// Look chips and portrait discs: their measures, the part of a picture a disc
// shows, and what a chip shows for each kind of look.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "../../support/english_texts.h"
#include "core/dict.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/cosmetics/look_chip.h"
#include "services/app/services.h"

namespace {

// Checks look chips from their bare measures up to the widget, then the lookup of portrait
// pictures. chip_metrics and disc_region are compared as numbers, draw_disc and draw_chip by
// painting onto transparent canvases and reading pixels back, and set_look on a real child widget.
// canvas makes the blank pictures and chip_image turns one look into one picture. The content root
// is shared by the whole process, so LocaleEnv sets it again in its destructor.
TEST(LookChip, RadiusRingAndDiscFollowTheSizeAndTheFrame) {
  // The expected radius is half the smaller side less 1, so 30 gives 14. Without a frame style the
  // ring is 18 % of the radius but at least 2: 14 gives 2.52, while 4 would give 0.72 and is
  // raised to 2. The disc is what remains, 14 - 2.52 = 11.48. A side of 7 is still drawn, with a
  // disc of 0.5; a side of 6 is not.
  struct Case {
    QSizeF size;
    QString frame;
    bool drawn, framed;
    double radius, ring, disc;
  } cases[] = {
      {{30, 30}, "", true, false, 14, 2.52, 11.48},
      {{30, 30}, "league_gold", true, true, 14, 4, 10},
      {{30, 30}, "gold", true, false, 14, 2.52, 11.48},  // not a frame style
      {{40, 30}, "", true, false, 14, 2.52, 11.48},      // the smaller side
      {{10, 10}, "", true, false, 4, 2, 2},              // the ring's minimum
      {{7, 7}, "", true, false, 2.5, 2, 0.5},
      {{6, 30}, "", false, false, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " " << c.frame.toStdString());
    LookChip::ChipMetrics m = LookChip::chip_metrics(c.size, c.frame);
    EXPECT_EQ(m.drawn, c.drawn);
    EXPECT_EQ(m.framed, c.framed);
    EXPECT_NEAR(m.radius, c.radius, 1e-9);
    EXPECT_NEAR(m.ring, c.ring, 1e-9);
    // The disc has no meaning for a chip that is not drawn, so it is left unchecked there.
    if (c.drawn) {
      EXPECT_NEAR(m.disc, c.disc, 1e-9);
    }
  }
}

TEST(LookChip, ADiscShowsTheSquareOfTallAndWidePictures) {
  // The shift of a tall picture is 6 % of its height: 0.06 * 768 = 46.08. In the atlas row it is
  // added to the region's own origin, 200 + 0.06 * 96 = 205.76. A wide picture loses the same on
  // both sides, (768 - 512) / 2 = 128.
  struct Case {
    QRectF region, want;
  } cases[] = {
      {{0, 0, 512, 768}, {0, 46.08, 512, 512}},  // 6 % down, as high as wide
      {{0, 0, 768, 512}, {128, 0, 512, 512}},    // centred
      {{0, 0, 500, 520}, {0, 0, 500, 520}},      // 4 % taller: whole
      {{0, 0, 520, 500}, {0, 0, 520, 500}},
      {{100, 200, 64, 96}, {100, 205.76, 64, 64}},  // a region of an atlas keeps its origin
  };
  for (const Case& c : cases) {
    QRectF got = LookChip::disc_region(c.region);
    EXPECT_NEAR(got.x(), c.want.x(), 1e-9);
    EXPECT_NEAR(got.y(), c.want.y(), 1e-9);
    EXPECT_NEAR(got.width(), c.want.width(), 1e-9);
    EXPECT_NEAR(got.height(), c.want.height(), 1e-9);
  }
}

QImage canvas(int side) {
  // A QImage made from a size alone holds undefined pixels, so the fill is needed before canvases
  // can be compared or their alpha read.
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

TEST(LookChip, TheDiscSamplesOnlyItsSquare) {
  // A card-art-sized picture: red in its top 6 % and below the square, blue in it.
  QImage art(512, 768, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::red);
  QPainter ap(&art);
  ap.fillRect(QRectF(0, 46.08, 512, 512), Qt::blue);
  ap.end();
  QImage img = canvas(100);
  QPainter p(&img);
  // The disc covers 10 to 90 on the canvas, and the outer sample points lie 37 px from the centre,
  // just inside its rim. If the whole picture were squeezed in, one canvas pixel would cover 9.6
  // picture rows, and y = 13 would show row 29 or so, which is red. With the square alone a pixel
  // covers 6.4 rows, and the same point shows row 65 or so, which is blue.
  LookChip::draw_disc(p, QPointF(50, 50), 40, art);
  p.end();
  for (QPoint pt : {QPoint(50, 13), QPoint(50, 87), QPoint(13, 50), QPoint(50, 50)}) {
    QColor c = img.pixelColor(pt);
    EXPECT_GT(c.blue(), 200) << pt.x() << "," << pt.y();
    EXPECT_LT(c.red(), 40) << pt.x() << "," << pt.y();
  }
  EXPECT_EQ(img.pixelColor(8, 8).alpha(), 0) << "outside the circle";

  // Nothing for a missing picture, a 1 px radius or an image with a zero side.
  QImage untouched = canvas(100);
  QImage img2 = canvas(100);
  QPainter p2(&img2);
  // Each call has one thing wrong: here the radius is good and the picture is null, in the next
  // the picture is good and the radius too small.
  LookChip::draw_disc(p2, QPointF(50, 50), 40, QImage());
  LookChip::draw_disc(p2, QPointF(50, 50), 1.0, art);
  p2.end();
  EXPECT_EQ(img2, untouched);
}

// The folder is declared before the texts, so it is removed after they are destroyed.
struct LocaleEnv {
  QTemporaryDir tmp;
  std::unique_ptr<I18nManager> i18n;
  LocaleEnv() {
    i18n = packaged_english_texts(tmp);
  }
  ~LocaleEnv() { Paths::set_content(""); }
};

// Paints through the static draw_chip without a widget, so the ring that a frame widget would add
// is not in the picture.
QImage chip_image(const PlayerLook& look, const QString& name, int side = 30, const QImage& picture = {}) {
  QImage img = canvas(side);
  QPainter p(&img);
  LookChip::draw_chip(p, QSizeF(side, side), look, name, picture);
  return img;
}

TEST(LookChip, ShownForAnAvatarOrAFrameWithTheFrameWidgetOnlyForAFrameStyle) {
  LocaleEnv env;
  QWidget row;
  // isVisible is true only when every ancestor is shown as well, so the row has to be shown before
  // the chip's own state can be read.
  row.show();
  auto* chip = new LookChip(nullptr, *env.i18n, &row);
  chip->resize(30, 30);
  chip->set_look({}, "mira");
  EXPECT_FALSE(chip->isVisible());

  chip->set_look({"", "league_gold"}, "mira");
  EXPECT_TRUE(chip->isVisible());
  EXPECT_NE(chip->findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);
  EXPECT_EQ(chip->toolTip(), "Gold league frame");
  EXPECT_TRUE(chip->testAttribute(Qt::WA_TransparentForMouseEvents));

  // An id that is no frame style: still shown, no frame widget, the raw id as its tooltip.
  chip->set_look({"", "velvet"}, "mira");
  EXPECT_TRUE(chip->isVisible());
  // No events run between the two set_look calls, so the gold frame must be gone at once; one
  // merely queued with deleteLater would still be found here.
  EXPECT_EQ(chip->findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);
  EXPECT_EQ(chip->toolTip(), "velvet");

  // An avatar alone is enough to show the chip, and the tooltip of the look before must not stay
  // behind.
  chip->set_look({"hero:nobody", ""}, "mira");
  EXPECT_TRUE(chip->isVisible());
  EXPECT_EQ(chip->toolTip(), "");
}

TEST(LookChip, TheChipDrawsTheInitialTheGreyRingOrThePicture) {
  const QColor letter = QColor::fromRgbF(0.86f, 0.81f, 0.73f);
  // Counts the pixels within 20 of the letter's colour, about 219, 207, 186, in each channel.
  // Smoothed edges blend into the disc and fall outside that range, so the test asks for more than
  // a handful and not for an exact number.
  auto count_letter_pixels = [&](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        QColor c = img.pixelColor(x, y);
        n += std::abs(c.red() - letter.red()) < 20 && std::abs(c.green() - letter.green()) < 20 &&
             std::abs(c.blue() - letter.blue()) < 20;
      }
    return n;
  };
  // A frame only: the initial on the dark disc, no grey ring (the frame widget draws one).
  QImage framed = chip_image({"", "league_gold"}, "mira");
  EXPECT_GT(count_letter_pixels(framed), 5);
  EXPECT_EQ(count_letter_pixels(chip_image({"", "league_gold"}, "")), 0) << "no name, no letter";
  // The grey ring at radius - 0.75 only without a frame style.
  const QPoint on_ring(15 + 13, 15);  // centre 15, radius 14
  // Pixel 28 spans 13 to 14 px right of the centre, so the ring's middle at 13.25 falls inside it.
  // Dark here means no ring; velvet is no frame style and gets the grey one.
  EXPECT_LT(framed.pixelColor(on_ring).red(), 40);
  EXPECT_GT(chip_image({"", "velvet"}, "mira").pixelColor(on_ring).red(), 60);

  // With a picture the disc shows it in place of the letter.
  QImage green(64, 64, QImage::Format_ARGB32_Premultiplied);
  green.fill(Qt::green);
  QImage pictured = chip_image({"hero:warden", ""}, "mira", 30, green);
  EXPECT_GT(pictured.pixelColor(15, 15).green(), 200);
  EXPECT_EQ(count_letter_pixels(pictured), 0);
  // A picture without an avatar id is not shown.
  EXPECT_LT(chip_image({"", "velvet"}, "mira", 30, green).pixelColor(15, 20).green(), 100);

  // 6 px or less: nothing at all.
  EXPECT_EQ(chip_image({"hero:warden", "champion"}, "mira", 6, green), canvas(6));
}

TEST(LookChip, TheLookOfARowReadsAvatarAndFrameAsText) {
  // Markup in the avatar stays as it came, neither stripped nor escaped, and a frame that is a
  // number counts as no frame.
  PlayerLook look = PlayerLook::from_dict(Dict{{"avatar", "<b>hero:x</b>"}, {"frame", 7}});
  EXPECT_EQ(look.avatar, "<b>hero:x</b>");
  EXPECT_EQ(look.frame, "");
  // A value that is not even an object gives the empty look and no error.
  EXPECT_TRUE(PlayerLook::from_dict(Dict::array()).empty());
  EXPECT_TRUE(PlayerLook::from_dict(Dict::object()).empty());
}

TEST(LookChip, ChipsFillASheet) {
  LocaleEnv env;
  QImage sheet(8 * 56 + 8, 56 * 2 + 8, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(24, 20, 28));
  QImage portrait(96, 128, QImage::Format_ARGB32_Premultiplied);
  portrait.fill(QColor(180, 120, 70));
  QPainter pp(&portrait);
  pp.setBrush(QColor(240, 210, 170));
  pp.setPen(Qt::NoPen);
  pp.drawEllipse(QPointF(48, 50), 26, 30);
  pp.end();
  const PlayerLook looks[] = {{"", "league_bronze"}, {"", "velvet"},     {"hero:a", ""},     {"hero:a", "league_gold"},
                              {"hero:a", "champion"}, {"", "account_25"}, {"hero:a", "podium"}, {"", "league_master"}};
  QPainter sp(&sheet);
  int sides[] = {30, 48};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 8; ++i) {
      const int side = sides[row];
      QImage img = canvas(side);
      QPainter p(&img);
      // The chip goes first and the frame over it, as the frame widget lies on top of its parent
      // chip.
      LookChip::draw_chip(p, QSizeF(side, side), looks[i], "mira", looks[i].avatar.isEmpty() ? QImage() : portrait);
      AvatarFrame::draw(p, QSizeF(side, side), looks[i].frame.toStdString());
      p.end();
      EXPECT_NE(img, canvas(side));
      // Cells are 56 px apart, and a smaller chip is centred in the 48 px of the larger one: a 30
      // px chip is moved by 9, so the second in the row starts at x = 8 + 56 + 9 = 73.
      sp.drawImage(QPointF(8 + i * 56 + (48 - side) / 2.0, 8 + row * 56 + (48 - side) / 2.0), img);
    }
  sp.end();
  QString dir = qEnvironmentVariable("QUORVAL_SHOTS");
  // QImage::save makes no folders, so the named one must exist already; the result is not checked,
  // and the test passes either way.
  if (!dir.isEmpty()) sheet.save(dir + "/chips_30_48.png");
}

}  // namespace

#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "screens/card/card_art_manager.h"
#include "screens/cosmetics/look_pictures.h"

namespace {

TEST(LookPictures, HeroesAndCardsOfTheCataloguesHavePicturesOtherIdsNone) {
  Paths::set_content(QUORVAL_CONTENT);
  CardDatabase cards;
  cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  HeroDatabase heroes;
  heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
  ArtManager art;
  LookPictures pictures(cards, heroes, art);
  QImage hero = pictures.portrait_texture("hero:hero_hum_king");
  ASSERT_FALSE(hero.isNull());
  EXPECT_LE(hero.height(), hero.width() * 1.2) << "a tall portrait comes square-cropped";
  EXPECT_FALSE(pictures.portrait_texture("card:card_hum_militia").isNull());
  // An id needs its kind in front, in lower case, and a name the catalogue knows: the king's bare
  // id and the one with a capital H find nothing, though hero:hero_hum_king does.
  for (QString id : {"", "hero_hum_king", "hero:", "hero:no_such_hero", "card:no_such_card", "Hero:hero_hum_king"})
    EXPECT_TRUE(pictures.portrait_texture(id).isNull()) << id.toStdString();
  Paths::set_content("");
}

}  // namespace
