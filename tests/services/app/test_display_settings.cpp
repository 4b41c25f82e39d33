/*
 * Runs DisplaySettings against a settings file in a temporary folder and a real AudioBusLayout. A
 * test writes a file, starts the service on it, changes settings through the setters and then
 * looks in three places: the getters, the signals and the file on disk. Starting a second service
 * on the same file plays the part of a restart. The service is headless by default, and just one
 * test gives it a window.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QWindow>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>

#include "core/config_file.h"
#include "core/file_io.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/display_settings.h"

namespace {
// The folder, the path and the bus layout last for one test. Services made one after another in a
// test share them, so a later one acts on bus levels that an earlier one may have changed.
class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { path = dir.filePath("settings.cfg").toStdString(); }
  // Writes the given text as the settings file and starts a service on it. With write_file false
  // the file stays as it is: absent at the start of a test, or as the last service saved it, which
  // is how a restart is tried.
  std::unique_ptr<DisplaySettings> make(const std::string& text = "", bool write_file = true) {
    if (write_file) FileIO::write_atomic(path, text);
    auto s = std::make_unique<DisplaySettings>();
    s->settings_path = path;
    // Path, headless flag and buses are set before start(), so the service comes up with the
    // test's file and without a window.
    s->platform.headless = true;
    s->set_audio(&buses);
    s->start();
    return s;
  }
  // Loads the file anew on each call, so the checks see what has reached the disk and not what a
  // service holds in memory.
  ConfigFile saved() {
    ConfigFile c;
    c.load(path);
    return c;
  }
  QTemporaryDir dir;
  std::string path;
  AudioBusLayout buses;
};
}  // namespace

TEST_F(DisplaySettingsTest, DefaultsWithoutAFile) {
  auto s = make("", false);
  EXPECT_FALSE(s->is_fullscreen());
  EXPECT_EQ(s->ui_scale_setting(), "auto");
  EXPECT_DOUBLE_EQ(s->effective_ui_scale(), 1.0);
  EXPECT_EQ(s->vfx_quality(), "full");
  EXPECT_EQ(s->touch_controls(), "drag");
  EXPECT_EQ(s->ui_skin(), "classic");
  EXPECT_FALSE(s->is_sound_muted());
  EXPECT_DOUBLE_EQ(buses.volume_db("Master"), 0.0);
}

// Blanks are trimmed and case is folded before a value is compared with the known ones; an unknown
// value gives the default. So "  SimpliFied " is simplified, while "swipe" turns into drag. A
// scale of "1.15" is not among the accepted ones and becomes auto, as does the unquoted 2.
TEST_F(DisplaySettingsTest, ReadValuesAreNormalised) {
  struct Case {
    const char* file;
    const char* scale;
    const char* vfx;
    const char* touch;
  };
  std::vector<Case> cases = {
      {"[display]\nui_scale=\"1.15\"\nvfx_quality=\"  SimpliFied \"\ntouch_controls=\"swipe\"\n", "auto", "simplified", "drag"},
      {"[display]\nui_scale=\" 1.1 \"\nvfx_quality=\"fast\"\ntouch_controls=\" TAP\"\n", "1.1", "full", "tap"},
      {"[display]\nui_scale=2\n", "auto", "full", "drag"},
  };
  for (const auto& c : cases) {
    auto s = make(c.file);
    EXPECT_EQ(s->ui_scale_setting(), c.scale) << c.file;
    EXPECT_EQ(s->vfx_quality(), c.vfx) << c.file;
    EXPECT_EQ(s->touch_controls(), c.touch) << c.file;
  }
}

// A stored skin counts only with a version of at least 4; a lower or missing one gives classic.
// The value 18446744073709551615 would be -1 if it were forced into a signed 64-bit integer, and
// must still count as large. 3.99 must not be rounded up to 4.
TEST_F(DisplaySettingsTest, SkinCountsFromVersionFour) {
  struct Case {
    const char* file;
    const char* skin;
  };
  std::vector<Case> cases = {{"[display]\nui_skin=\"Stone\"\n", "classic"},
                             {"[display]\nui_skin=\"stone\"\nui_skin_version=3\n", "classic"},
                             {"[display]\nui_skin=\" Stone \"\nui_skin_version=4\n", "stone"},
                             // Far beyond an int, either sign, or fractional: read with bounds, no cast overflow.
                             {"[display]\nui_skin=\"stone\"\nui_skin_version=1e300\n", "stone"},
                             {"[display]\nui_skin=\"stone\"\nui_skin_version=-1e300\n", "classic"},
                             {"[display]\nui_skin=\"stone\"\nui_skin_version=18446744073709551615\n", "stone"},
                             {"[display]\nui_skin=\"stone\"\nui_skin_version=4294967300\n", "stone"},
                             {"[display]\nui_skin=\"stone\"\nui_skin_version=3.99\n", "classic"}};
  for (const auto& c : cases) EXPECT_EQ(make(c.file)->ui_skin(), c.skin) << c.file;
}

TEST_F(DisplaySettingsTest, ChangesAreSavedKeepingOtherSectionsAndSignalOnlyOnChange) {
  auto s = make("[ui]\nlanguage=\"en\"\n[display]\nfullscreen=true\n");
  EXPECT_TRUE(s->is_fullscreen());
  QSignalSpy fs(s.get(), &DisplaySettings::fullscreen_changed);
  QSignalSpy vfx(s.get(), &DisplaySettings::vfx_quality_changed);
  s->set_fullscreen(true);  // same value: written, no signal
  EXPECT_EQ(fs.count(), 0);
  s->set_fullscreen(false);
  EXPECT_EQ(fs.count(), 1);
  s->set_vfx_quality("simplified");
  // Case is folded before the comparison, so this is the value already in force and the count
  // stays at one.
  s->set_vfx_quality("SIMPLIFIED");
  EXPECT_EQ(vfx.count(), 1);
  s->set_touch_controls("tap");
  s->set_ui_scale("1.2");
  s->set_bus_volume("Music", 0.5);
  // No save was asked for: each setter has written its own change by now.
  ConfigFile c = saved();
  EXPECT_EQ(c.get_str("ui", "language"), "en");
  // The fallback is the opposite of the expected value, so a key missing from the file fails the
  // check as well.
  EXPECT_FALSE(c.get_bool("display", "fullscreen", true));
  EXPECT_EQ(c.get_str("display", "vfx_quality"), "simplified");
  EXPECT_EQ(c.get_str("display", "touch_controls"), "tap");
  EXPECT_EQ(c.get_str("display", "ui_scale"), "1.2");
  EXPECT_DOUBLE_EQ(c.get_double("audio", "Music"), 0.5);

  // Every value comes back after a restart.
  auto again = make("", false);
  EXPECT_FALSE(again->is_fullscreen());
  EXPECT_TRUE(again->is_vfx_simplified());
  EXPECT_EQ(again->touch_controls(), "tap");
  EXPECT_EQ(again->ui_scale_setting(), "1.2");
  // A linear level of 0.5 is 20 * log10(0.5), about -6.02 dB.
  EXPECT_NEAR(buses.volume_db("Music"), 20 * std::log10(0.5), 1e-6);
}

TEST_F(DisplaySettingsTest, DamagedFileFallsBackToDefaultsAndKeepsOtherSections) {
  // The display section has an unclosed quote, a word that is no boolean and a line of junk. The
  // section before it must survive the next save.
  auto s = make("[ui]\nlanguage=\"ru\"\n[display]\nvfx_quality=\"simplified\nfullscreen=maybe\n@@@\n");
  EXPECT_EQ(s->vfx_quality(), "full");
  EXPECT_FALSE(s->is_fullscreen());
  s->set_touch_controls("tap");
  ConfigFile c = saved();
  EXPECT_EQ(c.get_str("ui", "language"), "ru");
  EXPECT_EQ(c.get_str("display", "touch_controls"), "tap");
}

TEST_F(DisplaySettingsTest, UiScaleAutoHandheldAndCap) {
  auto s = make();
  QSignalSpy scale(s.get(), &DisplaySettings::ui_scale_changed);
  s->handheld_override = true;
  s->set_ui_scale("auto");
  EXPECT_DOUBLE_EQ(s->effective_ui_scale(), 1.2);
  // The setting was "auto" before too. The signal is due because the override changes the scale
  // that auto stands for.
  EXPECT_EQ(scale.count(), 1);
  s->set_ui_scale("auto");  // the setting in force: applied again, no signal
  EXPECT_EQ(scale.count(), 1);
  s->set_window_size_for_tests({1152, 648});
  EXPECT_NEAR(s->ui_scale_cap(), 1.2, 1e-9);
  s->set_window_size_for_tests({1024, 768});
  // This window is narrower than the one before but taller, and its cap is higher, so width alone
  // does not decide it.
  EXPECT_NEAR(s->ui_scale_cap(), 1.6, 1e-9);
  // Without an override the answer comes from the platform's screen height and density.
  s->handheld_override.reset();
  s->platform.screen_height_px = 400;
  s->platform.screen_dpi = 100;  // 4 inches tall: handheld
  EXPECT_TRUE(s->is_handheld_for_ui_scale());
  s->platform.screen_dpi = 0;  // unknown: 999 inches
  EXPECT_FALSE(s->is_handheld_for_ui_scale());
}

TEST_F(DisplaySettingsTest, BusLevelsAndMute) {
  auto s = make();
  // 0.001 is still silence: the bus is muted and set to -80 dB. Just above it, 0.0011 is audible
  // at 20 * log10(0.0011), about -59.17 dB.
  s->set_bus_volume("Music", 0.001);
  EXPECT_TRUE(buses.is_muted("Music"));
  EXPECT_DOUBLE_EQ(buses.volume_db("Music"), -80.0);
  s->set_bus_volume("Music", 0.0011);
  EXPECT_FALSE(buses.is_muted("Music"));
  EXPECT_NEAR(buses.volume_db("Music"), -59.17, 0.01);
  // The bus plays 0.0011 but the file holds 0.001, so the stored level is coarser than the applied
  // one.
  EXPECT_DOUBLE_EQ(saved().get_double("audio", "Music"), 0.001);
  s->set_bus_volume("SFX", 3.0);  // clamped
  EXPECT_DOUBLE_EQ(buses.volume_db("SFX"), 0.0);

  s->set_sound_muted(true);
  EXPECT_TRUE(buses.is_muted("Master"));
  // The switch mutes Master alone; the other buses keep their own mute state.
  EXPECT_FALSE(buses.is_muted("SFX"));
  s->set_bus_volume("Master", 0.8);  // a saved Master change turns the switch off
  EXPECT_FALSE(s->is_sound_muted());
  EXPECT_FALSE(saved().get_bool("audio", "muted", true));

  auto fresh = make("[audio]\nMaster=2.0\nmuted=true\n");
  EXPECT_NEAR(buses.volume_db("Master"), 6.02, 0.01);  // a hand-written level is applied as stored
  EXPECT_TRUE(buses.is_muted("Master"));
  fresh->set_sound_muted(false);
  EXPECT_FALSE(buses.is_muted("Master"));

  // The layout still comes from the service above, which had put Master at about 6 dB, so 0 dB
  // must be the work of this one.
  auto none = make("");
  none->set_sound_muted(false);  // no saved Master level: 1.0
  EXPECT_DOUBLE_EQ(buses.volume_db("Master"), 0.0);
}

TEST_F(DisplaySettingsTest, FullscreenShortcut) {
  auto s = make();
  QObject target;
  // Hands a key event straight to the filter, with no event loop. The result is true when the
  // service took the key and false when the event should go on to its target.
  auto press = [&](int key, Qt::KeyboardModifiers mods, bool repeat = false) {
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
    return s->eventFilter(&target, &e);
  };
  EXPECT_TRUE(press(Qt::Key_F11, Qt::ShiftModifier));
  EXPECT_TRUE(s->is_fullscreen());
  // Holding the key down sends repeats; if they counted, the window would flip back and forth.
  EXPECT_FALSE(press(Qt::Key_F11, Qt::NoModifier, true));  // a repeat does nothing
  EXPECT_TRUE(s->is_fullscreen());
  EXPECT_FALSE(press(Qt::Key_Return, Qt::NoModifier));
  // Enter on the keypad arrives with the keypad modifier set, which must not spoil the match with
  // Alt.
  EXPECT_TRUE(press(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier));
  EXPECT_FALSE(s->is_fullscreen());
  EXPECT_FALSE(saved().get_bool("display", "fullscreen", true));
}

TEST_F(DisplaySettingsTest, ReloadAppliesTheFileWithoutWriting) {
  auto s = make("[display]\nvfx_quality=\"full\"\n");
  QSignalSpy vfx(s.get(), &DisplaySettings::vfx_quality_changed);
  QSignalSpy touch(s.get(), &DisplaySettings::touch_controls_changed);
  // The file changes without the service knowing; the setters are not involved.
  FileIO::write_atomic(path, "[display]\nvfx_quality=\"simplified\"\ntouch_controls=\"drag\"\n");
  s->reload();
  EXPECT_TRUE(s->is_vfx_simplified());
  EXPECT_EQ(vfx.count(), 1);
  // "drag" was already in force by default, so the reload changes nothing there and sends no
  // signal.
  EXPECT_EQ(touch.count(), 0);
  // Compared byte for byte, so a reload that saved the file in another form would show.
  EXPECT_EQ(FileIO::read(path).data, "[display]\nvfx_quality=\"simplified\"\ntouch_controls=\"drag\"\n");
}

TEST_F(DisplaySettingsTest, WindowModeFollowsTheSettingWhenThereIsADisplay) {
  // Declared before the service, so it is destroyed after it and the pointer given to set_window()
  // stays valid.
  QWindow window;
  window.resize(640, 360);
  auto s = make("[display]\nfullscreen=true\n", true);
  // Switched only after make() has started the service, so the start itself ran as headless.
  s->platform.headless = false;
  s->set_window(&window);
  s->set_fullscreen(true);  // already wanted: written, the window is switched on the next apply
  s->set_fullscreen(false);
  EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowFullScreen));
  s->set_fullscreen(true);
  EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowFullScreen));
  s->set_fullscreen(false);
  EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowFullScreen));
}
