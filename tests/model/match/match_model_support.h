#pragma once
// The packaged content, loaded once for the whole test program, and small
// helpers to build a match model with a scripted fight.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/bots/match_content.h"
#include "model/data/card_data.h"
#include "model/match/match_model.h"

namespace match_test {

inline const MatchCatalogs& catalogs() {
  static std::unique_ptr<MatchContent> content = [] {
    auto c = std::make_unique<MatchContent>();
    std::string error;
    if (!c->load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    return c;
  }();
  return content->catalogs();
}

// A fight nobody loses and that changes nothing but what `edit` sets.
inline FightResolver scripted(std::function<void(const MatchModel&, const FightRequest&, FightReport&)> edit = nullptr) {
  return [edit](const MatchModel& model, const FightRequest& request) {
    FightReport r;
    r.hero_hp[0] = model.seat(request.seat_a).hero.hp;
    r.hero_hp[1] = model.seat(request.seat_b).hero.hp;
    r.hero_max_hp[0] = model.seat(request.seat_a).hero.max_hp();
    r.hero_max_hp[1] = model.seat(request.seat_b).hero.max_hp();
    r.tally[0] = model.seat(request.seat_a).economy.tally;
    r.tally[1] = model.seat(request.seat_b).economy.tally;
    if (edit) edit(model, request, r);
    return r;
  };
}

inline MatchSetup duel(uint64_t seed, const std::string& hero_a = "", const std::string& hero_b = "") {
  MatchSetup setup;
  setup.seed = seed;
  setup.seats = {SeatSetup{"Player", "humans", hero_a}, SeatSetup{"Bot", "", hero_b}};
  return setup;
}

// The first offer of either row the seat can buy, or index -1.
inline std::pair<ShopRowId, int> first_buyable(const MatchModel& m, int seat, bool units_only = true) {
  const SeatState& s = m.seat(seat);
  for (ShopRowId row : {ShopRowId::RACIAL, ShopRowId::GENERAL}) {
    const auto& ids = row == ShopRowId::RACIAL ? s.rows.racial : s.rows.general;
    for (size_t i = 0; i < ids.size(); ++i) {
      const CardPtr c = m.card(ids[i]);
      if (!c || (units_only && c->is_consumable) || c->cost > s.economy.gold) continue;
      if (m.buy_error(s, row, static_cast<int>(i)) == MatchError::OK) return {row, static_cast<int>(i)};
    }
  }
  return {ShopRowId::RACIAL, -1};
}

}  // namespace match_test
