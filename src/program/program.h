#pragma once
// The quorval program's services, built in the order they depend on each
// other and torn down in reverse: the content catalogues, the frame clock,
// the mixer buses, the UI art and card art, the display settings, the theme, the toasts,
// the audio, the match services of a local duel, the screen switcher and the
// match wiring. Nothing else owns a service; the screens get what they use
// from here. A test builds one of these to check the program's own wiring.
#include <QWidget>
#include <memory>
#include <string>

#include "app/audio_bus_layout.h"
#include "app/audio_manager.h"
#include "app/display_settings.h"
#include "app/frame_clock.h"
#include "app/services.h"
#include "app/ui_asset_manager.h"
#include "ui/card/card_art_manager.h"
#include "ui/card/card_services.h"
#include "ui/menu/start_window.h"
#include "ui/shell/notification_manager.h"
#include "ui/shell/scene_manager.h"
#include "ui/theme/theme_manager.h"

class MatchWiring;
class PhaseFlowServices;

class Program {
 public:
  struct Options {
    std::string lang;           // "ru"/"en" overrides and saves the language
    bool threaded_bots = true;  // tests run the bots' work on the calling thread
    AudioManager::PlayerFactory player_factory;  // the Qt players when unset (tests record instead)
  };

  explicit Program(const Options& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Mounts the first screen; run_frames starts the frame clock's timer
  // (tests step the clock by hand instead).
  void start(bool run_frames = true);

  QWidget& window() { return _window; }
  Services& content() { return _content; }
  FrameClock& frames() { return _frames; }
  AudioBusLayout& buses() { return _buses; }
  UIAssetManager& assets() { return _assets; }
  ArtManager& card_art() { return _card_art; }
  DisplaySettings& display() { return _display; }
  ThemeManager& theme() { return _theme; }
  NotificationManager& notifications() { return _notifications; }
  AudioManager& audio() { return _audio; }
  PhaseFlowServices& match() { return *_match; }
  SceneManager& scenes() { return _scenes; }
  MatchWiring& wiring() { return *_wiring; }

 private:
  void wire_match_sounds_and_toasts();
  void wire_shop_and_cards();
  void wire_scenes();
  void wire_skin_to_match();

  // Declaration order is build order.
  Services _content;
  QWidget _window;
  FrameClock _frames;
  AudioBusLayout _buses;
  UIAssetManager _assets;
  ArtManager _card_art;
  DisplaySettings _display;
  ThemeManager _theme;
  NotificationManager _notifications{&_window};  // an overlay over the window
  AudioManager _audio;
  std::unique_ptr<PhaseFlowServices> _match;
  StartChoices _start_choices;  // the last duel's choices, offered again after it
  SceneManager _scenes;
  std::unique_ptr<MatchWiring> _wiring;
};
