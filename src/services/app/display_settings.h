#pragma once
// The player's display and audio choices, kept in settings.cfg ([display]
// and [audio]; the language service owns [ui] of the same file): window
// mode, interface scale, effect quality, touch mode, texture skin, bus levels
// and the mute switch. Applied at start, changed and saved on request, each
// change announced once.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class QWindow;
class AudioBusLayout;

// Who knows the skin worn while the player has saved none (the theme).
struct DefaultSkinSource {
  virtual ~DefaultSkinSource() = default;
  virtual std::string default_skin() = 0;
};

class DisplaySettings : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* TOUCH_DRAG = "drag";
  static constexpr const char* TOUCH_TAP = "tap";
  static inline const std::vector<std::string> TOUCH_CONTROL_VALUES = {"drag", "tap"};
  static constexpr const char* UI_SCALE_AUTO = "auto";
  static inline const std::vector<std::string> UI_SCALE_VALUES = {"auto", "1.0", "1.1", "1.2"};
  static constexpr const char* VFX_FULL = "full";
  static constexpr const char* VFX_SIMPLIFIED = "simplified";
  static inline const std::vector<std::string> VFX_QUALITY_VALUES = {"full", "simplified"};
  static inline const std::vector<std::string> AUDIO_BUSES = {"Master", "Music", "SFX"};
  static constexpr int UI_SKIN_VERSION = 4;
  static constexpr double MIN_LOGICAL_HEIGHT = 540.0;
  static constexpr double HANDHELD_HEIGHT_INCHES = 4.5;

  // The platform facts the service reads; tests set them.
  struct Platform {
    bool headless = false;
    bool mobile_build = false;
    int screen_height_px = 0;
    double screen_dpi = 0.0;
  };

  explicit DisplaySettings(QObject* parent = nullptr);
  ~DisplaySettings() override;

  // Makes these the settings of everything under that window, so animations
  // and glass deep in a screen find them through of() (two windows, two sets).
  void attach_to(QObject* window);
  // The settings attached to the nearest of the object and its parents; null
  // when none has any.
  static DisplaySettings* of(const QObject* object);
  // True when the object's settings have simplified effects (false without).
  static bool vfx_simplified_for(const QObject* object);

  std::string settings_path;                // default: user data settings.cfg
  std::optional<bool> handheld_override;    // decides is_handheld_for_ui_scale when set
  Platform platform;
  // The theme's default skin while the player has saved none ("classic" without one).
  void set_default_skin_source(DefaultSkinSource* source) { _default_skin = source; }

  void set_window(QWindow* window);
  void set_audio(AudioBusLayout* buses);
  // Reads the file and applies everything (no signals for the first values).
  void start();

  bool is_fullscreen() const { return _fullscreen; }
  const std::string& ui_scale_setting() const { return _ui_scale_setting; }
  const std::string& vfx_quality() const { return _vfx_quality; }
  bool is_vfx_simplified() const { return _vfx_quality == VFX_SIMPLIFIED; }
  const std::string& touch_controls() const { return _touch_controls; }
  std::string ui_skin() const;
  bool is_sound_muted() const { return _sound_muted; }
  bool is_handheld_for_ui_scale() const;
  double effective_ui_scale() const { return _effective_ui_scale; }
  double content_scale_factor() const { return _content_scale; }

  void set_fullscreen(bool enabled, bool save = true);
  void toggle_fullscreen();
  void set_ui_scale(const std::string& value, bool save = true);
  void set_vfx_quality(const std::string& value, bool save = true);
  void set_touch_controls(const std::string& value, bool save = true);
  void set_bus_volume(const std::string& bus_name, double linear, bool save = true);
  void set_sound_muted(bool muted);
  void reload();

  // Window size the UI scale is capped by (tests; otherwise the window's).
  void set_window_size_for_tests(QSize size);
  double ui_scale_cap() const;
  // The saved level of a bus, -1 when absent or unreadable.
  double saved_bus_level(const std::string& bus) const;
  // Emitted by the theme when "auto" comes to stand for another skin.
  void announce_skin_change(const std::string& skin) { Q_EMIT ui_skin_changed(QString::fromStdString(skin)); }

  static std::string normalise_ui_scale(const std::string& v);
  static std::string normalise_vfx(const std::string& v);
  static std::string normalise_touch(const std::string& v);

 Q_SIGNALS:
  void fullscreen_changed(bool enabled);
  void ui_scale_changed(double scale);
  void vfx_quality_changed(const QString& quality);
  void touch_controls_changed(const QString& mode);
  void ui_skin_changed(const QString& skin);

 public:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string path() const;
  void write(const std::string& section, const std::string& key, const Dict& value) const;
  void read_file_values();
  void apply_window_mode();
  void apply_ui_scale();
  void apply_saved_levels();
  void apply_bus_level(const std::string& bus, double linear);
  void apply_mute();
  QSize window_size() const;

  bool _fullscreen = false;
  std::string _ui_scale_setting = UI_SCALE_AUTO;
  std::string _vfx_quality = VFX_FULL;
  std::string _touch_controls = TOUCH_DRAG;
  std::string _ui_skin;
  DefaultSkinSource* _default_skin = nullptr;
  double _effective_ui_scale = 1.0;
  bool _applying_ui_scale = false;
  bool _sound_muted = false;
  double _content_scale = 1.0;
  QPointer<QWindow> _window;
  QPointer<QObject> _attached;
  QPointer<AudioBusLayout> _buses;
  std::optional<QSize> _test_window_size;
  bool _watching_window = false;
};
