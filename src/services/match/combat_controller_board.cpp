// The combat driver's boards outside a fight: the state every combat and
// every buy-phase question starts from, and the presentation of the seats'
// board steps. The boards' link (CombatBoardLink) does the work.
#include <algorithm>

#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/match/match_streams.h"
#include "model/match/tavern/buy_board_ops.h"
#include "services/match/combat_controller.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

CombatState CombatController::_snapshot_board() { return build_snapshot(false); }

CombatState CombatController::build_snapshot(bool for_combat) {
  // Only a combat start takes the pending seed (the royale's recorded fight);
  // board operations between setting it and the fight leave it in place.
  int64_t seed = 0;
  if (for_combat && pending_combat_seed >= 0) {
    seed = pending_combat_seed;
    pending_combat_seed = -1;
  } else {
    seed = _lifecycle ? _lifecycle->next_seed() : static_cast<int64_t>(MatchStreams::random_seed() & 0xFFFFFFFFull);
  }
  CombatBoardLink::Seats seats;
  seats.local_side = local_side;
  seats.player = _player.data();
  seats.heroes = _heroes.data();
  seats.bot = combat_bot();
  seats.enemy_ghost = enemy_is_ghost();
  return _boards.snapshot(seed, catalog(), seats);
}

std::vector<int> CombatController::consumable_target_slots(const CardPtr& card) {
  std::vector<int> slots;
  if (!card || is_combat_active()) return slots;
  CombatState state = _snapshot_board();
  CombatEngine engine(state);
  engine.quiet = true;
  for (const CombatUnit* unit : BuyBoardOps::consumable_targets(engine, local_side, card)) slots.push_back(unit->slot);
  std::sort(slots.begin(), slots.end());
  return slots;
}

// The fight catalogue is built only when there is a board to read.
BoardView CombatController::player_board() { return _boards.player_board(board() ? catalog().get() : nullptr); }

void CombatController::present_buy_events(const std::vector<Dict>& events, CombatBoard::Zone zone) {
  if (is_combat_active()) return;
  _boards.present_buy_events(events, zone, local_side);
}

double CombatController::phase_fx_hold_sec() const {
  CombatBoard* shown = board();
  if (!shown || !_presentation || !_presentation->has_display()) return 0.0;
  if (_quality && _quality->vfx_simplified()) return 0.0;
  return std::max(0.0, shown->fx_pending_sec());
}
