#pragma once
// A local duel's match model for a test, seated as the program seats it
// (the player's seat 0, a second seat nobody plays), and a test's way to
// arrange a seat as its case needs (a friend of the model); everything after
// the arrangement goes through commands.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "model/match/match_fight.h"
#include "model/match/match_model.h"

struct MatchModelTestAccess {
  // An arrangement is no record of the log: the views' shared rows are built anew.
  static SeatState& seat(MatchModel& model, int index) {
    model._public_rows.forget();
    return model.seat_mut(index);
  }
  // The engine of the fight the model hosts, to act on it as a fight effect would.
  static CombatEngine& fight_engine(MatchModel& model) { return *model.fight()->engine; }
  // The unit joins the seat's board in its first free slot; false when the board is full.
  static bool place(MatchModel& model, int index, CombatUnit unit) {
    SeatState& held = seat(model, index);
    unit.slot = -1;
    for (int slot = 0; slot < CombatState::DEFAULT_SLOTS && unit.slot < 0; ++slot)
      if (!held.unit_at(slot)) unit.slot = slot;
    if (unit.slot < 0) return false;
    held.board.push_back(std::move(unit));
    std::sort(held.board.begin(), held.board.end(), [](const CombatUnit& x, const CombatUnit& y) { return x.slot < y.slot; });
    return true;
  }
  // A buy-phase board step on the seat, as a command's effects run it; its events.
  static std::vector<Dict> board_step(MatchModel& model, int index, const std::function<void(CombatEngine&, int)>& step) {
    Outcome out;
    std::vector<Dict> events = model.board_step(seat(model, index), step);
    model.apply_board_events(seat(model, index), events, out);
    return events;
  }
};

namespace match_test {

// The knight of the humans against the witch of the undeads, the owner fighting the rounds.
inline std::unique_ptr<MatchModel> knight_duel_model(uint64_t seed, GameRules rules, MatchCatalogs catalogs) {
  MatchSetup setup;
  setup.seed = seed;
  setup.seats = {SeatSetup{"Player", "humans", "knight"}, SeatSetup{"Nobody", "undeads", "witch"}};
  setup.rules = std::move(rules);
  setup.external_fights = true;
  return std::make_unique<MatchModel>(std::move(setup), std::move(catalogs), FightResolver{});
}

}  // namespace match_test
