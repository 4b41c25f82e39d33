/*
 * Checks how a display's safe rectangle becomes insets in view units, when a change is announced,
 * and how the insets reach layout margins and padded widgets. Tests set the display by hand or
 * override the insets, so no real device is needed.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include "screens/shell/safe_area.h"

namespace {
SafeArea::Display phone(QRect safe) {
  SafeArea::Display d;
  d.mobile_build = true;
  d.screen_size = QSize(1080, 2340);
  d.safe_rect = safe;
  d.view_to_screen = QTransform::fromScale(2, 2);  // a view of 540 x 1170
  d.view_rect = QRectF(0, 0, 540, 1170);
  return d;
}
}  // namespace

TEST(SafeArea, InsetsFromTheDisplay) {
  struct Case {
    const char* name;
    SafeArea::Display display;
    Insets expected;
  };
  SafeArea::Display desktop = phone(QRect(0, 100, 1080, 2240));
  desktop.mobile_build = false;
  SafeArea::Display headless = phone(QRect(0, 100, 1080, 2240));
  headless.headless = true;
  SafeArea::Display no_size = phone(QRect(0, 100, 0, 2240));
  SafeArea::Display singular = phone(QRect(0, 100, 1080, 2240));
  singular.view_to_screen = QTransform::fromScale(0, 0);
  // Insets read left, top, right, bottom, in view pixels. The notch starts 100 screen px down, and
  // 100 / 2 = 50. In the case beyond the view, the sides overshoot and clamp to 0, while the
  // bottom gives (2340 - 2300) / 2 = 20.
  std::vector<Case> cases = {
      {"desktop", desktop, {}},
      {"headless", headless, {}},
      {"whole screen", phone(QRect(0, 0, 1080, 2340)), {}},
      {"notch", phone(QRect(0, 100, 1080, 2240)), {0, 50, 0, 0}},
      {"beyond the view", phone(QRect(-40, 0, 1200, 2300)), {0, 0, 0, 20}},
      {"zero width", no_size, {}},
      {"no transform", singular, {}},
  };
  for (const auto& c : cases) {
    SafeArea sa;
    sa.display = c.display;
    EXPECT_EQ(sa.compute_insets(), c.expected) << c.name;
  }
}

TEST(SafeArea, ChangedOnlyOnRealChangesAndOverride) {
  SafeArea sa;
  sa.display = phone(QRect(0, 100, 1080, 2240));
  QSignalSpy changed(&sa, &SafeArea::changed);
  sa.start();
  EXPECT_EQ(changed.count(), 1);
  sa.refresh();
  EXPECT_EQ(changed.count(), 1);
  // The bottom edge stays at 101 + 2239 = 2340, so only the top inset moves, from 50 to 50.5.
  sa.display.safe_rect = QRect(0, 100 + 1, 1080, 2239);  // 0.5 view px: a real change
  sa.refresh();
  EXPECT_EQ(changed.count(), 2);
  sa.set_override_rect(QRectF(10, 20, 30, 40));
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(sa.get_insets(), (Insets{10, 20, 30, 40}));
  sa.display.mobile_build = false;  // the override wins on every build
  sa.refresh();
  EXPECT_EQ(sa.get_insets(), (Insets{10, 20, 30, 40}));
  // Dropping the override brings back the display's own answer, now empty because it is no longer
  // a mobile build.
  sa.clear_override();
  EXPECT_EQ(sa.get_insets(), Insets{});
}

TEST(SafeArea, MarginsRoundHalvesAwayFromZeroAndPadsFollow) {
  SafeArea sa;
  sa.start();
  sa.set_override(10.5, 10.4, 0, 2.5);
  QWidget box;
  auto* lay = new QVBoxLayout(&box);
  sa.apply_to_margins(&box);
  EXPECT_EQ(lay->contentsMargins(), QMargins(11, 10, 0, 3));
  sa.apply_to_margins(nullptr);  // nothing for none

  QWidget layer;
  layer.resize(400, 300);
  auto* pad_widget = new QWidget(&layer);
  new SafeAreaPad(pad_widget, &sa);
  // Unlike the margins above, the pad drops the fractions: 10.5 gives 10 and 2.5 gives 2, leaving
  // a size of 390 x 288.
  EXPECT_EQ(pad_widget->geometry(), QRect(10, 10, 400 - 10 - 0, 300 - 10 - 2));
  sa.set_override(0, 30, 0, 0);
  EXPECT_EQ(pad_widget->geometry().top(), 30);
}
