// The online match: the server's room owns both seats, so every handler here
// adopts what a server message says (phase, heroes, buy states, fights,
// result) and sends only the player's own decisions back. The same handlers
// serve a replay and a watched match, where nothing is sent and the match
// never ends by game over.
#include <algorithm>
#include <cmath>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "services/app/ranked_manager.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"
#include "services/match/online_rating_texts.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"

namespace {

constexpr double WARNING_SEC = 1.2;
constexpr const char* ROYALE_MODE = "online_royale";

// Looks up a key without ever failing: a payload that is no object, or lacks the key, gives one
// shared null value, so callers can chain lookups and test only the type they need. What it finds
// is a reference into the payload, which must outlive it.
const Dict& member(const Dict& payload, const char* key) {
  static const Dict none;
  if (!payload.is_object()) return none;
  auto it = payload.find(key);
  return it == payload.end() ? none : *it;
}

// Only a real boolean counts. A 1 or the text "true" gives the fallback, just as a missing key
// does.
bool flag(const Dict& payload, const char* key, bool fallback = false) {
  const Dict& v = member(payload, key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

}  // namespace

// ---------------------------------------------------------------- heroes

void GameManager::on_hero_selected(bool is_player, const std::string& hero_id) {
  // Choosing a hero through select_hero announces it like a click would. _adopting_hero is set
  // around the calls that adopt the room's own choice, so that choice is not sent back as a new
  // pick.
  if (!is_player || _adopting_hero || watch_only() || !_active || !is_online_match() || !_online) return;
  _online->pick_hero(hero_id);
}

void GameManager::on_online_hero_accepted(const std::string& hero_id) {
  if (!_active || !is_online_match() || watch_only() || hero_id.empty() || !_heroes) return;
  // Each buy state may name the hero again. Without this return select_hero would run every time
  // and draw the hero at full health once more.
  if (_heroes->player_hero && _heroes->player_hero->id == hero_id) return;
  HeroDatabase* db = hero_db();
  std::optional<HeroData> hero = db ? db->hero_data(hero_id) : std::nullopt;
  if (!hero) return;
  _adopting_hero = true;
  _heroes->select_hero(true, *hero);
  _adopting_hero = false;
  record_picked_hero(hero_id);
  if (game_board()) game_board()->close_hero_draft();
}

void GameManager::on_online_hero_rejected(const std::string& reason, const std::string& hero_id) {
  // A locked hero is refused silently. A taken one reopens the draft for another choice, and other
  // reasons are only reported.
  if (!is_online_match() || reason == "hero_locked") return;
  if (reason == "hero_taken") {
    if (watch_only()) return;
    notify("warning", "ui.online.hero_taken", "That hero was taken. Choose another.", Dict::object(), WARNING_SEC);
    record_picked_hero(hero_id);
    if (game_board()) game_board()->reopen_hero_draft();
    return;
  }
  notify("warning", "ui.online.hero_rejected", "Hero not accepted: {reason}", Dict{{"reason", reason}}, WARNING_SEC);
}

namespace {
constexpr double MAX_DEADLINE_SEC = 86400.0;
}  // namespace

// ---------------------------------------------------------------- buy phase

// The server's room numbers its rounds from 1; the match counts the rounds played.
void GameManager::adopt_online_round(const Dict& payload) {
  // A round from outside is held to what a match can count.
  const auto round = dict::whole_in(member(payload, "round"), 0, sat::LIMIT);
  // Room round 5 means 4 rounds played. Round 0 leaves the count as it was.
  if (round && *round >= 1) _online_rounds = static_cast<int>(*round) - 1;
}

// Takes over the room's gold and, when spent is set, counts the fall as spending: 10 to 7 adds 3.
// A rise adds nothing, and a fall with spent unset only moves the value the next difference is
// measured from.
void GameManager::adopt_online_gold(const Dict& state, bool spent) {
  const auto gold = dict::whole_in(member(state, "gold"), -sat::LIMIT, sat::LIMIT);
  if (!gold) return;
  const int now = static_cast<int>(*gold);
  if (spent && _online_gold > now && _match_stats) _match_stats->count_gold_spent(sat::sub(_online_gold, now));
  _online_gold = now;
}

// The round is adopted before set_phase, so whatever reacts to the phase change finds the new
// count. The clock is stopped here and started again only by applying a buy state; with none
// pending it stays stopped until one arrives.
void GameManager::enter_online_buy_phase() {
  _local_player_ended_turn = false;
  adopt_online_round(_pending_buy_state);
  if (_phase != MatchPhase::BUY) set_phase(MatchPhase::BUY);
  _phase_timer->stop();
  if (!_pending_buy_state.is_null()) apply_online_buy_state();
}

void GameManager::apply_online_buy_state() {
  // Taken out of the member first, so a state is applied once. The local copy also keeps the
  // references into it below valid, whatever the calls in between do to _pending_buy_state.
  const Dict payload = std::exchange(_pending_buy_state, Dict());
  adopt_online_round(payload);
  if (_buy_view) _buy_view->clear_pending();
  const Dict& state = member(payload, "state");
  if (state.is_object() && state.contains("ended_turn") && state["ended_turn"].is_boolean())
    _local_player_ended_turn = state["ended_turn"].get<bool>();
  adopt_online_gold(state, false);
  // The room's hero for this seat: a client that missed the pick (a match
  // resumed after a restart) shows it from the first buy state it gets.
  on_online_hero_accepted(dict_str(state, "hero_id"));
  // Applied after the hero is adopted, because select_hero draws full health; in this order the
  // snapshot has the last word.
  const Dict snapshot = state.is_object() ? state : Dict::object();
  if (_buy_view) _buy_view->apply_state(snapshot);
  else if (_player)
    _player->apply_server_state(snapshot);
  adopt_opponent_summary(member(payload, "opponent"));
  // No clock runs for a watcher, who has no turn to end, nor while the room still waits for other
  // fights.
  if (watch_only() || flag(payload, "waiting_fights")) {
    _phase_timer->stop();
    return;
  }
  const Dict& deadline = member(payload, "deadline_sec");
  const double fallback = _player ? _player->rules().timers_buy_phase_sec() : 1.0;
  // A deadline from outside is held to a day: the clock's texts count it in whole seconds.
  const double seconds = deadline.is_number() ? std::clamp(deadline.get<double>(), 1.0, MAX_DEADLINE_SEC) : fallback;
  // The clamp above holds only the room's number: 0.4 becomes 1 and 100000 becomes 86400. This
  // floor also covers the buy time taken from the rules when the room sent no number.
  _phase_timer->start(std::max(1.0, seconds));
}

void GameManager::adopt_opponent_summary(const Dict& opponent) {
  // Without a hero id the summary is ignored as a whole, so the gold edge, tavern flag and ghost
  // mark keep their earlier values.
  if (!opponent.is_object() || dict_str(opponent, "hero_id").empty()) return;
  opponent_gold_edge = dict_int(opponent, "gold_edge", 0);
  opponent_tavern_early = flag(opponent, "tavern_early");
  mark_online_ghost(opponent);
  // Wrapped as a one-entry hero list so that it takes the same path as the heroes of a fight. The
  // side is the other of 0 and 1, which sends it down the opponent's branch of sync_heroes.
  Dict entry{{"side", 1 - local_side()}, {"hero_id", dict_str(opponent, "hero_id")},
             {"hp", dict_int(opponent, "hero_hp", 0)}};
  sync_heroes(Dict::array({entry}), local_side());
}

// Brings both shown heroes in line with the room's list. On either side the hero is set before the
// hit points, since select_hero draws full health and would overwrite them.
void GameManager::sync_heroes(const Dict& heroes, int local) {
  if (!heroes.is_array() || !_heroes) return;
  for (const Dict& entry : heroes) {
    if (!entry.is_object()) continue;
    const int hp = dict_int(entry, "hp", 0);
    const std::string id = dict_str(entry, "hero_id");
    HeroDatabase* db = hero_db();
    if (dict_int(entry, "side", 0) == local) {
      // Only a watched match changes the near hero here; a player's own comes through
      // on_online_hero_accepted.
      if (watch_only() && !id.empty() && (!_heroes->player_hero || _heroes->player_hero->id != id) && db) {
        if (auto hero = db->hero_data(id)) {
          _adopting_hero = true;
          _heroes->select_hero(true, *hero);
          _adopting_hero = false;
        }
      }
      if (!_player) continue;
      // A fall to 0 ends an online duel as a loss (the player state's game over).
      _player->show_hp(hp);
      continue;
    }
    // An id the database does not know keeps the hero shown so far, but the hit points below still
    // move.
    if ((!_heroes->enemy_hero || _heroes->enemy_hero->id != id) && db) {
      if (auto hero = db->hero_data(id)) _heroes->select_hero(false, *hero);
    }
    _heroes->move_enemy_health(hp);
  }
}

void GameManager::on_online_buy_state(const Dict& payload) {
  if (!_active || !is_online_match()) return;
  // A payload that is no object is stored as an empty object, not as null: enter_online_buy_phase
  // skips a null state, and with it the start of the clock.
  _pending_buy_state = payload.is_object() ? payload : Dict::object();
  // A fight still being played keeps it: the fight's end enters the buy phase.
  if (_driver && _driver->is_combat_active()) return;
  stop_fight_watch();
  // A further state within the same buy phase only refreshes it; the phase is not entered a second
  // time.
  if (_phase == MatchPhase::BUY) {
    apply_online_buy_state();
    return;
  }
  if (_phase == MatchPhase::COMBAT && game_board()) game_board()->clear_enemy_board();
  enter_online_buy_phase();
}

void GameManager::on_online_buy_update(const Dict& payload) {
  if (!_active || !is_online_match() || !payload.is_object()) return;
  const std::string intent = dict_str(payload, "intent");
  // An answer without "ok" counts as accepted. A refusal is reported and then still runs on below,
  // because its state and gold are as binding as those of an accepted intent.
  if (!flag(payload, "ok", true)) {
    const std::string error = dict_str(payload, "error");
    const std::string key = "ui.online.reject." + error;
    if (_i18n && !error.empty() && _i18n->has_key(key))
      notify("warning", key, error, Dict{{"error", error}}, WARNING_SEC);
    else
      notify("warning", "ui.online.reject.other", "Refused: {error}", Dict{{"error", error}}, WARNING_SEC);
  } else if (intent == "round_end" && _driver) {
    // The round's closing steps come as combat events and are played by the driver. Entries that
    // are no objects are dropped.
    std::vector<Dict> events;
    for (const Dict& e : member(payload, "events"))
      if (e.is_object()) events.push_back(e);
    _driver->present_buy_events(events);
  }
  const Dict& state = member(payload, "state");
  // What the player's own accepted intents paid; the round's closing steps are not spending.
  adopt_online_gold(state, flag(payload, "ok", true) && intent != "round_end");
  // An answer that arrives after the buy phase has still updated the gold above, but must not
  // touch the buy view or the ended-turn mark.
  if (_phase != MatchPhase::BUY) return;
  if (_buy_view) _buy_view->apply_answer(payload);
  if (state.is_object() && state.contains("ended_turn") && state["ended_turn"].is_boolean())
    _local_player_ended_turn = state["ended_turn"].get<bool>();
}

void GameManager::on_online_opponent_update(const Dict& payload) {
  if (_active && is_online_match() && flag(payload, "ready"))
    notify("info", "ui.online.opponent_ready", "The opponent is ready", Dict::object(), 1.5);
}

// ---------------------------------------------------------------- fights

void GameManager::on_online_combat_started(const Dict& payload) {
  if (!_active || !is_online_match() || !payload.is_object()) return;
  adopt_online_round(payload);
  if (_phase != MatchPhase::COMBAT) set_phase(MatchPhase::COMBAT);
  _phase_timer->stop();
  stop_fight_watch();
  mark_online_ghost(payload);
  // The payload names the viewer's side in this fight, and sync_heroes measures each entry's side
  // against it. Both read as 0 when missing.
  const int side = dict_int(payload, "side", 0);
  sync_heroes(member(payload, "heroes"), side);
  if (!_active) return;  // the hero sync ended the match
  if (_driver) _driver->start_remote_combat(payload);
}

// A royale's fight against a copy of another seat's board leaves the shown hero untouched.
void GameManager::mark_online_ghost(const Dict& payload) {
  const MatchLinksPtr links = _links.lock();
  // A message without is_ghost clears the mark, so a ghost fight does not carry over into the next
  // one. Outside an online royale the mark is left alone.
  if (_driver && links && links->online_royale()) _driver->pending_enemy_is_ghost = flag(payload, "is_ghost");
}

void GameManager::clean_up_for_buy() {
  // In the buy phase there is nothing of a fight to clear. Otherwise the deaths are played first,
  // while the enemy board still holds its units.
  if (_phase == MatchPhase::BUY || !game_board()) return;
  game_board()->play_fallen_deaths();
  game_board()->clear_enemy_board();
}

// ---------------------------------------------------------------- the end

void GameManager::on_online_match_over(const Dict& payload) {
  if (!is_online_match()) return;
  // A watched match or replay only stops its fight and reports its end; no rating, progress or
  // game over belongs to the watcher.
  if (watch_only()) {
    if (_fights) _fights->abort_combat();
    if (_active && _bus) Q_EMIT _bus->replay_finished(payload);
    return;
  }
  // A fight that ended the match ends no combat phase here: the room's count of the rounds played holds it.
  if (_active) _online_rounds = std::max(_online_rounds, dict_int(payload, "round", 0));
  std::vector<Dict> changes;
  for (const Dict& c : member(payload, "rating"))
    if (c.is_object()) changes.push_back(c);
  const Dict& account = member(payload, "account");
  last_account_progress = account.is_object() ? account : Dict::object();
  if (_account) _account->apply_server_progress(changes, last_account_progress);
  const Dict& elo = member(payload, "elo");
  const auto elo_value = dict::rounded_in(elo, -sat::LIMIT, sat::LIMIT);
  if (elo_value && _rating_sink) _rating_sink->apply_server_elo(static_cast<int>(*elo_value));
  last_rating_changes = changes;
  // The results are stored before the signal goes out, so a receiver that reads the members sees
  // this match's values.
  rating_settled = true;
  Q_EMIT rating_changes_received(changes);

  const std::string mode = dict_str(payload, "mode");
  // One rating message at most: the first change in the list, else the plain Elo. The royale's own
  // rating is added below only when the list is empty.
  if (!changes.empty()) {
    notify("info", "ui.online.rating_result", "{text}",
           Dict{{"text", OnlineRatingTexts::rating_change_text(_i18n, _leagues, changes.front())}}, 4.0);
  } else if (elo_value) {
    notify("info", "ui.online.rating", "Rating: {elo}", Dict{{"elo", *elo_value}}, 3.0);
  }
  const Dict& br = member(payload, "br_mmr");
  const auto br_value = dict::rounded_in(br, -sat::LIMIT, sat::LIMIT);
  if (changes.empty() && br_value && mode == ROYALE_MODE)
    notify("info", "ui.online.br_rating", "Battle royale MMR: {mmr}", Dict{{"mmr", *br_value}}, 3.0);
  const int placement = dict_int(payload, "placement", -1);
  if (placement > 0 && mode == ROYALE_MODE)
    notify("alert", "ui.royale.placement", "Place #{place}", Dict{{"place", placement}}, 3.0);

  // The match may have ended here already, for instance by a hero falling to 0. The ratings above
  // are taken in all the same; only the alert and the game over need a running match.
  if (!_active) return;
  const bool won = flag(payload, "you_won");
  const std::string reason = dict_str(payload, "reason");
  std::string alert;
  // The round limit has one text for both outcomes, while a disconnect or surrender depends on the
  // winner: a surrender with you_won set says the opponent gave up. Other reasons show no alert.
  if (reason == "round_limit") alert = "ui.online.round_limit";
  else if (reason == "disconnect")
    alert = won ? "ui.online.opponent_left" : "ui.online.defeat";
  else if (reason == "surrender")
    alert = won ? "ui.online.opponent_surrendered" : "ui.online.defeat";
  if (!alert.empty()) notify("alert", alert, "", Dict::object(), 2.0);
  if (_player) Q_EMIT _player->game_over(won);
}

MatchConfig GameManager::resumed_config(const Dict& payload) {
  MatchConfig config;
  config.online_server = true;
  config.resumed = true;
  config.mode = dict_str(payload, "mode", MatchConfig::MODE_DUEL);
  // An empty faction leaves the config's default in place.
  if (!dict_str(payload, "faction").empty()) config.player_faction = dict_str(payload, "faction");
  config.player_hero = dict_str(payload, "hero_id");
  return config;
}

// False means that no match runs here and none is still shown, so nothing was resumed. In every
// other case the message is dealt with here, even if there was nothing to do.
bool GameManager::on_online_match_resumed(const Dict& payload) {
  const bool buy = dict_str(payload, "phase") == "buy";
  // A fight cut by the break is dropped in any phase. For a buy phase the held state goes too, as
  // it dates from before the break; on_online_buy_state brings the next one.
  auto clean_up = [&] {
    if (_fights) _fights->abort_combat();
    if (!buy) return;
    _pending_buy_state = Dict();
    clean_up_for_buy();
  };
  if (watch_only()) {
    if (_active && is_online_match()) clean_up();
    return true;
  }
  if (!_active) {
    // The results of a match just over are still up: nothing starts over them.
    if (is_online_match()) return true;
    return false;
  }
  if (!is_online_match()) return true;
  notify("info", "ui.online.reconnected", "Reconnected", Dict::object(), 2.0);
  clean_up();
  // A pick lost with the old socket is sent again; one the room made meanwhile is adopted.
  if (dict_str(payload, "phase") == "pick" && _heroes) {
    const std::string room_hero = dict_str(payload, "hero_id");
    if (!room_hero.empty()) on_online_hero_accepted(room_hero);
    else if (_heroes->player_hero && _online)
      _online->pick_hero(_heroes->player_hero->id);
  }
  // A fight that ended while the socket was down is counted by the server's round.
  const int round = static_cast<int>(dict::whole_in(member(payload, "round"), 0, sat::LIMIT).value_or(0));
  // This only raises the count, unlike adopt_online_round: with 5 counted, room round 4 leaves 5
  // and round 7 makes it 6.
  if (round >= 1) _online_rounds = std::max(_online_rounds, round - 1);
  return true;
}

OnlineRoyaleFalls* GameManager::online_royale_link() const {
  const MatchLinksPtr links = _links.lock();
  return links ? links->online_royale_falls : nullptr;
}

void GameManager::stop_fight_watch() {
  OnlineRoyaleFalls* online = online_royale_link();
  const bool offline_watch = _royale && _royale->watching();
  // The online watch stops the viewer it plays on; without one the offline viewer stops itself.
  if (online && (offline_watch || online->fight_watching())) online->stop_fight_watch();
  else if (offline_watch)
    _royale->stop_watching();
}

void GameManager::on_online_royale_eliminated(int) {
  if (!_active || !is_online_match() || watch_only()) return;
  if (_player) Q_EMIT _player->game_over(false);
}

void GameManager::on_online_royale_result(const Dict& payload) {
  if (!is_online_match() || watch_only() || !payload.is_object()) return;
  // Handed over before the check for a running match: an elimination may have ended the match for
  // this player long before the royale has its result.
  if (OnlineRoyaleFalls* online = online_royale_link()) online->take_result(payload);
  if (!_active) return;
  if (_player) Q_EMIT _player->game_over(flag(payload, "you_won"));
}

void GameManager::on_online_connection_lost() {
  if (_active && is_online_match())
    notify("warning", "ui.online.reconnecting", "Reconnecting…", Dict::object(), 3.0);
}

void GameManager::on_online_connection_final(bool royale_won) {
  if (!_active || !is_online_match()) return;
  if (_fights) _fights->abort_combat();
  notify("warning", "ui.online.connection_lost_final", "The connection to the match was lost", Dict::object(), 3.0);
  // A lost connection is a defeat, except in a royale that the caller reports as won.
  const bool won = _mode == ROYALE_MODE && royale_won;
  if (_player) Q_EMIT _player->game_over(won);
}

void GameManager::on_online_opponent_connection(const Dict& payload) {
  if (!_active || !is_online_match()) return;
  // A message without "connected" is read as a drop, with a wait of 0 seconds if no window is
  // given.
  if (flag(payload, "connected"))
    notify("info", "ui.online.opponent_back", "The opponent is back", Dict::object(), 2.0);
  else
    notify("warning", "ui.online.opponent_dropped", "The opponent dropped; waiting {seconds} s",
           Dict{{"seconds", dict_int(payload, "window_sec", 0)}}, 3.0);
}

void GameManager::on_online_bot_said(const Dict& payload) {
  if (!_active || !is_online_match()) return;
  // A line of nothing but blanks is not shown.
  const std::string said = text::trim(dict_str(payload, "text"));
  if (said.empty()) return;
  notify("info", "ui.online.bot_says", "{name}: {text}", Dict{{"name", dict_str(payload, "name")}, {"text", said}},
         6.0);
}
