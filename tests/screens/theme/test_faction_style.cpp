// The menu style's scale, fonts and factories; the faction colours and
// emblems; the round medallion of a picture. A gallery of emblems and
// medallions is saved at three sizes to look at.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/paths.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/flat_style.h"
#include "screens/theme/menu_style.h"
#include "services/app/ui_asset_manager.h"

namespace {

// The folder is relative to the working directory unless the environment names one. mkpath also
// creates missing parents and accepts a folder that already exists.
QString shot_dir() {
  QString dir = qEnvironmentVariable("QUORVAL_SHOTS", "screenshots");
  QDir().mkpath(dir);
  return dir;
}

// A missing or unreadable file gives a null image, which the caller has to check.
QImage portrait(const char* id) {
  return QImage(QString(QUORVAL_CONTENT) + "/assets/images/heroes/" + id + ".png");
}

}  // namespace

TEST(MenuStyle, ScaleAndFontSizes) {
  // The values fit the smaller of width / 1600 and height / 900, held between 0.5 and 1.6. So 3200
  // x 1800 would be 2 but stops at 1.6, 400 x 900 would be 0.25 but is raised to 0.5, and 1600 x
  // 600 follows its height: 600 / 900.
  EXPECT_DOUBLE_EQ(MenuStyle::scale_for({1280, 720}), 0.8);
  EXPECT_DOUBLE_EQ(MenuStyle::scale_for({3200, 1800}), 1.6);
  EXPECT_DOUBLE_EQ(MenuStyle::scale_for({400, 900}), 0.5);
  EXPECT_NEAR(MenuStyle::scale_for({1600, 600}), 2.0 / 3.0, 1e-9);
  // Size times scale, with the third argument as the floor: 11 * 0.5 = 5.5 is raised to 9, and 28
  // * 1.2 = 33.6 becomes 34. A fractional floor still ends as a whole size: 9.5 gives 10.
  EXPECT_EQ(MenuStyle::fs(11, 0.5, 9), 9);
  EXPECT_EQ(MenuStyle::fs(10.5, 1.0, 9), 11);
  EXPECT_EQ(MenuStyle::fs(28, 1.2), 34);
  EXPECT_EQ(MenuStyle::fs(4, 1.0, 9.5), 10);
}

TEST(MenuStyle, FontVariationsAreCachedByWhatTheyAre) {
  // The content root is static state that outlives the test, so it is replaced again at the end.
  Paths::set_content(QUORVAL_CONTENT);
  EXPECT_EQ(MenuStyle::body(600, 0, true), MenuStyle::body(600, 0, true));
  EXPECT_EQ(MenuStyle::body(900), MenuStyle::body(800));  // the body weight stops at 800
  EXPECT_NE(MenuStyle::display(900), MenuStyle::display(800));
  EXPECT_NE(MenuStyle::body(600, 0, true), MenuStyle::body(600, 0, false));
  // The third argument of body() asks for tabular figures, which share one width, so a changing
  // number does not shift its neighbours.
  EXPECT_EQ(MenuStyle::body(600, 0, true)->features.at(MenuStyle::TAG_TNUM), 1);
  EXPECT_EQ(MenuStyle::display(500)->features.at(MenuStyle::TAG_LNUM), 1);
  EXPECT_EQ(MenuStyle::body(700, 3)->spacing_glyph, 3);
  EXPECT_EQ(MenuStyle::display(650)->variations.at(MenuStyle::TAG_WGHT), 650);
  Paths::set_content("");
}

TEST(MenuStyle, RimBoxAndGradients) {
  auto rim = MenuStyle::rim_box(18, QColor(255, 220, 160, 40));
  EXPECT_FALSE(rim->draw_center);
  EXPECT_EQ(rim->corner_radius, 18);
  EXPECT_EQ(rim->border_top, 1);
  // The optional third colour is the fill; without it only the border is drawn.
  EXPECT_TRUE(MenuStyle::rim_box(12, Qt::white, QColor(0, 0, 0, 200))->draw_center);

  // The end points are in units of the picture's size, so this runs from the left edge to the
  // right. One column changes a channel by about 255 / 128 = 2 levels, well within the margins
  // below.
  const QImage g = MenuStyle::gradient_tex({0, 0}, {1, 0}, {{0, QColor(255, 0, 0)}, {1, QColor(0, 0, 255)}});
  ASSERT_EQ(g.size(), QSize(128, 128));
  EXPECT_GT(g.pixelColor(0, 64).red(), 240);
  EXPECT_LT(g.pixelColor(0, 64).blue(), 15);
  EXPECT_GT(g.pixelColor(127, 64).blue(), 240);
  EXPECT_LT(g.pixelColor(127, 64).red(), 15);

  QWidget parent;
  parent.resize(300, 200);
  // Shown first because Qt holds back a hidden widget's resize event until it is shown, and the
  // wash is expected to follow the parent's resize at once.
  parent.show();
  QWidget* wash = MenuStyle::gradient_rect(g, &parent);
  EXPECT_EQ(wash->geometry(), parent.rect());
  EXPECT_TRUE(wash->testAttribute(Qt::WA_TransparentForMouseEvents));
  parent.resize(500, 400);
  EXPECT_EQ(wash->geometry(), parent.rect());
}

TEST(FactionStyle, ColoursAndEmblemsOfStyledFactionsOnly) {
  Paths::set_content(QUORVAL_CONTENT);
  UIAssetManager assets;
  assets.load_config();
  // Capitals and the stray space must not matter. The tolerance also rules out a colour rounded to
  // 8 bits: 0.3 * 255 = 76.5, and 76 / 255 = 0.298 is already too far off.
  const QColor humans = FactionStyle::color("Humans ");
  EXPECT_NEAR(humans.redF(), 0.3, 1e-3);
  EXPECT_NEAR(humans.greenF(), 0.5, 1e-3);
  EXPECT_NEAR(humans.blueF(), 0.95, 1e-3);
  EXPECT_NEAR(humans.alphaF(), 1.0, 1e-3);
  EXPECT_EQ(FactionStyle::color("neutral"), QColor::fromRgbF(0, 0, 0, 0));
  EXPECT_EQ(FactionStyle::emblem(&assets, "neutral"), nullptr);
  EXPECT_EQ(FactionStyle::emblem_key(" Undeads"), "faction_undeads");
  // The packaged table has the humans' emblem and none for the elves.
  ASSERT_TRUE(assets.has_asset("faction_humans"));
  EXPECT_TRUE(FactionStyle::emblem(&assets, "humans", 32));
  EXPECT_FALSE(assets.has_asset("faction_elves"));
  QWidget parent;
  // isVisibleTo() asks whether the widget would show if its parent did. The parent is never shown
  // here, so isVisible() would be false for all three.
  EXPECT_TRUE(FactionStyle::make_emblem_rect(&assets, "HUMANS", 26, &parent)->isVisibleTo(&parent));
  EXPECT_FALSE(FactionStyle::make_emblem_rect(&assets, "elves", 26, &parent)->isVisibleTo(&parent));
  EXPECT_FALSE(FactionStyle::make_emblem_rect(&assets, "neutral", 26, &parent)->isVisibleTo(&parent));

  QComboBox chooser;
  for (const char* f : {"humans", "elves", "neutral"}) FactionStyle::add_option_item(&assets, &chooser, f, f);
  EXPECT_FALSE(chooser.itemIcon(0).isNull());
  EXPECT_TRUE(chooser.itemIcon(1).isNull());  // its emblem file is missing: text only
  EXPECT_TRUE(chooser.itemIcon(2).isNull());
  EXPECT_EQ(chooser.iconSize(), QSize(FactionStyle::OPTION_ICON, FactionStyle::OPTION_ICON));
  EXPECT_EQ(chooser.itemData(1).toString(), "elves");
  Paths::set_content("");
}

TEST(RoundIcon, MedallionIsRoundRimmedLitFromAboveAndCached) {
  QImage wide(512, 256, QImage::Format_RGBA8888);
  wide.fill(QColor(40, 160, 90));
  // The cache is shared by the whole process, so entries are counted from what is already there.
  const size_t before = RoundIcon::cache_size();
  const QImage m = RoundIcon::of(wide, "test:wide");
  ASSERT_EQ(m.size(), QSize(RoundIcon::SIZE, RoundIcon::SIZE));
  EXPECT_EQ(RoundIcon::cache_size(), before + 1);
  // The points are written for a medallion 192 pixels wide and must move if SIZE changes. (20, 20)
  // lies about 107 pixels from the centre, outside a radius of 96.
  for (QPoint corner : {QPoint(0, 0), QPoint(191, 0), QPoint(0, 191), QPoint(191, 191), QPoint(20, 20)})
    EXPECT_EQ(m.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
  // The centre shows the picture unshaded; the face darkens towards the ring.
  EXPECT_EQ(m.pixelColor(96, 96), QColor(40, 160, 90));
  EXPECT_LT(m.pixelColor(96, 96 + 80).green(), 160);
  // The top of the ring is lighter than its bottom.
  const QColor top = m.pixelColor(96, 6), bottom = m.pixelColor(96, 185);
  EXPECT_GT(top.lightness(), bottom.lightness());
  EXPECT_GT(top.red(), top.blue());  // gold
  // The same picture again: the cached medallion, not a new one.
  const QImage again = RoundIcon::of(QImage(), "test:wide");
  EXPECT_TRUE(again.isNull());  // no pixels: given back as it came
  // QImage shares its pixels between copies, so equal addresses prove that nothing was drawn
  // again. bits() would detach a copy and spoil the comparison.
  EXPECT_EQ(RoundIcon::of(wide, "test:wide").constBits(), m.constBits());
  EXPECT_EQ(RoundIcon::cache_size(), before + 1);
}

TEST(FactionStyle, GalleryOfEmblemsAndMedallions) {
  Paths::set_content(QUORVAL_CONTENT);
  UIAssetManager assets;
  assets.load_config();
  const char* factions[] = {"humans", "evolphs", "undeads", "elementals", "demons",
                            "elves",  "dwarves", "underwater", "abyssal"};
  const char* heroes[] = {"hero_ele_archmage", "hero_ele_forgemaster"};
  // Landscape at two sizes and a tall portrait page, whose scale is expected to sit at the lower
  // limit of 0.5.
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    QWidget page;
    page.resize(size);
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(14, 12, 16));
    page.setPalette(pal);
    auto* grid = new QGridLayout(&page);
    // Emblems are 48 pixels at 1280 x 720, where the scale is 0.8, and follow the scale from
    // there: about 72 on the largest page and 30 on the portrait one.
    const int k = static_cast<int>(48 * MenuStyle::scale_for(QSizeF(size)) / 0.8);
    int i = 0;
    for (const char* f : factions) {
      auto* swatch = new QLabel(QString::fromLatin1(f), &page);
      swatch->setAlignment(Qt::AlignCenter);
      const QColor c = FactionStyle::color(f);
      swatch->setStyleSheet(QString("color: white; border: 3px solid %1; border-radius: 8px; padding: 6px;").arg(c.name()));
      // Each faction takes two rows, the swatch above its emblem: the fifth (i = 4) lands in
      // column 1, rows 2 and 3. Nine factions fill rows 0 to 5, which leaves row 6 for the
      // medallions and the chooser.
      grid->addWidget(swatch, i / 3 * 2, i % 3);
      // A faction without an emblem gets a hidden widget, so its cell stays empty.
      QWidget* emblem = FactionStyle::make_emblem_rect(&assets, f, k, &page);
      grid->addWidget(emblem, i / 3 * 2 + 1, i % 3, Qt::AlignCenter);
      ++i;
    }
    int col = 0;
    for (const char* h : heroes) {
      auto* medal = new QLabel(&page);
      const QImage img = portrait(h);
      ASSERT_FALSE(img.isNull()) << h;
      medal->setPixmap(QPixmap::fromImage(RoundIcon::of(img, QString("hero:") + h)));
      grid->addWidget(medal, 6, col++, Qt::AlignCenter);
    }
    auto* chooser = new QComboBox(&page);
    for (const char* f : factions) FactionStyle::add_option_item(&assets, chooser, f, QString::fromLatin1(f));
    grid->addWidget(chooser, 6, 2);
    page.show();
    // Delivers pending show and layout events before the picture is taken.
    QApplication::processEvents();
    // Only the saving is checked, so a folder that cannot be written fails here; the look is left
    // to the eye.
    EXPECT_TRUE(page.grab().save(
        QString("%1/faction_styles_%2x%3.png").arg(shot_dir()).arg(size.width()).arg(size.height())));
  }
  Paths::set_content("");
}
