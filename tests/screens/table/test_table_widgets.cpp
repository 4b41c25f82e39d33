// The tavern tools, tier dial and row headers, the end-turn button, the
// round banner, the table spotlight and the slot sockets: their states,
// geometry and pixels, with screenshots of the tools and the button.
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "screens/table/end_turn_button.h"
#include "screens/table/game_board.h"
#include "screens/table/round_banner.h"
#include "screens/table/socket_style.h"
#include "screens/table/table_spotlight.h"
#include "screens/table/tavern_row_header.h"
#include "screens/table/tavern_tool.h"
#include "screens/table/tier_dial.h"
#include "screens/theme/ui_tokens.h"
#include "table_test_env.h"

namespace {

class WidgetsTest : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    // Keep the pointer off every widget, so no plate is drawn hot.
    QCursor::setPos(4000, 4000);
    host = std::make_unique<QWidget>();
    clock.attach_to(host.get());
    attach_content(host.get());
    host->setStyleSheet("background: #1c1410;");
    host->resize(760, 420);
  }
  void TearDown() override {
    host.reset();
    TableEnv::TearDown();
  }
  void show() {
    host->show();
    settle();
  }
  QImage grab(QWidget* w) { return w->grab().toImage(); }
  // Mean colour of a small square.
  static QColor mean(const QImage& img, QPoint c, int r = 2) {
    double rr = 0, gg = 0, bb = 0;
    int n = 0;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
      for (int x = c.x() - r; x <= c.x() + r; ++x) {
        QColor p = img.pixelColor(x, y);
        rr += p.red();
        gg += p.green();
        bb += p.blue();
        ++n;
      }
    return QColor(int(rr / n), int(gg / n), int(bb / n));
  }
  std::unique_ptr<QWidget> host;
};

TEST_F(WidgetsTest, TavernToolMetricsAndSetters) {
  auto* tool = new TavernTool("reroll", host.get());
  EXPECT_EQ(tool->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(tool->cursor().shape(), Qt::PointingHandCursor);
  tool->set_diameter(30);
  EXPECT_EQ(tool->diameter(), 40);  // never below 40
  tool->set_diameter(50);
  EXPECT_EQ(tool->minimumSizeHint(), QSize(100, 50 + 4 + 17));
  tool->set_caption_visible(false);
  EXPECT_EQ(tool->minimumSizeHint(), QSize(100, 54));
  tool->set_caption_visible(true);
  EXPECT_DOUBLE_EQ(tool->stroke_width(), 2.0);
  tool->set_diameter(80);
  EXPECT_DOUBLE_EQ(tool->stroke_width(), 2.8);
  tool->set_diameter(40);
  EXPECT_DOUBLE_EQ(tool->stroke_width(), 1.8);
  tool->set_diameter(56);
  tool->resize(100, tool->minimumSizeHint().height());
  // Plate centre (half width, radius + 2); badge and key hint on the diagonals.
  EXPECT_EQ(tool->plate_centre(), QPointF(50, 30));
  tool->set_badge("3");
  QRectF badge = tool->badge_rect();
  double b = std::max(8.5, 0.34 * 28);
  EXPECT_NEAR(badge.center().x(), 50 + 28 * 0.74, 1e-6);
  EXPECT_NEAR(badge.center().y(), 30 - 28 * 0.74, 1e-6);
  EXPECT_NEAR(badge.height(), 2 * b, 1e-6);
  EXPECT_GE(badge.width(), 2 * b - 1e-6);
  tool->set_key_hint("R");
  QRectF key = tool->key_hint_rect();
  EXPECT_EQ(key.size(), QSizeF(15, 15));
  EXPECT_NEAR(key.center().x(), 50 - 28 * 0.74, 1e-6);
  tool->set_frozen(true);
  EXPECT_EQ(tool->caption_color(), TavernTool::ICON_FROST);
  tool->set_frozen(false);
  EXPECT_EQ(tool->caption_color(), UITokens::TEXT_SECONDARY);
}

TEST_F(WidgetsTest, TavernToolPlateKeysFollowTheRules) {
  auto* tool = new TavernTool("upgrade", host.get());
  show();
  EXPECT_EQ(tool->plate_key(), "normal");
  EXPECT_EQ(tool->icon_color(), TavernTool::ICON_NORMAL);
  tool->set_lit(true);
  EXPECT_EQ(tool->plate_key(), "lit");
  EXPECT_EQ(tool->icon_color(), TavernTool::ICON_LIT);
  tool->set_frozen(true);  // frost wins over lit
  EXPECT_EQ(tool->plate_key(), "frost");
  EXPECT_EQ(tool->icon_color(), TavernTool::ICON_FROST);
  tool->setDown(true);  // pressing keeps the frost plate, drops 1 px
  EXPECT_EQ(tool->plate_key(), "frost");
  EXPECT_EQ(tool->plate_centre().y(), tool->diameter() / 2.0 + 3);
  tool->setDown(false);
  tool->set_frozen(false);
  tool->set_lit(false);
  tool->setDown(true);
  EXPECT_EQ(tool->plate_key(), "down");
  tool->setDown(false);
  tool->set_badge("5");
  tool->set_key_hint("U");
  tool->set_lit(true);
  tool->set_frozen(true);
  tool->setEnabled(false);  // disabled beats everything: no hint
  EXPECT_EQ(tool->plate_key(), "off");
  EXPECT_EQ(tool->icon_color(), TavernTool::ICON_DISABLED);
  EXPECT_TRUE(tool->key_hint_rect().isEmpty());
  EXPECT_FALSE(tool->badge_rect().isEmpty());
  // Plates are shared: asking twice makes nothing new.
  auto first = TavernTool::plate_style("lit");
  int made = TavernTool::plate_styles_made();
  EXPECT_EQ(TavernTool::plate_style("lit"), first);
  EXPECT_EQ(TavernTool::plate_styles_made(), made);
}

TEST_F(WidgetsTest, TavernToolsInEachStateScreenshot) {
  struct State {
    const char* name;
    const char* kind;
    const char* caption;
    const char* badge;
    bool lit, frozen, enabled;
  };
  const State states[] = {
      {"affordable", "upgrade", "II > III", "5", true, false, true},
      {"too_expensive", "upgrade", "II > III", "7", false, false, true},
      {"frozen", "freeze", "Unfreeze", "", false, true, true},
      {"reroll", "reroll", "Reroll", "1", false, false, true},
      {"disabled", "reroll", "Reroll", "1", false, false, false},
  };
  std::vector<TavernTool*> tools;
  int x = 20;
  for (const State& s : states) {
    auto* t = new TavernTool(s.kind, host.get());
    t->set_diameter(58);
    t->set_caption(s.caption);
    t->set_badge(s.badge);
    t->set_key_hint("U");
    t->set_lit(s.lit);
    t->set_frozen(s.frozen);
    t->setEnabled(s.enabled);
    t->setGeometry(x, 40, 110, t->minimumSizeHint().height());
    x += 130;
    tools.push_back(t);
  }
  show();
  QImage shot = grab(host.get());
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  shot.save(QUORVAL_SHOTS_DIR "/widget-shots/tavern_tools_states.png");
  auto plate_mid = [&](TavernTool* t) {
    QPointF c = t->plate_centre();
    // Between the icon strokes: the plate's face below the centre.
    return mean(shot, t->mapTo(host.get(), QPoint(int(c.x()) - 12, int(c.y()) + 14)));
  };
  QColor lit = plate_mid(tools[0]);
  QColor plain = plate_mid(tools[1]);
  QColor frost = plate_mid(tools[2]);
  // Lit is warmer and brighter than the plain plate; frost is blue.
  EXPECT_GT(lit.red(), plain.red() + 15);
  EXPECT_GT(frost.blue(), frost.red() + 20);
  EXPECT_GT(frost.blue(), plain.blue() + 15);
  // The badge is gold on the affordable tool.
  QPointF bc = tools[0]->badge_rect().center();
  QColor badge = mean(shot, tools[0]->mapTo(host.get(), QPoint(int(bc.x()) + 6, int(bc.y()))), 1);
  EXPECT_GT(badge.red(), 150);
  EXPECT_GT(badge.red(), badge.blue() + 60);
  // The frozen caption is drawn in the frost colour: some pale blue pixels under the plate.
  QRect cap(tools[2]->mapTo(host.get(), QPoint(0, tools[2]->diameter() + 6)), QSize(tools[2]->width(), 14));
  int icy = 0;
  for (int y = cap.top(); y <= cap.bottom(); ++y)
    for (int xx = cap.left(); xx <= cap.right(); ++xx) {
      QColor p = shot.pixelColor(xx, y);
      if (p.blue() > 200 && p.green() > 180 && p.red() < 230) ++icy;
    }
  EXPECT_GT(icy, 10);
}

TEST_F(WidgetsTest, TierDialSegments) {
  auto* dial = new TierDial(host.get());
  dial->setGeometry(20, 20, 64, 64);
  show();
  int asked = dial->redraws_asked();
  dial->set_tier(1, 6);  // unchanged
  EXPECT_EQ(dial->redraws_asked(), asked);
  dial->set_tier(3, 6);
  EXPECT_EQ(dial->redraws_asked(), asked + 1);
  auto [from0, to0] = TierDial::segment_span(0, 6);
  EXPECT_DOUBLE_EQ(from0, -90 + 4.5);
  EXPECT_DOUBLE_EQ(to0, -90 + 60 - 4.5);
  auto [f1, t1] = TierDial::segment_span(0, 1);
  EXPECT_DOUBLE_EQ(f1, -90);
  EXPECT_DOUBLE_EQ(t1, 270);
  dial->set_tier(0, 0);
  EXPECT_EQ(dial->max_tier(), 1);
  dial->set_tier(3, 6);
  QImage img = grab(dial);
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  img.save(QUORVAL_SHOTS_DIR "/widget-shots/tier_dial_3_of_6.png");
  auto ring = dial->ring_for(QSizeF(64, 64));
  auto at = [&](double deg) {
    double a = deg * M_PI / 180;
    return img.pixelColor(int(32 + std::cos(a) * ring.radius), int(32 + std::sin(a) * ring.radius));
  };
  // Segments 0..2 (top, clockwise) lit, 3..5 dim.
  for (int i = 0; i < 6; ++i) {
    double mid = -90 + 60 * i + 30;
    QColor c = at(mid);
    if (i < 3) EXPECT_GT(c.red(), 150) << i;
    else EXPECT_LT(c.red(), 110) << i;
  }
}

TEST_F(WidgetsTest, RowHeaderTitlesShorteningAndLanguage) {
  auto* header = new TavernRowHeader(host.get());
  header->setGeometry(10, 10, 24, 300);
  header->show_faction("Humans");
  EXPECT_EQ(header->faction, "humans");
  EXPECT_FALSE(header->title().isEmpty());
  EXPECT_EQ(header->accent(), QColor("#3d6fd6"));
  header->show_faction("sea_folk_of_the_deep");
  EXPECT_EQ(header->title(), "Sea Folk Of The Deep");
  EXPECT_EQ(header->accent(), TavernRowHeader::GENERAL_TINT);
  // A long name in a short row ends in "…"; under 24 px of room no title at all.
  QString shown = header->shown_title(120);
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("…"))) << shown.toStdString();
  EXPECT_TRUE(header->shown_title(7 + 8 + 23).isEmpty());
  EXPECT_FALSE(header->shown_title(7 + 8 + 24).isEmpty());
  header->show_general();
  EXPECT_TRUE(header->is_general);
  EXPECT_EQ(header->accent(), TavernRowHeader::GENERAL_TINT);
  QString en_title = header->title();
  // A language switch rewrites the title without a new call.
  header->show_faction("humans");
  en_title = header->title();
  QString en_tip = header->toolTip();
  i18n->switch_language("ru", false);
  EXPECT_NE(header->title(), en_title);
  EXPECT_NE(header->toolTip(), en_tip);
  header->set_width(110);
  EXPECT_EQ(header->width(), 110);
  header->set_width(3);
  EXPECT_EQ(header->width(), 24);
}

TEST_F(WidgetsTest, EndTurnRingCaptionAndStatesScreenshot) {
  auto* normal = new EndTurnButton(host.get());
  auto* urgent = new EndTurnButton(host.get());
  auto* empty = new EndTurnButton(host.get());
  auto* off = new EndTurnButton(host.get());
  int x = 20;
  for (EndTurnButton* b : {normal, urgent, empty, off}) {
    b->setGeometry(x, 60, 100, 100);
    b->setText("End turn");
    x += 130;
  }
  normal->set_fraction(0.62);
  urgent->set_fraction(0.25);
  urgent->set_urgent(true);
  empty->set_fraction(0.0);
  off->set_fraction(-1);
  off->setEnabled(false);
  show();
  QImage shot = grab(host.get());
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  shot.save(QUORVAL_SHOTS_DIR "/widget-shots/end_turn_button.png");

  auto m = normal->metrics();
  EXPECT_DOUBLE_EQ(m.ring_width, 4.0);
  EXPECT_DOUBLE_EQ(m.ring_radius, 50 - 2 - 2);
  EXPECT_DOUBLE_EQ(m.plate_radius, 46 - 2 - 2);
  auto ring_px = [&](EndTurnButton* b, double deg) {
    auto mm = b->metrics();
    double a = deg * M_PI / 180;
    return mean(shot, b->mapTo(host.get(), QPoint(int(mm.centre.x() + std::cos(a) * mm.ring_radius),
                                                  int(mm.centre.y() + std::sin(a) * mm.ring_radius))), 1);
  };
  // 62%: gold from the top clockwise to past the bottom, the rest only the faint track.
  QColor gold = ring_px(normal, -90 + 360 * 0.3);
  QColor track = ring_px(normal, -90 + 360 * 0.85);
  EXPECT_GT(gold.red(), 170);
  EXPECT_GT(gold.red(), gold.blue() + 60);
  EXPECT_LT(track.red(), gold.red() - 60);
  // Urgent: red.
  QColor red = ring_px(urgent, -90 + 360 * 0.12);
  EXPECT_GT(red.red(), 170);
  EXPECT_LT(red.green(), 150);
  // Fraction 0: no arc, no dot; -1 full ring with its end dot at the top.
  EXPECT_EQ(empty->arc_steps(), 0);
  EXPECT_EQ(off->share(), 1.0);
  EXPECT_EQ(normal->arc_steps(), std::max(8, int(std::ceil(72 * 0.62))));
  QPointF top = off->arc_end();
  EXPECT_NEAR(top.x(), 50, 1e-6);
  EXPECT_NEAR(top.y(), 50 - off->metrics().ring_radius, 1e-6);
  // Disabled: the ring is greyed to 55% alpha.
  QColor grey = off->arc_color(0.3);
  EXPECT_NEAR(grey.alphaF(), 0.55, 0.01);
  EXPECT_EQ(off->plate_key(), "off");
  // Redraws only on real changes.
  int asked = normal->redraws_asked();
  normal->set_fraction(0.62000001);
  normal->set_urgent(false);
  EXPECT_EQ(normal->redraws_asked(), asked);
  normal->set_fraction(0.5);
  EXPECT_EQ(normal->redraws_asked(), asked + 1);
  // Caption sizes: shrink down to 7 px, then drop.
  EXPECT_EQ(normal->caption_px(), 10);
  normal->setText("A much longer caption than fits");
  EXPECT_EQ(normal->caption_px(), 0);
  normal->setText("Resume buy");
  EXPECT_GE(normal->caption_px(), 7);
  EXPECT_LE(normal->caption_px(), 10);
}

TEST_F(WidgetsTest, RoundBannerDiamonds) {
  auto* banner = new RoundBanner(host.get());
  show();
  struct Case {
    const char *r, *p, *n;
    bool d1, d2;
  };
  const Case cases[] = {{"ROUND 3", "", "NEXT: ZED", true, false},
                        {"", "BUY", "", false, false},
                        {"ROUND 1", "BUY", "NEXT", true, true},
                        {"ROUND 1", "", "", false, false},
                        {"", "BUY", "NEXT", false, true}};
  for (const Case& c : cases) {
    banner->show_state(c.r, c.p, c.n);
    EXPECT_EQ(banner->round_label()->isVisibleTo(banner), *c.r != 0);
    EXPECT_EQ(banner->phase_label()->isVisibleTo(banner), *c.p != 0);
    EXPECT_EQ(banner->next_label()->isVisibleTo(banner), *c.n != 0);
    EXPECT_EQ(banner->first_diamond()->isVisibleTo(banner), c.d1) << c.r << "|" << c.p << "|" << c.n;
    EXPECT_EQ(banner->second_diamond()->isVisibleTo(banner), c.d2) << c.r << "|" << c.p << "|" << c.n;
  }
  EXPECT_TRUE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A small part of the table repainted alone (a card's living art) shows what
// the whole picture shows there: in the pool of light, in the bottom band and
// far from both, where the lighting leaves those layers out.
TEST_F(WidgetsTest, SpotlightPartsRepaintedAloneMatchTheWholePicture) {
  auto* spot = new TableSpotlight(host.get());
  spot->setGeometry(host->rect());
  host->setStyleSheet("background: #808080;");
  show();
  const QSize s = host->size();
  const std::vector<QRect> parts = {QRect(2, 2, 60, 40),                              // a corner, beyond the pool
                                    QRect(s.width() / 2 - 30, s.height() * 44 / 100, 60, 40),  // the pool's middle
                                    QRect(s.width() / 2 - 30, s.height() - 30, 60, 30),        // the bottom band
                                    QRect(s.width() - 90, s.height() / 3, 80, 50)};            // the pool's edge
  for (const bool combat : {false, true}) {
    spot->set_combat(combat);
    settle();
    const QImage whole = grab(host.get()).convertToFormat(QImage::Format_ARGB32);
    for (const QRect& part : parts) {
      SCOPED_TRACE(std::to_string(part.x()) + "," + std::to_string(part.y()) + (combat ? " combat" : " buy"));
      QImage alone(s, QImage::Format_ARGB32);
      alone.fill(Qt::black);
      host->render(&alone, part.topLeft(), QRegion(part));
      int wrong = 0;
      for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
          if (alone.pixel(x, y) != whole.pixel(x, y)) ++wrong;
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The lit table the lighting keeps (the picture with its light as one
// picture) looks, pixel for pixel, as the picture and the light painted one
// after the other: on a stretched stage between pixels, for the whole and
// for a card-sized part, with an opaque picture, one that leaves a fill
// showing, in the buy phase and in combat; the picture's own widget is then
// left out of every paint, and the kept picture is made once per change.
TEST_F(WidgetsTest, TheLitTableKeptAsOnePictureIsThePictureAndItsLightPaintedOneAfterTheOther) {
  QWidget stage;
  stage.resize(700, 400);
  auto* board = new QWidget(&stage);
  board->setGeometry(7, 5, 680, 380);  // at the stage's stretch the board starts inside a pixel
  auto* table = new BoardBackground(board);
  auto* light = new TableSpotlight(board);
  for (QWidget* w : {static_cast<QWidget*>(table), static_cast<QWidget*>(light)}) w->setGeometry(board->rect());
  int table_paints = 0;
  struct PaintCount : QObject {
    int* count;
    explicit PaintCount(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*count;
      return false;
    }
  } counter(&table_paints);
  table->installEventFilter(&counter);
  // A picture with detail in every pixel, opaque, and one with see-through parts.
  QImage opaque(320, 180, QImage::Format_RGB32), see_through(300, 300, QImage::Format_ARGB32_Premultiplied);
  for (QImage* img : {&opaque, &see_through})
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x) {
        const int a = img == &see_through ? (x * 7 + y * 3) % 256 : 255;
        img->setPixel(x, y, qPremultiply(qRgba((x * 13 + y) % 256, (y * 11) % 256, (x * y) % 256, a)));
      }
  const double stretch = 10.0 / 9.0;  // a 1280 x 720 window over the 1152 x 648 stage
  const QSize device(int(std::ceil(stage.width() * stretch)), int(std::ceil(stage.height() * stretch)));
  auto render = [&](const QRegion& part) {
    QImage out(device, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(stretch);
    stage.render(&out, part.boundingRect().topLeft(), part, QWidget::DrawChildren);
    out.setDevicePixelRatio(1.0);
    return out;
  };
  const QRegion whole(stage.rect());
  const QRect card(341, 26, 98, 138);  // a shop card's box
  auto differing = [&](const QImage& a, const QImage& b, const QRect& part) {
    // The device pixels wholly inside the part (its edges' pixels are shared with what lies round it).
    const QRectF in_pixels(part.x() * stretch, part.y() * stretch, part.width() * stretch, part.height() * stretch);
    const QRect pixels = QRect(QPoint(int(std::ceil(in_pixels.left())), int(std::ceil(in_pixels.top()))),
                               QPoint(int(std::floor(in_pixels.right())) - 1, int(std::floor(in_pixels.bottom())) - 1)) &
                         a.rect();
    int wrong = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
      for (int x = pixels.left(); x <= pixels.right(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) ++wrong;
    return wrong;
  };
  struct Case {
    const char* name;
    const QImage* picture;
    bool combat;
  };
  const Case cases[] = {{"no picture", nullptr, false}, {"opaque picture", &opaque, false},
                        {"see-through picture", &see_through, false}, {"combat", &opaque, true}};
  int builds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table->set_picture(c.picture ? *c.picture : QImage(), GameBoard::TAVERN_FILL);
    light->set_combat(c.combat);
    // Painted one after the other: the lighting leaves the table to its widget.
    light->set_table(nullptr);
    ASSERT_FALSE(light->paints_table());
    const QImage plain = render(whole);
    const QImage plain_card = render(QRegion(card));
    EXPECT_GT(table_paints, 0);
    light->set_table(table);
    ASSERT_TRUE(light->paints_table());
    table_paints = 0;
    const QImage kept = render(whole);
    EXPECT_EQ(light->lit_builds(), ++builds) << "made once for what it shows";
    EXPECT_EQ(differing(plain, kept, whole.boundingRect()), 0);
    for (int i = 0; i < 3; ++i) {
      const QImage kept_card = render(QRegion(card));
      EXPECT_EQ(differing(plain_card, kept_card, card), 0);
      EXPECT_EQ(differing(plain, kept_card, card), 0);
    }
    EXPECT_EQ(light->lit_builds(), builds) << "a part is copied from the kept picture";
    EXPECT_EQ(table_paints, 0) << "the picture's widget is left out under the lit table";
  }
  // Hidden or elsewhere, the picture paints itself again (or not at all).
  stage.show();
  settle();
  ASSERT_TRUE(light->paints_table());
  table->hide();
  EXPECT_FALSE(light->paints_table());
  table->show();
  EXPECT_TRUE(light->paints_table());
  table->setGeometry(board->rect().adjusted(0, 0, -10, 0));
  EXPECT_FALSE(light->paints_table());
  table->setGeometry(board->rect());
  EXPECT_TRUE(light->paints_table());
  table->set_picture(opaque, QColor(40, 30, 20, 128));
  EXPECT_FALSE(light->paints_table()) << "a see-through fill lets what lies under the table show";
}

TEST_F(WidgetsTest, SpotlightShadesAndSockets) {
  auto* spot = new TableSpotlight(host.get());
  spot->setGeometry(host->rect());
  host->setStyleSheet("background: #808080;");
  show();
  EXPECT_DOUBLE_EQ(spot->shade_alpha(), 0.44);
  QImage buy = grab(host.get());
  spot->set_combat(true);
  EXPECT_DOUBLE_EQ(spot->shade_alpha(), 0.3);
  EXPECT_EQ(spot->pool_color(), TableSpotlight::POOL_COLOR_COMBAT);
  QImage combat = grab(host.get());
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  buy.save(QUORVAL_SHOTS_DIR "/widget-shots/spotlight_buy.png");
  combat.save(QUORVAL_SHOTS_DIR "/widget-shots/spotlight_combat.png");
  QPoint mid(host->width() / 2, int(host->height() * 0.44));
  QPoint corner(3, 3);
  // The middle is lit above the corner; combat's shade is lighter at the edges.
  EXPECT_GT(buy.pixelColor(mid).red(), buy.pixelColor(corner).red() + 40);
  EXPECT_GT(buy.pixelColor(mid).red(), buy.pixelColor(mid).blue());  // warm
  EXPECT_GE(combat.pixelColor(corner).red(), buy.pixelColor(corner).red());
  // Bottom band darker than the middle row.
  EXPECT_LT(buy.pixelColor(host->width() / 2, host->height() - 2).red(), buy.pixelColor(mid).red());

  // Sockets: four shared styles, radius and plus-arm rules.
  auto a = SocketStyle::of(true, false);
  EXPECT_EQ(SocketStyle::of(true, false), a);
  SocketStyle::of(false, false);
  SocketStyle::of(false, true);
  SocketStyle::of(true, true);
  EXPECT_EQ(SocketStyle::styles_made(), 4);
  EXPECT_DOUBLE_EQ(SocketStyle::corner_radius(QRectF(0, 0, 100, 20)), 9.0);
  EXPECT_DOUBLE_EQ(SocketStyle::corner_radius(QRectF(0, 0, 100, 10)), 5.0);
  EXPECT_DOUBLE_EQ(SocketStyle::plus_arm(QRectF(0, 0, 30, 30)), 5.0);
  EXPECT_DOUBLE_EQ(SocketStyle::plus_arm(QRectF(0, 0, 400, 400)), 11.0);
  EXPECT_EQ(SocketStyle::outline(QRectF(0, 0, 100, 100), 9).size(), 4 * 7);
  QImage img(120, 174, QImage::Format_ARGB32);
  img.fill(QColor(60, 60, 60));
  {
    QPainter p(&img);
    SocketStyle::of(true, true)->paint(p, QRectF(0, 0, 120, 174));
  }
  // Lit: amber body; the plus mark at the centre; rim brighter at the bottom than the top.
  QColor body = img.pixelColor(30, 120);
  EXPECT_GT(body.red(), body.blue() + 10);
  QColor plus = img.pixelColor(60 + 6, 87);
  EXPECT_GT(plus.red(), body.red());
  EXPECT_GT(img.pixelColor(60, 173).red(), img.pixelColor(60, 0).red());
}

}  // namespace
