#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

#include <QPainter>
#include <algorithm>

#include "screens/theme/button_juice.h"
#include "screens/theme/kept_face.h"
#include "screens/theme/sheen_sweep.h"
#include "screens/theme/themed_style.h"
#include "services/app/frame_clock.h"
#include "theme_test_env.h"

namespace {
struct SheenEnv {
  explicit SheenEnv(const std::string& settings = "")
      : env(std::string(QUORVAL_CONTENT) + "/data/ui_skins.json", settings), juice(env.theme.get()) {
    juice.install();
    env.theme->set_juice(&juice);
  }
  ~SheenEnv() {
    env.theme->set_juice(nullptr);
  }
  // A Play-sized primary button, shown, through its first frame (which sets the sheen up).
  void show_primary(QPushButton& button) {
    clock.attach_to(&button);
    button.setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
    env.theme->apply_style_to(&button);
    button.resize(260, 60);
    button.setFocusPolicy(Qt::NoFocus);  // no focus ring may come and go between pictures
    button.show();
    QCoreApplication::processEvents();
    clock.step();
  }
  FrameClock clock;
  ThemeTestEnv env;
  ButtonJuice juice;
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The column along the middle row where the picture is brightest above the resting one.
int band_column(const QImage& now, const QImage& resting) {
  int y = now.height() / 2, best = -1, best_gain = 0;
  for (int x = 0; x < now.width(); ++x) {
    int gain = qGray(now.pixel(x, y)) - qGray(resting.pixel(x, y));
    if (gain > best_gain) best_gain = gain, best = x;
  }
  return best_gain >= 8 ? best : -1;
}

void step_to(FrameClock& clock, int64_t frame) {
  if (frame > clock.frame_count()) clock.step(int(frame - clock.frame_count()));
}
constexpr int PERIOD_FRAMES = int(SheenSweep::PERIOD_SECONDS * 60 + 0.5);
}  // namespace

TEST(SheenSweep, BandCrossesThenRestsEachPeriod) {
  const double f = FrameClock::FRAME_SECONDS;
  EXPECT_DOUBLE_EQ(SheenSweep::band_position(0), -SheenSweep::BAND_HALF_WIDTH);
  double last = -1;
  for (int frame = 0; frame * f < SheenSweep::SWEEP_SECONDS; ++frame) {
    double c = SheenSweep::band_position(frame * f);
    EXPECT_GT(c, last) << frame;  // always onward, never back
    last = c;
  }
  EXPECT_GT(last, 1.0);  // it leaves the face
  struct Case {
    double seconds;
    bool sweeping;
  };
  for (const Case& c : {Case{0.5, true}, Case{SheenSweep::SWEEP_SECONDS + 0.01, false}, Case{3.0, false},
                        Case{SheenSweep::PERIOD_SECONDS + 0.2, true}, Case{-1.0, true}})
    EXPECT_EQ(SheenSweep::sweeping(c.seconds), c.sweeping) << c.seconds;
  EXPECT_NEAR(SheenSweep::band_position(SheenSweep::PERIOD_SECONDS + 0.3), SheenSweep::band_position(0.3), 1e-9);
}

TEST(SheenSweep, SteppingFramesMovesTheBandAcrossAPrimaryButton) {
  SheenEnv s;
  QPushButton button("PLAY");
  s.show_primary(button);
  ASSERT_TRUE(ButtonJuice::has_sheen(&button));
  ASSERT_TRUE(SheenSweep::following(&button));

  step_to(s.clock, 100);  // resting
  ASSERT_FALSE(SheenSweep::sweeping(s.clock.elapsed()));
  QImage resting = ThemeTestEnv::shoot(button, "sheen_rest.png");
  std::vector<int> columns;
  for (int frame : {PERIOD_FRAMES + 14, PERIOD_FRAMES + 26, PERIOD_FRAMES + 40}) {
    step_to(s.clock, frame);
    QImage img = ThemeTestEnv::shoot(button, QString("sheen_frame_%1.png").arg(frame));
    columns.push_back(band_column(img, resting));
  }
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_GT(columns[0], 0);
  EXPECT_GT(columns[1], columns[0] + 20);
  EXPECT_GT(columns[2], columns[1] + 20);

  // While the band moves, each frame repaints the button; at rest, none does.
  PaintCounter counter;
  button.installEventFilter(&counter);
  step_to(s.clock, PERIOD_FRAMES + 41);
  QCoreApplication::processEvents();
  EXPECT_GE(counter.paints, 1);
  step_to(s.clock, PERIOD_FRAMES + 120);  // rest reached: one last repaint clears the band
  QCoreApplication::processEvents();
  counter.paints = 0;
  s.clock.step(5);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(band_column(ThemeTestEnv::shoot(button, "sheen_rest_again.png"), resting), -1);
}

TEST(SheenSweep, SimplifiedEffectsStopTheSweepAtTheNextSkinPass) {
  SheenEnv s;
  QPushButton button("PLAY");
  s.clock.attach_to(&button);
  button.setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  s.env.settings->attach_to(&button);
  button.show();
  s.clock.step();
  ASSERT_TRUE(SheenSweep::following(&button));
  s.env.settings->set_vfx_quality("simplified");
  s.juice.refresh_all_sheens();
  EXPECT_FALSE(ButtonJuice::has_sheen(&button));
  EXPECT_FALSE(SheenSweep::following(&button));
}

TEST(SheenSweep, SkinnedBarFillCarriesTheMovingBand) {
  SheenEnv s("[display]\nui_skin=\"stone\"\nui_skin_version=4\n");
  QProgressBar bar;
  s.clock.attach_to(&bar);
  bar.setRange(0, 100);
  bar.setValue(100);
  bar.setTextVisible(false);
  s.env.theme->skin_bar(&bar, QColor(200, 60, 60), 18);
  s.env.theme->apply_style_to(&bar);
  bar.resize(320, 18);
  bar.show();
  QCoreApplication::processEvents();
  s.clock.step();
  ASSERT_TRUE(ButtonJuice::has_sheen(&bar));
  step_to(s.clock, 100);
  QImage resting = ThemeTestEnv::shoot(bar, "sheen_bar_rest.png");
  step_to(s.clock, PERIOD_FRAMES + 12);
  int early = band_column(ThemeTestEnv::shoot(bar, "sheen_bar_early.png"), resting);
  step_to(s.clock, PERIOD_FRAMES + 30);
  int late = band_column(ThemeTestEnv::shoot(bar, "sheen_bar_late.png"), resting);
  EXPECT_GT(early, 0);
  EXPECT_GT(late, early + 30);
}

namespace {
// The button as the stage renders it (its stretch at 1280 x 720, the button between pixels).
QImage on_stage(QPushButton& b) {
  QImage img(QSize(b.width() + 8, b.height() + 8) * 10 / 9, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(10.0 / 9.0);
  img.fill(QColor(20, 16, 24));
  b.render(&img, QPoint(3, 2));
  return img;
}

int largest_difference(const QImage& a, const QImage& b) {
  int worst = a.size() == b.size() ? 0 : 255;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}
}  // namespace

TEST(SheenSweep, ASheenedButtonsFaceIsKeptAndMadeAgainWhenItsSizeOrThemeChanges) {
  SheenEnv s;
  QPushButton button("PLAY");
  s.show_primary(button);
  ASSERT_TRUE(ButtonJuice::has_sheen(&button));
  step_to(s.clock, 100);  // resting: the band draws nothing over the face
  // The face drawn straight, as a button without the sheen has it.
  const auto straight = [&] {
    button.setProperty("_ui_sheen_on", false);
    QImage img = on_stage(button);
    button.setProperty("_ui_sheen_on", true);
    return img;
  };
  const int before = KeptFace::made(&button);
  const QImage kept = on_stage(button);
  EXPECT_EQ(KeptFace::made(&button), before + 1);
  // Blended onto clear pixels first, then onto the screen, it rounds a
  // little differently (the glow's soft edge most).
  EXPECT_LE(largest_difference(kept, straight()), 3);
  QImage bare(kept.size(), kept.format());
  bare.fill(QColor(20, 16, 24));  // what on_stage paints under the button
  EXPECT_GT(largest_difference(kept, bare), 40);  // a face is drawn
  // The next frames use it as it is.
  EXPECT_EQ(on_stage(button), kept);
  EXPECT_EQ(KeptFace::made(&button), before + 1);
  // Another size, and a skin pass (which may change faces in place), make it again.
  button.resize(300, 70);
  const QImage wider = on_stage(button);
  EXPECT_EQ(KeptFace::made(&button), before + 2);
  EXPECT_LE(largest_difference(wider, straight()), 3);
  auto* style = qobject_cast<ThemedStyle*>(button.style());
  ASSERT_TRUE(style);
  const uint64_t generation = style->generation();
  style->repolish_all();
  EXPECT_GT(style->generation(), generation);
  on_stage(button);
  EXPECT_EQ(KeptFace::made(&button), before + 3);
  // On another grid of device pixels (another stretch) it is made for that grid.
  QImage zoomed(400, 120, QImage::Format_ARGB32_Premultiplied);
  zoomed.fill(Qt::black);
  {
    QPainter p(&zoomed);
    p.scale(1.3, 1.3);
    button.render(&p);
  }
  EXPECT_EQ(KeptFace::made(&button), before + 4);
  EXPECT_EQ(on_stage(button), on_stage(button));
  EXPECT_EQ(KeptFace::made(&button), before + 5);  // and back on the stage's
}
