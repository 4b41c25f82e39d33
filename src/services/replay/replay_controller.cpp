/*
 * Feeds the stored messages of a replay or watched match into the online client's dispatch and
 * times them so the screen can keep up. A start call fills the player, opens the match screen and
 * calls resume; from then on each clock tick runs on_frame, which holds while a fight is shown or
 * a pause lasts and otherwise lets pump_once hand over the next message. Jumps collect the
 * messages needed for the target and send them in one burst through do_seek. The generation
 * counter ties these paths together: a dispatch may call back into the controller, so code that
 * continues after one compares the counter first.
 */
#include "services/replay/replay_controller.h"

#include <algorithm>
#include <filesystem>

#include "core/file_io.h"
#include "core/gzip.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/replay/replay_format.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/match_config.h"

namespace {
// Both types make dispatch start a presentation wait; on_frame then decides when the fight has
// been shown.
bool is_presented(const std::string& type) { return type == "combat_start" || type == "combat_events"; }

// Messages after which no pacing wait is kept: their presentation took its time.
bool paces_after(const std::string& type) {
  return !(is_presented(type) || type == "match_over" || type == "match_resumed");
}

// The absolute form of a path under the packaged-content or user-data folder.
std::string absolute_form(const std::string& path) {
  // rfind with position 0 matches only at the start of the path, so this is a prefix test. A path
  // under neither root, or one that cannot be made absolute, comes back unchanged.
  for (const std::string& root : {Paths::content(), Paths::user_data()}) {
    if (!root.empty() && path.rfind(root, 0) == 0) {
      std::error_code ec;
      const std::filesystem::path abs = std::filesystem::absolute(path, ec);
      return ec ? path : abs.string();
    }
  }
  return path;
}
}  // namespace

ReplayController::ReplayController(const Deps& deps, QObject* parent)
    : QObject(parent),
      _frames(deps.frames),
      _wall(FrameClock::wall_of(&deps.frames)),
      _feed(deps.feed),
      _stage(deps.stage),
      _controls(deps.controls),
      _web(deps.web),
      _player(deps.content_version, deps.web) {
  setObjectName("ReplayController");
  _tick = connect(&_frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
}

ReplayController::~ReplayController() {
  // Whatever ends the controller, the game goes on at its own speed.
  _frames.set_time_scale(1.0);
}

double ReplayController::pace_seconds(int64_t dt_ms, double speed) {
  if (speed >= 4.0) return BUY_PAUSE_MIN;
  const double dt = std::max<int64_t>(0, dt_ms) / 1000.0;
  return std::clamp(dt / std::max(speed, 0.01), BUY_PAUSE_MIN, BUY_PAUSE_MAX);
}

// Waits are measured on the wall clock because pace_seconds has already divided by the speed; on
// the scaled clock the speed would count twice.
double ReplayController::real_now() const { return _wall.now_seconds(); }

// ---------------------------------------------------------------- starting

bool ReplayController::start_file(const std::string& path, int seat, ReturnTo return_to,
                                  const std::string& profile_name) {
  // _royale is cleared with _live because change_side refuses to switch seats while it is set.
  _live = false;
  _royale = false;
  const std::string abs = absolute_form(path);
  if (!FileIO::exists(path) && !FileIO::exists(abs)) {
    _player.fail(ReplayFormat::ERR_FILE_MISSING);
  } else {
    // The file is read only up to the cap any replay may inflate to: a
    // larger one cannot be a replay this build accepts.
    FileReadResult r = FileIO::read(path, Gzip::MAX_OUTPUT);
    // The second try uses the absolute form, and its error is the one examined below. EFBIG, a
    // file above the cap, gets its own message apart from other read failures.
    if (!r.ok) r = FileIO::read(abs, Gzip::MAX_OUTPUT);
    if (!r.ok && r.error == EFBIG) _player.fail(ReplayFormat::ERR_TOO_BIG);
    else if (!r.ok) _player.fail(ReplayFormat::ERR_FILE_UNREADABLE);
    else _player.load_bytes(r.data);
  }
  if (!_player.loaded()) {
    const std::string code = _player.last_error();
    _stage.toast("alert", ReplayFormat::error_key(code), code, ERROR_TOAST_SEC, Dict::object());
    return false;
  }
  return start_loaded(seat, return_to, profile_name);
}

bool ReplayController::start_bytes(const std::string& bytes, int seat, ReturnTo return_to,
                                   const std::string& profile_name) {
  _live = false;
  _royale = false;
  if (!_player.load_bytes(bytes)) {
    const std::string code = _player.last_error();
    _stage.toast("alert", ReplayFormat::error_key(code), code, ERROR_TOAST_SEC, Dict::object());
    return false;
  }
  return start_loaded(seat, return_to, profile_name);
}

// A match that is merely watched does not block a start; only one being played does. Callers must
// return at once on true, as the toast has already been shown.
bool ReplayController::refuse_if_busy() {
  if (_stage.match_active() && !_feed.watch_only()) {
    _stage.toast("alert", "ui.replay.error.in_match", "Leave the match first.", IN_MATCH_TOAST_SEC, Dict::object());
    return true;
  }
  return false;
}

// Expects a player that is already loaded. Both refusals come before any playback state is changed
// or a screen opened. The seat must be set before open_screen and the controls' setup, which read
// it, and _running before resume, which does nothing without it.
bool ReplayController::start_loaded(int seat, ReturnTo return_to, const std::string& profile_name) {
  if (refuse_if_busy()) return false;
  if (!_feed.begin_playback()) {
    _stage.toast("alert", "ui.replay.error.in_match", "Leave the match first.", IN_MATCH_TOAST_SEC, Dict::object());
    return false;
  }
  _return_to = return_to;
  _return_profile_name = profile_name;
  _player.set_seat(seat);
  _ended = false;
  _paused = false;
  _skip_buy = false;
  _speed_index = 1;
  apply_time_scale();
  open_screen();
  if (_controls) {
    _controls->setup(_player.players(), _player.seat(), _player.rounds(), _player.balance_label(),
                     _player.content_mismatch());
    _controls->set_speed_index(_speed_index);
    _controls->hide_ended();
    _controls->set_shown(true);
  }
  _running = true;
  ++_generation;
  resume(true);
  return true;
}

bool ReplayController::start_live(const Dict& started_payload, const Dict& sync_entries, int seat) {
  _live = true;
  // The delay is only passed on to the controls for display; the pump does not add it to its
  // waits.
  _live_delay = dict_int(started_payload, "delay_sec", 0);
  const std::string view = dict_str(started_payload, "view", "");
  _friend_view = view == "friend";
  _tournament_view = view == "tournament";
  if (_tournament_view) _tournament_id = dict_str(dict_obj(started_payload, "tournament"), "id", "");
  _friend_watch_name = dict_str(started_payload, "friend_username", "");
  // A lock of -1 means no fixed seat. When a friend view names a seat, that seat overrides the
  // argument and change_side is refused from then on.
  _friend_seat_lock = -1;
  if (_friend_view && dict::has(started_payload, "seat")) {
    seat = dict_int(started_payload, "seat", seat);
    _friend_seat_lock = seat;
  }
  // Spectating that the feed has already begun is kept, so begin_spectating is called only when
  // none is running.
  if (!_feed.spectating() && !_feed.begin_spectating(started_payload)) {
    _live = false;
    _stage.toast("alert", "ui.replay.error.in_match", "Leave the match first.", IN_MATCH_TOAST_SEC, Dict::object());
    return false;
  }
  Dict meta = dict_obj(started_payload, "match");
  // The id is the room's, else the match's own, else "live", so the player gets a non-empty one
  // unless the match carries an empty id.
  std::string id = dict_str(started_payload, "room_id", "");
  if (id.empty()) id = dict_str(meta, "id", "live");
  meta["id"] = id;
  _royale = dict_str(meta, "mode", "") == "online_royale";
  _player.begin_live(meta, dict_arr(started_payload, "players"));
  _player.append_entries(sync_entries);
  _return_to = _friend_view ? FRIENDS : (_tournament_view ? MAIN_MENU : LOBBY);
  _return_profile_name.clear();
  _player.set_seat(seat);
  _ended = false;
  _paused = false;
  _skip_buy = false;
  _speed_index = 1;
  apply_time_scale();
  open_screen();
  if (_controls) {
    _controls->setup_live(_player.players(), _player.seat(), _player.balance_label(), _player.content_mismatch(),
                          _live_delay, _friend_view ? _friend_watch_name : "", _friend_view || _royale);
    _controls->hide_ended();
    _controls->set_shown(true);
  }
  _running = true;
  ++_generation;
  // Outside a royale the viewer joins at the last keyframe among the synced entries instead of
  // sitting through all of them. A royale, or a match with no keyframe yet, plays from the first
  // entry.
  if (!_royale && !_player.keyframes().empty()) {
    const std::vector<Dict> messages = _player.seek_index(_player.keyframes().back().index);
    ++_generation;
    do_seek(messages, true);
  } else {
    resume(true);
  }
  return true;
}

// Builds the screen for the seat the player is set to, so set_seat has to come first. An online
// configuration is used for file playback as well, because the messages arrive through the online
// client's dispatch. A seat without a faction is shown as "Neutral".
void ReplayController::open_screen() {
  const Dict me = _player.player_at(_player.seat());
  MatchConfig config;
  config.mode = _live && _royale ? "online_royale" : "online_1v1";
  config.online_server = true;
  config.is_ranked = false;
  const std::string faction = dict_str(me, "faction", "");
  config.player_faction = faction.empty() ? "Neutral" : faction;
  config.player_hero = dict_str(me, "hero_id", "");
  config.draft_in_game = false;
  config.ai_difficulty = "normal";
  config.enemy_faction = "";
  config.enemy_hero = "";
  config.replay = true;
  _stage.open_match_screen(config);
}

// A live match keeps the frame clock at 1.0 whatever speed is chosen; there the speed only
// shortens or lengthens the pauses from pace_seconds.
void ReplayController::apply_time_scale() { _frames.set_time_scale(_live ? 1.0 : speed()); }

// ---------------------------------------------------------------- the pump

void ReplayController::resume(bool keep_playing) {
  if (!_running || _ended) return;
  set_paused(!keep_playing);
  _pumping = true;
  _pace_until = 0.0;
  _pace_wait = 0.0;
}

void ReplayController::on_frame() {
  if (!_running || !_pumping) return;
  // The wait ends on the first of several conditions; on_presentation_idle may also clear it
  // between frames. With skip-buy on, three frames are enough. Otherwise the stage is first asked
  // on the third frame, because an earlier look could find it idle before it has queued the fight.
  if (_waiting) {
    ++_wait_frames;
    if (_skip_buy) {
      // Counting frames as well as wall time bounds the wait even when one of the two advances
      // slowly.
      if (_wait_frames >= SKIP_BUY_PRESENTATION_FRAMES) _waiting = false;
    } else if (_wait_frames > IDLE_CHECK_FRAMES && !_stage.presenting()) {
      // Nothing was queued for the screen (or it is done without saying so).
      _waiting = false;
    } else if (real_now() - _wait_started >= PRESENTATION_LIMIT_SEC ||
               _wait_frames * FrameClock::FRAME_SECONDS >= PRESENTATION_LIMIT_SEC) {
      // A presentation that never reports idle is left after 20 s of real time.
      _waiting = false;
    }
    if (_waiting) return;
  }
  if (_pace_until > real_now()) return;
  _pace_wait = 0.0;
  pump_once();
}

// Sends at most one ordinary message per call, or the whole burst when skip-buy jumps to a fight.
// The ended and paused checks come first because on_frame keeps calling during a pause.
void ReplayController::pump_once() {
  if (_paused || _ended || !_running) return;
  // Messages dropped or jumped over need no frame of their own.
  for (int guard = 0; guard < 10000; ++guard) {
    if (!_player.has_next()) {
      // A live match that has run dry keeps _pumping set, so entries appended later by
      // on_spectate_entry are picked up on a following frame. A file has nothing more to come and
      // shows its end.
      if (_live) return;
      _pumping = false;
      if (!_ended) show_end();
      return;
    }
    const ReplayPlayer::Message& next = *_player.peek();
    if (_skip_buy && (next.type == "buy_update" || next.type == "opponent_update")) {
      // This drops the message without dispatching it. The reference from peek is not used
      // afterwards; the next pass peeks again.
      _player.next_message();
      continue;
    }
    if (_skip_buy && next.type == "buy_state") {
      // Only a fight ahead of this buy phase is jumped to: one behind it (a
      // repeated round number) would send the cursor back and round again.
      const int fight = _player.fight_after(_player.cursor(), next.round);
      if (fight >= 0) {
        dispatch_all(_player.seek_index(fight));
        return;
      }
      // A buy phase with no fight ahead (a match left during it): played normally.
    }
    break;
  }
  // The handler may seek, restart, exit, pause or end the playback during dispatch. The generation
  // is therefore noted before it, and no pause is set for a message that is no longer current.
  const int gen = _generation;
  const Dict message = _player.next_message();
  const std::string type = dict_str(message, "type", "");
  const int64_t t = dict_int64(message, "t_ms", 0);
  dispatch(message);
  if (gen != _generation || _paused || _ended) return;
  if (!paces_after(type)) return;
  const ReplayPlayer::Message* after = _player.peek();
  // With no message behind it the gap is 0, which still gives the minimum pause. A message at
  // 12000 ms followed by one at 13000 ms waits 1 s at speed 1.
  const int64_t dt = after ? after->t_ms - t : 0;
  _pace_wait = pace_seconds(dt, speed());
  _pace_until = real_now() + _pace_wait;
}

// The wait is armed before the feed gets the message: if the presentation reports idle during the
// call, arming afterwards would undo that report. Only type and payload are passed on, so the
// recorded time stays here.
void ReplayController::dispatch(const Dict& message) {
  const std::string type = dict_str(message, "type", "");
  if (is_presented(type)) {
    _waiting = true;
    _wait_started = real_now();
    _wait_frames = 0;
  }
  Dict out = Dict::object();
  out["type"] = type;
  out["payload"] = dict_obj(message, "payload");
  _feed.dispatch(out);
}

// The running fight is aborted first so that it does not go on over the state being rebuilt. The
// messages then go out without pauses between them, and if several are fights the wait counts from
// the last one. A change of generation drops the rest.
void ReplayController::dispatch_all(const std::vector<Dict>& messages) {
  _stage.abort_combat();
  const int gen = _generation;
  for (const Dict& m : messages) {
    dispatch(m);
    if (gen != _generation) return;
  }
}

// Callers raise the generation beforehand. If it changes again during the burst, a newer jump or
// exit owns the pump and resume must not touch it.
void ReplayController::do_seek(const std::vector<Dict>& messages, bool keep_playing) {
  const int gen = _generation;
  dispatch_all(messages);
  if (gen != _generation) return;
  resume(keep_playing);
}

// ---------------------------------------------------------------- end and exit

void ReplayController::on_replay_finished() {
  if (!_running) return;
  _ended = true;
  show_end();
  Q_EMIT finished();
}

void ReplayController::show_end() {
  _ended = true;
  set_paused(true);
  if (_live) {
    if (_controls) _controls->show_ended_live(_friend_view, _tournament_view);
    return;
  }
  if (_controls) _controls->show_ended();
  // Only a file whose match data carries a finale with a winner gets the toast.
  const Dict finale = dict_obj(_player.match_meta(), "finale");
  const std::string winner = dict_str(finale, "winner", "");
  if (!winner.empty()) {
    std::string others;
    for (const Dict& row : dict_arr(finale, "top")) {
      const int place = dict_int(row, "place", 0);
      // The winner already fills the name value, so the list starts at place 2: places 1 to 3 held
      // by A, B and C give "2. B · 3. C".
      if (place <= 1) continue;
      if (!others.empty()) others += " \u00b7 ";
      others += std::to_string(place) + ". " + dict_str(row, "name", "");
    }
    const Dict values = {{"name", winner}, {"round", dict_int(finale, "rounds", 0)}, {"others", others}};
    _stage.toast("info", "ui.royale.finale", winner, FINALE_TOAST_SEC, values);
  }
}

void ReplayController::clear_end() {
  _ended = false;
  if (_controls) _controls->hide_ended();
}

void ReplayController::set_paused(bool paused) {
  _paused = paused;
  if (_controls) _controls->set_paused(paused);
}

// The generation is raised and the pump stopped before anything outside is called, so a loop in
// dispatch_all ends at its next check. _live stays set through the function because both the
// feed's shutdown and the return screen depend on it. The exited signal comes last, when the stage
// has already left the match.
void ReplayController::exit_playback() {
  ++_generation;
  _running = false;
  _pumping = false;
  _waiting = false;
  _frames.set_time_scale(1.0);
  if (_controls) {
    _controls->hide_ended();
    _controls->set_shown(false);
  }
  _stage.abort_combat();
  if (_live) {
    if (_friend_view || _tournament_view) _feed.stop_spectating();
    _feed.end_spectating();
    if (_friend_view || _tournament_view) _feed.clear_spectate_buffer();
  } else {
    _feed.end_playback();
  }
  const ReturnTo target = _live ? (_friend_view ? FRIENDS : (_tournament_view ? MAIN_MENU : LOBBY)) : _return_to;
  _stage.leave_playback(target, _return_profile_name);
  Q_EMIT exited();
}

void ReplayController::on_spectate_entry(const Dict& entry) {
  if (!_live || !_running || !entry.is_object()) return;
  // append_entries takes an array, so the single entry is wrapped in one.
  _player.append_entries(Dict::array({entry}));
}

// ---------------------------------------------------------------- controls

void ReplayController::play_pause() {
  if (_ended || !_running) return;
  set_paused(!_paused);
}

void ReplayController::set_speed(double mult) {
  for (size_t i = 0; i < SPEEDS.size(); ++i) {
    // Only an exact match with a listed speed counts; a value such as 3.0 leaves the index as it
    // was. The stage and controls are then refreshed with the speed in force.
    if (SPEEDS[i] == mult) _speed_index = static_cast<int>(i);
  }
  if (_running) apply_time_scale();
  if (_controls) _controls->set_speed_index(_speed_index);
}

// Sends one message regardless of pacing, a running presentation or skip-buy, and leaves the
// playback paused.
void ReplayController::step_forward() {
  if (_ended || !_running) return;
  set_paused(true);
  if (!_player.has_next()) return;
  dispatch(_player.next_message());
}

void ReplayController::step_back() {
  if (!_running) return;
  // Stepping back also works from the end: the ended state must go first, or resume would return
  // early.
  if (_ended) clear_end();
  set_paused(true);
  ++_generation;
  do_seek(_player.step(-1), false);
}

// The loop keeps the last smaller number, which relies on ascending rounds: with 1, 2, 3 and 5,
// round 5 goes to 3. In the first round the target stays the current one, so its buy phase starts
// over.
void ReplayController::prev_round() {
  const int current = _player.current_round();
  int target = current;
  for (int r : _player.rounds()) {
    if (r < current) target = r;
  }
  seek_round(target, ReplayPlayer::PHASE_BUY);
}

// Takes the first larger number, so gaps in the rounds are stepped over. In the last round the
// target remains the current one and its buy phase is shown again.
void ReplayController::next_round() {
  const int current = _player.current_round();
  int target = current;
  for (int r : _player.rounds()) {
    if (r > current) {
      target = r;
      break;
    }
  }
  seek_round(target, ReplayPlayer::PHASE_BUY);
}

void ReplayController::seek_round(int round_number, const std::string& phase) {
  if (!_running) return;
  // Read before clear_end and set_paused, which overwrite both flags. A jump from the end
  // therefore stays paused, while one made during play carries on.
  const bool keep_playing = !_paused && !_ended;
  clear_end();
  set_paused(true);
  ++_generation;
  do_seek(_player.seek_round(round_number, phase), keep_playing);
}

void ReplayController::change_side(int seat) {
  if (!_running || _royale || (_friend_view && _friend_seat_lock >= 0)) return;
  // The place is kept as a fraction because the message count can differ by seat: cursor 50 of 200
  // gives 0.25, which becomes 60 when the other seat has 240. An empty list gives 0.
  const double progress = _player.size() > 0 ? static_cast<double>(_player.cursor()) / _player.size() : 0.0;
  _player.set_seat(seat);
  const int target = std::clamp(static_cast<int>(progress * _player.size()), 0, _player.size());
  const bool keep_playing = !_paused && !_ended;
  clear_end();
  set_paused(true);
  ++_generation;
  // The screen was opened for the other seat: its own hero and faction come
  // from the match set-up, not from the messages that follow.
  _stage.abort_combat();
  open_screen();
  const std::vector<Dict> messages = _player.seek_index(target);
  // At the very start there is nothing to send, so the pump is simply resumed on the fresh screen.
  if (messages.empty() && target == 0) {
    ++_generation;
    resume(keep_playing);
    return;
  }
  do_seek(messages, keep_playing);
}

void ReplayController::restart() {
  if (!_running) return;
  clear_end();
  // The controls learn of this through resume, which calls set_paused. The screen is mounted anew
  // so that the rewound messages do not meet the state left by the earlier run.
  _paused = false;
  _player.rewind();
  _stage.abort_combat();
  open_screen();
  ++_generation;
  resume(true);
}
