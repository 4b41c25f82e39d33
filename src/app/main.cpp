// The quorval program: parses its options, loads the content, builds the
// services in the order they depend on each other and opens the window.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/audio_bus_layout.h"
#include "app/audio_manager.h"
#include "app/command_line.h"
#include "app/display_settings.h"
#include "app/frame_clock.h"
#include "app/services.h"
#include "app/ui_asset_manager.h"
#include "core/paths.h"
#include "ui/menu/start_window.h"
#include "ui/shell/notification_manager.h"
#include "ui/shell/scene_manager.h"
#include "ui/table/game_board.h"
#include "ui/table/match_wiring.h"
#include "ui/table/phase_flow_services.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/game_phase.h"
#include "ui/theme/theme_manager.h"

int main(int argc, char** argv) {
  // The help needs no window system: answer it before Qt looks for a display.
  if (CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc)).show_help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorval");

  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  CommandLine cl = CommandLine::parse(args);
  if (cl.show_help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  for (const auto& e : cl.errors) std::fprintf(stderr, "quorval: %s\n", e.c_str());

  Paths::set_program_dir(QCoreApplication::applicationDirPath().toStdString());
  if (!cl.content_dir.empty()) Paths::set_content(cl.content_dir);
  if (!cl.user_data_dir.empty()) Paths::set_user_data(cl.user_data_dir);

  Services services;
  services.start(cl.lang);

  QWidget window;
  window.setObjectName("Root");
  window.setWindowTitle("Quorval");
  window.resize(1280, 720);
  window.winId();  // the display settings need the native window

  FrameClock frame_clock;
  FrameClock::set_instance(&frame_clock);
  frame_clock.start();
  AudioBusLayout buses;
  AudioBusLayout::set_instance(&buses);

  UIAssetManager assets;
  UIAssetManager::set_instance(&assets);
  assets.load_config();

  DisplaySettings display;
  display.set_window(window.windowHandle());
  display.set_audio(&buses);
  ThemeManager theme;
  theme.set_display_settings(&display);
  theme.start(true);
  display.start();

  NotificationManager notifications(&window);

  AudioManager audio;
  AudioManager::set_instance(&audio);
  audio.set_buses(&buses);
  audio.set_assets(&assets);
  audio.set_frame_clock(&frame_clock);
  audio.start(&window);

  // The match services of a local duel: event hub, player state, hero pool,
  // shop, combat driver and match flow (which makes the duel bot per match).
  PhaseFlowServices match;
  match.flow_links.play_sfx = [&audio, &assets](const std::string& key) {
    if (key.empty()) return;
    if (auto stream = assets.get_audio(key)) audio.play_sfx(stream);
    else if (key.find('.') != std::string::npos) audio.play_sfx(key);
  };
  match.flow_links.play_music = [&audio, &assets](const std::string& key) {
    audio.play_music(key.empty() ? nullptr : assets.get_audio(key));
  };
  match.flow_links.show_warning = [&notifications](const QString& text, double seconds) {
    notifications.show_warning(text, seconds);
  };
  match.flow_links.show_alert = [&notifications](const QString& text, double seconds) {
    notifications.show_alert(text, seconds);
  };

  // Phase and your-turn banners follow the hub while a match runs.
  notifications.match_active = [&match] { return match.match() && match.match()->match_active; };
  QObject::connect(match.bus(), &EventBus::phase_changed, &notifications, [&notifications](int phase) {
    if (phase == static_cast<int>(GamePhase::BUY_PHASE)) notifications.on_phase_changed("buy");
    else if (phase == static_cast<int>(GamePhase::COMBAT_PHASE)) notifications.on_phase_changed("combat");
  });
  QObject::connect(match.bus(), &EventBus::combat_turn_changed, &notifications,
                   [&notifications](bool is_player_turn, int time_left) {
                     notifications.on_combat_turn_changed(is_player_turn, time_left);
                   });

  StartChoices start_choices;  // outlives the switcher that keeps it
  SceneManager scenes;
  scenes.set_root(&window);
  scenes.register_screen("GameBoard", [&match] { return match.create_board(); });
  scenes.hooks.start_match = [&match](const Dict& config) { match.start_match(config); };
  QObject::connect(match.bus(), &EventBus::match_ended, &scenes, &SceneManager::on_match_ended);
  // The plain start window stands in for the main menu until it exists.
  StartWindow::register_as_main_menu(scenes, start_choices);
  // ---- match wiring: the effect player, sounds and toasts of the match screen
  auto wiring = MatchWiring::connect({&match, &audio, &notifications, &scenes, &window, &frame_clock});
  scenes.start();
  window.show();

  if (cl.quit_after_ms >= 0) {
    QTimer::singleShot(cl.quit_after_ms, &window, [&window, &cl]() {
      if (!cl.screenshot.empty()) window.grab().save(QString::fromStdString(cl.screenshot));
      window.close();
    });
  }
  int rc = app.exec();
  frame_clock.stop();
  return rc;
}
