#pragma once
// A local duel's match model for a test, seated as the program seats it
// (the player's seat 0, a second seat nobody plays), and a test's way to
// arrange a seat as its case needs (a friend of the model); everything after
// the arrangement goes through commands.
#include <memory>

#include "match/model/match_model.h"

struct MatchModelTestAccess {
  static SeatState& seat(MatchModel& model, int index) { return model.seat_mut(index); }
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
