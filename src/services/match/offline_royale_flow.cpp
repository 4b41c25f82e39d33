/*
 * Passes the steps of the match lifecycle on to the royale's rounds and moves the match between
 * fight and buy phase when a round is settled. Without a royale the queries answer false, null or
 * an empty text, and the end of a fight opens the next buy phase directly.
 */
#include "services/match/offline_royale_flow.h"

#include <algorithm>

#include "model/data/i18n_manager.h"
#include "services/match/game_manager_links.h"
#include "services/match/local_seat.h"
#include "services/match/match_flow_host.h"
#include "services/match/player_state.h"

bool OfflineRoyaleFlow::active() const { return _royale && _royale->active(); }

bool OfflineRoyaleFlow::awaiting() const { return active() && _royale->awaiting_round_end(); }

const MatchModel* OfflineRoyaleFlow::match() const { return _royale ? _royale->match() : nullptr; }

void OfflineRoyaleFlow::forget_last_match() {
  if (_royale) _royale->clear(false);
}

void OfflineRoyaleFlow::set_up(const MatchConfig& config) {
  if (_royale) _royale->setup_match(config);
  open_player_seat();
}

void OfflineRoyaleFlow::open_player_seat() {
  std::optional<SeatPort> port = _royale ? _royale->player_port() : std::nullopt;
  // The host is called in either case: without a royale port or without a player state it gets an
  // empty seat.
  _match.seat_player(_match.services().player ? port : std::nullopt);
}

void OfflineRoyaleFlow::prepare_first_round() {
  if (active()) _royale->prepare_combat();
}

void OfflineRoyaleFlow::show_opening() {
  LocalSeat* seat = _match.player_seat();
  if (active() && seat) seat->show(_royale->take_opening_events());
}

void OfflineRoyaleFlow::buy_phase_started() {
  if (active()) _royale->on_buy_phase_started();
}

void OfflineRoyaleFlow::finish_bot_buys() {
  if (_royale) _royale->complete_bot_buys();
}

void OfflineRoyaleFlow::before_combat() {
  if (!_royale) return;
  if (_royale->watching()) _royale->stop_watching();
  _royale->complete_bot_buys();
  _royale->prepare_combat();
}

void OfflineRoyaleFlow::combat_ended() {
  const bool royale_finishes = _royale && _royale->handle_combat_ended();
  // When the royale takes over the end of the round, the buy phase must not open here as well.
  if (!royale_finishes) _match.start_buy_phase();
}

void OfflineRoyaleFlow::round_ready() {
  if (!_match.match_active()) return;
  if (_match.current_phase() == MatchPhase::COMBAT) {
    _match.start_buy_phase();
    return;
  }
  if (_match.current_phase() != MatchPhase::BUY) return;
  // The player may have ended the turn while the other fights still ran; then the next fight
  // starts at once. Otherwise the clock starts afresh, never shorter than MIN_BUY_PHASE_SEC.
  if (_match.has_local_player_ended_turn()) {
    finish_bot_buys();
    _match.start_combat_phase();
  } else if (PlayerState* player = _match.services().player) {
    _match.stop_countdown();
    _match.start_countdown(std::max(GameRules::MIN_BUY_PHASE_SEC, player->rules().timers_buy_phase_sec()));
  }
}

std::string OfflineRoyaleFlow::wait_text() const {
  if (!awaiting()) return "";
  const auto status = _royale->fights_status();
  const Dict values = {{"done", status.first}, {"total", status.second}};
  const std::string fallback = "Fights {done}/{total}";
  const I18nManager* i18n = _match.services().texts;
  // Both ways fill the same placeholders: 2 of 3 fights done gives "Fights 2/3" in the fallback.
  return i18n ? i18n->t("ui.board.waiting_fights", values, fallback) : I18nManager::format(fallback, values);
}

void OfflineRoyaleFlow::end_match() {
  if (_royale) _royale->clear(true);
}
