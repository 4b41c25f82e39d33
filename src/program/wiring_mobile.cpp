/*
 * Carries a phone's back button and background pause to the card preview, the menus, the phase
 * clock and the frame clock. The closing and opening calls answer whether they found something to
 * act on, so a caller can go on to another target. The background pause remembers whether it
 * stopped the frames itself, and only then starts them again.
 */
#include "program/wiring_mobile.h"

#include "screens/card/card_preview_popup.h"
#include "screens/settings/settings_menu.h"
#include "screens/table/game_board.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_overlays.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/frame_clock.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/phase_timer.h"

bool ProgramMobileHooks::preview_visible() const { return _preview->shown(); }

void ProgramMobileHooks::hide_preview() {
  _preview->hide_preview();
  CardPreviewPopup::close_now(_window);
}

bool ProgramMobileHooks::close_open_settings() {
  if (!_window) return false;
  // One call closes one screen. Settings are tried before the in-match menu because they open over
  // it.
  for (SettingsMenu* s : _window->findChildren<SettingsMenu*>())
    if (s->is_open()) {
      s->close_menu();
      return true;
    }
  for (InMatchMenu* m : _window->findChildren<InMatchMenu*>())
    if (m->is_open()) {
      m->close_menu();
      return true;
    }
  return false;
}

bool ProgramMobileHooks::open_pause_menu() {
  GameBoard* board = _match.board();
  if (!board || !board->overlays || !board->isVisible()) return false;
  board->overlays->_toggle_pause_menu();
  return true;
}

void ProgramMobileHooks::quit() {
  if (_window) _window->close();
}

bool ProgramMobileHooks::match_active() const { return _match.match() && _match.match()->match_active(); }

bool ProgramMobileHooks::online_live_match() const { return _match.match() && _match.match()->is_online_match(); }

bool ProgramMobileHooks::pause_menu_open() const {
  GameBoard* board = _match.board();
  return board && board->overlays && board->overlays->menu_open();
}

bool ProgramMobileHooks::game_paused() const {
  GameBoard* board = _match.board();
  // Frames held for the background count as a pause even with no board or menu.
  return _frames_held_for_background || (board && board->overlays && board->overlays->game_paused());
}

void ProgramMobileHooks::set_game_paused(bool paused) {
  // Pause and release must name the same reason, "background", for the hold to be lifted.
  if (PhaseTimer* timer = _match.match() ? _match.match()->phase_timer() : nullptr) {
    if (paused) timer->pause("background");
    else timer->release("background");
  }
  // Frames that were already stopped leave the flag as it is, so resuming does not start a clock
  // that something else stopped. A second pause in a row keeps the flag set by the first.
  if (paused && _frames.running()) {
    _frames.stop();
    _frames_held_for_background = true;
  } else if (!paused && _frames_held_for_background) {
    _frames.start();
    _frames_held_for_background = false;
  } else if (!paused) {
    _frames_held_for_background = false;
  }
}
