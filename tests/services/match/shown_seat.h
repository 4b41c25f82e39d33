#pragma once
// Sets what a player state shows, as a view of the match model would: the
// edit changes a copy of the seat's view, which the state then takes.
#include "services/match/player_state.h"

template <class Edit>
void show_seat(PlayerState& player, Edit edit) {
  SeatView view = player.view();
  edit(view.own);
  player.take_view(view);
}
