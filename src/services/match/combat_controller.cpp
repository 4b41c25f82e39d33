/*
 * Runs a fight as a loop between actions and playback. start_combat() takes the fight from the
 * model or builds its own engine, submit_action() routes each action to whoever runs the fight,
 * and accept_action() queues the resulting events. When the queue has drained, on_playback_idle()
 * starts the next turn or lets the current one go on. _awaiting_side names the side to move, with
 * -1 for none, and _turn_needs_start tells a new turn from a continued one. teardown() ends the
 * loop from any point by raising _generation.
 */
#include "services/match/combat_controller.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_timers.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

namespace {
// One shared default object, so that links() can return a reference even when no links were set.
const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}
}  // namespace

// The hooks read _generation and board() when they are called, so a board set after construction
// is still found.
CombatController::CombatController(EventBus* bus, PlayerState* player, HeroManager* heroes, FrameClock* frames,
                                   QObject* parent)
    : QObject(parent),
      _bus(bus),
      _player(player),
      _heroes(heroes),
      _frames(frames),
      _clock([this] { return now(); }),
      _playback(EventPlayback::Hooks{[this] { return _generation; }, [this] { return board(); },
                                     [this](const Dict& event) { _apply_event(event); }, [this] { resync_remote(); },
                                     [this] { Q_EMIT presentation_idle(); },
                                     [this](int generation) { on_playback_idle(generation); }}),
      _bots(*this, this, frames) {
  setObjectName("CombatController");
  if (_bus) connect(_bus, &EventBus::match_ended, this, [this] { abort_combat(); });
  if (_frames) connect(_frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
}

// Defined here because the header only forward-declares CombatEngine, and unique_ptr needs the
// full type to delete it.
CombatController::~CombatController() = default;

// The first call fixes the catalogue, an empty one included; set_card_database() has no effect
// afterwards unless set_catalog() replaces or clears the cached one.
std::shared_ptr<const CombatCatalog> CombatController::catalog() {
  if (!_catalog) {
    _catalog = _cards ? CombatCatalog::from_database(*_cards) : CombatCatalog::from_cards({});
  }
  return _catalog;
}

// ---------------------------------------------------------------- links

const MatchLinks& CombatController::links() const { return _links ? *_links : no_links(); }
// Without a lifecycle the match counts as active, so a fight can start with no match flow around
// it.
bool CombatController::match_active() const { return _lifecycle ? _lifecycle->match_active() : true; }
bool CombatController::online() const { return links().online(); }
bool CombatController::watch_only() const { return links().watch_only(); }
bool CombatController::offline_royale() const { return links().offline_royale(); }
bool CombatController::royale_active() const { return links().offline_royale() || links().online_royale(); }
bool CombatController::enemy_is_ghost() const { return pending_enemy_is_ghost && offline_royale(); }
BotBuySeat* CombatController::combat_bot() const {
  if (online() || !_lifecycle) return nullptr;
  return _lifecycle->combat_bot();
}
// The bot whose economy the driver keeps: only the duel's.
BotBuySeat* CombatController::duel_bot() const { return offline_royale() ? nullptr : combat_bot(); }
double CombatController::now() const { return FrameClock::wall_of(_frames).now_seconds(); }

void CombatController::clear_targeting() {
  if (_targeting) _targeting->reset_targeting();
}

void CombatController::show_info(const std::string& key, double seconds) {
  if (!_presentation) return;
  // Without texts the key itself is shown.
  _presentation->show_info(_i18n ? _i18n->t(key) : key, seconds);
}

// ---------------------------------------------------------------- queries

bool CombatController::is_combat_active() const { return _engine != nullptr || _remote; }

bool CombatController::is_local_turn() const {
  if (watch_only()) return false;
  return is_combat_active() && !_playback.playing() && _awaiting_side == local_side;
}

// ---------------------------------------------------------------- frames

void CombatController::on_frame() {
  // The timer goes before the bot: an accepted time-out raises _applied_count, so a bot answer
  // finished in the same frame is recognised as stale by poll() instead of being played after it.
  if (_clock.run_out()) on_timer_expired();
  _bots.poll();
  // A negative _finish_due means no finish is pending. It is cleared before the call so that the
  // finish fires once, and the generation check skips one set for an earlier fight.
  if (_finish_due >= 0.0 && now() >= _finish_due) {
    _finish_due = -1.0;
    if (_finish_generation == _generation) finish_combat(_finish_reason);
  }
}

void CombatController::on_timer_expired() {
  // Online only the server decides time-outs.
  if (!_engine || _playback.playing() || _awaiting_side < 0) return;
  clear_targeting();
  submit_action(CombatAction::timeout(_awaiting_side));
}

// ---------------------------------------------------------------- combat start

void CombatController::start_combat(const std::vector<Dict>&, const std::vector<Dict>&) {
  if (!match_active()) return;
  if (is_combat_active()) {
    Log::warning("CombatController.start_combat: combat already in progress.");
    return;
  }
  clear_targeting();
  _in_end_step = false;
  enemy_combat_xp = 0;
  _awaiting_side = -1;
  _turn_needs_start = false;
  _bots.clear_retry();
  _remote = false;

  Dict initial;
  std::vector<Dict> opening;
  if (!open_hosted(initial, opening)) {
    _state = std::make_unique<CombatState>(build_snapshot(true));
    _engine = std::make_unique<CombatEngine>(*_state);
    if (_player) _engine->timers = CombatTimers::from_rules(_player->rules());
    // Taken before begin(), which changes the state; the recorder needs the fight both before and
    // after its opening.
    initial = _state->to_dict();
    opening = _engine->begin(CombatRules::FIRST_BY_BOARDS);
  }
  _boards.give_keys(*_state);
  const Dict opened = _state->to_dict();
  if (_recorder) _recorder->record_combat_start(initial, opened, opening);
  Q_EMIT fight_began(initial, opened, opening);
  Q_EMIT combat_opened(opening);
  // Queued last, so the recorder and the signal listeners have the opening before its playback
  // starts.
  _enqueue(opening);
}

// ---------------------------------------------------------------- actions

std::string CombatController::submit_action(const CombatAction& action) {
  if (watch_only()) return WATCH_ONLY;
  if (!is_combat_active()) return CombatRules::ERR_COMBAT_OVER;
  if (_playback.playing()) return BUSY;
  if (_remote) return submit_remote(action);
  if (!_engine) return SERVER_ONLY;
  if (hosted_open()) return submit_hosted(action);

  // The elapsed time is charged before apply(), so the banks are saved to undo the charge on a
  // refusal; otherwise each refused try would cost the side time. A hero skill is not charged
  // here, since the turn goes on after it.
  const std::array<double, 2> banks = _state->time_bank;
  const bool skill = action.type == CombatAction::Type::HERO_SKILL;
  if (!skill) _engine->spend_time(_state->current_side, _clock.turn_elapsed());
  ApplyResult result = _engine->apply(action);
  if (!result.ok) {
    _state->time_bank = banks;
    // An empty string means success to the caller, so a refusal without a text gets a stand-by
    // error.
    return result.error.empty() ? CombatRules::ERR_INVALID_TARGET : result.error;
  }
  accept_action(action, result.events);
  return "";
}

// Shared ending for accepted actions. A hero skill only holds the clock and leaves _awaiting_side
// as it is, so the same side moves again; other actions stop the clock and set it to -1, which
// keeps on_playback_idle() from starting a turn until a side is set again.
void CombatController::accept_action(const CombatAction& action, const std::vector<Dict>& events) {
  const bool skill = action.type == CombatAction::Type::HERO_SKILL;
  if (skill) {
    _clock.hold_for_skill();
  } else {
    _clock.stop();
    _awaiting_side = -1;
  }
  clear_targeting();
  ++_applied_count;
  // New units need keys before the state is recorded and before the queued events look for their
  // cards.
  _boards.give_keys(*_state);
  const Dict record = action.to_dict();
  if (_recorder) _recorder->record_combat_events(record, events, _state->to_dict());
  Q_EMIT action_applied(record, events);
  _enqueue(events);
}

// is_local_turn() is also false while events play and for a watcher, so both get ERR_NOT_YOUR_TURN
// here.
std::string CombatController::end_local_turn() {
  if (!is_local_turn()) return CombatRules::ERR_NOT_YOUR_TURN;
  clear_targeting();
  return submit_action(CombatAction::end_turn(local_side));
}

// ---------------------------------------------------------------- turn start

void CombatController::on_playback_idle(int generation) {
  if (generation != _generation) return;
  // Released ahead of the checks below, so the hold ends with the playback even when no turn
  // follows.
  _clock.release_skill_hold();
  if (!is_combat_active() || !_state || _state->is_over) return;
  // A prediction on screen waits for the server before the next turn starts.
  if (_remote && _predicted) return;
  // A watcher only gets the ready frames and the turn change, with 0 as the time limit; no clock,
  // bot or targeting starts.
  if (watch_only()) {
    if (_awaiting_side >= 0 && _turn_needs_start) {
      _turn_needs_start = false;
      refresh_ready_frames(_awaiting_side);
      if (_bus) Q_EMIT _bus->combat_turn_changed(_awaiting_side == local_side, 0);
    }
    return;
  }
  if (_awaiting_side < 0) return;
  const int side = _awaiting_side;
  if (!_turn_needs_start) {
    // The same turn goes on (after a hero skill, say): the events just shown
    // cleared the outlines of the units that can still act.
    refresh_ready_frames(side);
    // take_retry() clears the flag it reads, so it stands last and is asked only on the opponent's
    // turn in a fight not run by the server.
    if (side != local_side && !_remote && _bots.take_retry()) _bots.schedule(_generation);
    return;
  }
  // Cleared first, so the next idle within this turn takes the branch above and does not restart
  // the clock.
  _turn_needs_start = false;
  _bots.clear_retry();
  _clock.start(_last_turn_time_limit);
  if (side == local_side && _player) _player->clear_turn_skill_cooldowns();
  refresh_ready_frames(side);
  // Rounded up to whole seconds: a limit of 7.2 is announced as 8.
  if (_bus) Q_EMIT _bus->combat_turn_changed(side == local_side, static_cast<int>(std::ceil(_last_turn_time_limit)));
  if (side != local_side) {
    if (!_remote) _bots.schedule(_generation);
    return;
  }
  const int follow_up = _state->follow_up_uid;
  // The pick is offered only when the unit has a card to start the targeting from.
  if (follow_up >= 0 && !card_key_for(follow_up).empty()) {
    show_info("ui.combat.follow_up_pick", FOLLOW_UP_TOAST_SEC);
    if (_targeting) _targeting->start_follow_up_targeting(follow_up);
  }
}

// can_select_attacker() gives an empty string when the unit may attack. A negative side turns the
// frame off for each mapped unit still in the state.
void CombatController::refresh_ready_frames(int side) {
  CombatBoard* shown = board();
  if (!shown || !_state) return;
  for (const auto& [uid, key] : _boards.keys()) {
    const CombatUnit* unit = _state->get_unit(uid);
    if (!unit || key.empty()) continue;
    const bool on = side >= 0 && unit->side == side && CombatRules::can_select_attacker(*_state, side, uid).empty();
    shown->set_ready_frame(key, on, unit->side == local_side);
  }
}

// ---------------------------------------------------------------- end and teardown

void CombatController::finish_combat(const std::string& reason) {
  (void)reason;
  // The fight is gone before end_combat_phase() runs, so the match flow no longer finds a combat
  // active.
  teardown();
  if (CombatBoard* shown = board()) shown->reset_combat_visuals();
  if (match_active() && _lifecycle) _lifecycle->end_combat_phase();
}

void CombatController::abort_combat() { teardown(); }

void CombatController::teardown() {
  // Raised first, so callbacks carrying the old number are ignored during the rest of the
  // teardown.
  ++_generation;
  _playback.drop();
  _awaiting_side = -1;
  _turn_needs_start = false;
  _bots.clear_retry();
  _in_end_step = false;
  _finish_due = -1.0;
  _clock.reset();
  clear_targeting();
  // The engine was built on *_state, so it is released before the state.
  _engine.reset();
  _state.reset();
  _hosted.close();
  _remote = false;
  _remote_pending = false;
  _predicted.reset();
  _boards.clear_keys();
  Q_EMIT presentation_idle();
}

void CombatController::await_presentation_end(double max_sec, std::function<void()> done) {
  // The wait is cut to whole milliseconds, 1.2345 becoming 1.234, and a negative one counts as 0,
  // which calls done at once.
  const double due = now() + std::floor(std::max(0.0, max_sec) * 1000.0) / 1000.0;
  if (!_playback.playing() || now() >= due || !_frames) {
    if (done) done();
    return;
  }
  // The slot must disconnect itself, but its connection exists only after connect() returns, hence
  // the shared holder. Disconnecting before done() keeps it from running twice. If the controller
  // is destroyed first, Qt drops the connection and done() is not called.
  auto waiting = std::make_shared<QMetaObject::Connection>();
  *waiting = connect(_frames, &FrameClock::ticked, this, [this, due, done, waiting](double) {
    if (_playback.playing() && now() < due) return;
    disconnect(*waiting);
    if (done) done();
  });
}
