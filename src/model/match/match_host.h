#pragma once
// The owner's side of a match: whoever runs a match (the local duel's
// lifecycle, the offline royale, a server room, a headless run) holds the
// host, and only the host opens rounds, settles them and closes the match.
// Each actor is handed a port bound to its seat (SeatPort), through which it
// gives that seat's commands and nothing else, and each seat is sent its
// view (SeatView), never the full state.
//
// The host owns the model; the ports it hands out point into it, so the host
// stays where it was built (it is neither copied nor moved) while ports live.
#include "model/match/match_model.h"
#include "model/match/seat_port.h"
#include "model/match/seat_view.h"

class MatchHost {
 public:
  MatchHost(MatchSetup setup, MatchCatalogs catalogs, FightResolver fights)
      : _model(std::move(setup), std::move(catalogs), std::move(fights)) {}
  MatchHost(const MatchHost&) = delete;
  MatchHost& operator=(const MatchHost&) = delete;

  // The whole match, for the owner's own reading (fingerprints, the log, a replay file).
  const MatchModel& model() const { return _model; }
  int seat_count() const { return _model.seat_count(); }
  // A port bound to one seat of the match (0 .. seat_count() - 1).
  SeatPort port(int seat) { return SeatPort(_model, seat); }
  // A bot's port: it also sees the boards its rivals hold, which the bots scout.
  SeatPort bot_port(int seat) { return SeatPort(_model, seat, SeatSight::BOT); }
  SeatView view_for(int seat) const { return SeatView::of(_model, seat); }

  // ---- the owner's operations (each logged as the owner's record)
  Outcome open_round(int only_seat = -1) { return _model.open_round(only_seat); }
  Outcome settle(const RoundSettlement& settlement) { return _model.settle(settlement); }
  Outcome close_match() { return _model.close_match(); }
  // One record of a stored log, a seat's command or the owner's record alike.
  Outcome replay(const Command& record) { return _model.replay(record); }
  // The round's hosted fight: started from the two seats, timed by the host's
  // clock and closed by its time-outs; the seats move through their ports.
  Outcome start_fight(int seat_a, int seat_b, int64_t seed = -1, FightSides sides = {}) {
    return _model.start_fight(seat_a, seat_b, seed, sides);
  }
  // The move of a side the host plays (a royale's opponent, a ghost).
  // `fight`: the hosted fight's number, when a royale hosts more than one.
  Outcome fight_host_move(const CombatAction& action, int fight = 0) { return _model.fight_host_move(action, fight); }
  Outcome fight_clock(int ms, int fight = 0) { return _model.fight_clock(ms, fight); }
  // A side fight of the round (a pair nobody watches), fought wherever the
  // owner puts it and handed back finished in the round's settlement, which
  // the model reads from the fight itself.
  std::shared_ptr<SideFight> side_fight(int seat_a, int seat_b, int64_t seed, bool ghost_b = false,
                                        MatchError* error = nullptr) {
    return _model.side_fight(seat_a, seat_b, seed, ghost_b, error);
  }
  bool carry_side_fight(SideFight& earlier, const SideFight& later) { return _model.carry_side_fight(earlier, later); }
  Outcome fight_timeout(int fight = 0) { return _model.fight_timeout(fight); }
  // Closes a fight that will not end (the owner's bound on it).
  Outcome close_fight(int fight = 0) { return _model.close_fight(fight); }
  Outcome retire_seat(int seat) { return _model.retire_seat(seat); }
  // A story battle's round end and its tavern.
  Outcome end_story_round() { return _model.end_story_round(); }
  Outcome open_story_tavern(int campaign_gold) { return _model.open_story_tavern(campaign_gold); }
  Outcome close_story_tavern() { return _model.close_story_tavern(); }

 private:
  MatchModel _model;
};
