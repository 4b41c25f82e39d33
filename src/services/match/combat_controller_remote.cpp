// A fight the game server runs: the driver shows the server's states and
// events and sends the player's own actions. An own action whose outcome
// cannot depend on chance is shown at once from a prediction on a copy of
// the last server state; the server's events then either bear it out or the
// screen adopts the server's state (the resync marker). _state is always the
// server's, never the prediction.
#include <cmath>

#include "core/log.h"
#include "core/outside_values.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

namespace {

// Follows a server-run fight from its opening payload through each answer to an action.
// start_remote_combat sets up the boards and _state; submit_remote checks an action, sends it and
// may play a prediction, whose events stay in _predicted. on_remote_events then replaces _state
// and queues what the screen has not yet played, while on_remote_rejected withdraws the
// prediction. _remote_pending allows one unanswered action at a time. Payload fields are read
// through helpers that turn missing or mistyped values into empty ones.
std::vector<Dict> event_list(const Dict& payload, const char* key) {
  std::vector<Dict> out;
  if (!payload.is_object()) return out;
  auto it = payload.find(key);
  if (it == payload.end() || !it->is_array()) return out;
  for (const Dict& e : *it) out.push_back(e.is_object() ? e : Dict::object());
  return out;
}

// Returns a reference into the payload, or to a shared null value when the key is absent, so the
// result must not outlive the payload.
const Dict& member(const Dict& payload, const char* key) {
  static const Dict none;
  if (!payload.is_object()) return none;
  auto it = payload.find(key);
  return it == payload.end() ? none : *it;
}

// A field absent on both sides matches; absent on one side it does not. Numbers are compared by
// value, so 5 and 5.0 agree although their dumps differ, while 3 and 4 exceed the tolerance of
// 0.00003.
bool same_value(const Dict* predicted, const Dict* server) {
  if (!predicted || !server) return predicted == server;
  if (predicted->is_number() && server->is_number()) {
    const double a = predicted->get<double>();
    const double b = server->get<double>();
    return a == b || std::abs(a - b) < std::max(0.00001, 0.00001 * std::abs(a));
  }
  return predicted->dump() == server->dump();
}

}  // namespace

std::unique_ptr<CombatState> CombatController::remote_state(const Dict& snapshot) {
  auto state = std::make_unique<CombatState>(CombatState::from_dict(snapshot.is_object() ? snapshot : Dict::object(), catalog()));
  // Units the server made without a presenter key keep the one this screen gave their uid.
  for (CombatUnit* u : state->all_living_units())
    if (u->instance_key.empty()) u->instance_key = card_key_for(u->uid);
  return state;
}

void CombatController::start_remote_combat(const Dict& payload) {
  const bool resumed = member(payload, "resumed").is_boolean() && member(payload, "resumed").get<bool>();
  if (is_combat_active()) {
    // A fight already running gives way just to a payload marked as resumed; its old state is torn
    // down before the new one is built.
    if (!resumed) {
      Log::warning("CombatController.start_remote_combat: combat already in progress.");
      return;
    }
    teardown();
  }
  clear_targeting();
  // A fight has two sides: any other number from outside is none of them.
  local_side = static_cast<int>(
      dict::whole_in(member(payload, "side"), CombatState::SIDE_A, CombatState::SIDE_B).value_or(CombatState::SIDE_A));
  std::unique_ptr<CombatState> initial = remote_state(member(payload, "initial_state"));
  // The boards follow the fight's first state: own cards by their keys, the enemy's rebuilt.
  _boards.clear_keys();
  // The boards show the initial state while _state already holds the later one; playing the
  // opening events closes that gap.
  sync_boards(*initial);
  _state = remote_state(member(payload, "state"));
  _boards.give_keys(*_state);
  _remote = true;
  _remote_pending = false;
  _predicted.reset();
  _in_end_step = false;
  enemy_combat_xp = 0;
  _awaiting_side = -1;
  _turn_needs_start = false;
  _bots.clear_retry();
  const std::vector<Dict> opening = event_list(payload, "events");
  if (_recorder) _recorder->record_combat_start(initial->to_dict(), _state->to_dict(), opening);
  Q_EMIT combat_opened(opening);
  _enqueue(opening);
}

std::string CombatController::submit_remote(const CombatAction& action) {
  if (_remote_pending) return BUSY;
  if (action.type == CombatAction::Type::TIMEOUT) return SERVER_ONLY;
  if (!_state) return CombatRules::ERR_COMBAT_OVER;
  const std::string error = CombatRules::validate(*_state, action);
  if (!error.empty()) return error;
  // Set before sending, so a second action gets BUSY until the server's events or its rejection
  // clear the flag.
  _remote_pending = true;
  if (action.type == CombatAction::Type::HERO_SKILL) {
    _clock.hold_for_skill();
  }
  clear_targeting();
  const MatchLinks& l = links();
  if (l.online_channel) l.online_channel->send_combat_action(action.to_dict());
  predict_remote(action);
  return "";
}

void CombatController::predict_remote(const CombatAction& action) {
  _predicted.reset();
  CombatState copy = _state->duplicate_state();
  // Taken before spend_time and apply, so a random draw in either one changes the state compared
  // below and discards the prediction.
  const uint32_t rng_before = copy.rng.state();
  CombatEngine engine(copy);
  const bool skill = action.type == CombatAction::Type::HERO_SKILL;
  // A hero skill does not end the turn, so it spends no turn time here, and further down the clock
  // and _awaiting_side stay as they are.
  if (!skill) engine.spend_time(copy.current_side, _clock.turn_elapsed());
  const ApplyResult result = engine.apply(action);
  // Chance is the server's to decide: an outcome that drew from the generator waits.
  if (!result.ok || copy.rng.state() != rng_before || result.events.empty()) return;
  _predicted = result.events;
  if (!skill) {
    _clock.stop();
    _awaiting_side = -1;
  }
  _enqueue(result.events);
}

// Does for a server action what submit_remote and predict_remote do for a predicted one: a skill
// holds the clock, anything else stops it and ends the wait for a side.
void CombatController::reset_for_server_turn(const Dict& action) {
  if (dict_str(action, "type") == "HERO_SKILL") {
    _clock.hold_for_skill();
  } else {
    _clock.stop();
    _awaiting_side = -1;
  }
  clear_targeting();
}

// The prediction must be a prefix of the server's events: two predicted against three received
// compares the first two, two against one fails. Differences outside the listed keys are not
// noticed.
bool CombatController::prediction_holds(const std::vector<Dict>& predicted, const std::vector<Dict>& server) {
  if (predicted.size() > server.size()) return false;
  static const char* const KEYS[] = {"type", "uid", "side", "amount", "attacker_uid", "card_id"};
  for (size_t i = 0; i < predicted.size(); ++i) {
    const Dict& p = predicted[i].is_object() ? predicted[i] : Dict::object();
    const Dict& s = server[i].is_object() ? server[i] : Dict::object();
    for (const char* key : KEYS) {
      auto pi = p.find(key);
      auto si = s.find(key);
      if (!same_value(pi == p.end() ? nullptr : &*pi, si == s.end() ? nullptr : &*si)) return false;
    }
  }
  return true;
}

void CombatController::on_remote_events(const Dict& payload) {
  if (!_remote) return;
  _remote_pending = false;
  _state = remote_state(member(payload, "state"));
  _boards.give_keys(*_state);
  const Dict& action = member(payload, "action");
  const std::vector<Dict> events = event_list(payload, "events");
  ++_applied_count;
  if (_recorder) _recorder->record_combat_events(action, events, _state->to_dict());
  if (_predicted) {
    const std::vector<Dict> predicted = std::move(*_predicted);
    _predicted.reset();
    // On a mismatch the server's events are not played and action_applied is not emitted; the
    // queued marker stands in for them, as _state already holds their outcome.
    if (!prediction_holds(predicted, events)) {
      reset_for_server_turn(action);
      _enqueue({Dict{{"type", RESYNC_EVENT}}});
      return;
    }
    Q_EMIT action_applied(action, events);
    // The predicted events were queued when the action was sent, so just the tail follows: with
    // two predicted and three received, the third alone.
    _enqueue(std::vector<Dict>(events.begin() + static_cast<std::ptrdiff_t>(predicted.size()), events.end()));
    // With an empty tail and the predicted events already played out, nothing is left to run the
    // idle step, so it is called directly.
    if (!_playback.playing()) on_playback_idle(_generation);
    return;
  }
  reset_for_server_turn(action);
  Q_EMIT action_applied(action, events);
  _enqueue(events);
}

void CombatController::on_remote_rejected(const Dict& payload) {
  if (!_remote) return;
  _remote_pending = false;
  _clock.release_skill_hold();
  if (_targeting) _targeting->warn_rejection(dict_str(payload, "error"));
  // Without a prediction the screen showed nothing of the refused action. With one, the marker
  // leads back to _state, which the prediction did not touch.
  if (!_predicted) return;
  _predicted.reset();
  _enqueue({Dict{{"type", RESYNC_EVENT}}});
}

void CombatController::resync_remote() {
  if (!_remote || !_state) return;
  sync_boards(*_state);
  const int own = local_side;
  // Sides are 0 and 1, so this gives the opposite one; the is_side checks guard the hero_hp
  // indexing.
  const int other = 1 - own;
  if (_player && CombatState::is_side(own)) {
    const int hp = _state->hero_hp[static_cast<size_t>(own)];
    _player->show_hp(hp);
  }
  if (_heroes && CombatState::is_side(other)) {
    _heroes->move_enemy_health(_state->hero_hp[static_cast<size_t>(other)]);
  }
  // A prediction may have stopped the clock and cleared the awaited side; taking the side from
  // _state and asking for a start lets the turn go on.
  _awaiting_side = _state->current_side;
  _turn_needs_start = true;
}
