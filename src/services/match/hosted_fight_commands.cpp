/*
 * Carries a fight between the combat driver and the match model that hosts it. open must succeed
 * first: it remembers the host, which the other calls need until the driver closes the fight.
 * Actions then go to the model through submit, or come from the match's owner through owner_move,
 * and both hand back the events to show. Along the way the class tracks how much of the running
 * turn the model's clock has already been told.
 */
#include "services/match/hosted_fight_commands.h"

#include <cmath>
#include <utility>

#include "core/log.h"
#include "model/bots/fight_seat_player.h"
#include "model/combat/combat_rules.h"
#include "model/match/match_fight.h"
#include "model/match/match_host.h"
#include "services/match/combat_driver_links.h"

bool HostedFightCommands::open(HostedFight* hosted, int64_t& pending_seed, const std::function<int64_t()>& next_seed,
                               Dict& initial, std::vector<Dict>& opening) {
  MatchHost* host = hosted ? hosted->fight_host() : nullptr;
  if (!host) return false;
  Dict before;
  std::vector<Dict> started;
  if (hosted->take_started_fight(started)) {
    // The match's owner started the fight (the royale's live fight): the driver shows it from its opening.
    const MatchFight* fight = host->model().fight();
    if (!fight || fight->over()) return false;
    // This fight brought its own seed; a pending one left standing would be used by a later fight.
    pending_seed = -1;
    before = host->model().fight_opening(fight->seat_a, fight->seat_b, fight->seed, fight->sides.ghost_b).to_dict();
  } else {
    // The seed is drawn as for a fight on the driver's own engine.
    const int64_t seed = pending_seed >= 0 ? pending_seed : next_seed();
    pending_seed = -1;
    const int seat_a = hosted->seat_of_side(CombatState::SIDE_A);
    const int seat_b = hosted->seat_of_side(CombatState::SIDE_B);
    // Read before start_fight, which already runs the opening and would leave no earlier state to
    // show.
    before = host->model().fight_opening(seat_a, seat_b, seed).to_dict();
    Outcome out = host->start_fight(seat_a, seat_b, seed);
    if (!out.ok()) {
      Log::warning(std::string("CombatController: the match did not start the fight: ") + error_code(out.error));
      // Put back so that the next try plays the same fight instead of drawing a new seed.
      pending_seed = seed;
      return false;
    }
    started = std::move(out.combat_events);
  }
  _host = host;
  _clock_ms = 0;
  initial = before;
  opening = std::move(started);
  return true;
}

const CombatState* HostedFightCommands::fight_state() const {
  const MatchFight* fight = _host ? _host->model().fight() : nullptr;
  return fight ? &fight->state : nullptr;
}

std::string HostedFightCommands::submit(HostedFight* hosted, const CombatAction& action, double turn_elapsed,
                                        std::vector<Dict>& events) {
  // The match may have let its model go (it ended) before the driver heard of it.
  if (!hosted || hosted->fight_host() != _host || !_host || !_host->model().fight()) return CombatRules::ERR_COMBAT_OVER;
  // A hero skill does not end the turn, so it neither reports time nor resets the count; the next
  // other action reports the whole span.
  const bool skill = action.type == CombatAction::Type::HERO_SKILL;
  if (!skill) {
    // What the turn used so far, of which the model has not heard yet.
    const int used = static_cast<int>(std::lround(turn_elapsed * 1000.0));
    // Only the difference is sent: at 3.2 s with 2000 ms already reported, the model gets 1200. A
    // refused action keeps the count, so a second try does not report the same time twice.
    if (used > _clock_ms) {
      _host->fight_clock(used - _clock_ms);
      _clock_ms = used;
    }
  }
  Outcome out;
  if (action.type == CombatAction::Type::TIMEOUT) {
    out = _host->fight_timeout();
  } else if (const std::optional<Command> command =
                 FightSeatPlayer::command_for(hosted->seat_of_side(action.side), action)) {
    out = _host->port(command->seat).apply(*command);
  } else {
    return CombatRules::ERR_INVALID_TARGET;
  }
  if (!out.ok()) return out.detail.empty() ? error_code(out.error) : out.detail;
  if (!skill) _clock_ms = 0;
  events = std::move(out.combat_events);
  return "";
}

bool HostedFightCommands::owner_move(HostedFight* hosted, int side, bool& moved, CombatAction& action,
                                     std::vector<Dict>& events) {
  // A true result with moved unset means that the owner plays this side but has made no move yet.
  moved = false;
  if (!_host || !hosted || !hosted->host_plays(side)) return false;
  if (hosted->host_move(events)) {
    const MatchFight* fight = _host->model().fight();
    if (fight && !fight->moves().empty()) {
      _clock_ms = 0;
      // The driver did not choose this action, so it is read back from the end of the model's move
      // list.
      action = CombatAction::from_dict(fight->moves().back());
      moved = true;
    }
  }
  return true;
}

std::vector<SkillHandle> HostedFightCommands::skills(HostedFight* hosted, int side) const {
  if (!_host || !hosted) return {};
  return _host->model().seat(hosted->seat_of_side(side)).actives(CombatRules::PHASE_COMBAT);
}
