/*
 * Answers the match model's fight requests by playing the whole fight at once. resolver() binds a
 * list of difficulties to resolve(), which turns both seats into records, runs them through a
 * FightRun and copies the outcome into a report. Index 0 of each report array belongs to seat_a
 * and index 1 to seat_b.
 */
#include "model/bots/match_fights.h"

#include "model/bots/fight_run.h"
#include "model/combat/combat_state.h"
#include "model/match/match_fight_rows.h"

RoyaleSeat MatchFights::fight_seat(const MatchModel& model, const SeatState& seat, const std::string& difficulty) {
  RoyaleSeat out = FightRows::seat_record(model, seat);
  // These keys are set after the seat record is made, so they replace any values it already holds
  // under the same names. Seat 1 becomes participant "seat_1".
  out["is_ghost"] = false;
  out["difficulty"] = difficulty;
  out["participant_id"] = "seat_" + std::to_string(seat.index);
  out["name"] = seat.name;
  return out;
}

FightResolver MatchFights::resolver(std::vector<std::string> difficulties) {
  // The closure owns the list, so the resolver can be kept after the caller's vector is gone.
  return [difficulties = std::move(difficulties)](const MatchModel& model, const FightRequest& request) {
    return resolve(model, request, difficulties);
  };
}

FightReport MatchFights::resolve(const MatchModel& model, const FightRequest& request,
                                 const std::vector<std::string>& difficulties) {
  // A seat outside the list gets the default: with an empty list that is both seats, with one
  // entry it is each seat but 0.
  auto difficulty = [&](int seat) {
    return seat >= 0 && seat < static_cast<int>(difficulties.size()) ? difficulties[static_cast<size_t>(seat)]
                                                                      : std::string(FightRun::DEFAULT_DIFFICULTY);
  };
  FightRun run(fight_seat(model, model.seat(request.seat_a), difficulty(request.seat_a)),
               fight_seat(model, model.seat(request.seat_b), difficulty(request.seat_b)), request.seed,
               model.catalogs().combat, {}, CombatTimers::from_rules(model.rules()));
  // The fight has to be played out before result() and the state's maxima are read below.
  run.advance(-1);
  const FightResult result = run.result();
  FightReport report;
  report.loser_side = result.loser_side;
  report.hero_hp[0] = result.hero_hp_a;
  report.hero_hp[1] = result.hero_hp_b;
  report.hero_max_hp[0] = run.state.hero_max_hp[0];
  report.hero_max_hp[1] = run.state.hero_max_hp[1];
  report.xp[0] = static_cast<int>(result.xp_a);
  report.xp[1] = static_cast<int>(result.xp_b);
  report.tally[0] = SeatTally::from_dict(result.tally_a);
  report.tally[1] = SeatTally::from_dict(result.tally_b);
  report.events = result.events;
  return report;
}
