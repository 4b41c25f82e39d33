/*
 * Answers the match screen's questions from the match and the shop, giving the lobby phase and no
 * armed blood price without them.
 */
#include "ui/table/phase_flow_screen_links.h"

#include "match/game_manager.h"
#include "match/shop_controller.h"
#include "ui/card/card_match_hooks.h"
#include "ui/table/game_board.h"
#include "ui/table/phase_flow_board.h"

ScreenMatch::ScreenMatch(GameBoard* board, GameManager* match, PhaseFlowBoard* screen, ShopController* shop)
    : QObject(board), _match(match), _screen(screen), _shop(shop) {
  board->set_match(this);
}

int ScreenMatch::current_phase() const { return _match ? phase_value(_match->current_phase) : CardMatchHooks::LOBBY; }

void ScreenMatch::register_game_board(GameBoard*) {
  // The argument is unused: the match receives the PhaseFlowBoard adapter, not the widget.
  if (_match) _match->register_game_board(_screen);
}

bool ScreenMatch::blood_price_armed() const { return _shop && _shop->blood_price_armed(); }
