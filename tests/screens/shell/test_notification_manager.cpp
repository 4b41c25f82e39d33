/*
 * Drives the toast layer through one fake that answers its match, gate and sound questions, and
 * checks the toasts that result. Toasts come from direct show calls or from phase and turn events,
 * and they age when a test advances the hand-stepped clock. Tests that expect a toast to be
 * destroyed flush deferred deletions before they look at its QPointer. Two tests also grab the
 * window as an image and count pixels near the text colour.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "fake_toast_match.h"
#include "screens/shell/notification_manager.h"
#include "services/app/ui_asset_manager.h"
#include "shell_test_env.h"

namespace {
// Members are destroyed in reverse order: host goes first and takes the layer with it, then the
// fake the layer points to, then the environment with its clock and theme. Keep that order when
// adding members.
class NotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = ShellTestEnv::dark_window();
    env.clock.attach_to(host.get());
    toasts = new NotificationManager(host.get());
    fake.attach_to(toasts);
    host->show();
  }
  QColor label_color(ToastHolder* h) { return h->label()->palette().color(QPalette::WindowText); }
  ShellTestEnv env;
  FakeToastMatch fake;  // outlives the layer, which host owns
  std::unique_ptr<QWidget> host;
  NotificationManager* toasts = nullptr;
};

// Counts pixels close to a colour inside a widget's area of an image.
int pixels_like(const QImage& img, const QRect& area, const QColor& c, int tol = 40) {
  // Each channel must differ by less than tol. The loops include bottom() and right() because
  // QRect counts them as inside, and the area must lie within the image for pixelColor to be
  // valid.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < tol && std::abs(p.green() - c.green()) < tol &&
          std::abs(p.blue() - c.blue()) < tol)
        ++n;
    }
  return n;
}
}  // namespace

TEST_F(NotificationTest, KindsTakeTheirColoursAndWarningsAreHeard) {
  QTemporaryDir dir;
  QString sound = dir.filePath("error.mp3");
  QFile f(sound);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Three bytes are enough here: the test checks that a stream reaches the fake, not that it can
  // be played.
  f.write("ID3");
  f.close();
  UIAssetManager assets;
  assets.attach_to(host.get());
  assets.asset_paths["sfx_error"] = sound.toStdString();
  int played = 0;
  fake.sound = [&](std::shared_ptr<AudioStream> s) {
    // A failed ASSERT returns from this lambda alone, so a null stream would also leave played at
    // its old value.
    ASSERT_TRUE(s);
    ++played;
  };
  QSignalSpy errors(toasts, &NotificationManager::action_error);

  EXPECT_EQ(label_color(toasts->show_info("Gold")), UITokens::GOLD);
  EXPECT_EQ(label_color(toasts->show_alert("Fatigue")), UITokens::TEXT_PRIMARY);
  EXPECT_EQ(label_color(toasts->show_alert("Level up", 1.8, UITokens::SUCCESS)), UITokens::SUCCESS);
  // Checked before the warning is shown, so the single sound and single error counted below can
  // come from nothing but the warning.
  EXPECT_EQ(played, 0);
  EXPECT_EQ(errors.count(), 0);
  ToastHolder* w = toasts->show_warning("Not enough gold");
  EXPECT_EQ(label_color(w), UITokens::DANGER);
  EXPECT_EQ(played, 1);
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toString(), "Not enough gold");
  EXPECT_EQ(w->banner()->objectName(), "ToastBanner");
  EXPECT_EQ(w->label()->objectName(), "ToastLabel");
}

TEST_F(NotificationTest, LongTextWrapsAtTheWidestAllowedWidth) {
  ToastHolder* short_one = toasts->show_info("Short");
  EXPECT_EQ(short_one->label()->font().pixelSize(), 28);
  EXPECT_FALSE(short_one->label()->wordWrap());
  QString long_text = QString("A very long message that keeps going ").repeated(4);
  ToastHolder* long_one = toasts->show_info(long_text);
  EXPECT_EQ(long_one->label()->font().pixelSize(), 22);
  EXPECT_TRUE(long_one->label()->wordWrap());
  // 1152 is the default width of dark_window: 1152 * 0.7 - 60 = 746.4, cut to 746. The centre
  // expected below, 576, is half the same width.
  EXPECT_EQ(long_one->label()->minimumWidth(), int(1152 * 0.7 - 60));
  // Centred horizontally.
  EXPECT_NEAR(long_one->x() + long_one->width() / 2.0, 576, 1);
}

TEST_F(NotificationTest, NewestIsCentredAndOlderStandAbove) {
  ToastHolder* a = toasts->show_info("one");
  ToastHolder* b = toasts->show_info("two");
  ToastHolder* c = toasts->show_info("three");
  // 324 is half the window's height of 648. The newest toast takes the centre, and each older one
  // ends 8 px above the next newer.
  EXPECT_NEAR(c->y() + c->height() / 2.0, 324, 1);
  EXPECT_NEAR(b->y() + b->height(), c->y() - 8, 1);
  EXPECT_NEAR(a->y() + a->height(), b->y() - 8, 1);
}

// The float carries the whole banner up: late in its life it shows as much
// of its text as when it popped in (it used to be drawn above its own area
// and lose its top).
TEST_F(NotificationTest, AFloatingBannerIsNotCutOff) {
  ToastHolder* h = toasts->show_info("Combat phase", 3.0);
  env.clock.advance(0.4);
  QImage early = host->grab().toImage();
  const int early_px = pixels_like(early, early.rect(), UITokens::GOLD);
  const int early_top = h->y();
  env.clock.advance(2.1);  // near the top of the float, not yet fading
  QImage late = host->grab().toImage();
  const int late_px = pixels_like(late, late.rect(), UITokens::GOLD);
  // Without this floor, a first grab with no text at all would make the 9/10 comparison below
  // nearly meaningless.
  ASSERT_GT(early_px, 50);
  EXPECT_GT(late_px, early_px * 9 / 10);
  EXPECT_LT(h->y(), early_top - 20);  // it did float up
}

TEST_F(NotificationTest, LifetimeFollowsTheDuration) {
  struct Case {
    double duration;
    double alive_at;  // still shown
    double gone_at;
    double fading_from;
  };
  // For 1.2 the clock stops at 1.08 (full opacity), 1.35 (fading) and 1.45 (gone). The 0.1 case
  // stops at 0.23, 0.5 and 0.6, so a very short duration still leaves the toast up for half a
  // second.
  std::vector<Case> cases = {{1.2, 1.35, 1.45, 1.1}, {0.1, 0.5, 0.6, 0.25}};
  for (const auto& c : cases) {
    // QPointer turns null when the toast is destroyed, which lets the test tell a deleted toast
    // from one that is merely invisible.
    QPointer<ToastHolder> h = toasts->show_info("time", c.duration);
    EXPECT_NEAR(h->scale, 0.8, 1e-9);
    EXPECT_NEAR(h->opacity, 0.0, 1e-9);
    env.clock.advance(c.fading_from - 0.02);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->opacity, 1.0, 0.02) << c.duration;
    env.clock.advance(c.alive_at - c.fading_from + 0.02);
    ASSERT_TRUE(h) << c.duration;
    EXPECT_LT(h->opacity, 1.0);
    EXPECT_TRUE(toasts->active_toasts().size() == 1);
    env.clock.advance(c.gone_at - c.alive_at);
    // No event loop runs in the test, so objects given to deleteLater stay alive until these
    // events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(h) << c.duration;
    EXPECT_TRUE(toasts->active_toasts().empty());
  }
}

TEST_F(NotificationTest, PhaseAndTurnBanners) {
  bool active = false, blocked = false;
  // Both lambdas capture by reference, so changing the two flags later in the test changes what
  // the layer is told from then on.
  fake.active = [&] { return active; };
  fake.blocked = [&] { return blocked; };
  toasts->on_phase_changed("buy");
  toasts->on_combat_turn_changed(true, 20);
  EXPECT_TRUE(toasts->active_toasts().empty());  // outside a match: nothing

  active = true;
  toasts->on_phase_changed("buy");
  QPointer<ToastHolder> first = toasts->phase_toast();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->label()->palette().color(QPalette::WindowText), UITokens::GOLD);
  toasts->on_phase_changed("lobby");  // other phases leave the banner
  EXPECT_EQ(toasts->phase_toast(), first.data());
  blocked = true;
  toasts->on_phase_changed("combat");  // the old one goes, none replaces it
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_EQ(toasts->phase_toast(), nullptr);

  // With false as its first argument the call shows no turn banner.
  toasts->on_combat_turn_changed(false, 20);
  EXPECT_EQ(toasts->turn_toast(), nullptr);
  // The gate still answers blocked here, yet the turn banner appears: the gate holds back phase
  // banners alone.
  toasts->on_combat_turn_changed(true, 20);
  QPointer<ToastHolder> turn = toasts->turn_toast();
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->label()->palette().color(QPalette::WindowText), UITokens::SUCCESS);
  toasts->on_combat_turn_changed(true, 20);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(turn);
  // The second turn banner took the place of the first instead of stacking on it, and no phase
  // banner is left from before.
  EXPECT_EQ(toasts->active_toasts().size(), 1u);

  toasts->show_info("menu toast");
  // The end of a match clears ordinary toasts along with the banners.
  toasts->on_match_ended();
  EXPECT_TRUE(toasts->active_toasts().empty());
  EXPECT_EQ(toasts->turn_toast(), nullptr);
}

// A fight too short for its notes leaves none over the tavern; the round's
// alerts (fatigue) and warnings stand their time.
TEST_F(NotificationTest, TheFightsNotesGoWhenTheTavernOpens) {
  // The clock is never advanced in this test, so a toast that disappears was removed by a phase
  // change and not by its age.
  fake.active = [] { return true; };
  QPointer<ToastHolder> before = toasts->show_info("from the tavern", 10.0);
  toasts->on_phase_changed("combat");
  QPointer<ToastHolder> first = toasts->show_info("the enemy goes first", 10.0);
  toasts->on_combat_turn_changed(true, 20);
  QPointer<ToastHolder> turn = toasts->turn_toast();
  QPointer<ToastHolder> fatigue = toasts->show_alert("fatigue", 10.0);
  QPointer<ToastHolder> refused = toasts->show_warning("not your turn", 10.0);
  ASSERT_TRUE(first && turn && fatigue && refused);
  // Opening the tavern drops the info toast shown during combat and the turn banner, while the
  // alert, the warning and the info toast from before the fight remain.
  toasts->on_phase_changed("buy");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_FALSE(turn);
  EXPECT_EQ(toasts->turn_toast(), nullptr);
  EXPECT_TRUE(fatigue);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(before);
  ASSERT_TRUE(toasts->phase_toast());
  // A note of the tavern is not the fight's: the next fight leaves it alone.
  QPointer<ToastHolder> tavern = toasts->show_info("sold", 10.0);
  toasts->on_phase_changed("combat");
  toasts->on_phase_changed("buy");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tavern);
}

TEST_F(NotificationTest, ScreenshotOfEveryKindAndBothBanners) {
  bool active = true;
  fake.active = [&] { return active; };
  host->resize(1152, 1000);  // room for five stacked toasts
  toasts->show_info("Info: +3 gold", 3.0);
  toasts->show_warning("Warning: not enough gold", 3.0);
  toasts->show_alert("Alert: round limit", 3.0);
  toasts->on_phase_changed("buy");
  toasts->on_combat_turn_changed(true, 20);
  env.clock.advance(0.4);  // popped in, floating, not yet fading
  QImage img = ShellTestEnv::shoot(*host, "toasts_all_kinds.png");
  ASSERT_EQ(img.size(), QSize(1152, 1000));
  // The list runs from oldest to newest, so the colours below must stand in the order the toasts
  // were shown.
  const auto& list = toasts->active_toasts();
  ASSERT_EQ(list.size(), 5u);
  // Each banner shows its text colour, the capsule stays dark around it.
  std::vector<QColor> colours = {UITokens::GOLD, UITokens::DANGER, UITokens::TEXT_PRIMARY, UITokens::GOLD,
                                 UITokens::SUCCESS};
  for (size_t i = 0; i < list.size(); ++i) {
    ToastHolder* h = list[i];
    // Shrinks the area so that the banner's edge and the window behind it are not searched for
    // text colour.
    QRect area = h->geometry().adjusted(10, 6, -10, -6);
    EXPECT_GT(pixels_like(img, area, colours[i]), 20) << i;
    // Samples 10 + 14 = 24 px in from the toast's left edge, at half its height, where the dark
    // capsule should show.
    QColor capsule = img.pixelColor(area.left() + 14, h->geometry().center().y());
    EXPECT_LT(capsule.lightness(), 60) << i;
  }
  // The background between stacked toasts stays the deep backdrop.
  EXPECT_LT(img.pixelColor(30, 30).lightness(), 20);
}
