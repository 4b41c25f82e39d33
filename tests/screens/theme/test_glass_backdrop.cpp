#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/theme/glass_backdrop.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/themed_style.h"
#include "services/app/frame_clock.h"
#include "theme_test_env.h"

namespace {
const std::string PACKAGED = std::string(QUORVAL_CONTENT) + "/data/ui_skins.json";
constexpr int CELL = 32;

QImage checker_image(QSize size, int cell) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      img.setPixel(x, y, ((x / cell + y / cell) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return img;
}

// A sharp black-and-white board: the harshest thing to look at through glass.
class Checkerboard : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter p(this);
    p.drawImage(0, 0, checker_image(size(), CELL));
  }
};

// Largest step between neighbours along row y, from x0 to x1, and the spread of values.
struct RowStats {
  int max_step = 0;
  int range = 0;
};
RowStats row_stats(const QImage& img, int y, int x0, int x1) {
  RowStats s;
  int lo = 255, hi = 0;
  for (int x = x0; x < x1; ++x) {
    int v = qGray(img.pixel(x, y));
    lo = std::min(lo, v), hi = std::max(hi, v);
    if (x > x0) s.max_step = std::max(s.max_step, std::abs(v - qGray(img.pixel(x - 1, y))));
  }
  s.range = hi - lo;
  return s;
}
}  // namespace

TEST(GlassBackdrop, BoxBlurSoftensEdgesAndKeepsFlatColour) {
  QImage board = checker_image(QSize(64, 48), 8);
  QImage soft = GlassBackdrop::box_blur(board, 3);
  ASSERT_EQ(soft.size(), board.size());
  EXPECT_EQ(row_stats(board, 4, 0, 64).max_step, 255);
  RowStats s = row_stats(soft, 4, 0, 64);
  EXPECT_LT(s.max_step, 60);
  EXPECT_GT(s.range, 20);  // softened, not wiped out

  QImage flat(20, 20, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(200, 100, 50, 255));
  QImage flat_soft = GlassBackdrop::box_blur(flat, 4);
  for (QPoint p : {QPoint(0, 0), QPoint(10, 10), QPoint(19, 19)}) EXPECT_EQ(flat_soft.pixel(p), flat.pixel(p));
  EXPECT_EQ(GlassBackdrop::box_blur(board, 0), board);  // no radius, no change
  EXPECT_TRUE(GlassBackdrop::box_blur(QImage(), 3).isNull());
}

TEST(GlassBackdrop, GrabsOnlyWhatLiesBehind) {
  // The panel's own children must never show up in its backdrop.
  ThemeTestEnv env(PACKAGED);
  Checkerboard root;
  root.resize(200, 120);
  QWidget panel(&root);
  panel.setGeometry(CELL, 0, 2 * CELL, 2 * CELL);
  QWidget red(&panel);
  red.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, Qt::red);
  red.setPalette(pal);
  red.setGeometry(0, 0, 2 * CELL, 2 * CELL);
  root.show();
  QImage behind = GlassBackdrop::grab_behind(&panel);
  ASSERT_EQ(behind.size(), panel.size());
  EXPECT_EQ(QColor(behind.pixel(4, 4)), QColor(Qt::white));  // cell (1, 0) of the board
  EXPECT_EQ(QColor(behind.pixel(CELL + 4, 4)), QColor(Qt::black));
  EXPECT_EQ(QColor(behind.pixel(4, CELL + 4)), QColor(Qt::black));
  QImage half = GlassBackdrop::grab_behind(&panel, 0.5);
  EXPECT_EQ(half.size(), QSize(CELL, CELL));
}

TEST(GlassBackdrop, PanelOverCheckerboardShowsItSoftened) {
  // The board either paints the window itself or lies as a sibling below the panel.
  struct Case {
    const char* name;
    bool board_is_sibling;
  };
  for (const Case& c : {Case{"ancestor", false}, Case{"sibling", true}}) {
    ThemeTestEnv env(PACKAGED);
    Checkerboard board_root;
    QWidget plain_root;
    QWidget& root = c.board_is_sibling ? plain_root : static_cast<QWidget&>(board_root);
    root.resize(360, 240);
    if (c.board_is_sibling) (new Checkerboard(&root))->setGeometry(0, 0, 360, 240);
    auto* panel = new GlassPanel(&root);
    panel->setGeometry(40, 30, 280, 180);
    auto* lay = new QVBoxLayout(panel);
    auto* label = new QLabel("Frosted", panel);
    label->setProperty(ThemedStyle::VARIATION_PROPERTY, "Caption");
    lay->addWidget(label, 0, Qt::AlignBottom);
    env.theme->apply_style_to(&root);
    root.show();
    ASSERT_EQ(panel->look(), GlassPanel::Look::Glass) << c.name;
    QImage img = ThemeTestEnv::shoot(root, QString("glass_blur_%1.png").arg(c.name));
    // Outside the panel the board is razor sharp.
    EXPECT_EQ(row_stats(img, 10, 0, 360).max_step, 255) << c.name;
    // Inside, below the highlight band and above the label, the board shows
    // through as soft light and dark patches: no hard steps, yet not flat.
    ASSERT_TRUE(panel->backdrop());
    for (int y : {100, 130}) {
      RowStats s = row_stats(img, y, 60, 300);
      EXPECT_LE(s.max_step, 4) << c.name << " row " << y;
      EXPECT_GE(s.range, 5) << c.name << " row " << y;
    }
    // The same panel with blur switched off shows no board at all.
    panel->set_blur_enabled(false);
    EXPECT_EQ(panel->look(), GlassPanel::Look::Flat);
  }
}

TEST(GlassBackdrop, CachedUntilThePanelMovesOrTheBackdropRepaints) {
  ThemeTestEnv env(PACKAGED);
  QWidget root;
  root.resize(300, 200);
  auto* board = new Checkerboard(&root);
  board->setGeometry(0, 0, 300, 200);
  QWidget panel(&root);
  panel.setGeometry(20, 20, 120, 80);
  root.show();
  GlassBackdrop backdrop(&panel);
  QImage first = backdrop.blurred(2.2, 1.5);
  EXPECT_EQ(first.size(), panel.size());
  backdrop.blurred(2.2, 1.5);
  EXPECT_EQ(backdrop.grab_count(), 1);  // nothing changed: the cache serves
  panel.move(CELL + 20, 20);            // a whole cell over: light and dark trade places
  EXPECT_TRUE(backdrop.dirty());
  QImage moved = backdrop.blurred(2.2, 1.5);
  EXPECT_EQ(backdrop.grab_count(), 2);
  EXPECT_NE(moved.pixel(6, 6), first.pixel(6, 6));
  EXPECT_FALSE(backdrop.dirty());
  int paints = board->paints;
  board->update();  // the backdrop repaints on its own
  QCoreApplication::processEvents();
  ASSERT_GT(board->paints, paints);
  EXPECT_TRUE(backdrop.dirty());
  backdrop.blurred(2.2, 1.5);
  EXPECT_EQ(backdrop.grab_count(), 3);
  backdrop.blurred(3.0, 1.5);  // another blur level is another picture
  EXPECT_EQ(backdrop.grab_count(), 4);
}

TEST(GlassBackdrop, TakingTheBackdropCausesNoRepaintLoop) {
  ThemeTestEnv env(PACKAGED);
  QWidget root;
  root.resize(300, 200);
  auto* board = new Checkerboard(&root);
  board->setGeometry(0, 0, 300, 200);
  auto* panel = new GlassPanel(&root);
  panel->setGeometry(30, 30, 200, 120);
  env.theme->apply_style_to(&root);
  root.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(panel->backdrop());
  const int grabs = panel->backdrop()->grab_count();
  const int board_paints = board->paints;
  EXPECT_GE(grabs, 1);
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(panel->backdrop()->grab_count(), grabs);  // settled: nothing asks for more
  EXPECT_EQ(board->paints, board_paints);
  panel->move(60, 40);  // a move takes the picture again, once
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_GT(panel->backdrop()->grab_count(), grabs);
  const int after_move = panel->backdrop()->grab_count();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(panel->backdrop()->grab_count(), after_move);
}

// Only what changes behind the glass makes it take its picture again: a
// repaint elsewhere in the window, a layer marked unseen through glass (the
// menu's embers), and a parent painted again under its children leave it.
TEST(GlassBackdrop, ARepaintAwayFromTheGlassOrUnseenThroughItKeepsThePicture) {
  ThemeTestEnv env(PACKAGED);
  QWidget root;
  root.resize(300, 200);
  auto* board = new Checkerboard(&root);
  board->setGeometry(0, 0, 300, 200);
  QWidget panel(&root);
  panel.setGeometry(20, 20, 120, 80);
  root.show();
  QCoreApplication::processEvents();
  GlassBackdrop backdrop(&panel);
  backdrop.blurred(2.2, 1.5);
  const int grabs = backdrop.grab_count();
  ASSERT_FALSE(backdrop.dirty());

  board->update(QRect(200, 150, 40, 30));  // far from the panel
  QCoreApplication::processEvents();
  EXPECT_FALSE(backdrop.dirty());

  GlassBackdrop::set_unseen_repaint(board, true);
  board->update(QRect(30, 30, 20, 20));  // under the panel, but unseen through glass
  QCoreApplication::processEvents();
  EXPECT_FALSE(backdrop.dirty());

  GlassBackdrop::set_unseen_repaint(board, false);
  board->update(QRect(30, 30, 20, 20));  // under the panel, seen
  QCoreApplication::processEvents();
  EXPECT_TRUE(backdrop.dirty());
  backdrop.blurred(2.2, 1.5);
  EXPECT_EQ(backdrop.grab_count(), grabs + 1);
}

// Under a frame clock, something behind that keeps repainting is taken at
// most once a gap, and the last change is taken once the gap has passed.
TEST(GlassBackdrop, RepaintsBehindAreTakenAtMostOnceAGapAndTheLastOneIsTaken) {
  ThemeTestEnv env(PACKAGED);
  FrameClock clock;
  QWidget root;
  clock.attach_to(&root);
  root.resize(300, 200);
  auto* board = new Checkerboard(&root);
  board->setGeometry(0, 0, 300, 200);
  QWidget panel(&root);
  panel.setGeometry(20, 20, 120, 80);
  root.show();
  QCoreApplication::processEvents();
  GlassBackdrop backdrop(&panel);
  backdrop.blurred(2.2, 1.5);
  const int grabs = backdrop.grab_count();
  for (int frame = 0; frame < 6; ++frame) {  // a tenth of a second of repaints
    board->update(QRect(30, 30, 20, 20));
    QCoreApplication::processEvents();
    backdrop.blurred(2.2, 1.5);
    clock.step();
  }
  EXPECT_EQ(backdrop.grab_count(), grabs) << "within the gap the picture serves";
  clock.advance(GlassBackdrop::REGRAB_GAP_SECONDS);
  EXPECT_TRUE(backdrop.dirty()) << "the change made within the gap is taken after it";
  backdrop.blurred(2.2, 1.5);
  EXPECT_EQ(backdrop.grab_count(), grabs + 1);
}
