/*
 * Answers from live state at each call: walks the window's card widgets for a drag, and asks the
 * match's card hooks about targeting.
 */
#include "program/wiring_drag_scroll.h"

#include "screens/card/card_match_hooks.h"
#include "screens/card/card_ui.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"

bool ProgramOtherDrags::card_drag_running() const {
  // The window is held weakly: once it is destroyed, no drag is reported.
  if (!_window) return false;
  for (CardUI* card : _window->findChildren<CardUI*>())
    if (card->is_dragging) return true;
  return false;
}

bool ProgramOtherDrags::targeting() const { return _match.card_hooks().targeting(); }
