// The fight the match model hosts, as the driver plays it: the commands go
// through HostedFightCommands; the driver's state is the model's fight,
// copied after each move for the screen and the bot's thinking, and the
// driver presents the events the model answers.
#include "model/combat/combat_engine.h"
#include "services/match/combat_controller.h"

bool CombatController::open_hosted(Dict& initial, std::vector<Dict>& opening) {
  if (!_hosted.open(hosted_fight(), pending_combat_seed, [this] { return _lifecycle->next_seed(); }, initial, opening))
    return false;
  _state = std::make_unique<CombatState>(*_hosted.fight_state());
  _engine = std::make_unique<CombatEngine>(*_state);
  // Units the opening already killed (a start-of-fight shot) keep their card,
  // so the opening's playback shows their death instead of leaving them standing.
  _boards.take_keys_of(*_state);
  return true;
}

void CombatController::take_hosted_state() {
  const CombatState* fight = _hosted.fight_state();
  if (!fight || !_state) return;
  *_state = *fight;
  // The model's units carry no presenter keys of their own for units the fight made.
  for (CombatUnit* u : _state->all_living_units())
    if (u->instance_key.empty()) u->instance_key = card_key_for(u->uid);
}

std::string CombatController::submit_hosted(const CombatAction& action) {
  std::vector<Dict> events;
  const std::string error = _hosted.submit(hosted_fight(), action, _clock.turn_elapsed(), events);
  if (!error.empty()) return error;
  take_hosted_state();
  accept_action(action, events);
  return "";
}

bool CombatController::host_turn(int side) {
  bool moved = false;
  CombatAction action;
  std::vector<Dict> events;
  if (!_hosted.owner_move(hosted_fight(), side, moved, action, events)) return false;
  if (moved) {
    take_hosted_state();
    accept_action(action, events);
  }
  return true;
}
