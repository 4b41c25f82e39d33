/*
 * Answers whether the touch layout and tap actions are in force, tells a tap from a drag, and
 * enlarges controls to a minimum size.
 */
#include "screens/theme/touch_helpers.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "services/app/display_settings.h"

// Without display settings the answer is no, and prefer_tap_actions() relies on that to skip its
// own null test.
bool TouchHelpers::is_touch_ui(const DisplaySettings* display) {
  return display && display->is_handheld_for_ui_scale();
}

bool TouchHelpers::prefer_tap_actions(const DisplaySettings* display) {
  return is_touch_ui(display) && display->touch_controls() == DisplaySettings::TOUCH_TAP;
}

bool TouchHelpers::is_tap(QPoint pressed, QPoint released) {
  const QPoint d = released - pressed;
  return std::hypot(double(d.x()), double(d.y())) < LONG_PRESS_MOVE_PX;
}

void TouchHelpers::ensure_min_size(QWidget* control, int min_px) {
  if (!control) return;
  // Each side is raised separately: a minimum of 60 by 20 with min_px 40 becomes 60 by 40.
  control->setMinimumSize(std::max(control->minimumWidth(), min_px), std::max(control->minimumHeight(), min_px));
}

void TouchHelpers::ensure_tree_min_size(QWidget* root, int min_px) {
  if (!root) return;
  ensure_min_size(root, min_px);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QTabWidget*>(w))
      ensure_min_size(w, min_px);
  }
}
