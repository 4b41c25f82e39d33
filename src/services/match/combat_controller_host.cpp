// The fight the match model hosts, as the driver plays it: the model starts
// it from the seats, every pick of the player and every decision of the bot
// goes to it as the seat's command, the driver's action timer reaches it as
// the owner's clock and time-outs, and the driver presents the events the
// model answers. The driver's state is the model's fight, copied after each
// move for the screen and the bot's thinking.
#include <cmath>
#include <utility>

#include "core/log.h"
#include "model/bots/fight_seat_player.h"
#include "model/combat/combat_engine.h"
#include "model/match/match_fight.h"
#include "model/match/match_host.h"
#include "services/match/combat_controller.h"

bool CombatController::open_hosted(Dict& initial, std::vector<Dict>& opening) {
  HostedFight* hosted = hosted_fight();
  MatchHost* host = hosted ? hosted->fight_host() : nullptr;
  if (!host) return false;
  Dict before;
  std::vector<Dict> started;
  if (hosted->take_started_fight(started)) {
    // The match's owner started the fight (the royale's live fight): the driver shows it from its opening.
    const MatchFight* fight = host->model().fight();
    if (!fight || fight->over()) return false;
    pending_combat_seed = -1;
    before = host->model().fight_opening(fight->seat_a, fight->seat_b, fight->seed, fight->sides.ghost_b).to_dict();
  } else {
    // The seed is drawn as for a fight on the driver's own engine.
    const int64_t seed = pending_combat_seed >= 0 ? pending_combat_seed : _lifecycle->next_seed();
    pending_combat_seed = -1;
    const int seat_a = hosted->seat_of_side(CombatState::SIDE_A);
    const int seat_b = hosted->seat_of_side(CombatState::SIDE_B);
    before = host->model().fight_opening(seat_a, seat_b, seed).to_dict();
    Outcome out = host->start_fight(seat_a, seat_b, seed);
    if (!out.ok()) {
      Log::warning(std::string("CombatController: the match did not start the fight: ") + error_code(out.error));
      pending_combat_seed = seed;
      return false;
    }
    started = std::move(out.combat_events);
  }
  _host = host;
  _host_clock_ms = 0;
  _state = std::make_unique<CombatState>(host->model().fight()->state);
  _engine = std::make_unique<CombatEngine>(*_state);
  // Units the opening already killed (a start-of-fight shot) keep their card,
  // so the opening's playback shows their death instead of leaving them standing.
  _boards.take_keys_of(*_state);
  initial = before;
  opening = std::move(started);
  return true;
}

void CombatController::take_hosted_state() {
  const MatchFight* fight = _host ? _host->model().fight() : nullptr;
  if (!fight || !_state) return;
  *_state = fight->state;
  // The model's units carry no presenter keys of their own for units the fight made.
  for (CombatUnit* u : _state->all_living_units())
    if (u->instance_key.empty()) u->instance_key = card_key_for(u->uid);
}

std::string CombatController::submit_hosted(const CombatAction& action) {
  // The match may have let its model go (it ended) before this driver heard of it.
  HostedFight* hosted = hosted_fight();
  if (!hosted || hosted->fight_host() != _host || !_host->model().fight()) return CombatRules::ERR_COMBAT_OVER;
  const bool skill = action.type == CombatAction::Type::HERO_SKILL;
  if (!skill) {
    // What the turn used so far, of which the model has not heard yet.
    const int used = static_cast<int>(std::lround(_clock.turn_elapsed() * 1000.0));
    if (used > _host_clock_ms) {
      _host->fight_clock(used - _host_clock_ms);
      _host_clock_ms = used;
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
  if (!skill) _host_clock_ms = 0;
  take_hosted_state();
  accept_action(action, out.combat_events);
  return "";
}

bool CombatController::host_turn(int side) {
  HostedFight* hosted = _host ? hosted_fight() : nullptr;
  if (!hosted || !hosted->host_plays(side)) return false;
  std::vector<Dict> events;
  if (hosted->host_move(events)) {
    const MatchFight* fight = _host->model().fight();
    if (fight && !fight->moves().empty()) {
      _host_clock_ms = 0;
      take_hosted_state();
      accept_action(CombatAction::from_dict(fight->moves().back()), events);
    }
  }
  return true;
}
