/*
 * Turns the server's messages about an online match into phase changes, hero and hit point
 * updates, notices and the match's end, and sends the player's hero pick and turn intents the
 * other way. A buy state is first stored in _pending_buy_state with its time of arrival: with no
 * fight being played it is applied at once, otherwise it waits until fight_presented enters the
 * buy phase. _fight_presented and the held state together tell rounds_ended how far the match has
 * come. The match ends through the player state's game_over signal, which the handlers here emit
 * only while the match is active.
 */
#include "services/match/online_match_flow.h"

#include <algorithm>
#include <cmath>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/net/match_messages.h"
#include "model/net/wire_names.h"
#include "services/app/clock.h"
#include "services/app/ranked_manager.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager_links.h"
#include "services/match/local_seat.h"
#include "services/match/match_config.h"
#include "services/match/match_flow_host.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"
#include "services/match/online_rating_texts.h"
#include "services/match/player_state.h"

namespace {

constexpr double WARNING_SEC = 1.2;
constexpr const char* ROYALE_MODE = "online_royale";

// Looks a key up without adding it. The result refers either into the payload or to a shared null
// value, so it must not be kept longer than the payload.
const Dict& member(const Dict& payload, const char* key) {
  static const Dict none;
  if (!payload.is_object()) return none;
  auto it = payload.find(key);
  return it == payload.end() ? none : *it;
}

bool flag(const Dict& payload, const char* key, bool fallback = false) {
  const Dict& v = member(payload, key);
  // Only a real boolean counts; a number or a text such as "true" gives the fallback.
  return v.is_boolean() ? v.get<bool>() : fallback;
}

}  // namespace

// ---------------------------------------------------------------- heroes

void OnlineMatchFlow::on_hero_selected(bool is_player, const std::string& hero_id) {
  // A selection made while _adopting_hero is set came from the server, so it is not sent back to
  // it as a pick.
  if (!is_player || _adopting_hero || _match.watch_only() || !_match.match_active() || !_match.is_online_match()) return;
  if (!_online) return;
  _online->pick_hero(hero_id);
}

void OnlineMatchFlow::on_online_hero_accepted(const std::string& hero_id) {
  const MatchFlowServices services = _match.services();
  if (!_match.match_active() || !_match.is_online_match() || _match.watch_only()) return;
  if (hero_id.empty() || !services.heroes) return;
  // The hero already shown is left as it is, which lets every applied buy state call this method
  // without selecting the hero again.
  if (services.heroes->player_hero && services.heroes->player_hero->id == hero_id) return;
  HeroDatabase* db = services.hero_db;
  std::optional<HeroData> hero = db ? db->hero_data(hero_id) : std::nullopt;
  // An id the database does not know stops here, before the pick is recorded or the draft closed.
  if (!hero) return;
  // The flag must enclose the whole selection, since on_hero_selected reads it to tell an adopted
  // hero from the player's own pick.
  _adopting_hero = true;
  services.heroes->select_hero(true, *hero);
  _adopting_hero = false;
  _match.record_picked_hero(hero_id);
  if (_match.game_board()) _match.game_board()->close_hero_draft();
}

void OnlineMatchFlow::on_online_hero_rejected(const std::string& reason, const std::string& hero_id) {
  // A "hero_locked" refusal passes without a notice. "hero_taken" reopens the draft for a new
  // choice, and any other reason is only shown with its code.
  if (!_match.is_online_match() || reason == "hero_locked") return;
  if (reason == "hero_taken") {
    if (_match.watch_only()) return;
    _match.notify("warning", "ui.online.hero_taken", "That hero was taken. Choose another.", Dict::object(),
                  WARNING_SEC);
    _match.record_picked_hero(hero_id);
    if (_match.game_board()) _match.game_board()->reopen_hero_draft();
    return;
  }
  _match.notify("warning", "ui.online.hero_rejected", "Hero not accepted: {reason}", Dict{{"reason", reason}},
                WARNING_SEC);
}

namespace {
constexpr double MAX_DEADLINE_SEC = 86400.0;
}  // namespace

// ---------------------------------------------------------------- buy phase

void OnlineMatchFlow::begin_match() {
  _fight_presented = false;
  // rounds_ended answers from _over as long as it is set, so a value left from the last match
  // would hide the new match's rounds.
  _over.reset();
  _opponent = OpponentSummary{};
  _rating_changes.clear();
  _rating_settled = false;
  _account_progress = Dict::object();
  _pending_buy_state = Dict();
}

void OnlineMatchFlow::end_match() {
  // Only what still waits to be applied goes here. The match-over data and the rating changes stay
  // readable until begin_match clears them.
  _pending_buy_state = Dict();
  if (_buy_view) _buy_view->clear_pending();
}

void OnlineMatchFlow::send_end_turn() {
  if (_online) _online->send_buy_intent(wire::INTENT_END_TURN, Dict::object());
}

void OnlineMatchFlow::send_undo_end_turn() {
  if (_online) _online->send_buy_intent(wire::INTENT_UNDO_END_TURN, Dict::object());
}

void OnlineMatchFlow::leave_match() {
  if (_online) _online->leave_match();
}

void OnlineMatchFlow::fight_presented() {
  _fight_presented = true;
  // With no buy state held there is no phase to enter yet: on_online_buy_state does it when the
  // state arrives. Until then _fight_presented stays true, so the round just fought counts as
  // ended.
  if (_pending_buy_state.is_null()) return;
  if (_match.game_board()) _match.game_board()->clear_enemy_board();
  enter_online_buy_phase();
}

int OnlineMatchFlow::rounds_ended() const {
  if (_over) return std::clamp(_over->round.value_or(0), 0, static_cast<int>(sat::LIMIT));
  // A round from outside is held to what a match can count.
  int named = std::clamp(_online ? _online->server_round() : 0, 0, static_cast<int>(sat::LIMIT));
  // A buy state held while its fight is still presented names the round after that fight.
  const bool held = _match.current_phase() == MatchPhase::COMBAT && !_pending_buy_state.is_null();
  // Only a state that names a round takes one off, because only then can the round named by the
  // server already be the next one.
  if (held && BuyStatePayload::from_dict(_pending_buy_state).round) --named;
  // With round 4 named, 3 rounds have ended while its fight runs and 4 once it was presented. If a
  // buy state for round 5 is held during that fight, 5 first becomes 4 and the result is still 3.
  // Before any round is named the result is 0, not -1.
  return std::max(0, _fight_presented ? named : named - 1);
}

void OnlineMatchFlow::take_gold_spent(const Dict& state) {
  const MatchFlowServices services = _match.services();
  const std::optional<int> spent = BuySnapshot::from_dict(state).gold_spent;
  // The server's number is a total that replaces the tally, so taking the same state twice does no
  // harm. A state without the number leaves the tally as it was.
  if (spent && services.stats) services.stats->take_gold_spent(*spent);
}

void OnlineMatchFlow::enter_online_buy_phase() {
  // The flag is reset before the held state is applied, because that state may set it again when
  // the server already counts the turn as ended.
  _match.set_local_player_ended_turn(false);
  _fight_presented = false;
  if (_match.current_phase() != MatchPhase::BUY) _match.enter_phase(MatchPhase::BUY);
  // The old clock stops even when no state is held; a new one starts only in
  // apply_online_buy_state, which knows the server's deadline.
  _match.stop_countdown();
  if (!_pending_buy_state.is_null()) apply_online_buy_state();
}

void OnlineMatchFlow::apply_online_buy_state() {
  const MatchFlowServices services = _match.services();
  // The held state is emptied in the same step as it is read, so nothing called from here on can
  // find it and apply it a second time.
  const Dict payload = std::exchange(_pending_buy_state, Dict());
  // The room's clock ran while the state waited for the fight on the screen to end.
  const double held = std::max(0.0, _match.now_seconds() - _pending_buy_since);
  if (_buy_view) _buy_view->clear_pending();
  const BuyStatePayload buy = BuyStatePayload::from_dict(payload);
  const BuySnapshot snapshot = buy.snapshot();
  // A snapshot that does not mention the ended turn leaves the flag as it is.
  if (snapshot.ended_turn) _match.set_local_player_ended_turn(*snapshot.ended_turn);
  take_gold_spent(buy.state);
  // The room's hero for this seat: a client that missed the pick (a match
  // resumed after a restart) shows it from the first buy state it gets.
  on_online_hero_accepted(snapshot.hero_id.value_or(""));
  // With a buy view the state goes through the view; the player state takes it directly only when
  // there is none.
  if (_buy_view) _buy_view->apply_state(buy.state);
  else if (services.player)
    services.player->apply_server_state(buy.state);
  adopt_opponent_summary(member(payload, "opponent"));
  // A watcher has no turn to time, and while other fights of the round still run the buy clock
  // must not start.
  if (_match.watch_only() || buy.waiting_fights.value_or(false)) {
    _match.stop_countdown();
    return;
  }
  // A deadline of 30 s that was held for 4 s starts the clock at 26 s; one of 3 s held for 10 s
  // starts it at 1 s. Without a deadline the player's rules give the length.
  const double fallback = services.player ? services.player->rules().timers_buy_phase_sec() : 1.0;
  // A deadline from outside is held to a day: the clock's texts count it in whole seconds.
  const double seconds = buy.deadline_sec ? std::clamp(*buy.deadline_sec - held, 1.0, MAX_DEADLINE_SEC) : fallback;
  _match.start_countdown(std::max(1.0, seconds));
}

void OnlineMatchFlow::adopt_opponent_summary(const Dict& opponent) {
  const OpponentSummary summary = OpponentSummary::from_dict(opponent);
  // A payload without a hero keeps the summary of the last known opponent instead of blanking it.
  if (!opponent.is_object() || summary.hero_id.empty()) return;
  _opponent = summary;
  mark_online_ghost(opponent);
  // The sides are 0 and 1, so 1 minus the local side is the opponent's: local side 0 gives 1.
  // sync_heroes then treats this single entry as the enemy hero.
  Dict entry{{"side", 1 - _match.local_side()}, {"hero_id", summary.hero_id}, {"hp", summary.hero_hp}};
  sync_heroes(Dict::array({entry}), _match.local_side());
}

void OnlineMatchFlow::sync_heroes(const Dict& heroes, int local) {
  const MatchFlowServices services = _match.services();
  if (!heroes.is_array() || !services.heroes) return;
  for (const Dict& entry : heroes) {
    if (!entry.is_object()) continue;
    // Hit points from outside are held to what the game counts in (the screens subtract them).
    const int hp = static_cast<int>(dict::whole_in(member(entry, "hp"), -sat::LIMIT, sat::LIMIT).value_or(0));
    const std::string id = dict_str(entry, "hero_id");
    HeroDatabase* db = services.hero_db;
    if (dict_int(entry, "side", 0) == local) {
      // Only a watcher's own-side hero is switched here. A player's own hero changes through
      // on_online_hero_accepted, which also records the pick and closes the draft.
      if (_match.watch_only() && !id.empty() &&
          (!services.heroes->player_hero || services.heroes->player_hero->id != id) && db) {
        if (auto hero = db->hero_data(id)) {
          _adopting_hero = true;
          services.heroes->select_hero(true, *hero);
          _adopting_hero = false;
        }
      }
      if (!services.player) continue;
      // A fall to 0 ends an online duel as a loss (the player state's game over).
      services.player->show_hp(hp);
      continue;
    }
    // The hero is chosen before its hit points are moved, so the value from the message has the
    // last word over whatever the selection sets.
    if ((!services.heroes->enemy_hero || services.heroes->enemy_hero->id != id) && db) {
      if (auto hero = db->hero_data(id)) services.heroes->select_hero(false, *hero);
    }
    services.heroes->move_enemy_health(hp);
  }
}

void OnlineMatchFlow::on_online_buy_state(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  if (!_match.match_active() || !_match.is_online_match()) return;
  // A newer state replaces one still held. A payload that is no object is stored as an empty
  // object, because null stands for "nothing held" and the state would then never be applied.
  _pending_buy_state = payload.is_object() ? payload : Dict::object();
  _pending_buy_since = _match.now_seconds();
  // A fight still being played keeps it: the fight's end enters the buy phase.
  if (services.driver && services.driver->is_combat_active()) return;
  stop_fight_watch();
  // Within a running buy phase the state is applied in place. The ended-turn flag is not reset
  // first, as enter_online_buy_phase would do, so it changes only if the snapshot names it.
  if (_match.current_phase() == MatchPhase::BUY) {
    apply_online_buy_state();
    return;
  }
  if (_match.current_phase() == MatchPhase::COMBAT && _match.game_board()) _match.game_board()->clear_enemy_board();
  enter_online_buy_phase();
}

void OnlineMatchFlow::on_online_buy_update(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  if (!_match.match_active() || !_match.is_online_match() || !payload.is_object()) return;
  const BuyAnswer answer = BuyAnswer::from_dict(payload);
  const std::string& intent = answer.intent;
  if (!answer.ok) {
    const std::string& error = answer.error;
    // The online text of the refusal, else the model's own text of its code, else the code itself.
    const std::string key = "ui.online.reject." + error;
    const std::string model_key = "ui.combat.reject." + error;
    if (services.texts && !error.empty() && services.texts->has_key(key))
      _match.notify("warning", key, error, Dict{{"error", error}}, WARNING_SEC);
    else if (services.texts && !error.empty() && services.texts->has_key(model_key))
      _match.notify("warning", model_key, error, Dict{{"error", error}}, WARNING_SEC);
    else
      _match.notify("warning", "ui.online.reject.other", "Refused: {error}", Dict{{"error", error}}, WARNING_SEC);
  } else if (intent == wire::INTENT_ROUND_END && services.driver) {
    services.driver->present_buy_events(answer.events);
  }
  // The gold tally is taken before the phase check, so an answer that arrives after the fight
  // phase began still counts. Refused intents pass through here too.
  take_gold_spent(answer.state);
  if (_match.current_phase() != MatchPhase::BUY) return;
  if (_buy_view) _buy_view->apply_answer(payload);
  if (const std::optional<bool> ended = BuySnapshot::from_dict(answer.state).ended_turn)
    _match.set_local_player_ended_turn(*ended);
}

void OnlineMatchFlow::on_online_opponent_update(const Dict& payload) {
  if (_match.match_active() && _match.is_online_match() && flag(payload, "ready"))
    _match.notify("info", "ui.online.opponent_ready", "The opponent is ready", Dict::object(), 1.5);
}

// ---------------------------------------------------------------- fights

void OnlineMatchFlow::on_online_combat_started(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  if (!_match.match_active() || !_match.is_online_match() || !payload.is_object()) return;
  _fight_presented = false;
  if (_match.current_phase() != MatchPhase::COMBAT) _match.enter_phase(MatchPhase::COMBAT);
  _match.stop_countdown();
  stop_fight_watch();
  mark_online_ghost(payload);
  // The fight's payload names the side this client sits on, 0 if it does not; the hero entries are
  // told apart as own and enemy by it.
  const int side = dict_int(payload, "side", 0);
  sync_heroes(member(payload, "heroes"), side);
  if (!_match.match_active()) return;  // the hero sync ended the match
  if (services.driver) services.driver->start_remote_combat(payload);
}

// A royale's fight against a copy of another seat's board leaves the shown hero untouched.
void OnlineMatchFlow::mark_online_ghost(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  OnlineRoyaleFalls* online = services.online_royale;
  // In an online royale each call sets the mark anew, so a payload without "is_ghost" clears it.
  // Outside a royale the driver's mark is not touched.
  if (services.driver && online && online->online_royale_active())
    services.driver->pending_enemy_is_ghost = flag(payload, "is_ghost");
}

void OnlineMatchFlow::clean_up_for_buy() {
  if (_match.current_phase() == MatchPhase::BUY || !_match.game_board()) return;
  // The deaths are played before the enemy board is cleared, while the fallen cards are still on
  // it.
  _match.game_board()->play_fallen_deaths();
  _match.game_board()->clear_enemy_board();
}

// ---------------------------------------------------------------- the end

void OnlineMatchFlow::on_online_match_over(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  // An inactive match is not turned away here: the message may come after the match already ended
  // on this screen, and its ratings must still be taken. The check for an active match follows
  // further down, before the ending itself.
  if (!_match.is_online_match()) return;
  if (_match.watch_only()) {
    // A watcher gets no rating, placement or game over: the fight stops and the end is announced
    // as the end of a replay.
    if (services.fights) services.fights->abort_combat();
    if (_match.match_active() && services.bus) Q_EMIT services.bus->replay_finished(payload);
    return;
  }
  // A fight that ended the match ends no combat phase here: the room's count of the rounds played holds it.
  const MatchOverPayload over = MatchOverPayload::from_dict(payload);
  _over = over;
  const std::vector<Dict>& changes = over.rating;
  _account_progress = over.account;
  if (services.account) services.account->apply_server_progress(changes, _account_progress);
  const auto elo_value = dict::rounded_in(member(payload, "elo"), -sat::LIMIT, sat::LIMIT);
  if (elo_value && _rating_sink) _rating_sink->apply_server_elo(static_cast<int>(*elo_value));
  _rating_changes = changes;
  _rating_settled = true;
  _match.report_rating_changes(changes);

  const std::string& mode = over.mode;
  // When rating changes came, only the first is put into words, and the plain "elo" and "br_mmr"
  // notices are left out.
  if (!changes.empty()) {
    _match.notify("info", "ui.online.rating_result", "{text}",
                  Dict{{"text", OnlineRatingTexts::rating_change_text(services.texts, _leagues, changes.front())}},
                  4.0);
  } else if (elo_value) {
    _match.notify("info", "ui.online.rating", "Rating: {elo}", Dict{{"elo", *elo_value}}, 3.0);
  }
  const Dict& br = member(payload, "br_mmr");
  const auto br_value = dict::rounded_in(br, -sat::LIMIT, sat::LIMIT);
  if (changes.empty() && br_value && mode == ROYALE_MODE)
    _match.notify("info", "ui.online.br_rating", "Battle royale MMR: {mmr}", Dict{{"mmr", *br_value}}, 3.0);
  // A missing placement becomes -1 and so shows no notice, as does a 0.
  const int placement = over.placement.value_or(-1);
  if (placement > 0 && mode == ROYALE_MODE)
    _match.notify("alert", "ui.royale.placement", "Place #{place}", Dict{{"place", placement}}, 3.0);

  // From here on the match is ended, which must not happen twice for one that is already over.
  if (!_match.match_active()) return;
  const bool won = over.you_won;
  const std::string& reason = over.reason;
  // A reason other than the three below leaves this empty, and the match then ends without an
  // alert.
  std::string alert;
  if (reason == "round_limit") alert = "ui.online.round_limit";
  else if (reason == "disconnect")
    alert = won ? "ui.online.opponent_left" : "ui.online.defeat";
  else if (reason == "surrender")
    alert = won ? "ui.online.opponent_surrendered" : "ui.online.defeat";
  if (!alert.empty()) _match.notify("alert", alert, "", Dict::object(), 2.0);
  if (services.player) Q_EMIT services.player->game_over(won);
}

MatchConfig OnlineMatchFlow::resumed_config(const Dict& payload) {
  MatchConfig config;
  config.online_server = true;
  config.resumed = true;
  config.mode = dict_str(payload, "mode", MatchConfig::MODE_DUEL);
  // The faction is replaced only when the payload names one; otherwise the config keeps its own
  // default.
  if (!dict_str(payload, "faction").empty()) config.player_faction = dict_str(payload, "faction");
  config.player_hero = dict_str(payload, "hero_id");
  return config;
}

// Returns false in one case only: no match is active and the last one was not online, so there is
// nothing here that the resume could belong to.
bool OnlineMatchFlow::on_online_match_resumed(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  const bool buy = dict_str(payload, "phase") == "buy";
  // The fight is aborted whatever phase the room is in. Only for a buy phase is the held state
  // dropped and the enemy board cleared, so a state from before the break is not applied later.
  auto clean_up = [&] {
    if (services.fights) services.fights->abort_combat();
    if (!buy) return;
    _pending_buy_state = Dict();
    clean_up_for_buy();
  };
  if (_match.watch_only()) {
    if (_match.match_active() && _match.is_online_match()) clean_up();
    return true;
  }
  if (!_match.match_active()) {
    // The results of a match just over are still up: nothing starts over them.
    if (_match.is_online_match()) return true;
    return false;
  }
  if (!_match.is_online_match()) return true;
  _match.notify("info", "ui.online.reconnected", "Reconnected", Dict::object(), 2.0);
  clean_up();
  // A pick lost with the old socket is sent again; one the room made meanwhile is adopted.
  if (dict_str(payload, "phase") == "pick" && services.heroes) {
    const std::string room_hero = dict_str(payload, "hero_id");
    if (!room_hero.empty()) on_online_hero_accepted(room_hero);
    else if (services.heroes->player_hero && _online)
      _online->pick_hero(services.heroes->player_hero->id);
  }
  // A fight that ended while the socket was down is counted by the round the resume names.
  _fight_presented = false;
  return true;
}

OnlineRoyaleFalls* OnlineMatchFlow::online_royale_link() const { return _match.services().online_royale; }

void OnlineMatchFlow::stop_fight_watch() {
  const MatchFlowServices services = _match.services();
  OnlineRoyaleFalls* online = online_royale_link();
  const bool offline_watch = services.royale && services.royale->watching();
  // The online watch stops the viewer it plays on; without one the offline viewer stops itself.
  if (online && (offline_watch || online->fight_watching())) online->stop_fight_watch();
  else if (offline_watch)
    services.royale->stop_watching();
}

void OnlineMatchFlow::on_online_royale_eliminated(int) {
  const MatchFlowServices services = _match.services();
  if (!_match.match_active() || !_match.is_online_match() || _match.watch_only()) return;
  // The fall of this seat is a loss at once, without waiting for the royale's final result.
  if (services.player) Q_EMIT services.player->game_over(false);
}

void OnlineMatchFlow::on_online_royale_result(const Dict& payload) {
  const MatchFlowServices services = _match.services();
  if (!_match.is_online_match() || _match.watch_only() || !payload.is_object()) return;
  // The result is passed on before the active check, so it also arrives when the match has already
  // ended here, as it can after an elimination.
  if (OnlineRoyaleFalls* online = online_royale_link()) online->take_result(payload);
  if (!_match.match_active()) return;
  if (services.player) Q_EMIT services.player->game_over(flag(payload, "you_won"));
}

void OnlineMatchFlow::on_online_connection_lost() {
  if (_match.match_active() && _match.is_online_match())
    _match.notify("warning", "ui.online.reconnecting", "Reconnecting…", Dict::object(), 3.0);
}

void OnlineMatchFlow::on_online_connection_final(bool royale_won) {
  const MatchFlowServices services = _match.services();
  if (!_match.match_active() || !_match.is_online_match()) return;
  if (services.fights) services.fights->abort_combat();
  _match.notify("warning", "ui.online.connection_lost_final", "The connection to the match was lost", Dict::object(),
                3.0);
  // The royale_won argument counts only in the royale mode; in any other mode a connection lost
  // for good is a defeat.
  const bool won = _match.match_config().mode == ROYALE_MODE && royale_won;
  if (services.player) Q_EMIT services.player->game_over(won);
}

void OnlineMatchFlow::on_online_opponent_connection(const Dict& payload) {
  if (!_match.match_active() || !_match.is_online_match()) return;
  // A payload without a boolean "connected" is read as a drop, and a missing window is shown as 0
  // s.
  if (flag(payload, "connected"))
    _match.notify("info", "ui.online.opponent_back", "The opponent is back", Dict::object(), 2.0);
  else
    _match.notify("warning", "ui.online.opponent_dropped", "The opponent dropped; waiting {seconds} s",
                  Dict{{"seconds", dict_int(payload, "window_sec", 0)}}, 3.0);
}

void OnlineMatchFlow::on_online_bot_said(const Dict& payload) {
  if (!_match.match_active() || !_match.is_online_match()) return;
  const std::string said = text::trim(dict_str(payload, "text"));
  // A text of nothing but blanks is empty after trimming and shows no notice.
  if (said.empty()) return;
  _match.notify("info", "ui.online.bot_says", "{name}: {text}", Dict{{"name", dict_str(payload, "name")}, {"text", said}},
                6.0);
}
