#pragma once
// What a phone's back button and background pause reach in the program: the
// card inspection, the open settings screens, the match's pause menu and
// phase clock, the frames and the window.
#include <QPointer>
#include <QWidget>

#include "screens/settings/mobile_hooks.h"

class CardPreviewPopup;
class FrameClock;
class PhaseFlowServices;

class ProgramMobileHooks : public MobileBackTargets, public MobileMatchPause {
 public:
  ProgramMobileHooks(PhaseFlowServices& match, CardPreviewPopup* preview, QWidget* window, FrameClock& frames)
      : _match(match), _preview(preview), _window(window), _frames(frames) {}

  bool preview_visible() const override;
  void hide_preview() override;
  bool close_open_settings() override;
  bool open_pause_menu() override;
  void quit() override;

  bool match_active() const override;
  bool online_live_match() const override;
  bool pause_menu_open() const override;
  bool game_paused() const override;
  // The background pause holds the phase clock and the frames the match runs on.
  void set_game_paused(bool paused) override;

 private:
  PhaseFlowServices& _match;
  CardPreviewPopup* _preview;
  QPointer<QWidget> _window;
  FrameClock& _frames;
  bool _frames_held_for_background = false;
};
