#pragma once
// Finishes every button that appears in the game's look without the screens
// asking: a small scale animation on hover, press, release, focus and
// selection ("juice"), the shared sheen on primary buttons and skinned
// progress bars, and the home menu's appearance dropping the followed match
// faction. A screen opts a button out with the property "no_press_juice".
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;
class ThemeManager;

class ButtonJuice : public QObject {
  Q_OBJECT
 public:
  static constexpr double PRESS_SCALE = 0.93;
  static constexpr double HOVER_SCALE = 1.035;
  static constexpr double JUICE_MAX_PX = 8.0;
  static constexpr const char* UI_SHEEN_SHADER = "assets/shaders/ui_sheen";
  static constexpr const char* NO_JUICE = "no_press_juice";

  explicit ButtonJuice(ThemeManager* theme, QObject* parent = nullptr);
  ~ButtonJuice() override;
  // Watches every widget of the application from now on.
  void install();

  static double juice_scale(double target, double width);
  void _on_node_added(QWidget* node);
  void _add_press_juice(QWidget* button);
  void _add_selection_juice(QWidget* button);
  static void _juice(QWidget* button, double target, double seconds, bool spring = false);
  void _refresh_sheen(QWidget* node);
  // Every control whose sheen was evaluated (the group "_ui_sheen").
  static bool in_sheen_group(const QWidget* w);
  static bool has_sheen(const QWidget* w);
  void refresh_all_sheens();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<ThemeManager> _theme;
};
