#pragma once
// The touch thresholds every widget shares, whether the touch layout is in
// force and whether taps replace drags, and the enlarging of controls to the
// minimum touch size.
#include <QPoint>

class DisplaySettings;
class QWidget;

class TouchHelpers {
 public:
  static constexpr double LONG_PRESS_SEC = 0.45;
  // A finger that moved less than this is a tap; this far it is a drag and
  // a pending long press is off.
  static constexpr double LONG_PRESS_MOVE_PX = 12.0;
  static constexpr int MIN_TOUCH_PX = 40;
  static constexpr double HOVER_INSPECT_SEC = 0.6;

  // The touch layout: the display settings' handheld decision.
  static bool is_touch_ui(const DisplaySettings* display);
  // The touch layout with the "tap" touch controls.
  static bool prefer_tap_actions(const DisplaySettings* display);
  static bool is_tap(QPoint pressed, QPoint released);

  // Raises the minimum width and height to at least min_px; never lowers them.
  static void ensure_min_size(QWidget* control, int min_px = MIN_TOUCH_PX);
  // The root and every button, tab bar and tab widget under it.
  static void ensure_tree_min_size(QWidget* root, int min_px = MIN_TOUCH_PX);
};
