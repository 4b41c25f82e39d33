/*
 * Keeps the player's display and sound choices, reading them from a config file and applying them
 * to the window, the interface scale and the audio buses. start() reads the file first and then
 * applies each part, so the window and the buses have to be set before it for the saved values to
 * reach them. The setters normalise a value, save it if asked and signal a change; reload() goes
 * through the same setters without saving. Bus levels are not kept in fields but read back from
 * the file when needed; only the mute flag is remembered.
 */
#include "services/app/display_settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "core/config_file.h"
#include "core/dict.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/service_scope.h"

namespace {
// The window property that names the window's settings.
constexpr const char* SETTINGS_PROPERTY = "quorval_display_settings";

bool approx(double a, double b) { return std::abs(a - b) <= 0.00001; }

bool in(const std::vector<std::string>& values, const std::string& v) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

// Reads the file whole; a missing or unreadable file counts as empty.
ConfigFile read_config(const std::string& path, bool* readable = nullptr) {
  ConfigFile cfg;
  auto status = cfg.load(path);
  // A damaged file still counts as readable, so the values that can be read from it are used.
  if (readable) *readable = status == ConfigFile::LoadStatus::Ok || status == ConfigFile::LoadStatus::Damaged;
  return cfg;
}

// A value of another type reads as empty text instead of throwing; the normalise functions then
// replace whatever is not in their lists.
std::string text_value(const ConfigFile& cfg, const char* section, const char* key) {
  Dict v = cfg.get(section, key);
  return v.is_string() ? v.get<std::string>() : "";
}
}  // namespace

DisplaySettings::DisplaySettings(QObject* parent) : QObject(parent) {}

DisplaySettings::~DisplaySettings() {
  // The application object may already be gone when the settings are destroyed, hence the check.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void DisplaySettings::attach_to(QObject* window) {
  // Lets go of the previous window first, so that its widgets stop finding these settings.
  if (_attached) ServiceScope::attach(_attached, SETTINGS_PROPERTY, nullptr);
  _attached = window;
  ServiceScope::attach(window, SETTINGS_PROPERTY, this);
}

DisplaySettings* DisplaySettings::of(const QObject* object) {
  return ServiceScope::find_as<DisplaySettings>(object, SETTINGS_PROPERTY);
}

bool DisplaySettings::vfx_simplified_for(const QObject* object) {
  const DisplaySettings* settings = of(object);
  // Without settings above the object, effects stay full.
  return settings && settings->is_vfx_simplified();
}

std::string DisplaySettings::path() const {
  return settings_path.empty() ? Paths::user_path("settings.cfg") : settings_path;
}

void DisplaySettings::write(const std::string& section, const std::string& key, const Dict& value) const {
  // A failed write is not reported: the value still applies for this run.
  ConfigFile::update_key(path(), section, key, value);
}

// Listed values other than auto must be numbers written as text, since apply_ui_scale() hands them
// to std::stod.
std::string DisplaySettings::normalise_ui_scale(const std::string& v) {
  std::string t = text::trim(v);
  return in(UI_SCALE_VALUES, t) ? t : UI_SCALE_AUTO;
}

std::string DisplaySettings::normalise_vfx(const std::string& v) {
  std::string t = text::lower(text::trim(v));
  return in(VFX_QUALITY_VALUES, t) ? t : VFX_FULL;
}

std::string DisplaySettings::normalise_touch(const std::string& v) {
  std::string t = text::lower(text::trim(v));
  return in(TOUCH_CONTROL_VALUES, t) ? t : TOUCH_DRAG;
}

void DisplaySettings::set_window(QWindow* window) {
  _window = window;
  if (window && !_watching_window) {
    _watching_window = true;
    // The scale cap depends on the window's size, so it is worked out again on each resize. A
    // change of both sides runs this twice, and a pass that finds the same scale sends no signal.
    auto resized = [this] {
      if (!_applying_ui_scale) apply_ui_scale();
    };
    connect(window, &QWindow::widthChanged, this, resized);
    connect(window, &QWindow::heightChanged, this, resized);
  }
}

void DisplaySettings::set_audio(AudioBusLayout* buses) { _buses = buses; }

// Fills the fields directly and sends no signals. The skin is read here and not in reload(), so a
// skin changed in the file shows after the next start.
void DisplaySettings::read_file_values() {
  bool readable = false;
  ConfigFile cfg = read_config(path(), &readable);
  Dict fs = cfg.get("display", "fullscreen");
  _fullscreen = fs.is_boolean() && fs.get<bool>();
  _ui_scale_setting = normalise_ui_scale(text_value(cfg, "display", "ui_scale"));
  _vfx_quality = normalise_vfx(text_value(cfg, "display", "vfx_quality"));
  _touch_controls = normalise_touch(text_value(cfg, "display", "touch_controls"));
  _ui_skin.clear();
  if (readable) {
    // Compared as a whole number read with bounds: a huge or fractional
    // value in the file must not reach an unchecked cast.
    const Dict version = cfg.get("display", "ui_skin_version", Dict(1));
    // A file without a version counts as version 1. A skin saved under a version below
    // UI_SKIN_VERSION is dropped, and ui_skin() then falls back to the default.
    const int64_t v = version.is_number() ? dict::to_int(version, 1) : 1;
    if (v >= UI_SKIN_VERSION) _ui_skin = text::lower(text::trim(text_value(cfg, "display", "ui_skin")));
  }
}

void DisplaySettings::start() {
  read_file_values();
  // Installed on the application, the filter sees key presses whichever widget has the focus.
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  apply_window_mode();
  apply_ui_scale();
  apply_saved_levels();
}

std::string DisplaySettings::ui_skin() const {
  if (!_ui_skin.empty()) return _ui_skin;
  return _default_skin ? _default_skin->default_skin() : "classic";
}

// The override decides first, then the mobile build, and only then the physical height: 1080
// pixels at 400 dpi make 2.7 inches. An unknown size or density counts as 999 inches, so it is not
// taken for a handheld.
bool DisplaySettings::is_handheld_for_ui_scale() const {
  if (handheld_override) return *handheld_override;
  if (platform.mobile_build) return true;
  double inches = (platform.screen_dpi <= 0 || platform.screen_height_px <= 0)
                      ? 999.0
                      : platform.screen_height_px / platform.screen_dpi;
  return inches < HANDHELD_HEIGHT_INCHES;
}

void DisplaySettings::apply_window_mode() {
  if (platform.headless || !_window) return;
  Qt::WindowStates st = _window->windowStates();
  bool is_full = st.testFlag(Qt::WindowFullScreen);
  // Only the full-screen flag is added or removed, so other states such as maximised are kept.
  if (_fullscreen && !is_full) _window->setWindowStates(st | Qt::WindowFullScreen);
  if (!_fullscreen && is_full) _window->setWindowStates(st & ~Qt::WindowFullScreen);
}

void DisplaySettings::set_fullscreen(bool enabled, bool save) {
  // Saved before the comparison, so the file gets the value even when the running state already
  // matches it. The other setters here keep the same order.
  if (save) write("display", "fullscreen", enabled);
  if (enabled == _fullscreen) return;
  _fullscreen = enabled;
  apply_window_mode();
  Q_EMIT fullscreen_changed(enabled);
  apply_ui_scale();
}

void DisplaySettings::toggle_fullscreen() { set_fullscreen(!_fullscreen, true); }

QSize DisplaySettings::window_size() const {
  if (_test_window_size) return *_test_window_size;
  return _window ? _window->size() : QSize();
}

void DisplaySettings::set_window_size_for_tests(QSize size) {
  _test_window_size = size;
  if (!_applying_ui_scale) apply_ui_scale();
}

// The largest scale that still leaves MIN_LOGICAL_HEIGHT units of height. The stage of 1152x648 is
// stretched by the smaller ratio: 1920x1080 gives 1.667 and a logical height of 648, while
// 1080x1920 gives 0.9375 and 2048, so a tall window allows a larger scale. An unknown size counts
// as the plain 648.
double DisplaySettings::ui_scale_cap() const {
  QSize s = window_size();
  if (s.width() <= 0 || s.height() <= 0) return 648.0 / MIN_LOGICAL_HEIGHT;
  double stretch = std::min(s.width() / 1152.0, s.height() / 648.0);
  double logical_h = s.height() / stretch;
  return logical_h / MIN_LOGICAL_HEIGHT;
}

void DisplaySettings::apply_ui_scale() {
  if (_applying_ui_scale) return;
  _applying_ui_scale = true;
  double desired = _ui_scale_setting == UI_SCALE_AUTO ? (is_handheld_for_ui_scale() ? 1.2 : 1.0)
                                                       : std::stod(_ui_scale_setting);
  // The cap is applied last and wins over the player's choice: a wanted 1.2 under a cap of 1.1
  // gives 1.1.
  double applied = std::min(std::max(desired, 0.01), ui_scale_cap());
  bool changed = !approx(applied, _effective_ui_scale);
  _effective_ui_scale = applied;
  if (!approx(_content_scale, applied)) {
    _content_scale = applied;
    changed = true;
  }
  // Cleared before the signal, so a listener that changes the scale again is not ignored.
  _applying_ui_scale = false;
  if (changed) Q_EMIT ui_scale_changed(applied);
}

void DisplaySettings::set_ui_scale(const std::string& value, bool save) {
  std::string v = normalise_ui_scale(value);
  if (save) write("display", "ui_scale", v);
  _ui_scale_setting = v;
  apply_ui_scale();
}

void DisplaySettings::set_vfx_quality(const std::string& value, bool save) {
  std::string v = normalise_vfx(value);
  if (save) write("display", "vfx_quality", v);
  if (v == _vfx_quality) return;
  _vfx_quality = v;
  Q_EMIT vfx_quality_changed(QString::fromStdString(v));
}

void DisplaySettings::set_touch_controls(const std::string& value, bool save) {
  std::string v = normalise_touch(value);
  if (save) write("display", "touch_controls", v);
  if (v == _touch_controls) return;
  _touch_controls = v;
  Q_EMIT touch_controls_changed(QString::fromStdString(v));
}

// Turns a linear level into decibels: 1.0 gives 0 dB, 0.5 about -6 dB and 0.1 gives -20 dB. Levels
// up to 0.001 mute the bus instead, because the logarithm of zero is minus infinity. Any higher
// level also lifts the bus's mute, so callers that touch "Master" must call apply_mute()
// afterwards if the player's mute is to hold.
void DisplaySettings::apply_bus_level(const std::string& bus, double v) {
  if (!_buses || !_buses->has_bus(bus)) return;
  if (v <= 0.001) {
    _buses->set_muted(bus, true);
    _buses->set_volume_db(bus, -80.0);
  } else {
    _buses->set_muted(bus, false);
    _buses->set_volume_db(bus, 20.0 * std::log10(v));
  }
}

// Only ever mutes; the mute is lifted through apply_bus_level().
void DisplaySettings::apply_mute() {
  if (_sound_muted && _buses) _buses->set_muted("Master", true);
}

void DisplaySettings::set_bus_volume(const std::string& bus_name, double linear, bool save) {
  double v = std::clamp(linear, 0.0, 1.0);
  apply_bus_level(bus_name, v);
  if (save) {
    // Three decimals are kept in the file, so 0.33333 is stored as 0.333, while the bus already
    // has the exact level.
    write("audio", bus_name, std::round(v * 1000.0) / 1000.0);
    if (bus_name == "Master") {
      // Saving a master level ends the player's mute, both in the file and in memory.
      write("audio", "muted", false);
      _sound_muted = false;
    }
  } else if (bus_name == "Master") {
    // An unsaved change, such as a preview, must not end the mute that apply_bus_level() has just
    // lifted.
    apply_mute();
  }
}

// Gives -1 when no level is stored, which callers can tell from 0, a saved silence.
double DisplaySettings::saved_bus_level(const std::string& bus) const {
  bool readable = false;
  ConfigFile cfg = read_config(path(), &readable);
  if (!readable) return -1.0;
  Dict v = cfg.get("audio", bus);
  return v.is_number() ? v.get<double>() : -1.0;
}

void DisplaySettings::apply_saved_levels() {
  bool readable = false;
  ConfigFile cfg = read_config(path(), &readable);
  for (const auto& bus : AUDIO_BUSES) {
    Dict v = readable ? cfg.get("audio", bus) : Dict();
    // A missing or negative level leaves the bus as the layout set it.
    if (v.is_number() && v.get<double>() >= 0) apply_bus_level(bus, v.get<double>());
  }
  Dict m = readable ? cfg.get("audio", "muted") : Dict();
  _sound_muted = m.is_boolean() && m.get<bool>();
  // Has to follow the loop, since applying the saved "Master" level would lift the mute again.
  apply_mute();
}

void DisplaySettings::set_sound_muted(bool muted) {
  _sound_muted = muted;
  write("audio", "muted", muted);
  if (!muted) {
    double saved = saved_bus_level("Master");
    // Unmuting needs a level to return to: the saved one, or full volume when none is stored.
    apply_bus_level("Master", saved >= 0 ? saved : 1.0);
  }
  apply_mute();
}

// Picks up a file changed while the program runs. Nothing is written back, and a display value
// missing from the file goes to its default.
void DisplaySettings::reload() {
  bool readable = false;
  ConfigFile cfg = read_config(path(), &readable);
  Dict fs = cfg.get("display", "fullscreen");
  set_fullscreen(fs.is_boolean() && fs.get<bool>(), false);
  set_ui_scale(text_value(cfg, "display", "ui_scale"), false);
  set_vfx_quality(text_value(cfg, "display", "vfx_quality"), false);
  set_touch_controls(text_value(cfg, "display", "touch_controls"), false);
  apply_saved_levels();
}

bool DisplaySettings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Alt+Enter works with both Enter keys. Repeats from a held key are left out below, or the
    // window would keep switching back and forth.
    bool hit = key->key() == Qt::Key_F11 || (enter && key->modifiers().testFlag(Qt::AltModifier));
    // The first object on the event's way consumes it, so one press toggles once.
    if (hit && !key->isAutoRepeat()) {
      toggle_fullscreen();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
