#pragma once
// The look and the small behaviours the match popups share (skill tree,
// skill offer, hero draft): the frosted panel with its flat face and skin,
// fonts by pixel size, label colours, the round skill icon, the reading of a
// skill record, warning toasts and arrow-key focus moves between choices.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class QScrollArea;
class QWidget;
class ThemedPanel;

class SkillTreeStyle {
 public:
  SkillTreeStyle() = delete;

  // Frosted glass, then the flat face (GLASS_TINT_STRONG, GOLD_RIM, RADIUS_MD, 1 px,
  // the given content margin, SHADOW_SIZE in SHADOW), then the texture skin's panel.
  static void dress_panel(ThemedPanel* panel, int margin);

  static QFont display_font(int px);
  static QFont body_font(int px, bool bold = false);
  static void set_colour(QWidget* w, const QColor& c);

  // A skill record as the popups read it: trimmed id, "active" (trimmed,
  // lower case) or passive, whole-number cost with 0 when absent.
  static std::string id_of(const Dict& skill);
  static bool is_active(const Dict& skill);
  static int cost_of(const Dict& skill);

  // The skill's picture ("icon_path", else the packaged skills folder) made
  // round; a drawn emblem of its kind when there is no picture. px square.
  static QImage skill_icon(const Dict& skill, int px);

  // Gives widgets a popup made after its screen was themed the theme's style,
  // when the theme is not the application's (a screen themed on its own):
  // a widget takes the application's style, not its parent's.
  static void follow_theme(QWidget* root);

  // Once the entrance has played, drops the full-opacity effects it left on
  // root and its children: nested graphics effects do not paint together.
  // Fades still running then are looked at again a little later.
  static void settle_entrance(QWidget* root, double after_sec = 0.35);

  // A warning toast through the notifications of from's window, when they exist.
  static void warn(const QWidget* from, const QString& text);

  // Moves the keyboard focus from the focused item to the nearest item in the
  // direction of an arrow key; false for other keys or when none lies there.
  static bool move_focus(const std::vector<QWidget*>& items, int key);
  // Presses the focused push button for Return, Enter or Space.
  static bool press_focused(const std::vector<QWidget*>& items, int key);
};
