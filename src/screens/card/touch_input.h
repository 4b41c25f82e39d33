#pragma once
// How the player touches the screen, as the display settings say
// (TouchHelpers.is_touch_ui / prefer_tap_actions), and the tap tooltip a
// long press on a small widget shows (TouchTooltip.show_text on the window).
// The program fills both; without them a widget answers as on a desktop and
// shows its own tooltip.
#include <QPoint>
#include <QString>

#include "screens/card/card_inspection_sources.h"

// The touch layout (is_touch_ui) and whether taps stand in for drags.
struct TouchInput : TouchLayout {
  virtual bool prefer_tap_actions() const = 0;
};

struct TapTooltip {
  virtual ~TapTooltip() = default;
  virtual void show_tap_tooltip(const QString& text, QPoint anchor) = 0;
};
