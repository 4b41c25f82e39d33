// What moves drives the frame clock's pace and follows its time: a tween
// holds the clock while it runs and lets go when it ends, its progress
// follows the time the ticks report (not how many there were), and the
// window's pacer wakes the clock on a repaint and quiets it when minimised.
// What does not move is drawn once: a panel's face and a label's shadow are
// kept while nothing they show changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include "screens/theme/frame_pacer.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/text_shadow_effect.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/tween.h"
#include "services/app/frame_clock.h"
#include "theme_test_env.h"

namespace {

double tween_value_after(const std::vector<double>& frames) {
  FrameClock clock;
  QObject target;
  double value = 0.0;
  auto* t = new Tween(&target, &clock);
  t->track([&value] { return value; }, [&value](double v) { value = v; }, 1.0, 1.0);
  t->start();
  for (double seconds : frames) clock.step_by(seconds);
  return value;
}

}  // namespace

TEST(FramePacing, ATweenHoldsTheClockWhileItRunsAndLetsGoWhenItEnds) {
  FrameClock clock;
  clock.start();
  QObject target;
  auto* t = new Tween(&target, &clock);
  double v = 0;
  t->track([&v] { return v; }, [&v](double x) { v = x; }, 1.0, 0.5);
  EXPECT_FALSE(clock.at_full_rate());
  t->start();
  EXPECT_TRUE(clock.held_by(t));
  EXPECT_EQ(clock.interval_ms(), FrameClock::FRAME_MS);
  clock.advance(0.6);
  EXPECT_FALSE(t->running());
  EXPECT_FALSE(clock.held()) << "an ended tween leaves the clock to pulse";
  EXPECT_EQ(clock.interval_ms(), FrameClock::IDLE_MS);

  // Killed half-way: it lets go as well.
  auto* again = new Tween(&target, &clock);
  again->track([&v] { return v; }, [&v](double x) { v = x; }, 0.0, 1.0);
  again->start();
  EXPECT_TRUE(clock.held());
  again->kill();
  EXPECT_FALSE(clock.held());
}

TEST(FramePacing, ATweensProgressFollowsClockTimeNotTheNumberOfFrames) {
  struct Case {
    const char* name;
    std::vector<double> frames;
    double expected;
  } cases[] = {
      {"thirty full-rate frames: half a second", std::vector<double>(30, FrameClock::FRAME_SECONDS), 0.5},
      {"five late frames of a tenth", std::vector<double>(5, 0.1), 0.5},
      {"one frame of half a second", {0.5}, 0.5},
      {"two frames past the end", {0.75, 0.75}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(tween_value_after(c.frames), c.expected, 1e-9) << c.name;
}

TEST(FramePacing, TheWindowsPacerWakesTheClockOnARepaintAndQuietsItWhenMinimised) {
  FrameClock clock;
  clock.start();
  QWidget window;
  window.resize(200, 120);
  auto* pacer = new FramePacer(&window, clock);
  EXPECT_TRUE(clock.unseen()) << "a window not shown yet shows nothing";
  window.show();
  QApplication::processEvents();
  EXPECT_FALSE(clock.unseen());
  clock.step(FrameClock::AWAKE_FRAMES);
  ASSERT_FALSE(clock.at_full_rate());
  const int64_t before = pacer->repaints();
  window.update();
  QApplication::processEvents();
  EXPECT_GT(pacer->repaints(), before);
  EXPECT_TRUE(clock.at_full_rate()) << "what just moved may move again next frame";
  clock.step(FrameClock::AWAKE_FRAMES);
  EXPECT_FALSE(clock.at_full_rate()) << "and the clock quiets once nothing repaints";
  // A paced repaint (a flipbook's next picture, which asked for its own tick)
  // wakes nothing once nothing else has repainted for a while.
  clock.mark_paced_repaint();
  const int64_t paced = pacer->repaints();
  window.update();
  QApplication::processEvents();
  EXPECT_GT(pacer->repaints(), paced);
  EXPECT_FALSE(clock.at_full_rate()) << "a paced repaint keeps no full-rate frames";
  window.update();
  QApplication::processEvents();
  EXPECT_TRUE(clock.at_full_rate()) << "the mark goes with its one repaint";
  // Right after other repaints (something else moves among the flipbooks) a
  // paced repaint may hold their frames too: it keeps the clock awake.
  clock.step(FrameClock::AWAKE_FRAMES - 1);
  ASSERT_TRUE(clock.at_full_rate());
  clock.mark_paced_repaint();
  window.update();
  QApplication::processEvents();
  clock.step(FrameClock::AWAKE_FRAMES - 1);
  EXPECT_TRUE(clock.at_full_rate()) << "a paced repaint just after others keeps the frames";
  clock.step(FrameClock::AWAKE_FRAMES);
  ASSERT_FALSE(clock.at_full_rate());

  QObject animation;
  clock.hold(&animation);
  window.setWindowState(Qt::WindowMinimized);
  QApplication::processEvents();
  EXPECT_TRUE(clock.unseen());
  EXPECT_FALSE(clock.at_full_rate()) << "nothing animates in a minimised window";
  window.setWindowState(Qt::WindowNoState);
  QApplication::processEvents();
  EXPECT_FALSE(clock.unseen());
  EXPECT_TRUE(clock.at_full_rate());
  window.hide();
  EXPECT_TRUE(clock.unseen());
}

TEST(FramePacing, APanelsFaceIsDrawnOnceAndAgainOnlyWhenWhatItShowsChanges) {
  ThemeTestEnv env(std::string(QUORVAL_CONTENT) + "/data/ui_skins.json");
  QWidget root;
  root.resize(300, 200);
  auto* panel = new ThemedPanel(&root);
  panel->setGeometry(20, 20, 160, 100);
  env.theme->apply_style_to(&root);
  root.show();
  const QImage first = root.grab().toImage();
  const int draws = panel->face_draws();
  EXPECT_GE(draws, 1);
  const QImage second = root.grab().toImage();
  EXPECT_EQ(panel->face_draws(), draws) << "an unchanged face is copied";
  EXPECT_EQ(first, second) << "and the copy is the face";
  struct Change {
    const char* name;
    std::function<void()> apply;
  } changes[] = {
      {"a new size", [&] { panel->resize(180, 110); }},
      {"a new opacity", [&] { panel->set_surface_opacity(0.5); }},
      {"a new variation", [&] { panel->set_variation("GlassPanel"); }},
  };
  for (const Change& c : changes) {
    const int before = panel->face_draws();
    c.apply();
    root.grab();
    EXPECT_EQ(panel->face_draws(), before + 1) << c.name;
  }
}

TEST(FramePacing, ALabelsShadowIsKeptWhileTheLabelStaysTheSame) {
  QWidget root;
  root.resize(200, 80);
  root.setStyleSheet("background: white");
  auto* label = new QLabel("Shadow", &root);
  label->setGeometry(10, 10, 150, 40);
  QFont f = label->font();
  f.setPixelSize(28);
  label->setFont(f);
  label->setStyleSheet("color: white; background: transparent");
  auto* shadow = new TextShadowEffect(label);
  shadow->set_shadow(QColor(255, 0, 0), QPointF(3, 3));
  label->setGraphicsEffect(shadow);
  root.show();
  const QImage first = root.grab().toImage();
  EXPECT_EQ(shadow->shadows_made(), 1);
  root.grab();
  root.update();  // repainted for what is behind it
  QApplication::processEvents();
  EXPECT_EQ(shadow->shadows_made(), 1) << "nothing about the label changed";
  // The shadow is drawn: red where the white text's shadow falls.
  bool red = false;
  for (int y = 0; y < first.height() && !red; ++y)
    for (int x = 0; x < first.width() && !red; ++x) {
      const QColor c = first.pixelColor(x, y);
      red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_TRUE(red);
  label->setText("Another");
  const QImage changed = root.grab().toImage();
  EXPECT_EQ(shadow->shadows_made(), 2) << "new text, new shadow";
  EXPECT_NE(changed, first);
}

// Nobody sees what a covering layer stands over (the results over the
// board): a widget under it, however deep, is not seen; one beside it, or
// under a layer that covers only part of it, is; the layer gone, it is again.
TEST(FramePacing, AWidgetUnderACoveringLayerIsNotSeenAndIsOnceTheLayerGoes) {
  QWidget window;
  window.resize(400, 300);
  auto* board = new QWidget(&window);
  board->setGeometry(0, 0, 400, 300);
  auto* card = new QWidget(board);
  card->setGeometry(20, 20, 60, 80);
  auto* side = new QWidget(&window);
  side->setGeometry(0, 0, 50, 50);
  auto* results = new QWidget(&window);
  results->setGeometry(0, 0, 400, 300);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(FramePacer::seen(card)) << "a layer not marked covers nothing";
  FramePacer::set_covers_below(results, true);
  EXPECT_FALSE(FramePacer::seen(card));
  EXPECT_FALSE(FramePacer::seen(board));
  EXPECT_TRUE(FramePacer::seen(results)) << "the layer itself is seen";
  results->setGeometry(100, 0, 300, 300);  // no longer over the whole board
  EXPECT_TRUE(FramePacer::seen(card));
  EXPECT_TRUE(FramePacer::seen(side)) << "nothing stands over what is beside the layer";
  results->setGeometry(0, 0, 400, 300);
  results->hide();
  EXPECT_TRUE(FramePacer::seen(card)) << "the layer gone, the board moves again";
  card->hide();
  EXPECT_FALSE(FramePacer::seen(card));
  card->show();
  window.setWindowState(Qt::WindowMinimized);
  QApplication::processEvents();
  EXPECT_FALSE(FramePacer::seen(card)) << "nobody sees a minimised window";
}
