// The settings screen: each context shows its actions, every control changes
// the running game at once from the keyboard and from the mouse and is saved,
// and the panel fits the screen it stands on.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/config_file.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/settings/settings_menu.h"
#include "screens/shell/language_picker.h"
#include "screens/theme/theme_manager.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/services.h"
#include "services/app/strategy_hints.h"

namespace {

// The screen's host as a test sets it: a context, and how often each way out was taken.
struct RecordingHost : SettingsMenuHost {
  // Read by the menu through context(); tests set it before opening the screen.
  SettingsContext shown;
  int left = 0, quits = 0, left_battles = 0;
  SettingsContext context() const override { return shown; }
  void leave_match() override { ++left; }
  void leave_battle() override { ++left_battles; }
  void quit() override { ++quits; }
};

// Keeps the whole sequence of calls, so a missing or doubled pause shows as well as a wrong last
// state.
struct RecordingPause : SettingsGamePause {
  std::vector<bool> pauses;
  void set_game_paused(bool paused) override { pauses.push_back(paused); }
};

struct FixedVersion : VersionLine {
  // Fixed, so the version label can be compared as a whole; the text includes characters outside
  // ASCII.
  std::string version_line() const override { return "Version 1.0 · balance — · content 0123456789ab"; }
};

// A complete settings screen over its own temporary folder. Tests change things through the menu
// or the display settings and check three places: the control, the running object and the saved
// file.
struct SettingsEnv {
  QTemporaryDir temp;
  FrameClock clock;
  std::unique_ptr<I18nManager> i18n;
  AudioBusLayout buses;
  DisplaySettings display;
  StrategyHints hints;
  ThemeManager theme;
  std::unique_ptr<QWidget> host;
  // Owned by host, its parent widget, and gone once host is reset.
  SettingsMenu* menu = nullptr;
  RecordingHost recorder;
  // Short names for the recorder's and the pause's fields, so writing env.context changes what the
  // host reports. The objects they refer to must be declared above them.
  SettingsContext& context = recorder.shown;
  int& left = recorder.left;
  int& quits = recorder.quits;
  RecordingPause pause;
  std::vector<bool>& pauses = pause.pauses;
  FixedVersion version;

  explicit SettingsEnv(QSize size = {1280, 720}, bool with_buses = true) {
    // The paths come first because the packaged setup and the files used below are found through
    // them.
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(temp.path().toStdString());
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = settings_path();
    // Pinned, so the language of the machine running the tests plays no part.
    setup.system_locale = SystemLocale{"en", "en_GB"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
    // The same file as the language setting: the display, audio and ui sections are all read back
    // through saved().
    display.settings_path = settings_path();
    display.platform.headless = true;
    // The settings path, the platform flag and the audio buses are in place before
    // display.start(), and the theme knows the display before it starts in turn.
    display.set_audio(&buses);
    theme.set_display_settings(&display);
    display.start();
    theme.start(false);
    host = std::make_unique<QWidget>();
    host->resize(size);
    clock.attach_to(host.get());
    // Without buses just the menu goes without them; the display settings keep theirs. That
    // separates a slider lacking its bus from a game without audio.
    SettingsMenuServices s{&display, with_buses ? &buses : nullptr, i18n.get(), &hints, &theme, &version};
    menu = new SettingsMenu(host.get(), s);
    menu->set_host(&recorder);
    menu->set_pause(&pause);
    host->show();
  }
  ~SettingsEnv() {
    // The recorder, the pause and the version are declared after host and would be destroyed
    // before it. Resetting host first deletes the menu while everything it points to is alive and
    // the paths are still set.
    host.reset();
    Paths::set_user_data("");
    Paths::set_content("");
  }
  std::string settings_path() const { return temp.filePath("settings.cfg").toStdString(); }
  // Reads the file again on each call, so a passing check means the change was already written and
  // not merely held in memory.
  ConfigFile saved() const {
    ConfigFile cfg;
    cfg.load(settings_path());
    return cfg;
  }
  void open() {
    menu->open_menu();
    // Lets the show and layout events run, so that geometry and visibility are settled before a
    // test clicks or measures.
    QApplication::processEvents();
  }
};

// Moves the focus as the Tab key would and then sends one key, so a control is tested the way a
// keyboard user reaches it.
void press(QWidget* w, Qt::Key key) {
  w->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w, key);
}

// Picks an entry of a list with the mouse: open its popup, click the row.
void click_entry(QComboBox* list, int row) {
  QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
  QApplication::processEvents();
  QAbstractItemView* view = list->view();
  // A fatal check in a helper leaves the helper alone; the calling test goes on and fails at its
  // own checks.
  ASSERT_TRUE(view->isVisible());
  // visualRect() is in the coordinates of the viewport, so the mouse events below go to the
  // viewport and not to the view.
  const QRect r = view->visualRect(view->model()->index(row, 0));
  // A pointer that moved from where the list was opened may let go over a row.
  QTest::mouseMove(view->viewport(), r.center());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  QApplication::processEvents();
}

}  // namespace

TEST(SettingsMenu, EachContextShowsItsActions) {
  SettingsEnv env;
  // Surrender and quit vary separately: a replay keeps both but renames the first, and the web
  // match hides quit alone.
  const struct {
    const char* name;
    SettingsContext context;
    bool surrender, quit;
    const char* surrender_text;
  } cases[] = {
      {"main menu", {true, false, false}, false, false, ""},
      {"match", {false, false, false}, true, true, "Surrender"},
      {"replay", {false, true, false}, true, true, "Leave replay"},
      {"web match", {false, false, true}, true, false, "Surrender"},
  };
  for (const auto& c : cases) {
    env.context = c.context;
    env.open();
    EXPECT_TRUE(env.menu->resume_button()->isVisible()) << c.name;
    EXPECT_EQ(env.menu->surrender_button()->isVisible(), c.surrender) << c.name;
    EXPECT_EQ(env.menu->quit_button()->isVisible(), c.quit) << c.name;
    // The label matters just where the button shows; the main menu row has no text to compare.
    if (c.surrender) {
      EXPECT_EQ(env.menu->surrender_button()->text().toStdString(), c.surrender_text) << c.name;
    }
    EXPECT_EQ(env.menu->version_label()->text().toStdString(), "Version 1.0 · balance — · content 0123456789ab");
    // Closed so that the next round opens the screen anew and picks up the new context.
    env.menu->close_menu();
  }
}

TEST(SettingsMenu, EveryControlWorksFromTheKeyboardAndIsSaved) {
  SettingsEnv env;
  env.open();
  SettingsMenu& m = *env.menu;

  press(m.slider("Music"), Qt::Key_PageDown);  // 100 -> 90
  // The bus holds decibels, so the level is turned back into a factor: 0.9 is about -0.92 dB, and
  // 10^(-0.92 / 20) is 0.9 again. The file stores the factor itself.
  EXPECT_NEAR(std::pow(10.0, env.buses.volume_db("Music") / 20.0), 0.9, 1e-3);
  // The fallback -1 lies outside the range of levels, so a missing entry cannot pass for a saved
  // one, not even for the 0.0 checked below.
  EXPECT_NEAR(env.saved().get_double("audio", "Music", -1), 0.9, 1e-9);
  press(m.slider("Master"), Qt::Key_Left);
  // One step left takes 100 to 99, saved as 0.99.
  EXPECT_NEAR(env.saved().get_double("audio", "Master", -1), 0.99, 1e-9);
  press(m.slider("SFX"), Qt::Key_Home);
  EXPECT_NEAR(env.saved().get_double("audio", "SFX", -1), 0.0, 1e-9);

  press(m.fullscreen_toggle(), Qt::Key_Space);
  EXPECT_TRUE(env.display.is_fullscreen());
  EXPECT_TRUE(env.saved().get_bool("display", "fullscreen", false));

  press(m.scale_list(), Qt::Key_Down);  // auto -> 1.0
  EXPECT_EQ(env.display.ui_scale_setting(), "1.0");
  EXPECT_EQ(env.saved().get_str("display", "ui_scale"), "1.0");
  press(m.vfx_list(), Qt::Key_Down);
  EXPECT_TRUE(env.display.is_vfx_simplified());
  EXPECT_EQ(env.saved().get_str("display", "vfx_quality"), "simplified");
  press(m.touch_list(), Qt::Key_Down);
  EXPECT_EQ(env.display.touch_controls(), "tap");
  EXPECT_EQ(env.saved().get_str("display", "touch_controls"), "tap");

  // Hints must start switched on, or the key below would turn them on instead of off.
  ASSERT_TRUE(env.hints.enabled());
  press(m.hints_toggle(), Qt::Key_Space);
  EXPECT_FALSE(env.hints.enabled());
  ConfigFile hints_file;
  hints_file.load(Paths::user_path(StrategyHints::SETTINGS_PATH));
  // Hints have a file of their own. The fallback is true, so false can come only from the saved
  // entry.
  EXPECT_FALSE(hints_file.get_bool("hints", "enabled", true));

  // The language changes the screen's own texts at once.
  LanguagePicker* picker = m.language_picker();
  const int ru = picker->findData("ru");
  ASSERT_GE(ru, 0);
  // One key press moves one row, so the direction depends on where "ru" stands relative to the
  // current entry, and the two must be neighbours.
  press(picker, ru > picker->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  EXPECT_EQ(env.i18n->current_language(), "ru");
  EXPECT_EQ(env.saved().get_str("ui", "language"), "ru");
  // Without a match (no host) the resume button only closes the screen.
  EXPECT_EQ(m.resume_button()->text().toStdString(), "Закрыть");
  // Entries already in a list have to be translated again too, not just labels and buttons.
  EXPECT_EQ(m.vfx_list()->itemText(1).toStdString(), "Упрощённое");

  QSignalSpy closed(&m, &SettingsMenu::closed);
  press(m.resume_button(), Qt::Key_Space);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(m.is_open());
}

TEST(SettingsMenu, EveryControlWorksWithTheMouseAndIsSaved) {
  SettingsEnv env;
  env.open();
  SettingsMenu& m = *env.menu;

  // A click on the groove left of the handle pages the level down.
  QSlider* master = m.slider("Master");
  // Close to the left end at mid-height. The handle stands at the right end for 100, so the click
  // meets the groove.
  QTest::mouseClick(master, Qt::LeftButton, {}, QPoint(4, master->height() / 2));
  EXPECT_LT(master->value(), 100);
  // The size of a page step is left open: the saved level must match whatever value the slider now
  // shows.
  EXPECT_NEAR(env.saved().get_double("audio", "Master", -1), master->value() / 100.0, 1e-9);
  for (const char* bus : {"Music", "SFX"}) {
    QSlider* s = m.slider(bus);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(4, s->height() / 2));
    EXPECT_NEAR(env.saved().get_double("audio", bus, -1), s->value() / 100.0, 1e-9) << bus;
    EXPECT_LT(s->value(), 100) << bus;
  }

  QTest::mouseClick(m.fullscreen_toggle(), Qt::LeftButton);
  EXPECT_TRUE(env.display.is_fullscreen());
  EXPECT_TRUE(env.saved().get_bool("display", "fullscreen", false));

  // The rows are auto, 1.0, 1.1 and 1.2, so row 3 is 1.2.
  click_entry(m.scale_list(), 3);
  EXPECT_EQ(env.display.ui_scale_setting(), "1.2");
  EXPECT_EQ(env.saved().get_str("display", "ui_scale"), "1.2");
  click_entry(m.vfx_list(), 1);
  EXPECT_EQ(env.saved().get_str("display", "vfx_quality"), "simplified");
  click_entry(m.touch_list(), 1);
  EXPECT_EQ(env.saved().get_str("display", "touch_controls"), "tap");

  QTest::mouseClick(m.hints_toggle(), Qt::LeftButton);
  EXPECT_FALSE(env.hints.enabled());

  LanguagePicker* picker = m.language_picker();
  click_entry(picker, picker->findData("ru"));
  EXPECT_EQ(env.i18n->current_language(), "ru");
  EXPECT_EQ(env.saved().get_str("ui", "language"), "ru");

  QTest::mouseClick(m.resume_button(), Qt::LeftButton);
  EXPECT_FALSE(m.is_open());
}

TEST(SettingsMenu, OpeningShowsTheValuesInForceAndOutsideChangesFollow) {
  SettingsEnv env;
  // Set before the screen opens, so the controls have to take their values from the settings when
  // they are shown.
  env.display.set_bus_volume("Music", 0.5);
  env.display.set_vfx_quality("simplified");
  env.display.set_sound_muted(true);
  env.open();
  SettingsMenu& m = *env.menu;
  EXPECT_EQ(m.slider("Master")->value(), 0);  // muted shows 0
  // The mute zeroes the Master slider alone; Music keeps showing its own level, 0.5 as 50.
  EXPECT_EQ(m.slider("Music")->value(), 50);
  EXPECT_EQ(m.vfx_list()->currentIndex(), 1);
  // Moving the muted Master turns the mute off.
  press(m.slider("Master"), Qt::Key_Right);
  EXPECT_FALSE(env.display.is_sound_muted());
  // The fallback is true, so this passes only if the file really says the mute is off.
  EXPECT_FALSE(env.saved().get_bool("audio", "muted", true));

  // The fullscreen shortcut and other screens' changes show on the open screen.
  env.display.toggle_fullscreen();
  EXPECT_TRUE(m.fullscreen_toggle()->isChecked());
  env.display.set_ui_scale("1.1");
  EXPECT_EQ(m.scale_list()->currentIndex(), 2);
  env.display.set_touch_controls("tap");
  EXPECT_EQ(m.touch_list()->currentIndex(), 1);
}

TEST(SettingsMenu, WithoutABusItsSliderShowsFullAndChangesNothing) {
  SettingsEnv env({1280, 720}, false);
  // Started before the screen opens, so a warning is caught whether it comes while opening or on
  // the key press.
  LogCapture log;
  env.open();
  QSlider* music = env.menu->slider("Music");
  EXPECT_EQ(music->value(), 100);
  press(music, Qt::Key_PageDown);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "SettingsMenu: Audio bus 'Music' not found."));
  // Negative just when the fallback comes back, so the key press must have saved no level.
  EXPECT_LT(env.saved().get_double("audio", "Music", -1), 0);
}

TEST(SettingsMenu, EscapeClosesAnOpenScreenAndPausingFollowsItsOwnFlag) {
  SettingsEnv env;
  // Pausing is switched by this flag on the menu, and the calls arrive at the recording pause.
  env.menu->pauses_game_when_open = true;
  env.context = {false, false, false};
  env.open();
  EXPECT_EQ(env.pauses, std::vector<bool>{true});
  QSignalSpy closed(env.menu, &SettingsMenu::closed);
  // Sent to a list inside the panel, so an Escape pressed on a closed list has to reach the
  // screen.
  QTest::keyClick(env.menu->vfx_list(), Qt::Key_Escape);
  EXPECT_FALSE(env.menu->is_open());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(env.pauses, (std::vector<bool>{true, false}));

  // Surrender asks first; cancel keeps the screen, confirm leaves unpaused
  // without the closed signal.
  env.open();
  QTest::mouseClick(env.menu->surrender_button(), Qt::LeftButton);
  ASSERT_TRUE(env.menu->confirm_panel()->isVisible());
  // Escape ends the innermost thing first: it dismisses the question and leaves the screen open
  // behind it.
  QTest::keyClick(env.menu->cancel_button(), Qt::Key_Escape);
  EXPECT_FALSE(env.menu->confirm_panel()->isVisible());
  EXPECT_TRUE(env.menu->is_open());
  QTest::mouseClick(env.menu->surrender_button(), Qt::LeftButton);
  QTest::mouseClick(env.menu->confirm_button(), Qt::LeftButton);
  EXPECT_EQ(env.left, 1);
  EXPECT_FALSE(env.menu->is_open());
  // Still the one from the Escape above. Leaving the match closes the screen without the signal,
  // so a listener does not take it for a return to the game.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(env.pauses.back(), false);

  // A replay is left at once, without a question.
  env.context.watch_only = true;
  env.open();
  // The second departure is counted right after the key press, with no confirm step between.
  QTest::keyClick(env.menu->surrender_button(), Qt::Key_Space);
  EXPECT_EQ(env.left, 2);
  EXPECT_FALSE(env.menu->confirm_panel()->isVisible());

  env.context.watch_only = false;
  env.open();
  QTest::mouseClick(env.menu->quit_button(), Qt::LeftButton);
  // Quitting from a match asks no question either, and the pause is lifted on this way out too.
  EXPECT_EQ(env.quits, 1);
  EXPECT_EQ(env.pauses.back(), false);
}

TEST(SettingsMenu, LanguageChangeInAReplayKeepsTheLeaveReplayLabel) {
  SettingsEnv env;
  env.context = {false, true, false};
  env.open();
  // Changed while the screen is open: translating the button again has to choose its text by
  // context, or a replay would end up with the surrender label.
  env.i18n->switch_language("ru", false);
  EXPECT_EQ(env.menu->surrender_button()->text().toStdString(), "Выйти из повтора");
}

TEST(SettingsMenu, PanelFitsTheScreenAndTheBodyScrollsWhenLow) {
  const struct {
    // Wide, portrait, very small and low screens; 400x300 and 1280x420 are the ones without room
    // for the whole body.
    QSize size;
  } cases[] = {{{1920, 1080}}, {{1280, 720}}, {{720, 1520}}, {{400, 300}}, {{1280, 420}}};
  for (const auto& c : cases) {
    SettingsEnv env(c.size);
    env.context = {false, false, false};
    env.open();
    const QRect r = env.menu->geometry();
    const int W = c.size.width(), H = c.size.height();
    // The panel keeps its full width where it fits, and otherwise shrinks to the screen less a
    // margin on both sides.
    EXPECT_EQ(r.width(), std::min(SettingsMenu::PANEL_WIDTH, W - 2 * SettingsMenu::SCREEN_MARGIN)) << W << "x" << H;
    EXPECT_LE(r.height(), H - 2 * SettingsMenu::SCREEN_MARGIN) << W << "x" << H;
    // One pixel of tolerance, because centring an odd width in an even one cannot be exact in
    // whole pixels.
    EXPECT_NEAR(r.center().x(), QRect(QPoint(), c.size).center().x(), 1) << W;
    QScrollArea* body = env.menu->body();
    // The height the body's content asks for, whatever part of it is currently visible through the
    // scroll area.
    const int content = body->widget()->sizeHint().height();
    // The body keeps 80 px (or its whole height); only a panel that already
    // takes all the room gives it less, so the actions stay on the screen.
    const int room = H - 2 * SettingsMenu::SCREEN_MARGIN;
    EXPECT_TRUE(body->minimumHeight() >= std::min(SettingsMenu::MIN_BODY, content) || r.height() == room)
        << W << "x" << H << " body " << body->minimumHeight();
    // Applies to the heights 1080, 720 and 1520, where the body must need no scrolling.
    if (H >= 720) {
      EXPECT_GE(body->minimumHeight(), content) << W << "x" << H << ": the whole body fits";
    }
    // Never sideways.
    EXPECT_EQ(body->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The actions stay inside the panel.
    for (QPushButton* b : {env.menu->resume_button(), env.menu->surrender_button(), env.menu->quit_button()}) {
      // The button's corner is translated into the panel's coordinates, since its own position is
      // relative to its direct parent.
      const QRect in_panel(b->mapTo(env.menu, QPoint()), b->size());
      EXPECT_TRUE(env.menu->rect().contains(in_panel)) << W << "x" << H << " " << b->objectName().toStdString() << " "
                                                       << in_panel.x() << "," << in_panel.y() << " " << in_panel.width()
                                                       << "x" << in_panel.height() << " in " << r.width() << "x"
                                                       << r.height();
    }
  }
}
