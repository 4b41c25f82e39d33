#pragma once
// The in-match menu, which is also the pause menu: a centred panel over a
// dimmed screen with resume and leave. Opening it may pause the game
// (offline); every close, by any means, announces closed. Its Settings
// button opens the settings screen that the program puts over it.
#include <QWidget>

class QLabel;
class QPushButton;

// The match the menu stands over: opening pauses it (when the menu pauses the
// game), the leave button leaves it (surrender, or leave the replay).
struct PauseAndLeave {
  virtual ~PauseAndLeave() = default;
  virtual void set_game_paused(bool paused) = 0;
  virtual void leave_match() = 0;
};

// The settings screen the program puts over the menu.
struct MenuSettings {
  virtual ~MenuSettings() = default;
  virtual void open_settings() = 0;
};

class InMatchMenu : public QWidget {
  Q_OBJECT
 public:
  explicit InMatchMenu(QWidget* parent = nullptr);

  // Opening pauses the game and closing resumes it (set per open by the screen).
  bool pauses_game_when_open = true;
  // Leaving asks first (a surrender); leaving a replay goes at once.
  bool confirm_leave = true;
  // The match's pause and leave; none: nothing pauses and the leave button hides.
  void set_match(PauseAndLeave* match) { _match = match; }
  PauseAndLeave* match() const { return _match; }
  // The settings screen over the menu; none: the settings button hides.
  void set_settings(MenuSettings* settings) { _settings_screen = settings; }
  MenuSettings* settings() const { return _settings_screen; }

  void open_menu();
  void close_menu();
  // Closes when open, else opens.
  void toggle_menu();
  // Shown by the menu itself (the layer that holds it may still be hidden).
  bool is_open() const { return !isHidden(); }
  bool paused_game() const { return _paused_game; }
  void retranslate();

  QPushButton* resume_button() const { return _resume; }
  QPushButton* leave_button() const { return _leave; }
  QPushButton* settings_button() const { return _settings; }
  QWidget* panel() const { return _panel; }
  // The question before a surrender, shown in place of the menu's panel.
  QWidget* confirm_panel() const { return _confirm; }
  QPushButton* confirm_button() const { return _confirm_ok; }
  QPushButton* cancel_button() const { return _confirm_cancel; }
  bool confirming() const { return !_confirm->isHidden(); }

 Q_SIGNALS:
  void opened();
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ask_leave();
  void leave_now();
  void cancel_leave();
  void centre(QWidget* panel);

  QWidget* _panel = nullptr;
  QLabel* _title = nullptr;
  QPushButton* _resume = nullptr;
  QPushButton* _leave = nullptr;
  QPushButton* _settings = nullptr;
  QWidget* _confirm = nullptr;
  QLabel* _confirm_title = nullptr;
  QLabel* _confirm_text = nullptr;
  QPushButton* _confirm_ok = nullptr;
  QPushButton* _confirm_cancel = nullptr;
  bool _paused_game = false;
  PauseAndLeave* _match = nullptr;
  MenuSettings* _settings_screen = nullptr;
};
