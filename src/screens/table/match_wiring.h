#pragma once
// Connects the effect player, the sounds and the toasts to the match screen
// and the fight presentation, once, from the program: it makes the one
// effect player of the run, points the notifications' sound and banner
// hooks, the hit feedback, the card texts and the duel bot's mutations at
// their services, and fills every new match screen's combat view with the
// effect catalogue, the effect player and the audio service.
//
// Effects and sounds that combat events name by path play only from the
// packaged folders (the event-safe calls of the services), since in online
// play and replays those events come from outside.
#include <QMetaObject>
#include <QPointer>
#include <memory>

class AudioManager;
class CardTextMaker;
class CombatView;
class FrameClock;
class GameBoard;
class NotificationManager;
class PhaseFlowServices;
class QWidget;
class SceneManager;
class TableFx;
class WindowBanners;
class WindowEffects;
struct TableEffects;
class VFXManager;
class MatchEffectsView;

class MatchWiring {
 public:
  // What the wiring connects; every entry may be missing, and what needs it is then left alone.
  struct Parts {
    PhaseFlowServices* match = nullptr;
    AudioManager* audio = nullptr;
    NotificationManager* notifications = nullptr;
    // Each match screen it mounts is wired as it appears.
    SceneManager* scenes = nullptr;
    // The widget effects are painted over (the window), and the frame clock they run on.
    QWidget* scene_root = nullptr;
    FrameClock* frame_clock = nullptr;
  };

  // Wires everything and starts the effect player; the result owns it and
  // undoes the global hooks when it goes.
  static std::unique_ptr<MatchWiring> connect(const Parts& parts);
  ~MatchWiring();
  MatchWiring(const MatchWiring&) = delete;
  MatchWiring& operator=(const MatchWiring&) = delete;

  VFXManager* vfx() const { return _vfx.get(); }
  // Fills a match screen's combat view and phase flow (done for every mounted screen).
  void wire_board(GameBoard* board);

 private:
  explicit MatchWiring(const Parts& parts);
  void wire_services();
  void wire_effect_player();

  Parts _parts;
  QPointer<AudioManager> _audio;
  QPointer<PhaseFlowServices> _match;  // its flows play the effects below until this goes
  QPointer<NotificationManager> _notifications;
  std::unique_ptr<MatchEffectsView> _vfx_view;  // what the effect player reads and sounds; outlives it
  std::unique_ptr<VFXManager> _vfx;
  std::unique_ptr<TableFx> _fx;  // the effect links of the window; they go with this
  std::unique_ptr<WindowBanners> _banners;  // the toast layer's sound and banner gate
  std::unique_ptr<WindowEffects> _effects;  // what _fx and the phase flows play through
  std::unique_ptr<CardTextMaker> _texts;  // the card texts of the window, on the effect overlay
  QMetaObject::Connection _scene_connection;
};
