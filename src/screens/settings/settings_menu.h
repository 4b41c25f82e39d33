#pragma once
// The settings screen: a centred panel with the three volume sliders, the
// language picker, the fullscreen, interface-scale, effect-quality and
// touch-mode choices, the strategy-hints switch, the version line, and the
// actions of its context (resume; in a match surrender and quit; in a replay
// leave it). Every control changes the running game at once; the services
// that own the values save them (settings.cfg).
#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "screens/settings/settings_menu_host.h"
#include "screens/theme/themed_panel.h"

class AudioBusLayout;
class DisplaySettings;
class I18nManager;
class LanguagePicker;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class StrategyHints;
class ThemeManager;

// The version line the screen shows (the build, the content pack, the patch).
struct VersionLine {
  virtual ~VersionLine() = default;
  virtual std::string version_line() const = 0;
};

// What the screen changes and reads; the program hands its own down.
struct SettingsMenuServices {
  DisplaySettings* display = nullptr;
  AudioBusLayout* buses = nullptr;
  I18nManager* i18n = nullptr;
  StrategyHints* hints = nullptr;
  ThemeManager* theme = nullptr;
  const VersionLine* version = nullptr;  // none: no version line
};

// Where the screen stands, read at each opening.

class SettingsMenu : public ThemedPanel {
  Q_OBJECT
 public:
  static constexpr int SCREEN_MARGIN = 16;
  static constexpr int PANEL_WIDTH = 560;
  static constexpr int CONTROL_WIDTH = 250;
  static constexpr int CONTROL_HEIGHT = 40;
  static constexpr int SCROLLBAR_ROOM = 14;
  static constexpr int LEVEL_LABEL_WIDTH = 150;
  static constexpr int ACTION_WIDTH = 120;
  static constexpr int MIN_BODY = 80;
  static inline const std::vector<std::string> UI_SCALE_KEYS = {"ui.settings.ui_scale_auto", "ui.settings.ui_scale_100",
                                                                "ui.settings.ui_scale_110", "ui.settings.ui_scale_120"};
  static inline const std::vector<std::string> VFX_KEYS = {"ui.settings.vfx_full", "ui.settings.vfx_simplified"};
  static inline const std::vector<std::string> TOUCH_KEYS = {"ui.settings.touch_drag", "ui.settings.touch_tap"};

  SettingsMenu(QWidget* parent, SettingsMenuServices services);
  ~SettingsMenu() override;

  bool pauses_game_when_open = false;
  void set_pause(SettingsGamePause* pause) { _pause = pause; }  // used only when pauses_game_when_open
  // Where the screen stands and its ways out; none: the main menu's context.
  void set_host(SettingsMenuHost* host) { _host = host; }

  void open_menu();
  void close_menu();
  void toggle_menu();
  bool is_open() const { return !isHidden(); }
  // Places the panel inside its parent (each opening, each size change).
  void fit();
  void retranslate();

  QSlider* slider(const std::string& bus) const;
  LanguagePicker* language_picker() const { return _language; }
  QCheckBox* fullscreen_toggle() const { return _fullscreen; }
  QComboBox* scale_list() const { return _scale; }
  QComboBox* vfx_list() const { return _vfx; }
  QComboBox* touch_list() const { return _touch; }
  QCheckBox* hints_toggle() const { return _hints; }
  QPushButton* resume_button() const { return _resume; }
  QPushButton* surrender_button() const { return _surrender; }
  QPushButton* quit_button() const { return _quit; }
  QLabel* version_label() const { return _version; }
  QScrollArea* body() const { return _body; }
  QWidget* confirm_panel() const { return _confirm; }
  QPushButton* confirm_button() const { return _confirm_ok; }
  QPushButton* leave_battle_button() const { return _leave_battle; }
  QPushButton* cancel_button() const { return _confirm_cancel; }

 Q_SIGNALS:
  void closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  SettingsMenuHost* _host = nullptr;
  SettingsGamePause* _pause = nullptr;
  std::string t(const std::string& key, const std::string& fallback = "") const;
  QLabel* bind_label(QWidget* parent, const char* name, const std::string& key);
  QWidget* add_choice_row(const char* name, const std::string& key, QWidget* control);
  QSlider* add_level_row(const std::string& bus, const std::string& key);
  QComboBox* make_list(const char* name, const std::vector<std::string>& keys, const std::vector<std::string>& values);
  void build_confirm();
  void apply_context();
  void sync_controls();
  void set_version_line();
  void relabel_lists();
  void layout_actions();
  void on_level_moved(const std::string& bus, int value);
  void on_surrender();
  void hide_for_action();
  void set_confirm_texts();
  void ask_surrender();
  void cancel_surrender();

  SettingsMenuServices _s;
  SettingsContext _context;
  std::vector<std::pair<QWidget*, std::string>> _localized;
  std::vector<std::pair<std::string, QSlider*>> _levels;
  QLabel* _title = nullptr;
  QLabel* _version = nullptr;
  QScrollArea* _body = nullptr;
  QWidget* _sections = nullptr;
  LanguagePicker* _language = nullptr;
  QCheckBox* _fullscreen = nullptr;
  QComboBox* _scale = nullptr;
  QComboBox* _vfx = nullptr;
  QComboBox* _touch = nullptr;
  QCheckBox* _hints = nullptr;
  QWidget* _actions = nullptr;
  QGridLayout* _action_grid = nullptr;
  QPushButton* _resume = nullptr;
  QPushButton* _surrender = nullptr;
  QPushButton* _quit = nullptr;
  QPushButton* _leave_battle = nullptr;
  bool _asking_leave_battle = false;  // the dialog asks about leaving the battle, not surrendering
  QWidget* _confirm = nullptr;
  QLabel* _confirm_title = nullptr;
  QLabel* _confirm_text = nullptr;
  QPushButton* _confirm_ok = nullptr;
  QPushButton* _confirm_cancel = nullptr;
  bool _paused_game = false;
  uint64_t _language_slot = 0;
};
